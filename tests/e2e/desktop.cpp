/*
 * Runs the exam program as a separate process, natively or as a Windows build under Wine, on a
 * private Xvfb screen, and works it with keys sent by xdotool. A Screen and a TestFolder come
 * first; a failure in either is kept as an error text, which Station::ready reports, so it belongs
 * before anything else. A Program is then started on that screen: startTest types the pupil's
 * details, keyWholeRun answers and leaves, and the result file is read back from the folder. The
 * process environment is shared state: IZPIT_E2E_SYSTEM picks the system, and WINEPREFIX says
 * where Wine commands run and drive links are made.
 */
#include "e2e/desktop.h"

#include "content/limits.h"
#include "content/loader.h"
#include "lang/cp1251.h"
#include "session/identity.h"
#include "session/marks.h" // argumentFlag
#include "support/process_run.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <functional>

#include <csignal>
#include <sys/prctl.h>

namespace izpit::e2e {

namespace {

// Children end with the test, also when ctest kills it at its timeout.
void endWithParent() {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// A text matched literally inside a POSIX extended regex.
QString literal(const QString& text) {
    // Needed because xdotool searches window names as patterns: a theme "C++ (1)" becomes "C\+\+
    // \(1\)", where the bare text would not match itself.
    QString out;
    for (const QChar c : text) {
        if (QStringLiteral(".[]()*+?{}|^$\\").contains(c)) out += u'\\';
        out += c;
    }
    return out;
}

// Polls until ready() holds; false when the seconds pass first.
bool waitUntil(const std::function<bool()>& ready, int seconds) {
    // ready() is asked before the clock is looked at, so it runs at least once even with 0
    // seconds. The limit does not interrupt ready() itself: a slow call can run past it.
    const QDeadlineTimer deadline(seconds * 1000);
    while (!ready()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(100);
    }
    return true;
}

// Runs Wine's own tool (reg) and waits for it.
bool runWine(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("wine"), args);
    // The exit code means something only after a normal exit, so that is tested first. A wine that
    // cannot be started fails at waitForFinished.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Makes folder a drive of Wine's with a letter no other test holds, of the given Wine drive type
// ("hd": a fixed disk); the link's path, or empty when every letter is taken.
QString mapDrive(const QString& folder, const QString& type) {
    // Wine finds its drives as links named "k:" and so on in the prefix's dosdevices folder, so
    // this follows whatever WINEPREFIX holds at the time of the call.
    const QString devices = qEnvironmentVariable("WINEPREFIX") + QStringLiteral("/dosdevices/");
    // K to Y here and E to J in defineDrive do not overlap, so the two ways of making a drive
    // never compete for a letter.
    for (char letter = 'k'; letter <= 'y'; ++letter) {
        const QString name = QString(QChar::fromLatin1(letter)) + u':';
        // A symbolic link is made once: the first test to make it holds the letter.
        if (!QFile::link(folder, devices + name)) continue;
        // The type is filed under the drive's own name, such as "k:"; /f keeps reg from asking
        // before it overwrites the value a former holder of the letter left.
        runWine({QStringLiteral("reg"), QStringLiteral("add"),
                 QStringLiteral("HKLM\\Software\\Wine\\Drives"), QStringLiteral("/v"), name,
                 QStringLiteral("/d"), type, QStringLiteral("/f")});
        return devices + name;
    }
    return {};
}

// GetDriveType's number for a drive type of the test's files.
unsigned windowsDriveType(DriveType type) {
    // There is no default branch, so a compiler that checks switches over enums can point out a
    // drive type added later.
    switch (type) {
    case DriveType::Removable:
        return 2;
    case DriveType::Fixed:
        return 3;
    case DriveType::Network:
        return 4;
    case DriveType::CdRom:
        return 5;
    case DriveType::RamDisk:
        return 6;
    case DriveType::Unknown:
        // Unknown is 0 in the Win32 numbering. The number 1, no root directory, is never returned
        // here; ~TestFolder sends it to drop a drive.
        break;
    }
    return 0;
}

// Makes folder a drive of the given type through Wine's mount manager, on a letter from E to J;
// the link's path, or empty with why in error.
QString defineDrive(const QString& folder, DriveType type, QString& error) {
    const QString devices = qEnvironmentVariable("WINEPREFIX") + QStringLiteral("/dosdevices/");
    for (char letter = 'e'; letter <= 'j'; ++letter) {
        const QString name = QString(QChar::fromLatin1(letter)) + u':';
        // The link claims the letter; the mount manager then makes it again with the type.
        if (!QFile::link(folder, devices + name)) continue;
        // The tool takes the bare letter, without the colon of the link's name: a network drive on
        // E is "define-drive e 4" and the folder.
        const testing::ProcessOutput out =
            runRival({QStringLiteral("define-drive"), QString(QChar::fromLatin1(letter)),
                      QString::number(windowsDriveType(type)), folder});
        if (out.exitCode == 0) return devices + name;
        error = QStringLiteral("rival_process define-drive: ") + out.out + out.err;
        // Gives the letter back, or it would stay taken for the other tests. The next letter is
        // not tried: a refusal by the tool ends the search, and only a taken link moves it on.
        QFile::remove(devices + name);
        return {};
    }
    error = QStringLiteral("no free drive letter from E to J in Wine for ") + folder;
    return {};
}

// The Windows runs need a Windows build, which only scripts/windows makes.
class WindowsBuild : public ::testing::Environment {
  public:
    // A skip in a global environment's SetUp skips all tests of the binary, so none of them goes
    // on to start wine with an empty program path.
    void SetUp() override {
        if (testedSystem() == System::Windows && windowsProgram().isEmpty())
            GTEST_SKIP() << "no izpit.exe named by IZPIT_E2E_WINDOWS_EXE (scripts/windows runs "
                            "these tests)";
    }
};
// The initializer registers the environment before main runs. GoogleTest owns the object from then
// on, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const kWindowsBuild =
    ::testing::AddGlobalTestEnvironment(new WindowsBuild);

} // namespace

// Only the exact lower-case word "windows" selects Wine; an unset variable or any other spelling
// means Linux.
System testedSystem() {
    return qEnvironmentVariable("IZPIT_E2E_SYSTEM") == QLatin1String("windows") ? System::Windows
                                                                                : System::Linux;
}

QString windowsProgram() {
    return qEnvironmentVariable("IZPIT_E2E_WINDOWS_EXE");
}

// Every failure comes back as a result instead of an assertion, so that callers such as
// defineDrive can put the text into their own error.
testing::ProcessOutput runRival(const QStringList& args, const QString& display) {
    const QString rival = qEnvironmentVariable("IZPIT_E2E_WINDOWS_RIVAL_EXE");
    // Exit code -1 keeps this case apart from a success, since callers test for 0.
    if (rival.isEmpty())
        return {-1, {}, QStringLiteral("IZPIT_E2E_WINDOWS_RIVAL_EXE names no rival_process.exe")};
    QProcess p;
    // With no display given the child inherits the test's own environment unchanged. A command
    // that touches the clipboard needs the screen's display, because each X server has its own
    // clipboard.
    if (!display.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        p.setProcessEnvironment(env);
    }
    p.setChildProcessModifier(endWithParent);
    p.start(QStringLiteral("wine"), QStringList{rival} + args);
    testing::ProcessOutput r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        // The second wait reaps the killed process, so the QProcess is not destroyed while its
        // child still runs.
        p.kill();
        p.waitForFinished(5000);
        r.err = QStringLiteral("rival_process did not end within a minute");
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// For commands whose outcome is all that counts. With the null device on all three channels no
// pipe is opened, so a server that outlives its command, as after wineserver -p, holds no channel
// to this process.
bool runQuietly(const QString& program, const QStringList& args, const QString& display) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

WinePrefixCopy::WinePrefixCopy()
    : original_(qEnvironmentVariable("WINEPREFIX")),
      dir_(QStringLiteral(IZPIT_E2E_WORK "/wine-XXXXXX")) {
    // Wine keeps a prefix's registry in system.reg, so its presence tells a prefix already set up
    // from a mere folder.
    if (original_.isEmpty() || !QFile::exists(original_ + QStringLiteral("/system.reg"))) {
        error_ = QStringLiteral("WINEPREFIX names no Wine prefix");
        return;
    }
    // The "/." makes cp put the contents, hidden files included, straight into the new folder
    // instead of into a subfolder. With -a the links in dosdevices stay links and are not
    // followed.
    if (!dir_.isValid() ||
        !runQuietly(QStringLiteral("cp"),
                    {QStringLiteral("-a"), original_ + QStringLiteral("/."), dir_.path()})) {
        error_ = QStringLiteral("cannot copy ") + original_ + QStringLiteral(" to ") + dir_.path();
        return;
    }
    // Done last, once the copy is complete: from here on mapDrive, defineDrive and the Wine
    // processes started by this process use the copy. After a failure the variable is still
    // untouched.
    qputenv("WINEPREFIX", dir_.path().toLocal8Bit());
}

WinePrefixCopy::~WinePrefixCopy() {
    // An error means the constructor returned before it changed WINEPREFIX, so there is nothing to
    // stop or put back.
    if (!error_.isEmpty()) return;
    // The order matters: wineserver picks the server to kill by WINEPREFIX, so it must run while
    // the variable still names the copy. The copy's folder is deleted only after this body, when
    // its server has been told to stop.
    runQuietly(QStringLiteral("wineserver"), {QStringLiteral("-k")});
    qputenv("WINEPREFIX", original_.toLocal8Bit());
}

::testing::AssertionResult WinePrefixCopy::restart(int dpi, const Screen& screen) const {
    const QString wine = QStringLiteral("wine");
    const QString display = screen.display();
    // Builds one "reg add": key, /v, name, then the type and data in value, then /f to overwrite
    // without asking.
    const auto set = [&](const QString& key, const QString& name, const QStringList& value) {
        return runQuietly(wine,
                          QStringList{QStringLiteral("reg"), QStringLiteral("add"), key,
                                      QStringLiteral("/v"), name} +
                              value + QStringList{QStringLiteral("/f")},
                          display);
    };
    // LogPixels is the screen density in dots per inch: 96 is a scale of 100 percent, 144 is 150.
    // It is written before the server is stopped below, so the new session starts with it.
    if (!set(QStringLiteral("HKCU\\Control Panel\\Desktop"), QStringLiteral("LogPixels"),
             {QStringLiteral("/t"), QStringLiteral("REG_DWORD"), QStringLiteral("/d"),
              QString::number(dpi)}) ||
        // Wine places and focuses the windows itself, as on the other tests' screens.
        !set(QStringLiteral("HKCU\\Software\\Wine\\X11 Driver"), QStringLiteral("Managed"),
             {QStringLiteral("/d"), QStringLiteral("N")}))
        return ::testing::AssertionFailure()
               << "wine reg add failed in " << dir_.path().toStdString();
    // Kill, then wait until the server is gone. Without the wait the next start could meet the old
    // server, which still runs the session with the former settings.
    runQuietly(QStringLiteral("wineserver"), {QStringLiteral("-k")});
    runQuietly(QStringLiteral("wineserver"), {QStringLiteral("-w")});
    // Persistent: each start of a program then costs a fraction of a second.
    runQuietly(QStringLiteral("wineserver"), {QStringLiteral("-p")});
    // Boots the new session with DISPLAY set to the given screen, so a failure shows here and not
    // in the first program a test starts.
    if (!runQuietly(wine, {QStringLiteral("wineboot")}, display))
        return ::testing::AssertionFailure() << "wine wineboot failed on " << display.toStdString();
    return ::testing::AssertionSuccess();
}

// The size is WIDTHxHEIGHT and the colour depth is added here: "1024x768" becomes "1024x768x24".
Screen::Screen(const QString& size) {
    xvfb_.setChildProcessModifier(endWithParent);
    // Xvfb picks a free display and writes its number to the descriptor given once it takes
    // connections.
    xvfb_.start(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                 QStringLiteral("0"), size + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                 QStringLiteral("tcp"),
                 // Else the server resets whenever its last client goes, refusing the next one
                 // for a moment.
                 QStringLiteral("-noreset")});
    if (!xvfb_.waitForStarted(10000)) {
        error_ = QStringLiteral("Xvfb did not start (scripts/bootstrap installs it): ") +
                 xvfb_.errorString();
        return;
    }
    QByteArray number;
    const QDeadlineTimer deadline(30000);
    // The number may arrive in pieces, so only the line end proves it whole: "9" alone could still
    // become "99". Each wait gets what is left of the 30 seconds, and the loop also ends when Xvfb
    // exits.
    while (!number.contains('\n') && xvfb_.waitForReadyRead(int(deadline.remainingTime())))
        number += xvfb_.readAllStandardOutput();
    if (!number.contains('\n')) {
        error_ = QStringLiteral("Xvfb gave no display number: ") +
                 QString::fromLocal8Bit(xvfb_.readAllStandardError());
        return;
    }
    // "99" and its line end give ":99".
    display_ = u':' + QString::fromLatin1(number.trimmed());
    // A trial call, possible only once display_ is set. Later an xdotool that does not run would
    // look like an empty answer, the same as "no such window".
    if (xdotool({QStringLiteral("getmouselocation")}).isEmpty())
        error_ = QStringLiteral("xdotool does not run on ") + display_ +
                 QStringLiteral(" (scripts/bootstrap installs it)");
}

Screen::~Screen() {
    // Also covers an Xvfb that never started, when there is nothing to end.
    if (xvfb_.state() == QProcess::NotRunning) return;
    // Asked to end first, because an X server removes its lock file and socket on SIGTERM but not
    // when killed; leftovers would keep the display number taken.
    xvfb_.terminate();
    if (!xvfb_.waitForFinished(10000)) xvfb_.kill();
    xvfb_.waitForFinished(5000);
}

// Returns the output's lines without the empty ones. A timeout, a failed start and a search
// without a match all give an empty list, and the exit code is not looked at. DISPLAY is set for
// the child alone; the test itself keeps its own.
QStringList Screen::xdotool(const QStringList& args) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The keys name no window, so they go to whichever holds the keyboard: callers first make sure of
// it, with waitForWindow or keyboardOnTest. The delay is 60 milliseconds between keys.
void Screen::keys(const QStringList& names) const {
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} +
            names);
}

