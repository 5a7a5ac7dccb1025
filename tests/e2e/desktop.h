#pragma once
// The real program as a student meets it: a process of its own on a private X server, driven by
// the keyboard through xdotool, in a folder whose TEST folder the set-up tool configured.

#include "platform/platform.h"
#include "results/result_reader.h"
#include "support/process_run.h"

#include <QMap>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace izpit::e2e {

// A private Xvfb, and xdotool on it; the size as Xvfb takes it ("1920x1080").
class Screen {
  public:
    explicit Screen(const QString& size = QStringLiteral("1366x768"));
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Empty when the screen runs; else why it does not.
    const QString& error() const { return error_; }
    const QString& display() const { return display_; }

    // xdotool's output lines.
    QStringList xdotool(const QStringList& args) const;
    // Key names as xdotool knows them (Tab, space, Return, Escape, alt, Next).
    void keys(const QStringList& names) const;
    void type(const QString& text) const;
    // The top-level window that has the keyboard.
    QString focused() const;
    // Gives the window the keyboard, as a window manager would.
    void focus(const QString& window) const;
    // Visible windows of the process whose name matches the pattern (a POSIX regex).
    QStringList windows(qint64 pid, const QString& namePattern) const;
    QString name(const QString& window) const;
    // The window's place and size on the screen, frame included; empty when it has none.
    QRect geometry(const QString& window) const;
    // The whole screen as a PNG file.
    bool grab(const QString& file) const;

  private:
    QProcess xvfb_;
    QString display_;
    QString error_;
};

// What the set-up tool is given under [settings]; setting names as in its settings files.
using Settings = QMap<QString, int>;

// The Windows program under Wine takes the place of the Linux one where IZPIT_E2E_SYSTEM is
// "windows" and IZPIT_E2E_WINDOWS_EXE names its izpit.exe (with WINEPREFIX set, and a wineserver
// running): the same runs, the same checks of the files. Without the program they are skipped.
enum class System { Linux, Windows };
System testedSystem();
QString windowsProgram();

// Another Windows process beside the program (tests/platform/rival_process.cpp), named by
// IZPIT_E2E_WINDOWS_RIVAL_EXE: run under Wine with the arguments, on the screen's display when
// one is given; its exit code (-1 when it did not end within a minute) and output.
izpit::testing::ProcessOutput runRival(const QStringList& args, const QString& display = {});

// A program or Wine tool run and waited for (a minute at most), with the display when one is
// given; its descriptors go nowhere, as a persistent wineserver it starts would hold them for
// ever. True when it ended with 0.
bool runQuietly(const QString& program, const QStringList& args, const QString& display = {});

// A copy of the Wine prefix named by WINEPREFIX with a wineserver of its own, named by
// WINEPREFIX while it lives: a test changes its dpi and the screen its desktop takes without
// touching the prefix of the other tests, and nothing needs restoring.
class WinePrefixCopy {
  public:
    WinePrefixCopy();
    ~WinePrefixCopy();
    WinePrefixCopy(const WinePrefixCopy&) = delete;
    WinePrefixCopy& operator=(const WinePrefixCopy&) = delete;

    const QString& error() const { return error_; }
    // Wine again at the dpi (LogPixels, as the display settings of Windows set it), its desktop
    // on the screen: Wine reads the dpi as a program starts, and its desktop keeps the size of
    // the screen its first program found.
    ::testing::AssertionResult restart(int dpi, const Screen& screen) const;

  private:
    QString original_;
    QTemporaryDir dir_;
    QString error_;
};

// A temporary folder holding TEST with the configuration of a test (the embedded one unless its
// code is given). For the Windows program the folder is a drive of its own, a fixed disk as a lab
// machine's C: is, with TEST at its root.
class TestFolder {
  public:
    explicit TestFolder(const Settings& settings, System system = testedSystem(),
                        const QString& code = {});
    // For the Windows program: the folder as a drive of the given type, made through Wine's
    // mount manager by the rival process, on a letter from E to J (the fixed drives above take
    // K to Y, so a letter never keeps another test's type).
    TestFolder(const Settings& settings, DriveType driveType);
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const QString& error() const { return error_; }
    QString path() const { return dir_.path(); }
    QString testDir() const { return dir_.filePath(QStringLiteral("TEST")); }
    QString lockPath() const;
    // The CSV file numbered by the setting result_number.
    QString resultPath() const;
    // Every file below the folder with its size, time and bytes, to see that nothing changed.
    QMap<QString, QByteArray> snapshot() const;
    QByteArray read(const QString& path) const;
    // The drive's root as the Windows program sees it ("E:\"); empty without a drive letter.
    QString windowsRoot() const;

  private:
    TestFolder(const Settings& settings, System system, const QString& code,
               std::optional<DriveType> driveType);

    QTemporaryDir dir_;
    QString code_;
    int resultNumber_ = 0;
    QString error_;
    QString drive_;           // Wine's link of the drive letter, when there is one
    bool typedDrive_ = false; // made through the mount manager, which must forget it again
};

// The embedded test's identity, read from its source.
struct TestIdentity {
    QString code;
    QString theme; // the main window's caption while the test runs
    int questions = 0;
    int options = 0;
    QStringList masks;    // by question number, from 1
    QList<bool> pictures; // by question number, from 1: the question has a picture
};
const TestIdentity& embeddedTest();

