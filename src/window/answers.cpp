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
        if (!runner.started())
            Start_Test();
        else
            // Pressed from the keyboard, the menu opens at the button rather than at a far mouse.
            ui.mnu_help->popup(ui.cmdTest[0]->underMouse() ? QCursor::pos()
                                                           : ui.cmdTest[0]->mapToGlobal(QPoint(
                                                                 0, ui.cmdTest[0]->height())));
        break;
    case 1:
        runner.Evaluate();
        break;
    case 2:
        runner.Show_Explanation();
        break;
    case 3:
        runner.Previous_Question();
        break;
    case 4:
        runner.Next_Question();
        break;
    case 5:
        runner.Use_Hint();
        break;
    default:
        break;
    }
}

void Test_Nach::Otgowor_E_Click(int Index) {
    runner.Select_Option(Index);
}

void Test_Nach::Otgowor_M_Click(int Index) {
    runner.Mark_Option(Index, ui.Otgowor_M[Index]->isChecked());
}

QWidget* Test_Nach::markingControl(int i) const {
    return st.answers.Question_Flags[2] == 1 ? static_cast<QWidget*>(ui.Otgowor_E[i])
                                             : static_cast<QWidget*>(ui.Otgowor_M[i]);
}

void Test_Nach::Lock_Marks() {
    for (int i = 1; i <= st.settings.Option_Count; ++i)
        markingControl(i)->setEnabled(false);
    ui.cmdTest[5]->setEnabled(false);
    ui.mnu_help->setEnabled(true);
}

void Test_Nach::Unlock_Marks() {
    for (int i = 1; i <= st.settings.Option_Count; ++i)
        markingControl(i)->setEnabled(true);
}

void Test_Nach::hintUsed(std::optional<int> row) {
    ui.cmdTest[5]->setEnabled(false);
    if (!row) return;
    setBoxStyle(ui.Text_otg[*row], ui.Text_otg[*row]->font().bold(), true);
    markingControl(*row)->setEnabled(false);
    // The focus goes back to the options that are left; Tab reaches them again there.
    Focus_First_Option();
}

void Test_Nach::evaluated(const Evaluation& e) {
    if (bars->dueOnEvaluation()) Refresh_Answer_Bars();
    ui.Text_Dru[2]->setVisible(st.settings.on(cfg::ShowEvaluation));
    ui.Text_Dru[3]->setVisible(st.settings.on(cfg::ShowEvaluation));
    if (e.shown) {
        ui.Text_Dru[2]->setText(e.percentText);
        ui.Text_Dru[3]->setText(e.grade);
    }
    if (e.marksLocked) Lock_Marks();
}

void Test_Nach::Clear_Score_Boxes() {
    ui.Text_Dru[2]->clear();
    ui.Text_Dru[3]->clear();
}

} // namespace izpit