void Screen::type(const QString& text) const {
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
}

// The window's id as xdotool prints it, to be compared as text with the ids from windows(); empty
// when there is no answer.
QString Screen::focused() const {
    const QStringList out = xdotool({QStringLiteral("getwindowfocus")});
    return out.isEmpty() ? QString() : out.first();
}

void Screen::focus(const QString& window) const {
    xdotool({QStringLiteral("windowfocus"), window});
}

// Without --all xdotool would accept a window that meets any one of the conditions, such as
// another program's window of the same name. namePattern is a regular expression, so plain text
// has to go through literal().
QStringList Screen::windows(qint64 pid, const QString& namePattern) const {
    return xdotool({QStringLiteral("search"), QStringLiteral("--all"),
                    QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid),
                    QStringLiteral("--name"), namePattern});
}

QString Screen::name(const QString& window) const {
    const QStringList out = xdotool({QStringLiteral("getwindowname"), window});
    return out.isEmpty() ? QString() : out.first();
}

// With --shell the answer is lines such as "X=10" and "WIDTH=800". Without a WIDTH the window is
// gone or the call failed, and the null rectangle says so.
QRect Screen::geometry(const QString& window) const {
    QMap<QString, int> v;
    for (const QString& line :
         xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0) v.insert(line.left(eq), line.mid(eq + 1).toInt());
    }
    if (!v.contains(QStringLiteral("WIDTH"))) return {};
    return {v.value(QStringLiteral("X")), v.value(QStringLiteral("Y")),
            v.value(QStringLiteral("WIDTH")), v.value(QStringLiteral("HEIGHT"))};
}

