/*
 * Turns facts about a computer into report lines, each with a verdict, a finding and, where
 * something should be done, advice. Most functions judge values the caller has already gathered.
 * Two act on the TEST folder through Platform: one writes, replaces and deletes a file, the other
 * holds a lock while a second process tries to take it. secondStartRefused is that process's half,
 * so it has to run between the creation and the release of the lock. The finished lines go to
 * reportText, which counts the verdicts for its closing line, and to anyProblem.
 */
#include "machinecheck/machine_check.h"

#include "appearance/layout.h"
#include "lang/basic.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace izpit::check {

namespace {

// The title bar, the menu bar and the frame around the designed inner area: about half an inch
// together on Windows and the common Linux desktops.
constexpr double kWindowFrameTwips = 720;

// For shown text only: on Windows it turns / into \. The calls that touch files get the path as it
// came, so a converted path does not belong in them.
QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString driveTypeName(DriveType t) {
    // There is no default label, so a compiler that checks enum switches can point out a drive
    // type added later. Unknown, or a value outside the enum, reaches the last return.
    switch (t) {
    case DriveType::Removable:
        return QStringLiteral(u"сменяем диск (флашка)");
    case DriveType::Fixed:
        return QStringLiteral(u"твърд диск");
    case DriveType::Network:
        return QStringLiteral(u"мрежов диск");
    case DriveType::CdRom:
        return QStringLiteral(u"компактдиск");
    case DriveType::RamDisk:
        return QStringLiteral(u"диск в паметта (RAM диск)");
    case DriveType::Unknown:
        break;
    }
    return QStringLiteral(u"неизвестен вид диск");
}

} // namespace

// Problem is the word after the switch, so a value outside the enum reads as the worst verdict and
// not as a good one.
QString verdictWord(Verdict v) {
    switch (v) {
    case Verdict::Fine:
        return QStringLiteral(u"наред");
    case Verdict::Warning:
        return QStringLiteral(u"внимание");
    case Verdict::Problem:
        break;
    }
    return QStringLiteral(u"проблем");
}

// Warnings do not count, and an empty list gives false.
bool anyProblem(const std::vector<CheckLine>& lines) {
    return std::any_of(lines.begin(), lines.end(),
                       [](const CheckLine& l) { return l.verdict == Verdict::Problem; });
}

QString reportText(const QString& machine, const QDateTime& when,
                   const std::vector<CheckLine>& lines) {
    // Both values go into one arg call, which fills the places in a single pass. A machine name
    // that itself holds "%2" therefore stays as it is; chained calls would put the date into it.
    QString text = QStringLiteral(u"Проверка на компютъра %1, %2\n\n")
                       .arg(machine, when.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    int warnings = 0, problems = 0;
    for (const CheckLine& l : lines) {
        // One arg call again, since a finding can carry a path with a percent sign in it.
        text += QStringLiteral(u"[%1] %2: %3").arg(verdictWord(l.verdict), l.subject, l.finding);
        if (!l.advice.isEmpty()) text += QStringLiteral(u" Какво да направите: ") + l.advice;
        text += u'\n';
        warnings += l.verdict == Verdict::Warning ? 1 : 0;
        problems += l.verdict == Verdict::Problem ? 1 : 0;
    }
    text += u'\n';
    // One problem outweighs any number of warnings, but both counts are shown: 1 problem and 2
    // warnings give "(1 проблем, 2 внимания)". With no problem only the warnings are counted, and
    // an empty list closes with "наред".
    if (problems > 0)
        text +=
            QStringLiteral(u"Общо: проблем — тестът няма да работи тук, както е замислен "
                           u"(%1, %2). Поправете редовете с „проблем“ и проверете отново.\n")
                .arg(counted(problems, QStringLiteral(u"проблем"), QStringLiteral(u"проблема")),
                     counted(warnings, QStringLiteral(u"внимание"), QStringLiteral(u"внимания")));
    else if (warnings > 0)
        text +=
            QStringLiteral(u"Общо: тестът ще работи, но вижте редовете с „внимание“ (%1).\n")
                .arg(counted(warnings, QStringLiteral(u"внимание"), QStringLiteral(u"внимания")));
    else
        text += QStringLiteral(u"Общо: наред — тестът ще работи тук, както е замислен.\n");
    return text;
}

// The same machine on the same date gives the same name, so the caller decides what happens to an
// earlier report.
QString reportFileName(const QString& machine, const QDate& date) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]+"));
    QString name = machine;
    // A whole run of other characters becomes one "_": "PC 12/а" gives "PC_12_", and "Стая 5"
    // gives "_5". A name all in Cyrillic becomes "_", so the fallback below serves only an empty
    // machine name.
    name.replace(unsafe, QStringLiteral("_"));
    if (name.isEmpty()) name = QStringLiteral("computer");
    return QStringLiteral("izpit-check-%1-%2.txt")
        .arg(name, date.toString(QStringLiteral("yyyy-MM-dd")));
}

