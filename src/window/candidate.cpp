// The candidate's details and the start of the run.

#include "window/run_clock.h"
#include "window/test_nach.h"

#include "messages/catalogue.h"

#include "lang/basic.h"
#include "session/marks.h"
#include "session/order.h"
#include "window/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace izpit {

std::uint8_t Test_Nach::Find_Empty_Entry() {
    std::uint8_t result = 0;
    for (QPlainTextEdit* t : ui.Text_otg)
        if (t->toPlainText().isEmpty()) result = 2;
    for (QLineEdit* t : ui.Text_Dru)
        if (t->text().isEmpty()) result = 2;
    for (QComboBox* k : ui.klas)
        if (k->currentText().isEmpty()) result = 1;
    return result;
}

void Test_Nach::Start_Test() {
    if (st.Cfg_Values[cfg::RequireDetails] > 0) {
        if (Find_Empty_Entry() != 0) {
            Greska_Otgowor1(kDetailsMissing);
            return;
        }
    } else if (ui.Text_Dru[0]->text().isEmpty()) {
        ui.Text_Dru[0]->setText(QStringLiteral("Анонимен"));
    }
    const QString name = ui.Text_Dru[0]->text();
    ui.Text_Dru[0]->setText(QStringLiteral("Генерирам последователността на въпросите"));
    for (int i = 1; i <= st.Option_Count; ++i) {
        ui.Otgowor_E[i]->setEnabled(true);
        ui.Otgowor_M[i]->setEnabled(true);
    }
    ui.Text_Dru[0]->setCursor(Qt::ForbiddenCursor);
    if (st.Cfg_Values[cfg::HelpButton] < 1) {
        ui.cmdTest[0]->setEnabled(false);
        ui.cmdTest[0]->hide();
    } else {
        ui.cmdTest[0]->setText(QStringLiteral("Помощ"));
        ui.cmdTest[0]->setToolTip(
            QStringLiteral(" Ще покаже допълнително обяснение (ако е въведено такова)"));
    }
    if (st.Cfg_Values[cfg::RequireArguments] > 0)
        ui.Text_otg[7]->setToolTip(
            QStringLiteral(" Изложете аргументите за избрания от Вас отговор! "));
    ui.Text_Dru[4]->hide();
    ui.Text_Dru[4]->setEnabled(false);

    // The typed or chosen value becomes row 0, where the result file reads it.
    for (QComboBox* k : ui.klas)
        k->setItemText(0, k->currentText());
    ui.Text_Dru[0]->setEnabled(false);
    ui.klas[1]->setCurrentIndex(0);
    ui.klas[0]->setCurrentIndex(0);
    for (QComboBox* k : ui.klas)
        k->setEnabled(false);

    Poema_Nastrojki();
    ui.Label1[0]->show();
    ui.Label1[3]->show();
    ui.Label1[1]->hide();
    ui.cmdTest[1]->setEnabled(st.Cfg_Values[cfg::ShowEvaluation] >= 1);
    ui.cmdTest[2]->setEnabled(st.Cfg_Values[cfg::TrainingMode] > 0 ||
                              st.Cfg_Values[cfg::HighlightAnswers] > 0);
    ui.cmdTest[3]->setEnabled(st.Cfg_Values[cfg::AllowBack] >= 1);
    ui.cmdTest[4]->setEnabled(true);
    clock->start();
    ui.Label1[0]->setVisible(st.Cfg_Values[cfg::ShowTime] >= 1);
    ui.cmdTest[5]->setVisible(st.Cfg_Values[cfg::HintButton] >= 1);
    ui.Text_Dru[0]->setText(name);
    Write_Result_Header();
    Next_Question();
}

void Test_Nach::Preset_Grade_Scale() {
    st.Grade_Names[0] = QStringLiteral("Слаб (2.00)");
    st.Grade_Limits[0] = 0;
}

void Test_Nach::Poema_Nastrojki() {
    Preset_Grade_Scale();
    setWindowTitle(store.row(ListName::List_awtori, 0, ThemeRow));
    Generate_Order(st, [this] { return platform.random(); });
    for (int i = 0; i <= st.Question_Count; ++i) {
        st.Answer_Given[i] = Marks::unanswered();
        st.Answer_Key[i] = Marks::unanswered();
        st.Hints_Used[i] = 0;
        st.Help_Usage[i] = QStringLiteral("00000");
    }
    ui.Text_Dru[2]->clear();
    ui.Text_Dru[3]->clear();
    st.Answer_Given[0] = Marks(QStringLiteral("7"));
}

} // namespace izpit
