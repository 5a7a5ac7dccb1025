// izpit-setup check, the Windows program, under Wine as a technician runs it on a lab machine:
// from a fixed disk, from a removable drive, where TEST is missing, for a folder that is not
// there, with a TEST the student's account cannot write, and at the large fonts of 125 % and
// 150 %. The report is read from the program's output and from the file it saves.
#include "e2e/desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <optional>

#include <unistd.h>

using namespace izpit;
using namespace izpit::e2e;

namespace {

// The unprivileged account the read-only case runs as (nobody).
constexpr int kStudentId = 65534;

// izpit-setup.exe: beside izpit.exe, as the lab's folder holds them.
QString setupProgram() {
    const QString named = qEnvironmentVariable("IZPIT_E2E_WINDOWS_SETUP_EXE");
    if (!named.isEmpty()) return named;
    if (windowsProgram().isEmpty()) return {};
    return QFileInfo(windowsProgram()).dir().filePath(QStringLiteral("izpit-setup.exe"));
}

struct Report {
    int exitCode = -1; // -1 when it did not end within a minute
    QString out, err;
};

// The check of folder (as the Windows program names it), under Wine; with prefix, as the
// unprivileged account in that prefix of its own.
Report runCheck(const QString& folder, const QString& display = {},
                const QString& studentPrefix = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), display);
    const QStringList check = {setupProgram(), QStringLiteral("check"), folder};
    if (studentPrefix.isEmpty()) {
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("wine"), check);
    } else {
        env.insert(QStringLiteral("WINEPREFIX"), studentPrefix);
        env.insert(QStringLiteral("HOME"), studentPrefix);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=%1").arg(kStudentId),
                            QStringLiteral("--regid=%1").arg(kStudentId),
                            QStringLiteral("--clear-groups"), QStringLiteral("wine")} +
                    check);
    }
    Report r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput()).remove(u'\r');
    r.err = QString::fromUtf8(p.readAllStandardError()).remove(u'\r');
    return r;
}

// The report saved beside TEST, as printed; empty when there is none.
QString savedReport(const TestFolder& folder) {
    const QStringList files = QDir(folder.path()).entryList({QStringLiteral("izpit-check-*.txt")});
    if (files.size() != 1) return {};
    return QString::fromUtf8(folder.read(folder.path() + u'/' + files.first())).remove(u'\r');
}

// Every start of a line is there, each line has its verdict, and the closing line sums them.
::testing::AssertionResult reportHolds(const Report& r, int exitCode, const QStringList& starts) {
    if (r.exitCode != exitCode)
        return ::testing::AssertionFailure()
               << "exit code " << r.exitCode << ", not " << exitCode << ":\n"
               << r.out.toStdString() << r.err.toStdString();
    for (const QString& start : starts)
        if (!r.out.contains(u'\n' + start))
            return ::testing::AssertionFailure() << "no line \"" << start.toStdString() << "\" in\n"
                                                 << r.out.toStdString();
    if (r.out.count(QStringLiteral("\n[")) != 8)
        return ::testing::AssertionFailure() << "not 8 verdicts:\n" << r.out.toStdString();
    const QString closing = exitCode == 0 ? QStringLiteral("\nОбщо: тестът ще работи")
                                          : QStringLiteral("\nОбщо: проблем");
    if (!r.out.contains(closing))
        return ::testing::AssertionFailure() << "no closing verdict:\n" << r.out.toStdString();
    return ::testing::AssertionSuccess();
}

class WindowsCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        if (windowsProgram().isEmpty())
            GTEST_SKIP() << "no izpit.exe named by IZPIT_E2E_WINDOWS_EXE (scripts/windows runs "
                            "these tests)";
        ASSERT_TRUE(QFileInfo(setupProgram()).isFile())
            << "no izpit-setup.exe beside " << windowsProgram().toStdString();
    }
};

} // namespace