CheckLine driveLine(const DriveInfo& drive) {
    CheckLine l{
        QStringLiteral(u"Диск"),
        Verdict::Fine,
        QStringLiteral(u"текущата папка %1 е на %2 (%3).")
            .arg(native(drive.currentDir), native(drive.driveRoot), driveTypeName(drive.type)),
        {}};
    // Only a fixed drive is fine. A RAM disk and an unknown type get the warning too.
    if (drive.type == DriveType::Fixed) return l;
    // Off a fixed drive the test warns at start, keeps no lock and writes no result file.
    l.verdict = Verdict::Warning;
    l.finding += QStringLiteral(u" Оттук тестът показва при започване „Програмата работи "
                                u"коректно, само ако е инсталирана на твърд диск!“, не пази срещу "
                                u"повторно стартиране и не записва файл с резултати.");
    l.advice = QStringLiteral(u"инсталирайте програмата и папката TEST на твърдия диск (C:\\) и "
                              u"стартирайте теста оттам.");
    return l;
}

// Judges by folderExists alone and does not look at the disk. When the folder is missing,
// drive.testDir still has to name the place where the test would look, because both the finding
// and the advice quote it.
CheckLine testFolderLine(const DriveInfo& drive, bool folderExists) {
    if (folderExists)
        return {QStringLiteral(u"Папка TEST"),
                Verdict::Fine,
                QStringLiteral(u"тестът ще търси настройките и ще записва резултатите в %1.")
                    .arg(native(drive.testDir)),
                {}};
    return {QStringLiteral(u"Папка TEST"), Verdict::Problem,
            QStringLiteral(u"няма папка TEST нито в %1, нито в по-горните папки; тестът би търсил "
                           u"%2 и би спрял със съобщение, че няма конфигурационен файл.")
                .arg(native(drive.currentDir), native(drive.testDir)),
            QStringLiteral(u"създайте папката %1 (на Windows C:\\TEST), копирайте в нея теста и "
                           u"конфигурационния му файл и стартирайте проверката оттам.")
                .arg(native(drive.testDir))};
}