// Saves the whole screen through ImageMagick's import, so message boxes and anything drawn over
// the program are in the picture too.
bool Screen::grab(const QString& file) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Loaded on the first call and kept for the whole process. What the tests expect thus comes from
// the test's own source, and follows it when its content changes.
const TestIdentity& embeddedTest() {
    static const TestIdentity identity = [] {
        const LoadedContent content = loadTestSource(QStringLiteral(IZPIT_E2E_CONTENT));
        const auto row = [&](int r) { return content.store.row(ListName::List_awtori, 0, r); };
        TestIdentity t;
        // In capitals, as TestFolder makes its own code, so that file names and the code field of
        // result lines compare equal.
        t.code = row(CodeRow).toUpper();
        t.theme = row(ThemeRow);
        t.questions = identityCount(row(QuestionsRow), kMinQuestions, kMaxQuestions);
        t.options = identityCount(row(OptionsRow), kMinOptions, kMaxOptions);
        // Questions count from 1 but the lists from 0: question k is at masks[k - 1] and
        // pictures[k - 1].
        for (int k = 1; k <= t.questions; ++k) {
            t.masks << content.store.question(k).mask;
            t.pictures << content.store.hasPicture(PictureStore::Test_GraW, k);
        }
        return t;
    }();
    return identity;
}

