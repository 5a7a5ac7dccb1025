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
    runner_.Start_Test(
        Candidate{ui_.Text_Dru[0]->text(), ui_.klas[0]->currentText(), ui_.klas[1]->currentText()});
}

void Test_Nach::runStarted(const Candidate& candidate) {
    for (int i = 1; i <= st_.settings.Option_Count; ++i) {
        ui_.Otgowor_E[i]->setEnabled(true);
        ui_.Otgowor_M[i]->setEnabled(true);
    }
    ui_.Text_Dru[0]->setCursor(Qt::ForbiddenCursor);
    if (!st_.settings.on(cfg::HelpButton)) {
        ui_.cmdTest[0]->setEnabled(false);
        ui_.cmdTest[0]->hide();
    } else {
        ui_.cmdTest[0]->setText(QStringLiteral("Помощ"));
        ui_.cmdTest[0]->setToolTip(
            QStringLiteral(" Ще покаже допълнително обяснение (ако е въведено такова)"));
    }
    if (st_.settings.Cfg_Values[cfg::RequireArguments] > 0)
        ui_.Text_otg[7]->setToolTip(
            QStringLiteral(" Изложете аргументите за избрания от Вас отговор! "));
    ui_.Text_Dru[4]->hide();
    ui_.Text_Dru[4]->setEnabled(false);

    // The details as the run took them; the number and class become row 0 of their lists.
    ui_.Text_Dru[0]->setText(candidate.name);
    ui_.klas[0]->setItemText(0, candidate.number);
    ui_.klas[1]->setItemText(0, candidate.className);
    ui_.Text_Dru[0]->setEnabled(false);
    ui_.klas[1]->setCurrentIndex(0);
    ui_.klas[0]->setCurrentIndex(0);
    for (QComboBox* k : ui_.klas)
        k->setEnabled(false);

    setWindowTitle(store_.row(ListName::List_awtori, 0, ThemeRow));
    Clear_Score_Boxes();
    ui_.Label1[0]->show();
    ui_.Label1[3]->show();
    ui_.Label1[1]->hide();
    ui_.cmdTest[1]->setEnabled(st_.settings.on(cfg::ShowEvaluation));
    ui_.cmdTest[2]->setEnabled(st_.settings.on(cfg::TrainingMode) ||
                               st_.settings.on(cfg::HighlightAnswers));
    ui_.cmdTest[3]->setEnabled(st_.settings.on(cfg::AllowBack));
    ui_.cmdTest[4]->setEnabled(true);
    clock_->start();
    ui_.Label1[0]->setVisible(st_.settings.on(cfg::ShowTime));
    ui_.cmdTest[5]->setVisible(st_.settings.on(cfg::HintButton));
}

} // namespace izpit