// The verdict starts as Problem and turns Fine only after every step has succeeded, so a return on
// the way reports a failure.
CheckLine writeTrialLine(Platform& platform, const QString& testDir, const QString& trialName) {
    CheckLine l{QStringLiteral(u"Запис в TEST"), Verdict::Problem, {}, {}};
    if (!QFileInfo(testDir).isDir()) {
        l.finding = QStringLiteral(u"не е проверен: няма папка %1.").arg(native(testDir));
        l.advice = QStringLiteral(u"създайте папката и проверете отново.");
        return l;
    }
    // A file already there under this name would be overwritten and deleted, so trialName has to
    // be one that nothing else uses.
    const QString path = QDir(testDir).filePath(trialName);
    // The two contents have the same length and differ in one digit, so only a comparison of the
    // bytes shows that the second really took the place of the first.
    const QByteArray first("izpit check 1\r\n"), second("izpit check 2\r\n");
    const auto holds = [&](const QByteArray& want) {
        // A failed read becomes an empty array. Neither expected content is empty, so it counts as
        // a mismatch.
        return platform.readFileExclusive(path).value_or(QByteArray()) == want;
    };
    // Each step runs only if the one before it succeeded: without a created file there is nothing
    // to replace, and replaced is false as well.
    const bool created = platform.replaceFile(path, first) && holds(first);
    const bool replaced = created && platform.replaceFile(path, second) && holds(second);
    // Deletion is tried whenever a file is there, even after a failed step, so that a
    // half-finished trial is cleared away. With no file there, the result follows created: a
    // failed creation does not pass as a successful deletion.
    const bool deleted = platform.fileExists(path) ? platform.deleteFile(path) : created;
    // Looks at the disk once more, whatever deleteFile answered. A deletion reported as done while
    // the file remains still fails the trial.
    const bool gone = !QFileInfo::exists(path);
    if (created && replaced && deleted && gone) {
        l.verdict = Verdict::Fine;
        l.finding = QStringLiteral(u"текущият потребител може да създава, заменя и трие файлове в "
                                   u"%1.")
                        .arg(native(testDir));
        return l;
    }
    // Names only the first step that failed. If the file was created but not replaced, the text
    // says "да заменя" even when the deletion failed too. Deletion is what remains once the first
    // two are true.
    const QString failed = !created    ? QStringLiteral(u"да създава")
                           : !replaced ? QStringLiteral(u"да заменя")
                                       : QStringLiteral(u"да трие");
    l.finding = QStringLiteral(u"текущият потребител не може %1 файлове в %2: тестът не би записал "
                               u"резултатите и файла срещу повторно стартиране.")
                    .arg(failed, native(testDir));
    if (!gone)
        l.finding += QStringLiteral(u" Пробният файл %1 остана; изтрийте го.").arg(native(path));
    l.advice = QStringLiteral(u"дайте на учениците право на промяна на папката %1 (на Windows: "
                              u"Свойства — Защита — Промяна, и махнете „Само за четене“; на Linux: "
                              u"групата на учениците с chmod 2770) и проверете отново.")
                   .arg(native(testDir));
    return l;
}

// Problem is again the starting verdict. Fine needs two things: the second process was refused,
// and the lock file is gone after the release.
CheckLine lockTrialLine(Platform& platform, const QString& testDir, const QString& lockName,
                        const SecondStart& secondStart) {
    CheckLine l{QStringLiteral(u"Повторно стартиране"), Verdict::Problem, {}, {}};
    const QString path = QDir(testDir).filePath(lockName);
    // Without the folder the platform is not asked at all. A missing folder and a refused creation
    // both leave lock null and share the answer below.
    std::unique_ptr<LockFile> lock =
        QFileInfo(testDir).isDir() ? platform.createLockFile(path) : nullptr;
    if (!lock) {
        l.finding = QStringLiteral(u"не е проверено: файлът %1 не може да бъде създаден.")
                        .arg(native(path));
        l.advice = QStringLiteral(u"поправете първо записа в папката TEST.");
        return l;
    }
    // The lock has to be held until secondStart returns, so the callback must wait for the other
    // process to finish. If the release came first, the second process would find nothing to
    // refuse it.
    const int answer = secondStart(path);
    lock->closeAndDelete();
    // Looked up only after closeAndDelete, because until then the file is expected to be there.
    const bool gone = !QFileInfo::exists(path);
    if (answer == 0 && gone) {
        l.verdict = Verdict::Fine;
        l.finding = QStringLiteral(u"докато един тест държи файла си в %1, втори процес не може "
                                   u"нито да го вземе, нито да започне същия тест; след края "
                                   u"файлът е махнат.")
                        .arg(native(testDir));
        return l;
    }
    // The lock did its work but its file stayed. Left at zero bytes, it looks to the next start
    // like a run still going on, so this is a problem too.
    if (answer == 0) {
        l.finding = QStringLiteral(u"вторият процес е спрян, но файлът %1 не може да бъде махнат "
                                   u"след края; следващото стартиране би било отказано.")
                        .arg(native(path));
        l.advice = QStringLiteral(u"изтрийте файла и дайте право на триене в папката TEST.");
        return l;
    }
    // The sign of the answer separates the cases: below 0 the second process did not run and
    // nothing was proved, above 0 it ran and was not refused. A callback has to keep to these
    // signs.
    l.finding = answer < 0 ? QStringLiteral(u"вторият процес не можа да бъде пуснат.")
                           : QStringLiteral(u"втори процес взе файла, който тестът държи: "
                                            u"същият тест може да бъде стартиран два пъти.");
    if (!gone) l.finding += QStringLiteral(u" Файлът %1 остана; изтрийте го.").arg(native(path));
    l.advice = QStringLiteral(u"поставете папката TEST на твърдия диск на компютъра (не на "
                              u"мрежов или сменяем диск) и проверете отново.");
    return l;
}

