// Start-up, the lock file and the way out of the program.

#include "window/picture_viewer.h"
#include "window/run_clock.h"
#include "window/test_nach.h"

#include "messages/catalogue.h"
#include "session/identity.h"
#include "window/controls.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

#include <cstdlib>

namespace izpit {

QString Test_Nach::applicationTitle() {
    return QStringLiteral("Изпит");
}

bool Test_Nach::Form_Load() {
    Read_Drive_Type();

    const auto identity = [this](int row) { return store.row(ListName::List_awtori, 0, row); };
    st.Test_Code = identity(CodeRow).toUpper();
    st.Question_Count = identityCount(identity(QuestionsRow), kMinQuestions, kMaxQuestions);
    st.Option_Count = identityCount(identity(OptionsRow), kMinOptions, kMaxOptions);
    setWindowTitle(windowCaption(identity(SubjectRow)));
    st.Cfg_Path = platform.findFile(testDir, configFileName(st.Test_Code));
    st.Lock_Path = platform.findFile(testDir, st.Test_Code + QStringLiteral(".0AS"));

    const QRectF frame = twipsGeometry(ui.Frame[1]);
    setTwipsGeometry(ui.Frame[1], frame.left(), frame.top(), frame.width(),
                     std::abs(twipsGeometry(ui.Text_otg[2]).top()) * st.Option_Count);

    Check_Config_File(st.Cfg_Path);
    if (ended()) return false;
    Fill_Font_List();
    Read_Config(st.Cfg_Path);
    if (ended()) return false;

    Show_General_Remarks();
    st.Time_Limit =
        timeLimitFor(st.Cfg_Values[cfg::MinutesPerQuestion], st.Cfg_Values[cfg::MinutesPerTest]);

    Check_Lock_File();
    if (ended()) return false;
    Create_Lock_File();
    if (ended()) return false;
    Remove_Old_Results();

    for (int i = kMaxOptions; i >= st.Option_Count + 1; --i) {
        ui.Text_otg[i]->hide();
        ui.Otgowor_E[i]->hide();
        ui.Otgowor_M[i]->hide();
    }
    Capture_Appearance();
    for (QAction* a :
         {ui.mnu_help_dopuln_wypros, ui.mnu_Test_Dis_OtgoworiN, ui.mnu_help_dopuln_pomoshN})
        a->setEnabled(true);
    Capture_Layout();
    Watch_Keys();
    viewer->Read_Effect_Count();
    st.Nav[nav::OnScreen] = 0;
    viewer->Show_Question_Picture();
    return true;
}

void Test_Nach::Read_Drive_Type() {
    const DriveInfo drive = platform.drive();
    testDir = drive.testDir;
    shownTestDir = drive.shownTestDir;
    st.Drive_Type = drive.type;
    if (drive.type != DriveType::Fixed)
        showMessage(plainMessage(
            kDriveWarning, applicationTitle(),
            QStringLiteral("Програмата работи коректно, само ако е инсталирана на твърд диск!"),
            MessageIcon::None));
}

bool Test_Nach::onFixedDrive() const {
    return st.Drive_Type == DriveType::Fixed;
}

void Test_Nach::Check_Lock_File() {
    if (!platform.fileExists(st.Lock_Path)) return;
    if (platform.fileLength(st.Lock_Path).value_or(0) == 0) return Fatal_Message(kSecondStart);
    if (onFixedDrive()) platform.deleteFile(st.Lock_Path);
}

void Test_Nach::Create_Lock_File() {
    if (!onFixedDrive()) return;
    lockFile = platform.createLockFile(st.Lock_Path);
    if (lockFile) return;
    // Without a lock nothing guards against a second start; without a writable TEST folder the
    // results could not be saved either. Stop before the student starts when results are due.
    const bool resultsDue = st.Cfg_Values[cfg::ResultKind] > 0;
    QString text =
        QStringLiteral("Файлът %1 не може да бъде създаден.\r\n"
                       "Проверете дали папката %2 съществува и позволява запис.")
            .arg(QDir::toNativeSeparators(st.Lock_Path), QDir::toNativeSeparators(testDir));
    text +=
        resultsDue
            ? QStringLiteral(
                  "\r\nРезултатите не биха могли да бъдат записани, затова тестът няма да започне.")
            : QStringLiteral("\r\nТестът ще работи без защита срещу повторно стартиране.");
    showMessage(plainMessage(kLockUnavailable, applicationTitle(), text,
                             resultsDue ? MessageIcon::Stop : MessageIcon::None));
    if (resultsDue) platform.endProgram();
}

void Test_Nach::mnuKrajtest_Click() {
    if (st.Question_Flags[1] > 0 && !ui.Text_otg[7]->isReadOnly())
        store.setJustification(st.Nav[nav::OnScreen], ui.Text_otg[7]->toPlainText());
    Confirm_Exit();
}

void Test_Nach::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (!ended()) mnuKrajtest_Click();
}

void Test_Nach::Confirm_Exit() {
    if (Greska_Otgowor1(kAskExit) != MessageAnswer::Yes) return;
    if (onFixedDrive() && lockFile) {
        lockFile->closeAndDelete();
        lockFile.reset();
    }
    End_Test();
}

void Test_Nach::End_Test() {
    if (ended()) return;
    clock->stop();
    viewer->stopReveal();
    if (st.Cfg_Values[cfg::ResultKind] > 0) Write_Results();
    if (lockFile) {
        lockFile->close(); // writes its one line and leaves the file for the next start
        lockFile.reset();
    }
    platform.endProgram();
}

void Test_Nach::Fill_Font_List() {
    // The first 18 screen fonts are the system's own on a well-stocked machine. A lab machine
    // with few fonts would be left with a list too short to choose from, or none: there every
    // font that writes Cyrillic is offered.
    constexpr qsizetype kSkipped = 18, kHandful = 5;
    const QStringList fonts = platform.screenFonts();
    if (fonts.size() - kSkipped >= kHandful) {
        List_font.append(fonts.mid(kSkipped));
        return;
    }
    for (const QString& f : fonts)
        if (platform.fontWritesCyrillic(f)) List_font.append(f);
}

} // namespace izpit
