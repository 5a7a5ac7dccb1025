// izpit-setup check as a technician runs it: from a folder of a test, in a process of its own,
// with the report read back from the file it saves.

#include "machinecheck/machine_check.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

struct CheckOutcome {
    int exitCode = -1; // -1 when it crashed or did not end within a minute
    QString out, err;
};

// Runs the check in folder; as another user (nobody) when asked, through setpriv.
CheckOutcome runCheck(const QString& folder, const QStringList& args, bool asNobody) {
    QProcess p;
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    QStringList all = QStringList{QStringLiteral("check")} + args;
    if (asNobody) {
        all.prepend(QStringLiteral(IZPIT_SETUP_EXE));
        all = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                          QStringLiteral("--clear-groups")} +
              all;
        p.start(QStringLiteral("setpriv"), all);
    } else {
        p.start(QStringLiteral(IZPIT_SETUP_EXE), all);
    }
    CheckOutcome r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Every entry under root, relative to it: what a run leaves behind shows as a difference.
QStringList tree(const QString& root) {
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(root).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool writeText(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool runningAsRoot() {
#ifdef _WIN32
    return false;
#else
    return ::geteuid() == 0;
#endif
}

// On Windows the test takes TEST at the drive's root whatever the folder, which a test cannot
// make of its own; there the drive's cases are the Windows end-to-end tests'.
#ifdef _WIN32
#define SKIP_WHERE_TEST_IS_AT_THE_ROOT() GTEST_SKIP() << "TEST is at the drive's root on Windows"
#else
// The search goes up to the drive's root: a TEST there would answer for the folder's cases.
#define SKIP_WHERE_TEST_IS_AT_THE_ROOT()                                                           \
    if (QFileInfo(QStringLiteral("/TEST")).exists()) GTEST_SKIP() << "/TEST exists here"
#endif

struct CheckCase {
    const char* name;
    // Makes the tree in root; false when it cannot be made.
    std::function<bool(const QString& root)> make;
    int exitCode;
    QStringList lines; // the starts of lines the report must hold
};

// Runs the check from a folder made by the case and compares the report with the case.
void expectReport(const CheckCase& c, bool asNobody) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Another user reaches the folder and saves the report there.
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    ASSERT_TRUE(c.make(dir.path()));
    const QStringList before = tree(dir.path());

    const CheckOutcome r = runCheck(dir.path(), {}, asNobody);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out.toStdString() << r.err.toStdString();
    for (const QString& start : c.lines)
        EXPECT_TRUE(r.out.contains(u'\n' + start)) << start.toStdString() << "\n"
                                                   << r.out.toStdString();
    // Every line has its verdict; the closing line sums them.
    EXPECT_EQ(r.out.count(QStringLiteral(u"\n[")), 8) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(c.exitCode == 0 ? QStringLiteral(u"\nОбщо: тестът ще работи")
                                               : QStringLiteral(u"\nОбщо: проблем")));

    // The report is saved as printed, and it is all that is new in the folder.
    const QStringList after = tree(dir.path());
    QStringList added;
    for (const QString& e : after)
        if (!before.contains(e)) added << e;
    QFile::setPermissions(dir.filePath(QStringLiteral("TEST")), QFileDevice::Permissions(0x7777));
    ASSERT_EQ(added.size(), 1) << added.join(u' ').toStdString();
    EXPECT_TRUE(added[0].startsWith(QStringLiteral("izpit-check-")) &&
                added[0].endsWith(QStringLiteral(".txt")))
        << added[0].toStdString();
    EXPECT_EQ(readText(dir.filePath(added[0])), r.out);
    EXPECT_TRUE(r.err.contains(added[0])) << r.err.toStdString();
}

} // namespace