// The file is looked at before the attempt to lock it, so nothing the attempt does to it can
// change what was seen. A length that cannot be read becomes -1, which is not 0 and so does not
// count as a run going on.
bool secondStartRefused(Platform& platform, const QString& lockPath) {
    // The test's own check: a lock file of zero bytes is a run going on (message 10).
    const bool seen =
        platform.fileExists(lockPath) && platform.fileLength(lockPath).value_or(-1) == 0;
    // And the lock itself: taking it again must fail while the first holds it.
    std::unique_ptr<LockFile> again = platform.createLockFile(lockPath);
    // Closed without deleting: the file belongs to the first process, which removes it itself and
    // then checks that it is gone.
    if (again) again->close();
    // Either sign alone is not enough. A file of zero bytes whose lock could be taken again gives
    // false, and so does a refused lock on a file that is missing or not empty.
    return seen && !again;
}

// The cases go from the least usable screen to the most: none, offscreen, too small, fitting. The
// first that applies decides the verdict.
CheckLine screenLine(const ScreenFacts& s) {
    CheckLine l{QStringLiteral(u"Екран"), Verdict::Fine, {}, {}};
    // Returns before any measure is used, since without a screen the sizes and the dpi may still
    // be 0.
    if (!s.present) {
        l.verdict = Verdict::Problem;
        l.finding = QStringLiteral(u"няма екран (платформа %1).").arg(s.platformName);
        l.advice = QStringLiteral(u"пуснете проверката от работния плот на компютъра.");
        return l;
    }
    // Needed and free sizes are both in device-independent pixels, so only the logical dpi enters
    // here, not pixelRatio. An inch of the design, 1440 twips, takes 96 pixels at 96 dpi and 144
    // at 144 dpi.
    const int needWidth = twipsToPixels(kDesignedWidth, s.logicalDpi);
    // The frame's 720 twips add 48 pixels to the height at 96 dpi and 72 at 144 dpi.
    const int needHeight = twipsToPixels(kDesignedHeight + kWindowFrameTwips, s.logicalDpi);
    // The scale as the user knows it, with 96 dpi as 100 %. It may come from the dpi or from the
    // pixel ratio: 144 dpi at ratio 1 and 96 dpi at ratio 1.5 both give 150 %.
    const int scale = qRound(s.logicalDpi * s.pixelRatio / 96.0 * 100.0);
    l.finding = QStringLiteral(u"%1×%2 точки (свободни %3×%4), %5 dpi (%6 %), физически %7 dpi; "
                               u"прозорецът на теста иска %8×%9.")
                    .arg(s.width)
                    .arg(s.height)
                    .arg(s.freeWidth)
                    .arg(s.freeHeight)
                    .arg(qRound(s.logicalDpi * s.pixelRatio))
                    .arg(scale)
                    .arg(qRound(s.physicalDpi))
                    .arg(needWidth)
                    .arg(needHeight);
    // Comes before the comparison of sizes, because the size of an imaginary screen says nothing
    // about the real one. The figures above stay in the finding.
    if (s.platformName == u"offscreen") {
        l.verdict = Verdict::Warning;
        l.finding += QStringLiteral(u" Това е платформата offscreen — въображаем екран без "
                                    u"монитор, а не истинският екран.");
        l.advice = QStringLiteral(u"пуснете проверката от работния плот на компютъра, без "
                                  u"QT_QPA_PLATFORM=offscreen.");
        return l;
    }
    // One side too long is enough, and an exact fit passes. The free area counts, not the whole
    // screen, as the task bar takes its part.
    if (needWidth > s.freeWidth || needHeight > s.freeHeight) {
        l.verdict = Verdict::Warning;
        // The controls follow the screen, the letters keep their size: less of a text shows.
        l.finding += QStringLiteral(u" Прозорецът не се събира: полетата ще бъдат по-малки от "
                                    u"замислените, а буквите — в същия размер, и по-дългите "
                                    u"текстове ще се четат с плъзгача на полето.");
        // A lower scale helps in either form. A screen 1920 pixels wide offers 1280 at ratio 1.5
        // and all 1920 at ratio 1; where the scale is in the logical dpi, the window itself needs
        // fewer pixels.
        l.advice = QStringLiteral(u"намалете мащаба на екрана (Настройки — Дисплей — Мащаб, "
                                  u"например на 100 %) или изберете по-голяма разделителна "
                                  u"способност.");
    }
    return l;
}

