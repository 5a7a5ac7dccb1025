#pragma once
// The machine check of izpit-setup: whether this computer runs a test as designed, one line per
// check with a plain verdict and what to do. The facts come from the platform and the screen;
// the lines and the report's text are made here, so every verdict is tested without a screen.

#include "platform/platform.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace izpit::check {

enum class Verdict { Fine, Warning, Problem };

struct CheckLine {
    QString subject; // what was checked: "Диск", "Папка TEST", ...
    Verdict verdict = Verdict::Fine;
    QString finding; // what was seen
    QString advice;  // what to do; empty when nothing is to be done
};

// "наред", "внимание", "проблем".
QString verdictWord(Verdict v);
bool anyProblem(const std::vector<CheckLine>& lines);

// The report as it is printed and saved: a heading with the machine and the time, one line per
// check, and a closing line with the overall verdict.
QString reportText(const QString& machine, const QDateTime& when,
                   const std::vector<CheckLine>& lines);
// izpit-check-<machine>-<date>.txt, with what a file name cannot hold replaced.
QString reportFileName(const QString& machine, const QDate& date);

// The drive of the current folder and what its type means for a run.
CheckLine driveLine(const DriveInfo& drive);
// Where TEST was found (the same search as the test's) and whether it is a folder.
CheckLine testFolderLine(const DriveInfo& drive, bool folderExists);

// Creates, replaces and deletes a file of the check's own in the TEST folder through the
// platform, reading each back. Nothing is left behind when the folder lets it.
CheckLine writeTrialLine(Platform& platform, const QString& testDir, const QString& trialName);

// While this process holds a lock file in the TEST folder as a run does, secondStart(path)
// plays a second start in another process: 0 when it was refused as the test refuses it.
using SecondStart = std::function<int(const QString& lockPath)>;
CheckLine lockTrialLine(Platform& platform, const QString& testDir, const QString& lockName,
                        const SecondStart& secondStart);
// The second process's side: true when the lock file stops a second start, both by the test's
// check (a lock file of zero bytes) and by the lock itself (it cannot be taken again).
bool secondStartRefused(Platform& platform, const QString& lockPath);

struct ScreenFacts {
    QString platformName; // the Qt platform: "windows", "xcb", "offscreen", ...
    bool present = false;
    int width = 0, height = 0;         // the whole screen, in device-independent pixels
    int freeWidth = 0, freeHeight = 0; // without the task bar
    double logicalDpi = 0, physicalDpi = 0, pixelRatio = 1;
};
// The designed window at the screen's dpi against the free area of the screen.
CheckLine screenLine(const ScreenFacts& screen);

struct FontFacts {
    QString designed; // the family the window asks for
    bool present = false;
    bool cyrillic = false;
    QString shownInstead; // the family the system gives when the designed one is missing
};
CheckLine fontLine(const FontFacts& font);

// held: text was on the clipboard before it was emptied; emptied: nothing was left after.
CheckLine clipboardLine(bool held, bool emptied, const QString& platformName);

CheckLine versionLine(const QString& programVersion, const QString& qtRuntime,
                      const QString& qtBuilt);

} // namespace izpit::check
