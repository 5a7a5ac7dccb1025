// The lab across systems on loopback: the Windows receiver (izpit-results.exe under Wine) takes
// a whole run from a Linux machine, and the Linux receiver one from a Windows machine under Wine.
// Each machine is lab_machine, the recorded run through the real sender; each store is then read
// on Linux, by the store itself and by izpit-results summary, and must hold the run's result file
// byte for byte. scripts/windows runs it (ctest -L windows) and names the Windows programs in
// IZPIT_LAB_WINDOWS_RESULTS_EXE and IZPIT_LAB_WINDOWS_MACHINE_EXE; without them it is skipped.
#include "labfile/lab_file.h"
#include "labreceive/store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace izpit;

namespace {

QString s(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A program of either system: a Windows one runs through Wine, its paths on Wine's Z: drive,
// which is the host's root.
struct Program {
    QString exe;
    bool windows = false;

    QString path(const QString& hostPath) const {
        return windows ? QStringLiteral("Z:") + QDir::toNativeSeparators(hostPath) : hostPath;
    }
    void start(QProcess& p, const QStringList& args) const {
        if (windows)
            p.start(QStringLiteral("wine"), QStringList{exe} + args);
        else
            p.start(exe, args);
    }
};

Program linuxProgram(const char* exe) {
    return {QString::fromUtf8(exe), false};
}

Program windowsProgram(const char* variable) {
    return {qEnvironmentVariable(variable), true};
}

// A port no one listens on now.
quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct Direction {
    const char* name;
    bool receiverOnWindows;
};

class AcrossSystems : public ::testing::TestWithParam<Direction> {};

} // namespace

TEST_P(AcrossSystems, AWholeRunReachesTheOtherSystemsStore) {
    if (qEnvironmentVariableIsEmpty("IZPIT_LAB_WINDOWS_RESULTS_EXE") ||
        qEnvironmentVariableIsEmpty("IZPIT_LAB_WINDOWS_MACHINE_EXE"))
        GTEST_SKIP() << "no Windows programs named by IZPIT_LAB_WINDOWS_RESULTS_EXE";
    const bool windowsReceives = GetParam().receiverOnWindows;
    const Program receiver = windowsReceives ? windowsProgram("IZPIT_LAB_WINDOWS_RESULTS_EXE")
                                             : linuxProgram(IZPIT_RESULTS_EXE);
    const Program machine = windowsReceives ? linuxProgram(IZPIT_LAB_MACHINE_EXE)
                                            : windowsProgram("IZPIT_LAB_WINDOWS_MACHINE_EXE");

    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const quint16 port = freePort();
    ASSERT_NE(port, 0);
    const QString labPath = work.filePath(QStringLiteral("LAB.TOML"));
    {
        QFile f(labPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lab::writeLabFile(lab::newLab(QStringLiteral("127.0.0.1"), port, s("Кабинет 12"))));
    }
    const QString database = work.filePath(QStringLiteral("lab.sqlite"));

    QProcess receiving;
    receiving.setWorkingDirectory(work.path());
    receiver.start(receiving,
                   {QStringLiteral("receive"), QStringLiteral("--lab"), receiver.path(labPath),
                    QStringLiteral("--database"), receiver.path(database), QStringLiteral("--port"),
                    QString::number(port)});
    ASSERT_TRUE(receiving.waitForStarted()) << receiver.exe.toStdString();

    // The machine tries again every few seconds until the receiver listens, and ends once the
    // receiver has acknowledged the whole run, which it does only after storing it.
    QProcess sending;
    sending.setWorkingDirectory(work.path());
    machine.start(sending, {machine.path(labPath)});
    const bool delivered = sending.waitForFinished(180'000);
    if (!delivered) sending.kill();
    const QString machineOut = QString::fromUtf8(sending.readAllStandardOutput());
    // The Linux receiver ends as on Ctrl+C; Wine gives a Windows program no such signal.
    if (receiver.windows)
        receiving.kill();
    else
        receiving.terminate();
    const bool receiverEnded = receiving.waitForFinished(30'000);
    const QString receiverOut = QString::fromUtf8(receiving.readAllStandardOutput());
    const QString receiverErr = QString::fromUtf8(receiving.readAllStandardError());
    ASSERT_TRUE(delivered && sending.exitStatus() == QProcess::NormalExit &&
                sending.exitCode() == 0)
        << "the machine:\n"
        << machineOut.toStdString()
        << QString::fromUtf8(sending.readAllStandardError()).toStdString() << "\nthe receiver:\n"
        << receiverOut.toStdString() << receiverErr.toStdString();
    const QRegularExpressionMatch said =
        QRegularExpression(QStringLiteral("^run ([0-9a-f]{32})\\r?$"),
                           QRegularExpression::MultilineOption)
            .match(machineOut);
    ASSERT_TRUE(said.hasMatch()) << machineOut.toStdString();
    const QString run = said.captured(1);
    // A line for each stored result.
    EXPECT_TRUE(receiverOut.contains(QStringLiteral("PROBA03.CSV"))) << receiverOut.toStdString();
    EXPECT_TRUE(receiverEnded);
    if (!receiver.windows) {
        EXPECT_TRUE(receiving.exitStatus() == QProcess::NormalExit && receiving.exitCode() == 0)
            << receiverErr.toStdString();
    }

    // The store as the other system left it, read here.
    const lab::LabStore::Opened opened = lab::LabStore::openExisting(database);
    ASSERT_TRUE(opened.store) << opened.error.toStdString();
    const QList<lab::StoredResult> results = opened.store->results();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].run, run);
    EXPECT_EQ(results[0].fileName, QStringLiteral("PROBA03.CSV"));
    EXPECT_EQ(results[0].bytes, readAll(QStringLiteral(IZPIT_FIXTURES "/runs/PROBA03.CSV")));
    // Every event of the run in its order, from the start with the student to the end by the
    // exit menu.
    const QList<lab::Incoming> events = opened.store->events();
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.first().message.type, QString::fromUtf16(lab::event::kStarted));
    EXPECT_EQ(events.first().message.fields.value(QStringLiteral("name")).toString(),
              s("Мария Петрова"));
    qint64 seq = 0;
    int ends = 0;
    for (const lab::Incoming& e : events) {
        EXPECT_EQ(e.message.run, run);
        EXPECT_EQ(e.message.seq, ++seq);
        if (e.message.type == QString::fromUtf16(lab::event::kEnded)) {
            ++ends;
            EXPECT_EQ(e.message.fields.value(QStringLiteral("how")).toString(),
                      QStringLiteral("exit"));
        }
    }
    EXPECT_EQ(ends, 1);

    QProcess summary;
    summary.start(QStringLiteral(IZPIT_RESULTS_EXE),
                  {QStringLiteral("summary"), QStringLiteral("--database"), database});
    ASSERT_TRUE(summary.waitForFinished(60'000));
    EXPECT_EQ(summary.exitCode(), 0)
        << QString::fromUtf8(summary.readAllStandardError()).toStdString();
    EXPECT_TRUE(QString::fromUtf8(summary.readAllStandardOutput()).contains(s("Мария Петрова")));
}

INSTANTIATE_TEST_SUITE_P(Lab, AcrossSystems,
                         ::testing::Values(Direction{"WindowsReceives", true},
                                           Direction{"LinuxReceives", false}),
                         [](const auto& info) { return std::string(info.param.name); });