QString mainWindowName() {
    return literal(embeddedTest().theme);
}

TestFolder::TestFolder(const Settings& settings, System system, const QString& code)
    : TestFolder(settings, system, code, std::nullopt) {}

// A drive type has meaning only under Wine, hence Windows; the empty code stands for the embedded
// test's own.
TestFolder::TestFolder(const Settings& settings, DriveType driveType)
    : TestFolder(settings, System::Windows, {}, driveType) {}

// Makes the folder, writes the settings, lets izpit-setup turn them into TEST, and for Windows
// maps a drive. Each step needs the one before, so the first failure sets error_ and ends the
// construction.
TestFolder::TestFolder(const Settings& settings, System system, const QString& code,
                       std::optional<DriveType> driveType)
    : dir_(QStringLiteral(IZPIT_E2E_WORK "/run-XXXXXX")),
      code_(code.isEmpty() ? embeddedTest().code : code.toUpper()),
      resultNumber_(settings.value(QStringLiteral("result_number"))) {
    if (!dir_.isValid() || !QDir(dir_.path()).mkdir(QStringLiteral("TEST"))) {
        error_ = QStringLiteral("no temporary folder in " IZPIT_E2E_WORK);
        return;
    }
    // The code must stand above the [settings] header, since in TOML each key below a header
    // belongs to that table. With result_number 7 the table holds the line "result_number = 7".
    QString toml = QStringLiteral("code = \"%1\"\n[settings]\n").arg(code_);
    for (auto s = settings.cbegin(); s != settings.cend(); ++s)
        toml += QStringLiteral("%1 = %2\n").arg(s.key()).arg(s.value());
    // Beside TEST, where the teacher keeps it.
    const QString file = dir_.filePath(QStringLiteral("settings.toml"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(toml.toUtf8()) < 0) {
        error_ = QStringLiteral("cannot write ") + file;
        return;
    }
    // Closing writes out what QFile still buffers; izpit-setup is another process and would
    // otherwise read a short file.
    f.close();
    const testing::ProcessOutput out = testing::runProcess(
        QStringLiteral(IZPIT_SETUP_EXE), {QStringLiteral("write"), file, testDir()});
    if (out.exitCode != 0) {
        error_ = QStringLiteral("izpit-setup write: ") + out.err;
        return;
    }
    // A Linux program is given the folder's own path, so no drive is needed and drive_ stays
    // empty.
    if (system == System::Linux) return;
    if (qEnvironmentVariableIsEmpty("WINEPREFIX")) {
        error_ = QStringLiteral("IZPIT_E2E_WINDOWS_EXE is set, WINEPREFIX is not");
        return;
    }
    if (driveType) {
        drive_ = defineDrive(dir_.path(), *driveType, error_);
        // Remembers which way the drive was made, because one defined through the mount manager
        // must also be undone there.
        typedDrive_ = !drive_.isEmpty();
        return;
    }
    drive_ = mapDrive(dir_.path(), QStringLiteral("hd"));
    if (drive_.isEmpty())
        error_ = QStringLiteral("no free drive letter in Wine for ") + dir_.path();
}

TestFolder::~TestFolder() {
    if (drive_.isEmpty()) return;
    // The mount manager forgets the drive and its type, and removes the link.
    if (typedDrive_)
        runRival({QStringLiteral("define-drive"), QFileInfo(drive_).fileName().left(1),
                  QStringLiteral("1"), dir_.path()});
    // Removes only the link, not the folder it points to; dir_ deletes that after this body. It is
    // harmless when the mount manager has already taken the link away.
    QFile::remove(drive_);
}

// The link ".../dosdevices/k:" gives "K:\", the folder as a Windows program sees it.
QString TestFolder::windowsRoot() const {
    if (drive_.isEmpty()) return {};
    return QFileInfo(drive_).fileName().left(1).toUpper() + QStringLiteral(":\\");
}

// For the code A this is TEST/A.0AS.
QString TestFolder::lockPath() const {
    return testDir() + u'/' + code_ + QStringLiteral(".0AS");
}

QString TestFolder::resultPath() const {
    // The number with its leading blank turned into a zero: 7 gives 07.
    return testDir() + u'/' + code_ + u'0' + QString::number(resultNumber_) +
           QStringLiteral(".CSV");
}

// Two snapshots are equal only if nothing in the whole folder, settings.toml included, was added,
// removed, changed or rewritten. Keys are paths relative to the folder, such as "TEST/A.0AS".
QMap<QString, QByteArray> TestFolder::snapshot() const {
    QMap<QString, QByteArray> files;
    QDirIterator it(dir_.path(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        // The time of change catches a file rewritten with the same bytes, and the permissions a
        // change that leaves both size and content alone. Folders get this line too, but no
        // content.
        QByteArray state = QByteArray::number(fi.size()) + ' ' +
                           QByteArray::number(fi.lastModified().toMSecsSinceEpoch()) + ' ' +
                           QByteArray::number(uint(fi.permissions()));
        if (fi.isFile()) state += '\n' + read(fi.filePath());
        files.insert(QDir(dir_.path()).relativeFilePath(fi.filePath()), state);
    }
    return files;
}

// A missing file reads as empty and is no error: startTest polls for the result file before the
// program has made it.
QByteArray TestFolder::read(const QString& path) const {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Program::Program(const Screen& screen, const QString& folder, System system, const QString& file)
    : screen_(screen), system_(system) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test runs offscreen; the program must reach the private screen.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Otherwise Qt could connect to the desktop's Wayland session and open the window where
    // xdotool on this screen cannot find it.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), screen.display());
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(folder);
    // Error output joins the normal output, so output() and describe() show both in the order
    // written.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setChildProcessModifier(endWithParent);
    if (system == System::Windows)
        process_.start(QStringLiteral("wine"), {file.isEmpty() ? windowsProgram() : file});
    else
        process_.start(file.isEmpty() ? QStringLiteral(IZPIT_EXE) : file, {});
    process_.waitForStarted(10000);
}

Program::~Program() {
    if (!running()) return;
    process_.kill(); // its lock file stays, inside a folder that goes with it
    process_.waitForFinished(10000);
}

// True when the program ended by itself, whatever its exit code; false after a crash or when the
// time runs out. One that has already ended is judged at once.
bool Program::waitForEnd(int seconds) {
    if (running() && !process_.waitForFinished(seconds * 1000)) return false;
    return process_.exitStatus() == QProcess::NormalExit;
}

QString Program::output() {
    // readAll hands over only what came since the last call, so it is gathered in output_ and each
    // call returns the whole text so far.
    output_ += QString::fromLocal8Bit(process_.readAll());
    return output_;
}

// Returns the id of the one window that matches and holds the keyboard, so that keys may be sent
// at once. Empty when the time runs out or the program ends first.
QString Program::waitForWindow(const QString& namePattern, int seconds) {
    QString found;
    waitUntil(
        [&] {
            const QStringList ids = screen_.windows(pid(), namePattern);
            // None or several matches mean not ready yet, since with two it is unclear which one
            // is meant. Returning !running() ends the wait early when the program is gone.
            if (ids.size() != 1) return !running();
            // Wine hands a new window the keyboard through the window manager, which this
            // screen lacks: the test does what it would.
            if (system_ == System::Windows && screen_.focused() != ids.first())
                screen_.focus(ids.first());
            if (screen_.focused() == ids.first()) found = ids.first();
            return !found.isEmpty() || !running();
        },
        seconds);
    return found;
}

bool Program::waitForNoWindow(const QString& namePattern, int seconds) {
    // A program that has ended has no windows and so passes as well; exitMenu needs that, because
    // answering yes ends the program.
    return waitUntil([&] { return screen_.windows(pid(), namePattern).isEmpty(); }, seconds);
}

QString Program::describe() {
    QStringList names;
    for (const QString& id : screen_.windows(pid(), kAnyWindow))
        names << u'"' + screen_.name(id) + u'"';
    // One arg() call with all four texts replaces the markers in a single pass, so a "%1" inside a
    // window name or the output is left as it is.
    return QStringLiteral("running: %1; windows: %2; keyboard on %3; output:\n%4")
        .arg(running() ? QStringLiteral("yes") : QStringLiteral("no"),
             names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", ")),
             screen_.focused(), output());
}

