/*
 * Measures what this computer offers and hands the facts to the check:: functions, which word the
 * verdicts. runCheck moves to the folder asked for, collects one line per subject, then prints and
 * saves the same text and derives the exit code from the lines. For the lock trial it starts this
 * same program a second time, and that process ends in playSecondStart. A QGuiApplication must
 * exist before runCheck is called, because the screen, the fonts and the clipboard are read
 * through it.
 */
#include "check.h"

#include "lang/basic.h"
#include "machinecheck/machine_check.h"
#include "platform/system_platform.h"
#include "version.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSaveFile>
#include <QScreen>
#include <QSysInfo>
#include <QTextStream>
#include <cstdio>

namespace izpit::setup {

namespace {

using check::CheckLine;

// Exit code of the second process when the lock did not stop it. It differs from 1 and 2, which
// the program uses for failures and wrong usage.
constexpr int kSecondStartTaken = 3;

// The real platform; the check shows no message box, it reports.
class CheckPlatform : public SystemPlatform {
  public:
    // Ok comes back at once, so neither process waits for someone to press a button.
    MessageAnswer messageBox(const MessageRequest&) override { return MessageAnswer::Ok; }
};

// The same family the main window asks for (window/design.cpp).
const char16_t kDesignedFont[] = u"Times New Roman";

check::ScreenFacts screenFacts() {
    check::ScreenFacts s;
    s.platformName = QGuiApplication::platformName();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen only the platform name is filled in.
    if (!screen) return s;
    s.present = true;
    s.width = screen->geometry().width();
    s.height = screen->geometry().height();
    s.freeWidth = screen->availableGeometry().width();
    s.freeHeight = screen->availableGeometry().height();
    s.logicalDpi = screen->logicalDotsPerInch();
    s.physicalDpi = screen->physicalDotsPerInch();
    s.pixelRatio = screen->devicePixelRatio();
    return s;
}

check::FontFacts fontFacts(const QString& family) {
    check::FontFacts f;
    f.designed = family;
    // The exact list, not hasFamily: a system alias would hide that another face is shown.
    f.present = QFontDatabase::families().contains(family, Qt::CaseInsensitive);
    f.cyrillic =
        QFontDatabase::families(QFontDatabase::Cyrillic).contains(family, Qt::CaseInsensitive);
    // QFontInfo names the family Qt really picked, which differs from the requested one when that
    // is not installed.
    f.shownInstead = QFontInfo(QFont(family)).family();
    return f;
}

// Empties the clipboard as the clipboard lock does, with a text of the check's own on it, and
// puts back the text that was there before.
CheckLine clipboardTrial(CheckPlatform& platform) {
    QClipboard* board = QGuiApplication::clipboard();
    const QString before = board->text();
    // The process number makes the probe unlike text that was already on the clipboard.
    const QString probe = QStringLiteral("izpit-check %1").arg(QCoreApplication::applicationPid());
    board->setText(probe);
    // Read back before clearing: if the clipboard never took the probe, finding it empty
    // afterwards would prove nothing.
    const bool held = board->text() == probe;
    platform.clearClipboard();
    const bool emptied = board->text().isEmpty();
    if (!before.isEmpty()) board->setText(before);
    return check::clipboardLine(held, emptied, QGuiApplication::platformName());
}

// Handed to lockTrialLine as a callback. Returns the child's exit code, or -1 when it did not
// start, crashed or ran longer than 30 seconds.
int secondStartInChild(const QString& lockPath) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("check"), QStringLiteral("--second-start"), lockPath});
    if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit) {
        child.kill();
        // Gives the killed child up to five seconds to end, so that the QProcess is not destroyed
        // while it still runs.
        child.waitForFinished(5000);
        return -1;
    }
    return child.exitCode();
}

bool save(const QString& path, const QString& text) {
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    // QSaveFile puts the new file in place only at commit, which is reached only when all bytes
    // were written; a failure before that leaves an earlier report whole.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int runCheck(const QString& folder, const QString& outPath) {
    QTextStream out(stdout), err(stderr);
    // The report file is named before moving, so that --out is read from where it was given.
    const QString outFile = outPath.isEmpty() ? QString() : QFileInfo(outPath).absoluteFilePath();
    // An empty folder argument means the current folder stays.
    if (!folder.isEmpty() && !QDir::setCurrent(folder)) {
        err << folder
            << QStringLiteral(u": няма такава папка; дайте папката, от която учениците "
                              u"стартират теста\n");
        return 1;
    }
    CheckPlatform platform;
    const DriveInfo drive = platform.drive();
    // The process number keeps the trial files of two checks in one folder apart.
    const QString own = QStringLiteral("izpit-check-%1").arg(QCoreApplication::applicationPid());
    std::vector<CheckLine> lines;
    lines.push_back(check::driveLine(drive));
    lines.push_back(check::testFolderLine(drive, QFileInfo(drive.testDir).isDir()));
    lines.push_back(check::writeTrialLine(platform, drive.testDir, own + QStringLiteral(".tmp")));
    lines.push_back(check::lockTrialLine(platform, drive.testDir, own + QStringLiteral(".0AS"),
                                         secondStartInChild));
    lines.push_back(check::screenLine(screenFacts()));
    lines.push_back(check::fontLine(fontFacts(QString::fromUtf16(kDesignedFont))));
    lines.push_back(clipboardTrial(platform));
    lines.push_back(check::versionLine(QStringView(kProgramVersion).toString(),
                                       QString::fromLatin1(qVersion()),
                                       QStringLiteral(QT_VERSION_STR)));

    const QString machine = QSysInfo::machineHostName();
    // Taken once, so the date in the report and the one in its file name agree even around
    // midnight.
    const QDateTime when = platform.now();
    const QString text = check::reportText(machine, when, lines);
    out << text;
    out.flush();
    // The default name lands in the folder moved to above; a path from --out is already absolute.
    const QString path = outFile.isEmpty()
                             ? QDir::current().filePath(check::reportFileName(machine, when.date()))
                             : outFile;
    if (!save(path, text)) {
        err << QDir::toNativeSeparators(path)
            << QStringLiteral(u": отчетът не може да бъде записан; дайте друго място с --out "
                              u"ФАЙЛ\n");
        return 1;
    }
    // Goes to stderr, so that stdout carries the report alone.
    err << QStringLiteral(u"Отчетът е записан в %1; изпратете го на учителя.\n")
               .arg(QDir::toNativeSeparators(path));
    // A saved report can still end with 1: the code speaks of the computer, not of the saving.
    return check::anyProblem(lines) ? 1 : 0;
}

int playSecondStart(const QString& lockPath) {
    CheckPlatform platform;
    return check::secondStartRefused(platform, lockPath) ? 0 : kSecondStartTaken;
}

} // namespace izpit::setup
