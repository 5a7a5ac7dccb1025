// The candidate's details and the start of the run.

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
    for (QPlainTextEdit* t : Text_otg)
        if (t->toPlainText().isEmpty()) result = 2;
    for (QLineEdit* t : Text_Dru)
        if (t->text().isEmpty()) result = 2;
    for (QComboBox* k : klas)
        if (k->currentText().isEmpty()) result = 1;
    return result;
}

void Test_Nach::Start_Test() {
    if (st.Cfg_Values[cfg::RequireDetails] > 0) {
        if (Find_Empty_Entry() != 0) {
            Greska_Otgowor1(kDetailsMissing);
            return;
        }
    } else if (Text_Dru[0]->text().isEmpty()) {
        Text_Dru[0]->setText(QStringLiteral("Анонимен"));
    }
    const QString name = Text_Dru[0]->text();
    Text_Dru[0]->setText(QStringLiteral("Генерирам последователността на въпросите"));
    for (int i = 1; i <= st.Option_Count; ++i) {
        Otgowor_E[i]->setEnabled(true);
        Otgowor_M[i]->setEnabled(true);
    }
    Text_Dru[0]->setCursor(Qt::ForbiddenCursor);
    if (st.Cfg_Values[cfg::HelpButton] < 1) {
        cmdTest[0]->setEnabled(false);
        cmdTest[0]->hide();
    } else {
        cmdTest[0]->setText(QStringLiteral("Помощ"));
        cmdTest[0]->setToolTip(
            QStringLiteral(" Ще покаже допълнително обяснение (ако е въведено такова)"));
    }
    if (st.Cfg_Values[cfg::RequireArguments] > 0)
        Text_otg[7]->setToolTip(
            QStringLiteral(" Изложете аргументите за избрания от Вас отговор! "));
    Text_Dru[4]->hide();
    Text_Dru[4]->setEnabled(false);

    // The typed or chosen value becomes row 0, where the result file reads it.
    for (QComboBox* k : klas)
        k->setItemText(0, k->currentText());
    Text_Dru[0]->setEnabled(false);
    klas[1]->setCurrentIndex(0);
    klas[0]->setCurrentIndex(0);
    for (QComboBox* k : klas)
        k->setEnabled(false);

    Poema_Nastrojki();
    Label1[0]->show();
    Label1[3]->show();
    Label1[1]->hide();
    cmdTest[1]->setEnabled(st.Cfg_Values[cfg::ShowEvaluation] >= 1);
    cmdTest[2]->setEnabled(st.Cfg_Values[cfg::TrainingMode] > 0 ||
                           st.Cfg_Values[cfg::HighlightAnswers] > 0);
    cmdTest[3]->setEnabled(st.Cfg_Values[cfg::AllowBack] >= 1);
    cmdTest[4]->setEnabled(true);
    Timer1->start();
    Label1[0]->setVisible(st.Cfg_Values[cfg::ShowTime] >= 1);
    cmdTest[5]->setVisible(st.Cfg_Values[cfg::HintButton] >= 1);
    Text_Dru[0]->setText(name);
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
        st.Answer_Given[i] = kUnanswered;
        st.Answer_Key[i] = kUnanswered;
        st.Hints_Used[i] = 0;
        st.Help_Usage[i] = QStringLiteral("00000");
    }
    Text_Dru[2]->clear();
    Text_Dru[3]->clear();
    st.Answer_Given[0] = fixedLength(QStringLiteral("7"), 6);
}

} // namespace izpit
