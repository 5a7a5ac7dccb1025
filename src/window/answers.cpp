// Marking, the hint, evaluation and the six command buttons: the window hands the run what the
// student does and shows what comes of it.

#include "window/progress_bars.h"
#include "window/test_nach.h"

#include "window/controls.h"

#include <QCheckBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace izpit {

void Test_Nach::cmdTest_Click(int Index) {
    switch (Index) {
    case 0:
        if (!runner_.started())
            Start_Test();
        else
            // Pressed from the keyboard, the menu opens at the button rather than at a far mouse.
            ui_.mnu_help->popup(ui_.cmdTest[0]->underMouse() ? QCursor::pos()
                                                             : ui_.cmdTest[0]->mapToGlobal(QPoint(
                                                                   0, ui_.cmdTest[0]->height())));
        break;
    case 1:
        runner_.evaluate();
        break;
    case 2:
        runner_.Show_Explanation();
        break;
    case 3:
        runner_.Previous_Question();
        break;
    case 4:
        runner_.Next_Question();
        break;
    case 5:
        runner_.Use_Hint();
        break;
    default:
        break;
    }
}

void Test_Nach::Otgowor_E_Click(int Index) {
    runner_.Select_Option(Index);
}

void Test_Nach::Otgowor_M_Click(int Index) {
    runner_.Mark_Option(Index, ui_.Otgowor_M[Index]->isChecked());
}

QWidget* Test_Nach::markingControl(int i) const {
    return st_.answers.Question_Flags[2] == 1 ? static_cast<QWidget*>(ui_.Otgowor_E[i])
                                              : static_cast<QWidget*>(ui_.Otgowor_M[i]);
}

void Test_Nach::Lock_Marks() {
    for (int i = 1; i <= st_.settings.Option_Count; ++i)
        markingControl(i)->setEnabled(false);
    ui_.cmdTest[5]->setEnabled(false);
    ui_.mnu_help->setEnabled(true);
}

void Test_Nach::Unlock_Marks() {
    for (int i = 1; i <= st_.settings.Option_Count; ++i)
        markingControl(i)->setEnabled(true);
}

void Test_Nach::hintUsed(std::optional<int> row) {
    ui_.cmdTest[5]->setEnabled(false);
    if (!row) return;
    setBoxStyle(ui_.Text_otg[*row], ui_.Text_otg[*row]->font().bold(), true);
    markingControl(*row)->setEnabled(false);
    // The focus goes back to the options that are left; Tab reaches them again there.
    Focus_First_Option();
}

void Test_Nach::evaluated(const Evaluation& e) {
    if (bars_->dueOnEvaluation()) Refresh_Answer_Bars();
    ui_.Text_Dru[2]->setVisible(st_.settings.on(cfg::ShowEvaluation));
    ui_.Text_Dru[3]->setVisible(st_.settings.on(cfg::ShowEvaluation));
    if (e.shown) {
        ui_.Text_Dru[2]->setText(e.percentText);
        ui_.Text_Dru[3]->setText(e.grade);
    }
    if (e.marksLocked) Lock_Marks();
}

void Test_Nach::Clear_Score_Boxes() {
    ui_.Text_Dru[2]->clear();
    ui_.Text_Dru[3]->clear();
}

} // namespace izpit
