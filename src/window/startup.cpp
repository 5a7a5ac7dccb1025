// Start-up and the way out of the program: the run's own steps are the controller's; here the
// window takes its place around them.

#include "window/picture_viewer.h"
#include "window/progress_bars.h"
#include "window/run_clock.h"
#include "window/test_nach.h"

#include "session/identity.h"
#include "window/controls.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <cstdlib>

namespace izpit {

bool Test_Nach::Form_Load() {
    if (!runner_.load()) return false;

    setWindowTitle(windowCaption(store_.row(ListName::List_awtori, 0, SubjectRow)));
    const QRectF frame = twipsGeometry(ui_.Frame[1]);
    setTwipsGeometry(ui_.Frame[1], frame.left(), frame.top(), frame.width(),
                     std::abs(twipsGeometry(ui_.Text_otg[2]).top()) * st_.settings.Option_Count);
    Fill_Font_List();
    if (!st_.settings.on(cfg::AllowAppearance)) ui_.mnu_cwiat_fint->setEnabled(false);
    Show_General_Remarks();

    for (int i = kMaxOptions; i >= st_.settings.Option_Count + 1; --i) {
        ui_.Text_otg[i]->hide();
        ui_.Otgowor_E[i]->hide();
        ui_.Otgowor_M[i]->hide();
    }
    Capture_Appearance();
    for (QAction* a :
         {ui_.mnu_help_dopuln_wypros, ui_.mnu_Test_Dis_OtgoworiN, ui_.mnu_help_dopuln_pomoshN})
        a->setEnabled(true);
    Capture_Layout();
    Watch_Keys();
    viewer_->Read_Effect_Count();
    viewer_->Show_Question_Picture();
    return true;
}

void Test_Nach::mnuKrajtest_Click() {
    runner_.mnuKrajtest_Click();
}

void Test_Nach::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (!ended()) mnuKrajtest_Click();
}

void Test_Nach::runEnding() {
    clock_->stop();
    viewer_->stopReveal();
}

void Test_Nach::resultsReady(const FinalResults& results) {
    for (int w = 1; w <= st_.settings.Question_Count; ++w)
        bars_->Step_Saving_Bar();
    ui_.Text_Dru[2]->setText(results.percentText);
    ui_.Text_Dru[3]->setText(results.grade);
}

void Test_Nach::Fill_Font_List() {
    // The first 18 screen fonts are the system's own on a well-stocked machine. A lab machine
    // with few fonts would be left with a list too short to choose from, or none: there every
    // font that writes Cyrillic is offered.
    constexpr qsizetype kSkipped = 18, kHandful = 5;
    const QStringList fonts = platform_.screenFonts();
    if (fonts.size() - kSkipped >= kHandful) {
        List_font.append(fonts.mid(kSkipped));
        return;
    }
    for (const QString& f : fonts)
        if (platform_.fontWritesCyrillic(f)) List_font.append(f);
}

} // namespace izpit