// A fixed disk, a removable drive and a drive without TEST: each gets its verdicts, and the
// report is saved beside TEST as printed.
TEST_F(WindowsCheck, EachDriveGetsItsVerdictsAndTheReportIsSaved) {
    struct DriveCase {
        const char* name;
        DriveType type;
        bool withTest;
        int exitCode;
        QStringList starts; // the root is put in for %1
    };
    const DriveCase cases[] = {
        {"fixed disk",
         DriveType::Fixed,
         true,
         0,
         {QStringLiteral("[наред] Диск: текущата папка %1 е на %1 (твърд диск)."),
          QStringLiteral("[наред] Папка TEST: тестът ще търси настройките и ще записва "
                         "резултатите в %1TEST."),
          QStringLiteral("[наред] Запис в TEST: "), QStringLiteral("[наред] Повторно стартиране: "),
          QStringLiteral("[наред] Клипборд: ")}},
        {"removable drive",
         DriveType::Removable,
         true,
         0,
         {QStringLiteral("[внимание] Диск: текущата папка %1 е на %1 (сменяем диск (флашка)). "
                         "Оттук тестът показва при започване „Програмата работи коректно, само "
                         "ако е инсталирана на твърд диск!“"),
          QStringLiteral("[наред] Папка TEST: ")}},
        {"fixed disk without TEST",
         DriveType::Fixed,
         false,
         1,
         {QStringLiteral("[проблем] Папка TEST: няма папка TEST"),
          QStringLiteral("[проблем] Запис в TEST: не е проверен"),
          QStringLiteral("[проблем] Повторно стартиране: не е проверено")}},
    };
    for (const DriveCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder(runSettings(), c.type);
        ASSERT_TRUE(folder.error().isEmpty()) << folder.error().toStdString();
        if (!c.withTest) {
            ASSERT_TRUE(QDir(folder.testDir()).removeRecursively());
        }
        const QString root = folder.windowsRoot();
        const QStringList before = QDir(folder.testDir()).entryList(QDir::Files);

        const Report r = runCheck(root);
        QStringList starts;
        for (const QString& s : c.starts)
            starts << (s.contains(QStringLiteral("%1")) ? s.arg(root) : s);
        EXPECT_TRUE(reportHolds(r, c.exitCode, starts));
        EXPECT_EQ(savedReport(folder), r.out);
        EXPECT_TRUE(r.err.contains(root)) << r.err.toStdString();
        // The trials leave nothing in TEST.
        EXPECT_EQ(QDir(folder.testDir()).entryList(QDir::Files), before);
    }
}

// A folder that is not there is said, with what to do, and nothing is saved.
TEST_F(WindowsCheck, AFolderThatIsNotThereIsSaid) {
    TestFolder folder(runSettings());
    ASSERT_TRUE(folder.error().isEmpty()) << folder.error().toStdString();
    const QString missing = folder.windowsRoot() + QStringLiteral("nowhere");
    const Report r = runCheck(missing);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(missing + QStringLiteral(": няма такава папка; дайте папката, от "
                                                        "която учениците стартират теста")))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(savedReport(folder).isEmpty());
}