TEST(SetupCheck, EachFolderGetsItsVerdictsAndTheSavedReportIsThePrintedOne) {
    SKIP_WHERE_TEST_IS_AT_THE_ROOT();
    const QString kTest = QStringLiteral("TEST");
    const CheckCase cases[] = {
        {"a writable TEST folder",
         [&](const QString& r) { return QDir(r).mkdir(kTest); },
         0,
         {QStringLiteral(u"[наред] Папка TEST: "), QStringLiteral(u"[наред] Запис в TEST: "),
          QStringLiteral(u"[наред] Повторно стартиране: "), QStringLiteral(u"[наред] Клипборд: "),
          QStringLiteral(u"[внимание] Екран: "),
          QStringLiteral(u"[наред] Версии: програмата е версия 1.36, Qt ")}},
        {"no TEST folder",
         [](const QString&) { return true; },
         1,
         {QStringLiteral(u"[проблем] Папка TEST: няма папка TEST"),
          QStringLiteral(u"[проблем] Запис в TEST: не е проверен"),
          QStringLiteral(u"[проблем] Повторно стартиране: не е проверено")}},
        // A file where the folder should be is not the folder the test would use.
        {"a file named TEST",
         [&](const QString& r) { return writeText(r + u'/' + kTest, "x"); },
         1,
         {QStringLiteral(u"[проблем] Папка TEST: няма папка TEST")}},
    };
    for (const CheckCase& c : cases)
        expectReport(c, false);
}

TEST(SetupCheck, ATestFolderTheStudentCannotWriteIsAProblem) {
    SKIP_WHERE_TEST_IS_AT_THE_ROOT();
    // Permissions do not refuse root: as root the check runs as nobody, through setpriv.
    const bool asNobody = runningAsRoot();
    if (asNobody && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "as root without setpriv no user is refused by the folder's permissions";
    expectReport({"a read-only TEST folder",
                  [](const QString& r) {
                      return QDir(r).mkdir(QStringLiteral("TEST")) &&
                             writeText(r + QStringLiteral("/TEST/ABC.CFG"), "x") &&
                             QFile::setPermissions(r + QStringLiteral("/TEST"),
                                                   QFile::ReadOwner | QFile::ExeOwner |
                                                       QFile::ReadGroup | QFile::ExeGroup |
                                                       QFile::ReadOther | QFile::ExeOther);
                  },
                  1,
                  {QStringLiteral(u"[наред] Папка TEST: "),
                   QStringLiteral(u"[проблем] Запис в TEST: текущият потребител не може да "
                                  u"създава"),
                   QStringLiteral(u"[проблем] Повторно стартиране: не е проверено")}},
                 asNobody);
}

TEST(SetupCheck, FolderAndReportPlaceAreTheTechniciansChoice) {
    SKIP_WHERE_TEST_IS_AT_THE_ROOT();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("lab/TEST")));
    const QString report = dir.filePath(QStringLiteral("report.txt"));

    // The folder given is where the test starts; --out is read from where the check was started.
    const CheckOutcome r = runCheck(
        dir.path(), {QStringLiteral("--out"), QStringLiteral("report.txt"), QStringLiteral("lab")},
        false);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(
        r.out.contains(QStringLiteral(u"ще записва резултатите в ") +
                       QFileInfo(dir.filePath(QStringLiteral("lab/TEST"))).canonicalFilePath()))
        << r.out.toStdString();
    EXPECT_EQ(readText(report), r.out);
    EXPECT_EQ(tree(dir.path()), (QStringList{QStringLiteral("lab"), QStringLiteral("lab/TEST"),
                                             QStringLiteral("report.txt")}));

    // A folder that is not there is said, and nothing is saved.
    const CheckOutcome missing = runCheck(dir.path(), {QStringLiteral("nowhere")}, false);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral(u"nowhere: няма такава папка")))
        << missing.err.toStdString();
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_EQ(tree(dir.path()).size(), 3);

    // The second process is the check's own; given anything else, the command is wrong.
    const CheckOutcome wrong = runCheck(
        dir.path(), {QStringLiteral("--second-start"), QStringLiteral("x"), QStringLiteral("y")},
        false);
    EXPECT_EQ(wrong.exitCode, 2);
}

TEST(SetupCheck, TheSecondProcessIsStoppedOnlyByAHeldLock) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lock = dir.filePath(QStringLiteral("ABC.0AS"));
    // Nothing held: the second start would go on, and the check must say so.
    ASSERT_TRUE(writeText(lock, QByteArray()));
    QProcess p;
    p.start(QStringLiteral(IZPIT_SETUP_EXE),
            {QStringLiteral("check"), QStringLiteral("--second-start"), lock});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 3);
}

