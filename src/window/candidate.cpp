// The candidate's details and the start of the run, as the window shows them.

#include "window/run_clock.h"
#include "window/test_nach.h"

#include "content/store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace izpit {

void Test_Nach::Start_Test() {
    runner.Start_Test(
        Candidate{ui.Text_Dru[0]->text(), ui.klas[0]->currentText(), ui.klas[1]->currentText()});
}

void Test_Nach::runStarted(const Candidate& candidate) {
    for (int i = 1; i <= st.settings.Option_Count; ++i) {
        ui.Otgowor_E[i]->setEnabled(true);
        ui.Otgowor_M[i]->setEnabled(true);
    }
    ui.Text_Dru[0]->setCursor(Qt::ForbiddenCursor);
    if (!st.settings.on(cfg::HelpButton)) {
        ui.cmdTest[0]->setEnabled(false);
        ui.cmdTest[0]->hide();
    } else {
        ui.cmdTest[0]->setText(QStringLiteral("Помощ"));
        ui.cmdTest[0]->setToolTip(
            QStringLiteral(" Ще покаже допълнително обяснение (ако е въведено такова)"));
    }
    if (st.settings.Cfg_Values[cfg::RequireArguments] > 0)
        ui.Text_otg[7]->setToolTip(
            QStringLiteral(" Изложете аргументите за избрания от Вас отговор! "));
    ui.Text_Dru[4]->hide();
    ui.Text_Dru[4]->setEnabled(false);

    // The details as the run took them; the number and class become row 0 of their lists.
    ui.Text_Dru[0]->setText(candidate.name);
    ui.klas[0]->setItemText(0, candidate.number);
    ui.klas[1]->setItemText(0, candidate.className);
    ui.Text_Dru[0]->setEnabled(false);
    ui.klas[1]->setCurrentIndex(0);
    ui.klas[0]->setCurrentIndex(0);
    for (QComboBox* k : ui.klas)
        k->setEnabled(false);

    setWindowTitle(store.row(ListName::List_awtori, 0, ThemeRow));
    Clear_Score_Boxes();
    ui.Label1[0]->show();
    ui.Label1[3]->show();
    ui.Label1[1]->hide();
    ui.cmdTest[1]->setEnabled(st.settings.on(cfg::ShowEvaluation));
    ui.cmdTest[2]->setEnabled(st.settings.on(cfg::TrainingMode) ||
                              st.settings.on(cfg::HighlightAnswers));
    ui.cmdTest[3]->setEnabled(st.settings.on(cfg::AllowBack));
    ui.cmdTest[4]->setEnabled(true);
    clock->start();
    ui.Label1[0]->setVisible(st.settings.on(cfg::ShowTime));
    ui.cmdTest[5]->setVisible(st.settings.on(cfg::HintButton));
}

} // namespace izpit