// TEST read-only for everyone: the student's account (an unprivileged one where the test runs
// as root, whom permissions do not refuse) cannot create a file in it.
bool makeReadOnly(const QString& testDir) {
    return QFile::setPermissions(testDir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

// The check as the unprivileged account, in a copy of the prefix of its own, of lab as drive M:.
Report checkAsStudent(const QString& work, const QString& lab, const QString& display) {
    const QString prefix = work + QStringLiteral("/wine");
    // Wine runs only in a prefix its user owns; Debian's Wine keeps the folder of the prefix's
    // server in the file wineserver, made again for the account.
    if (!runQuietly(QStringLiteral("cp"),
                    {QStringLiteral("-a"), qEnvironmentVariable("WINEPREFIX"), prefix}))
        return {};
    QFile::remove(prefix + QStringLiteral("/wineserver"));
    const QDir devices(prefix + QStringLiteral("/dosdevices"));
    for (const QString& entry :
         devices.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (entry.size() == 2 && entry[1] == u':' && entry[0] != u'c' && entry[0] != u'z')
            QFile::remove(devices.filePath(entry));
    if (!QFile::link(lab, devices.filePath(QStringLiteral("m:"))) ||
        !runQuietly(QStringLiteral("chown"),
                    {QStringLiteral("-R"), QStringLiteral("%1:%1").arg(kStudentId), prefix}))
        return {};
    const Report r = runCheck(QStringLiteral("M:\\"), display, prefix);
    // The account's wineserver ends with the test, and its socket's folder goes.
    QProcess stop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), prefix);
    stop.setProcessEnvironment(env);
    stop.start(QStringLiteral("setpriv"),
               {QStringLiteral("--reuid=%1").arg(kStudentId),
                QStringLiteral("--regid=%1").arg(kStudentId), QStringLiteral("--clear-groups"),
                QStringLiteral("wineserver"), QStringLiteral("-k")});
    stop.waitForFinished(30000);
    QFile serverDir(prefix + QStringLiteral("/wineserver"));
    if (serverDir.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromLocal8Bit(serverDir.readAll()).trimmed();
        if (name.startsWith(QStringLiteral("wine-")))
            QDir(QStringLiteral("/tmp/") + name).removeRecursively();
    }
    return r;
}

// What the student's account may not write, Wine refuses as the host refuses it. (The read-only
// attribute of a folder does not stop Windows from writing in it: the case is the folder's
// permissions, which Wine takes from the host's.)
TEST_F(WindowsCheck, ATestFolderTheStudentCannotWriteIsAProblem) {
    const bool asStudent = ::geteuid() == 0;
    if (asStudent && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "as root without setpriv no account is refused by the permissions";
    Screen screen;
    ASSERT_TRUE(screen.error().isEmpty()) << screen.error().toStdString();
    QTemporaryDir work(QStringLiteral(IZPIT_E2E_WORK "/student-XXXXXX"));
    ASSERT_TRUE(work.isValid());
    std::optional<TestFolder> own;
    QString lab = work.filePath(QStringLiteral("lab"));
    QString root = QStringLiteral("M:\\");
    if (asStudent) {
        ASSERT_TRUE(QDir().mkpath(lab + QStringLiteral("/TEST")));
        // The account reaches the folder and may save the report beside TEST, not in it.
        for (const QString& dir : {work.path(), lab})
            ASSERT_TRUE(QFile::setPermissions(dir, QFileDevice::Permissions(0x7777)));
    } else {
        own.emplace(runSettings());
        ASSERT_TRUE(own->error().isEmpty()) << own->error().toStdString();
        lab = own->path();
        root = own->windowsRoot();
    }
    const QString testDir = lab + QStringLiteral("/TEST");
    const QStringList before = QDir(testDir).entryList(QDir::Files);
    ASSERT_TRUE(makeReadOnly(testDir));
    const Report r = asStudent ? checkAsStudent(work.path(), lab, screen.display())
                               : runCheck(root, screen.display());
    QFile::setPermissions(testDir, QFileDevice::Permissions(0x7755)); // to be removed again

    EXPECT_TRUE(reportHolds(
        r, 1,
        {QStringLiteral("[наред] Диск: текущата папка %1 е на %1 (твърд диск).").arg(root),
         QStringLiteral("[наред] Папка TEST: "),
         QStringLiteral("[проблем] Запис в TEST: текущият потребител не може да създава файлове "
                        "в %1TEST: тестът не би записал резултатите и файла срещу повторно "
                        "стартиране. Какво да направите: дайте на учениците право на промяна на "
                        "папката %1TEST")
             .arg(root),
         QStringLiteral("[проблем] Повторно стартиране: не е проверено")}));
    EXPECT_EQ(QDir(testDir).entryList(QDir::Files), before);
    EXPECT_EQ(QDir(lab).entryList({QStringLiteral("izpit-check-*.txt")}).size(), 1);
}

// What the screen line tells a technician at the large fonts of a lab: 150 % of 1366x768 leaves
// less than the test's window asks, 125 % and 150 % of 1920x1080 are fine.
TEST_F(WindowsCheck, TheScreenLineSaysWhatTheFontsLeave) {
    struct ScreenCase {
        int dpi;
        const char* size;
        QString start;
    };
    const ScreenCase cases[] = {
        {144, "1366x768",
         QStringLiteral("[внимание] Екран: 911×512 точки (свободни 911×512), 144 dpi (150 %), "
                        "физически 96 dpi; прозорецът на теста иска 792×602. Прозорецът не се "
                        "събира: полетата ще бъдат по-малки от замислените, а буквите — в същия "
                        "размер, и по-дългите текстове ще се четат с плъзгача на полето. Какво да "
                        "направите: намалете мащаба на екрана")},
        {120, "1920x1080",
         QStringLiteral("[наред] Екран: 1536×864 точки (свободни 1536×864), 120 dpi (125 %)")},
        {144, "1920x1080",
         QStringLiteral("[наред] Екран: 1280×720 точки (свободни 1280×720), 144 dpi (150 %)")},
    };
    WinePrefixCopy prefix;
    ASSERT_TRUE(prefix.error().isEmpty()) << prefix.error().toStdString();
    TestFolder folder(runSettings());
    ASSERT_TRUE(folder.error().isEmpty()) << folder.error().toStdString();
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        Screen screen(QString::fromLatin1(c.size));
        ASSERT_TRUE(screen.error().isEmpty()) << screen.error().toStdString();
        ASSERT_TRUE(prefix.restart(c.dpi, screen));
        const Report r = runCheck(folder.windowsRoot(), screen.display());
        EXPECT_TRUE(reportHolds(r, 0, {c.start}));
    }
}