// The verdicts on what a machine reports, for the machines a lab has; none of these screens or
// drives is here to be run on.
TEST(SetupCheck, ScreensAndDrivesGetTheVerdictTheirRunWouldEarn) {
    using izpit::check::Verdict;
    struct ScreenCase {
        const char* name;
        izpit::check::ScreenFacts screen;
        Verdict verdict;
    };
    const auto screen = [](int w, int h, int taskBar, double ratio) {
        izpit::check::ScreenFacts s{
            QStringLiteral("windows"), true, w, h, w, h - taskBar, 96, 96, ratio};
        return s;
    };
    // Windows scales by the device pixel ratio: 125 % of 1366x768 leaves 1093x614 with the task
    // bar taken, 20 rows short of the designed window.
    const ScreenCase screens[] = {
        {"1366x768 at 100 %", screen(1366, 768, 40, 1.0), Verdict::Fine},
        {"1366x768 at 125 %", screen(1093, 614, 32, 1.25), Verdict::Warning},
        {"1366x768 at 150 %", screen(910, 512, 27, 1.5), Verdict::Warning},
        {"1920x1080 at 150 %", screen(1280, 720, 27, 1.5), Verdict::Fine},
        {"1024x600", screen(1024, 600, 40, 1.0), Verdict::Warning},
        {"the window's own size", screen(792, 602, 0, 1.0), Verdict::Fine},
        {"one row short", screen(792, 601, 0, 1.0), Verdict::Warning},
        {"offscreen",
         {QStringLiteral("offscreen"), true, 800, 800, 800, 800, 96, 96, 1.0},
         Verdict::Warning},
        {"no screen", {QStringLiteral("xcb"), false}, Verdict::Problem},
    };
    for (const ScreenCase& c : screens) {
        const izpit::check::CheckLine l = izpit::check::screenLine(c.screen);
        EXPECT_EQ(l.verdict, c.verdict) << c.name << ": " << l.finding.toStdString();
        EXPECT_EQ(l.advice.isEmpty(), c.verdict == Verdict::Fine) << c.name;
    }
    EXPECT_TRUE(izpit::check::screenLine(screen(910, 512, 27, 1.5))
                    .finding.startsWith(QStringLiteral(u"910×512 точки (свободни 910×485), 144 "
                                                       u"dpi (150 %)")));

    const std::pair<izpit::DriveType, Verdict> drives[] = {
        {izpit::DriveType::Fixed, Verdict::Fine},
        {izpit::DriveType::Removable, Verdict::Warning},
        {izpit::DriveType::Network, Verdict::Warning},
        {izpit::DriveType::CdRom, Verdict::Warning},
        {izpit::DriveType::RamDisk, Verdict::Warning},
        {izpit::DriveType::Unknown, Verdict::Warning},
    };
    for (const auto& [type, verdict] : drives) {
        izpit::DriveInfo d{QStringLiteral("E:/Tests"), QStringLiteral("E:/"),
                           QStringLiteral("E:/TEST"), type, QStringLiteral("C:\\TEST")};
        const izpit::check::CheckLine l = izpit::check::driveLine(d);
        EXPECT_EQ(l.verdict, verdict) << int(type);
        // Off a fixed drive the line says what the student will see.
        EXPECT_EQ(l.finding.contains(QStringLiteral(u"само ако е инсталирана на твърд диск")),
                  verdict != Verdict::Fine)
            << int(type);
    }

    EXPECT_EQ(izpit::check::fontLine({QStringLiteral("Times New Roman"), true, true, {}}).verdict,
              Verdict::Fine);
    const izpit::check::CheckLine standIn = izpit::check::fontLine(
        {QStringLiteral("Times New Roman"), false, false, QStringLiteral("Liberation Serif")});
    EXPECT_EQ(standIn.verdict, Verdict::Warning);
    EXPECT_TRUE(standIn.finding.contains(QStringLiteral(u"„Liberation Serif“")));
    EXPECT_EQ(izpit::check::clipboardLine(true, false, QStringLiteral("xcb")).verdict,
              Verdict::Problem);
    EXPECT_EQ(izpit::check::clipboardLine(false, false, QStringLiteral("xcb")).verdict,
              Verdict::Warning);
    EXPECT_EQ(izpit::check::reportFileName(QStringLiteral(u"PC 12/кабинет"), QDate(2027, 1, 2)),
              QStringLiteral("izpit-check-PC_12_-2027-01-02.txt"));
}