::testing::AssertionResult messageOpen(Program& program, int seconds) {
    if (!program.waitForWindow(kMessageBox, seconds).isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "no message box with the keyboard; " << program.describe().toStdString();
}

::testing::AssertionResult Station::ready() const {
    // The screen is reported first; the program cannot be shown without it, whatever the folder's
    // state.
    if (!screen.error().isEmpty())
        return ::testing::AssertionFailure() << screen.error().toStdString();
    if (!folder.error().isEmpty())
        return ::testing::AssertionFailure() << folder.error().toStdString();
    return ::testing::AssertionSuccess();
}

void typeDetails(const Screen& screen) {
    // The name box has the keyboard; Tab goes on to the number, the class and "Въведи".
    screen.type(kName);
    screen.keys({QStringLiteral("Tab")});
    screen.type(kNumber);
    screen.keys({QStringLiteral("Tab")});
    screen.type(kClass);
    screen.keys({QStringLiteral("Tab"), QStringLiteral("space")});
}

::testing::AssertionResult startTest(const Station& station, Program& program) {
    const Screen& screen = station.screen;
    const TestFolder& folder = station.folder;
    if (program.waitForWindow(kStartScreen, 30).isEmpty())
        return ::testing::AssertionFailure()
               << "no start screen with the keyboard (a box first would be the drive warning: "
                  "the build folder must be on a local disk); "
               << program.describe().toStdString();
    typeDetails(screen);
    const QByteArray header = encode1251(QStringLiteral("Име на теста"));
    // The header is compared in the file's own encoding, windows-1251. Its arrival shows that the
    // details were accepted and the result file was begun; until then the file reads as empty.
    if (waitUntil([&] { return folder.read(folder.resultPath()).startsWith(header); }, 30))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "no header line in " << folder.resultPath().toStdString() << "; "
           << program.describe().toStdString();
}

::testing::AssertionResult keyboardOnTest(const Screen& screen, Program& program, bool giveBack) {
    // For use after a box closes: with no window manager on this screen nothing else may hand the
    // keyboard back to the test's window.
    if (giveBack) {
        const QStringList ids = screen.windows(program.pid(), mainWindowName());
        if (ids.size() == 1) screen.focus(ids.first());
    }
    if (!program.waitForWindow(mainWindowName(), 30).isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the test's window does not have the keyboard; " << program.describe().toStdString();
}

QString copiedMessage(const Screen& screen) {
    QString text;
    waitUntil(
        [&] {
            // Again on each try: a key the busy program has not seen yet is sent once more.
            screen.keys({QStringLiteral("ctrl+c")});
            const testing::ProcessOutput out =
                runRival({QStringLiteral("take-clipboard")}, screen.display());
            if (out.exitCode == 0) text = out.out;
            return !text.isEmpty();
        },
        60);
    // Windows ends lines with a carriage return and a line feed; without the former the text
    // compares with plain "\n" lines.
    return text.remove(u'\r');
}

void answerYes(const Screen& screen) {
    // Counts on the yes button being one Tab away from where the box opens; another button order
    // or default would make this answer something else.
    screen.keys({QStringLiteral("Tab"), QStringLiteral("space")});
}

::testing::AssertionResult askToExit(const Screen& screen, Program& program) {
    // Alt opens the menu bar on its first item, "Изход"; Return takes it.
    screen.keys({QStringLiteral("alt")});
    screen.keys({QStringLiteral("Return")});
    return messageOpen(program, 30);
}

::testing::AssertionResult exitMenu(const Screen& screen, Program& program, bool yes) {
    // Without an open box the answer's keys would land in the test itself, so a failure here
    // returns before any is sent.
    if (::testing::AssertionResult open = askToExit(screen, program); !open) return open;
    if (yes)
        answerYes(screen);
    else
        screen.keys({QStringLiteral("Escape")});
    if (program.waitForNoWindow(kMessageBox, 30)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the exit question stays open; " << program.describe().toStdString();
}

::testing::AssertionResult completeRun(const tally::ResultRun& run) {
    const TestIdentity& t = embeddedTest();
    // Checked before the details, so that a broken or unfinished run is reported with its own
    // problem and not as a mismatch of names.
    if (run.kind != tally::RunKind::Complete)
        return ::testing::AssertionFailure()
               << run.path.toStdString() << " is not a finished run: " << run.problem.toStdString();
    if (run.questions.size() != t.questions || run.testCode != t.code || run.name != kName ||
        run.number != kNumber || run.className != kClass)
        return ::testing::AssertionFailure()
               << run.path.toStdString() << ": " << run.questions.size() << " questions of "
               << run.testCode.toStdString() << " for " << run.name.toStdString() << ", "
               << run.number.toStdString() << ", " << run.className.toStdString();
    return ::testing::AssertionSuccess();
}

int chosenOption(int k) {
    // Goes round the options so that different ones get marked: with 4 options, questions 1 to 5
    // take 1, 2, 3, 4 and 1 again.
    return (k - 1) % embeddedTest().options + 1;
}

QString argumentText(int k) {
    // The number makes each text different, so an argument stored under the wrong question is
    // noticed.
    return QStringLiteral("Zashtoto vapros %1 e takav").arg(k);
}

::testing::AssertionResult keyWholeRun(const Screen& screen, Program& program,
                                       const std::function<void(int)>& afterMark) {
    // Expects the first question on screen with the keyboard in the program. It marks one option
    // in each question, then leaves through the menu and waits for the program to end.
    const TestIdentity& t = embeddedTest();
    for (int k = 1; k <= t.questions; ++k) {
        if (argumentFlag(t.masks[k - 1], 0) != 0) {
            // The box that asks for the argument, then the argument box has the keys; back
            // among the options past the picture. Which option takes the keyboard there is
            // Qt's choice within a group of option buttons: the run marks that one.
            if (::testing::AssertionResult open = messageOpen(program, 30); !open) return open;
            screen.keys({QStringLiteral("Return")});
            if (::testing::AssertionResult back = keyboardOnTest(screen, program, true); !back)
                return back;
            screen.type(argumentText(k));
            screen.keys({QStringLiteral("shift+Tab")});
            // A picture is one more stop for the keyboard between the argument box and the
            // options, so it takes one more step back.
            if (t.pictures[k - 1]) screen.keys({QStringLiteral("shift+Tab")});
        } else {
            // The keyboard comes to the first option with each question.
            for (int i = 1; i < chosenOption(k); ++i)
                screen.keys({QStringLiteral("Down")});
        }
        // Space marks the option the keyboard is on. On the plain path option 3 was reached with
        // two Downs, and option 1 with none.
        screen.keys({QStringLiteral("space")});
        // Called while the marked question is still on screen, before the move to the next, so a
        // test can look at it or disturb the program there. An empty function is allowed.
        if (afterMark) afterMark(k);
        // "Next" is X's name for Page Down. It is not sent after the last question, which has no
        // successor.
        if (k < t.questions) screen.keys({QStringLiteral("Next")});
    }
    if (::testing::AssertionResult ended = exitMenu(screen, program, true); !ended) return ended;
    if (!program.waitForEnd(30))
        return ::testing::AssertionFailure() << program.describe().toStdString();
    return ::testing::AssertionSuccess();
}

QString withoutClock(const QByteArray& file) {
    // Two runs never take the same time, so the seconds are masked before their files are
    // compared; decoding first gives text to split into lines and fields.
    QStringList lines = decode1251(file).split(QStringLiteral("\r\n"));
    for (QString& line : lines) {
        QStringList fields = line.split(u',');
        // Only lines that begin with the test's code and have at least 11 fields are changed; the
        // size test comes first, so fields[0] and fields[8] exist. The header and other lines stay
        // as they are.
        if (fields.size() < 11 || fields[0] != embeddedTest().code) continue;
        fields[8] = QStringLiteral("<seconds>");
        line = fields.join(u',');
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString firstOptionMarks() {
    // The first option marked and the others not, padded with blanks to six places: 4 options give
    // "1000" and two blanks.
    const int n = embeddedTest().options;
    return QString(u'1' + QString(n - 1, u'0')).leftJustified(6, u' ');
}

} // namespace izpit::e2e
