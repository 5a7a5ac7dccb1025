// Putting a question on screen.

#include "window/test_nach.h"

#include "messages/catalogue.h"

#include "lang/basic.h"
#include "session/marks.h"
#include "session/order.h"
#include "window/controls.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopedValueRollback>

namespace izpit {

void Test_Nach::Show_Question() {
    Set_Current_Question();
    const int q = st.Nav[nav::OnScreen];
    const QString mask = store.question(q).mask;
    const int count = correctCount(mask, st.Option_Count);
    st.Question_Flags[2] =
        static_cast<std::uint8_t>(count < 2 ? st.Cfg_Values[cfg::SingleChoiceButtons] : 0);
    ui.Frame[2]->setVisible(st.Question_Flags[2] != 1);
    ui.Frame[1]->setVisible(st.Question_Flags[2] == 1);
    Set_Argument_Flag(static_cast<std::uint8_t>(q));
    Show_Question_Texts();
    if (st.Question_Flags[1] == 1) {
        Greska_Otgowor1(kArgumentAsked);
        ui.Text_otg[7]->setReadOnly(false);
        setBoxText(ui.Text_otg[7], store.justification(q));
    } else {
        ui.Text_otg[7]->setReadOnly(true);
        // The help line goes with per-question help, as the option tooltips do.
        setBoxText(
            ui.Text_otg[7],
            st.Cfg_Values[cfg::QuestionHelp] > 0
                ? QStringLiteral(
                      "Можете да получите чрез менюто Помощ допълнителна информация по въпроса")
                : QStringLiteral(" "));
    }
}

void Test_Nach::Set_Current_Question() {
    Highlight_Options(2);
    st.Nav[nav::OnScreen] =
        static_cast<std::int16_t>(questionAtPosition(st, st.Nav[nav::Position]));
}

void Test_Nach::Set_Argument_Flag(std::uint8_t q) {
    st.Question_Flags[1] =
        argumentFlag(store.question(q).mask, st.Cfg_Values[cfg::RequireArguments]);
}

void Test_Nach::Show_Question_Texts() {
    const int q = st.Nav[nav::OnScreen];
    const int p = st.Nav[nav::Position];
    const QuestionView question = store.question(q);
    setBoxText(ui.Text_otg[0], numberForm(p) + QStringLiteral(". ") + question.text);
    for (int i = 1; i <= st.Option_Count; ++i)
        ui.Text_otg[i]->setToolTip(
            st.Cfg_Values[cfg::QuestionHelp] > 0
                ? QStringLiteral("Ползвайте допълнителната информация чрез менюто Помощ")
                : QString());
    ui.Text_otg[0]->setToolTip(
        st.Cfg_Values[cfg::HelpButton] <= 0
            ? QString()
            : QStringLiteral("Относителната тежест на въпроса при оценяване е ") + question.weight);
    st.Answer_Key[q] =
        Marks(Map_Marks(st.Option_Order, question.mask, QStringLiteral("1"), st.Option_Count));
    for (int i = 1; i <= st.Option_Count; ++i) {
        const int e = static_cast<int>(numericValue(st.Option_Order.mid(i - 1, 1)));
        setBoxText(ui.Text_otg[i],
                   Option_Prefix(st.Cfg_Values[cfg::NumberingStyle], i) +
                       question.options.at(std::size_t(std::clamp(e, 0, kMaxOptions))));
    }
    ui.Text_Dru[1]->setText(
        QStringLiteral("№%1/%2/%3").arg(p).arg(st.Nav[nav::Highest]).arg(st.Question_Count));
    Name_Options();
}

void Test_Nach::Restore_Marks() {
    const Marks& given = st.Answer_Given[st.Nav[nav::OnScreen]];
    const QScopedValueRollback quiet(settingMarks, true);
    for (int i = 1; i <= st.Option_Count; ++i) {
        if (!given.decided(i)) continue;
        if (st.Question_Flags[2] == 1) {
            // An exclusive button cannot be cleared while exclusive.
            ui.Otgowor_E[i]->setAutoExclusive(false);
            ui.Otgowor_E[i]->setChecked(given.marked(i));
            ui.Otgowor_E[i]->setAutoExclusive(true);
        } else {
            ui.Otgowor_M[i]->setChecked(given.marked(i));
        }
    }
}

void Test_Nach::Highlight_Options(std::uint8_t mode) {
    const int q = st.Nav[nav::OnScreen];
    if (mode == 1) {
        const Marks& key = st.Answer_Key[q];
        const Marks& given = st.Answer_Given[q];
        for (int j = 1; j <= st.Option_Count; ++j) {
            const bool bold = key.marked(j);
            const bool wrong = given.marked(j) && !key.marked(j);
            setBoxStyle(ui.Text_otg[j], bold || ui.Text_otg[j]->font().bold(),
                        wrong || ui.Text_otg[j]->font().underline());
        }
    } else if (mode == 2) {
        for (int j = 1; j <= st.Option_Count; ++j)
            setBoxStyle(ui.Text_otg[j], false, false);
    }
}

} // namespace izpit
