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
    Frame[2]->setVisible(st.Question_Flags[2] != 1);
    Frame[1]->setVisible(st.Question_Flags[2] == 1);
    Set_Argument_Flag(static_cast<std::uint8_t>(q));
    Show_Question_Texts();
    if (st.Question_Flags[1] == 1) {
        Greska_Otgowor1(kArgumentAsked);
        Text_otg[7]->setReadOnly(false);
        setBoxText(Text_otg[7], store.justification(q));
    } else {
        Text_otg[7]->setReadOnly(true);
        // The help line goes with per-question help, as the option tooltips do.
        setBoxText(
            Text_otg[7],
            st.Cfg_Values[cfg::QuestionHelp] > 0
                ? QStringLiteral(
                      "Можете да получите чрез менюто Помощ допълнителна информация по въпроса")
                : QStringLiteral(" "));
    }
}

void Test_Nach::Set_Current_Question() {
    Highlight_Options(2);
    st.Nav[nav::OnScreen] = static_cast<std::int16_t>(questionAtPosition(st.Nav[nav::Position]));
}

int Test_Nach::questionAtPosition(int p) const {
    return st.Cfg_Values[cfg::StartQuestion] >= 2 || st.Cfg_Values[cfg::ShuffleQuestions] != 0
               ? Question_At(st, p)
               : p;
}

void Test_Nach::Set_Argument_Flag(std::uint8_t q) {
    st.Question_Flags[1] =
        argumentFlag(store.question(q).mask, st.Cfg_Values[cfg::RequireArguments]);
}

void Test_Nach::Show_Question_Texts() {
    const int q = st.Nav[nav::OnScreen];
    const int p = st.Nav[nav::Position];
    const QuestionView question = store.question(q);
    setBoxText(Text_otg[0], numberForm(p) + QStringLiteral(". ") + question.text);
    for (int i = 1; i <= st.Option_Count; ++i)
        Text_otg[i]->setToolTip(
            st.Cfg_Values[cfg::QuestionHelp] > 0
                ? QStringLiteral("Ползвайте допълнителната информация чрез менюто Помощ")
                : QString());
    Text_otg[0]->setToolTip(
        st.Cfg_Values[cfg::HelpButton] <= 0
            ? QString()
            : QStringLiteral("Относителната тежест на въпроса при оценяване е ") + question.weight);
    st.Answer_Key[q] =
        Map_Marks(st.Option_Order, question.mask, QStringLiteral("1"), st.Option_Count);
    for (int i = 1; i <= st.Option_Count; ++i) {
        const int e = static_cast<int>(numericValue(st.Option_Order.mid(i - 1, 1)));
        setBoxText(Text_otg[i],
                   Option_Prefix(st.Cfg_Values[cfg::NumberingStyle], i) +
                       question.options.at(std::size_t(std::clamp(e, 0, kMaxOptions))));
    }
    Text_Dru[1]->setText(
        QStringLiteral("№%1/%2/%3").arg(p).arg(st.Nav[nav::Highest]).arg(st.Question_Count));
    Name_Options();
}

void Test_Nach::Restore_Marks() {
    const QString given = fixedLength(st.Answer_Given[st.Nav[nav::OnScreen]], 6);
    const QScopedValueRollback quiet(settingMarks, true);
    for (int i = 1; i <= st.Option_Count; ++i) {
        const QChar c = given[i - 1];
        if (c != u'1' && c != u'0') continue;
        if (st.Question_Flags[2] == 1) {
            // An exclusive button cannot be cleared while exclusive.
            Otgowor_E[i]->setAutoExclusive(false);
            Otgowor_E[i]->setChecked(c == u'1');
            Otgowor_E[i]->setAutoExclusive(true);
        } else {
            Otgowor_M[i]->setChecked(c == u'1');
        }
    }
}

void Test_Nach::Highlight_Options(std::uint8_t mode) {
    const int q = st.Nav[nav::OnScreen];
    if (mode == 1) {
        const QString key = fixedLength(st.Answer_Key[q], 6);
        const QString given = fixedLength(st.Answer_Given[q], 6);
        for (int j = 1; j <= st.Option_Count; ++j) {
            const bool bold = key[j - 1] == u'1';
            const bool wrong = given[j - 1] == u'1' && given[j - 1] != key[j - 1];
            setBoxStyle(Text_otg[j], bold || Text_otg[j]->font().bold(),
                        wrong || Text_otg[j]->font().underline());
        }
    } else if (mode == 2) {
        for (int j = 1; j <= st.Option_Count; ++j)
            setBoxStyle(Text_otg[j], false, false);
    }
}

} // namespace izpit