// A font is at worst a warning, since another one is shown in its place.
CheckLine fontLine(const FontFacts& f) {
    CheckLine l{QStringLiteral(u"Шрифт „%1“").arg(f.designed), Verdict::Fine, {}, {}};
    if (f.present && f.cyrillic) {
        l.finding = QStringLiteral(u"има го, с кирилица.");
        return l;
    }
    l.verdict = Verdict::Warning;
    // Absence is judged first, so cyrillic has no effect for a font that is not there. An empty
    // shownInstead is worded as the default font.
    if (!f.present)
        l.finding = QStringLiteral(u"няма го; вместо него се показва „%1“.")
                        .arg(f.shownInstead.isEmpty() ? QStringLiteral(u"шрифтът по подразбиране")
                                                      : f.shownInstead);
    else
        l.finding =
            QStringLiteral(u"има го, но без кирилица; буквите ще се показват с друг шрифт.");
    l.advice = QStringLiteral(u"инсталирайте шрифта „%1“ с кирилица (на Linux пакетът "
                              u"ttf-mscorefonts-installer или fonts-liberation).")
                   .arg(f.designed);
    return l;
}

// The order matters: emptied means something only when held is true. A clipboard that took no text
// is empty anyway and would otherwise pass as one the test can empty.
CheckLine clipboardLine(bool held, bool emptied, const QString& platformName) {
    CheckLine l{QStringLiteral(u"Клипборд"), Verdict::Fine, {}, {}};
    if (!held) {
        l.verdict = Verdict::Warning;
        l.finding = QStringLiteral(u"в клипборда не може да бъде сложен текст (платформа %1); "
                                   u"изпразването не е проверено.")
                        .arg(platformName);
        l.advice = QStringLiteral(u"пуснете проверката от работния плот на компютъра.");
        return l;
    }
    if (emptied) {
        l.finding = QStringLiteral(u"тестът може да изпразва клипборда: копиран текст не стига до "
                                   u"други програми по време на теста.");
        // The verdict stays Fine here, but the finding says that this clipboard is the process's
        // own, so the result does not speak for the desktop's.
        if (platformName == u"offscreen")
            l.finding += QStringLiteral(u" При offscreen клипбордът е само на този процес.");
        return l;
    }
    l.verdict = Verdict::Problem;
    l.finding = QStringLiteral(u"клипбордът не се изпразва: ученикът би могъл да пренася текст "
                               u"между теста и други програми.");
    l.advice = QStringLiteral(u"затворете програмите, които пазят клипборда (мениджъри на "
                              u"клипборда), и проверете отново.");
    return l;
}

// The verdict is Fine whatever the versions, so this line does not affect the report's closing
// line. The two Qt versions are compared as whole texts, and any difference adds the second
// sentence.
CheckLine versionLine(const QString& programVersion, const QString& qtRuntime,
                      const QString& qtBuilt) {
    CheckLine l{QStringLiteral(u"Версии"),
                Verdict::Fine,
                QStringLiteral(u"програмата е версия %1, Qt %2.").arg(programVersion, qtRuntime),
                {}};
    // A later patch release of Qt under the same program is usual on Linux: said, not judged.
    if (qtRuntime != qtBuilt)
        l.finding += QStringLiteral(u" Програмата е построена с Qt %1.").arg(qtBuilt);
    return l;
}

} // namespace izpit::check
