// The student program with a lab file in TEST and no receiver listening: the whole run by the
// keyboard is the run without a lab file, its result file the same but for what the clock writes,
// its clock as steady; the run waits in the outbox. Without a lab file no network code is loaded.
#include "e2e/desktop.h"

#include "labfile/lab_file.h"
#include "labsend/outbox.h"

#include <QDir>
#include <QTcpServer>
#include <QThread>

using namespace izpit;
using namespace izpit::e2e;

namespace {

// The first question is held this long, while the sender finds nobody and tries again.
constexpr int kHeldSeconds = 4;

struct LabRun {
    QByteArray file;
    QByteArray outbox; // TEST/LABOUT's only file, when there is one
    QStringList outboxFiles;
    QString mapsAtStart; // the process's mapped files once the first question is on screen
    ::testing::AssertionResult outcome = ::testing::AssertionSuccess();
};

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

QString maps(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/maps").arg(pid));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

LabRun keyedRun(bool withLab) {
    Station station(unshuffledSettings(), System::Linux);
    LabRun out;
    if (!(out.outcome = station.ready())) return out;
    if (withLab) {
        QFile lab(QDir(station.folder.testDir()).filePath(QString::fromUtf16(lab::kLabFileName)));
        if (!lab.open(QIODevice::WriteOnly) ||
            lab.write(lab::writeLabFile(lab::newLab(QStringLiteral("127.0.0.1"), closedPort()))) <
                0) {
            out.outcome = ::testing::AssertionFailure() << "cannot write the lab file";
            return out;
        }
    }
    Program program(station.screen, station.folder.path(), System::Linux);
    if (!(out.outcome = startTest(station, program))) return out;
    out.mapsAtStart = maps(program.pid());
    const auto holdFirst = [](int k) {
        if (k == 1) QThread::sleep(kHeldSeconds);
    };
    if (!(out.outcome = keyWholeRun(station.screen, program, holdFirst))) return out;
    out.file = station.folder.read(station.folder.resultPath());
    const QDir labOut(
        QDir(station.folder.testDir()).filePath(QString::fromUtf16(lab::kOutboxFolder)));
    out.outboxFiles = labOut.entryList(QDir::Files);
    if (out.outboxFiles.size() == 1)
        out.outbox = station.folder.read(labOut.filePath(out.outboxFiles.first()));
    return out;
}

int firstQuestionSeconds(const QByteArray& file) {
    const tally::ResultRun run = tally::parseResultFile(file, QStringLiteral("run"), {});
    for (const tally::QuestionRecord& q : run.questions)
        if (q.number == 1) return q.seconds;
    return -1;
}

} // namespace

TEST(LabProgram, WithALabFileAndNoReceiverTheRunIsTheSame) {
    const LabRun plain = keyedRun(false);
    ASSERT_TRUE(plain.outcome);
    const LabRun lab = keyedRun(true);
    ASSERT_TRUE(lab.outcome);

    // Without a lab file nothing of the network is loaded; with one the sender's module is.
    EXPECT_FALSE(plain.mapsAtStart.isEmpty());
    EXPECT_FALSE(plain.mapsAtStart.contains(QStringLiteral("libQt6Network")));
    EXPECT_FALSE(plain.mapsAtStart.contains(QStringLiteral("libizpit-lab")));
    EXPECT_TRUE(lab.mapsAtStart.contains(QStringLiteral("libizpit-lab")));
    EXPECT_TRUE(plain.outboxFiles.isEmpty());

    ASSERT_TRUE(completeRun(tally::parseResultFile(lab.file, QStringLiteral("lab"), {})));
    EXPECT_EQ(withoutClock(lab.file).toStdString(), withoutClock(plain.file).toStdString());
    // The run's clock went on while the sender found nobody, as it does without a lab: the held
    // question has its seconds (a tick may fall just before or after the hold) in both files.
    for (const QByteArray* file : {&plain.file, &lab.file}) {
        const int seconds = firstQuestionSeconds(*file);
        EXPECT_GE(seconds, kHeldSeconds - 1) << (file == &lab.file ? "with" : "without");
        EXPECT_LE(seconds, kHeldSeconds + 2) << (file == &lab.file ? "with" : "without");
    }

    // Nothing was delivered, so the whole run waits for the next start: its end and the file's
    // bytes among it.
    ASSERT_EQ(lab.outboxFiles.size(), 1);
    QTemporaryDir copy;
    const QString path = QDir(copy.path()).filePath(lab.outboxFiles.first());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(lab.outbox);
    f.close();
    const std::optional<lab::Outbox> box = lab::Outbox::read(path);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->hasEnd());
    const std::optional<lab::Message> end = lab::decodeMessage(box->entries().back().bytes);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->fields.value(QStringLiteral("how")).toString(),
              QString::fromUtf16(lab::ending::kExitMenu));
    std::optional<lab::Message> result;
    for (const lab::Outbox::Entry& e : box->entries()) {
        std::optional<lab::Message> m = lab::decodeMessage(e.bytes);
        ASSERT_TRUE(m);
        if (m->type == QStringView(lab::event::kResult)) result = m;
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(result->fields.value(QStringLiteral("bytes")).toByteArray(), lab.file);
}