// Settings of every run here: results in a CSV file numbered 7; no question about going back,
// skipping or explanations comes between the keys.
inline Settings runSettings() {
    return {{QStringLiteral("allow_back"), 1},      {QStringLiteral("allow_skip"), 1},
            {QStringLiteral("require_details"), 1}, {QStringLiteral("single_choice_buttons"), 1},
            {QStringLiteral("allow_copy"), 1},      {QStringLiteral("show_time"), 1},
            {QStringLiteral("result_kind"), 1},     {QStringLiteral("result_number"), 7}};
}

// The run settings where both programs show the questions and options in the file's order.
inline Settings unshuffledSettings() {
    Settings s = runSettings();
    s.insert(QStringLiteral("shuffle_questions"), 0);
    s.insert(QStringLiteral("shuffle_options"), 0);
    return s;
}

// A lab's machine: a screen of its own and a TEST folder configured with the settings.
struct Station {
    explicit Station(const Settings& settings, System system = testedSystem(),
                     const QString& code = {})
        : folder(settings, system, code) {}
    Station(const Settings& settings, DriveType driveType) : folder(settings, driveType) {}
    // On a screen of the given size (as Screen takes it).
    Station(const Settings& settings, const QString& screenSize)
        : screen(screenSize), folder(settings) {}
    Screen screen;
    TestFolder folder;
    ::testing::AssertionResult ready() const;
};

// The program started in a folder, on a screen: the built izpit (izpit.exe under Wine for
// Windows) unless another program file is given. A program still running at the end is killed.
class Program {
  public:
    Program(const Screen& screen, const QString& folder, System system = testedSystem(),
            const QString& file = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // True when it ended by itself, not by a crash, within the seconds.
    bool waitForEnd(int seconds);
    QString output();
    // Its windows, the keyboard and its output, for a failure message.
    QString describe();

    // Waits for a visible window of the program named as the pattern says, that has the
    // keyboard; its id, or empty after the seconds. A message box gets the keyboard itself.
    QString waitForWindow(const QString& namePattern, int seconds);
    // Waits until no visible window of the program matches.
    bool waitForNoWindow(const QString& namePattern, int seconds);

  private:
    const Screen& screen_;
    System system_;
    QProcess process_;
    QString output_;
};

// Window names: every message of the catalogue, and the start screen with the version.
inline const QString kMessageBox = QStringLiteral("^Мирадел$");
inline const QString kStartScreen = QStringLiteral("Версия ");
inline const QString kAnyWindow = QStringLiteral(".");
// The main window once the test runs.
QString mainWindowName();

// A message box of the program is open, has the keyboard, and is the only one.
::testing::AssertionResult messageOpen(Program& program, int seconds);

// Types the details on the start screen and presses "Въведи"; succeeds when the result file
// holds its header line, that is when the first question is on screen.
::testing::AssertionResult startTest(const Station& station, Program& program);

// The main window has the keyboard; with giveBack, after it was handed to it as a window manager
// does when a window above goes.
::testing::AssertionResult keyboardOnTest(const Screen& screen, Program& program,
                                          bool giveBack = false);

// The exit menu "Изход": its question is open.
::testing::AssertionResult askToExit(const Screen& screen, Program& program);

// The exit menu and its question, answered "Yes" when yes, else with Escape.
::testing::AssertionResult exitMenu(const Screen& screen, Program& program, bool yes);

// The Windows program's message box that has the keyboard, copied with Ctrl+C as Windows' boxes
// copy (title, text, buttons) and read by the rival process; line ends as LF. Empty when nothing
// came within a minute.
QString copiedMessage(const Screen& screen);

// Answers the box with the keyboard: "Yes" is one Tab from the preselected "No".
void answerYes(const Screen& screen);

// The student's details the runs type.
inline const QString kName = QStringLiteral("Ivan Petrov");
inline const QString kNumber = QStringLiteral("7");
inline const QString kClass = QStringLiteral("8b");
// The details above typed on the start screen, and "Въведи" pressed.
void typeDetails(const Screen& screen);

// The option a keyed run marks on question k: each in turn, so some answers are right, some wrong.
int chosenOption(int k);

// The argument a keyed run types on question k. Latin letters: xdotool types a letter that the
// screen's keymap lacks by mapping a spare key to it for a moment, and a busy program may read
// that key after the next letter's mapping (Wine does not notice the mapping at all). Cyrillic
// typing is covered by the widget tests.
QString argumentText(int k);

// From the first question on screen (unshuffled) to the program's end: marks chosenOption(k) on
// each question, or, where it asks for an argument, types argumentText(k) and marks the option
// that takes the keyboard back among the options; then ends the run through the exit menu.
// afterMark(k), when given, comes once question k is marked, before the next.
::testing::AssertionResult keyWholeRun(const Screen& screen, Program& program,
                                       const std::function<void(int)>& afterMark = {});

// The result file with what the clock writes blanked: the seconds spent on each question (the
// ninth field of a question's row).
QString withoutClock(const QByteArray& file);

// A finished run's file for the embedded test and the student above: complete, every question.
::testing::AssertionResult completeRun(const tally::ResultRun& run);

// The marks of option 1 alone, in the 6-character form of the result file.
QString firstOptionMarks();

} // namespace izpit::e2e
