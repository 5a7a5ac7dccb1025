// Putting the question the run chose on screen.

#include "window/test_nach.h"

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

void Test_Nach::questionShown() {
    Highlight_Options(2);
    ui_.Frame[2]->setVisible(st_.answers.Question_Flags[2] != 1);
    ui_.Frame[1]->setVisible(st_.answers.Question_Flags[2] == 1);
    Show_Question_Texts();
}

void Test_Nach::panelChanged(bool textSet) {
    ui_.Text_otg[7]->setReadOnly(!runner_.panelOpen());
    if (textSet) setBoxText(ui_.Text_otg[7], runner_.panelText());
}

void Test_Nach::Show_Question_Texts() {
    const int q = st_.Nav[nav::OnScreen];
    const int p = st_.Nav[nav::Position];
    const QuestionView question = store_.question(q);
    setBoxText(ui_.Text_otg[0], numberForm(p) + QStringLiteral(". ") + question.text);
    for (int i = 1; i <= st_.settings.Option_Count; ++i)
        ui_.Text_otg[i]->setToolTip(
            st_.settings.on(cfg::QuestionHelp)
                ? QStringLiteral("Ползвайте допълнителната информация чрез менюто Помощ")
                : QString());
    ui_.Text_otg[0]->setToolTip(
        !st_.settings.on(cfg::HelpButton)
            ? QString()
            : QStringLiteral("Относителната тежест на въпроса при оценяване е ") + question.weight);
    for (int i = 1; i <= st_.settings.Option_Count; ++i) {
        const int e = static_cast<int>(numericValue(st_.order.Option_Order.mid(i - 1, 1)));
        setBoxText(ui_.Text_otg[i],
                   Option_Prefix(st_.settings.Cfg_Values[cfg::NumberingStyle], i) +
                       question.options.at(std::size_t(std::clamp(e, 0, kMaxOptions))));
    }
    ui_.Text_Dru[1]->setText(QStringLiteral("№%1/%2/%3")
                                 .arg(p)
                                 .arg(st_.Nav[nav::Highest])
                                 .arg(st_.settings.Question_Count));
    Name_Options();
}

void Test_Nach::Restore_Marks() {
    const Marks& given = st_.answers.Answer_Given[st_.Nav[nav::OnScreen]];
    const QScopedValueRollback quiet(settingMarks_, true);
    for (int i = 1; i <= st_.settings.Option_Count; ++i) {
        if (!given.decided(i)) continue;
        if (st_.answers.Question_Flags[2] == 1) {
            // An exclusive button cannot be cleared while exclusive.
            ui_.Otgowor_E[i]->setAutoExclusive(false);
            ui_.Otgowor_E[i]->setChecked(given.marked(i));
            ui_.Otgowor_E[i]->setAutoExclusive(true);
        } else {
            ui_.Otgowor_M[i]->setChecked(given.marked(i));
        }
    }
}

void Test_Nach::Highlight_Options(std::uint8_t mode) {
    const int q = st_.Nav[nav::OnScreen];
    if (mode == 1) {
        const Marks& key = st_.answers.Answer_Key[q];
        const Marks& given = st_.answers.Answer_Given[q];
        for (int j = 1; j <= st_.settings.Option_Count; ++j) {
            const bool bold = key.marked(j);
            const bool wrong = given.marked(j) && !key.marked(j);
            setBoxStyle(ui_.Text_otg[j], bold || ui_.Text_otg[j]->font().bold(),
                        wrong || ui_.Text_otg[j]->font().underline());
        }
    } else if (mode == 2) {
        for (int j = 1; j <= st_.settings.Option_Count; ++j)
            setBoxStyle(ui_.Text_otg[j], false, false);
    }
}

} // namespace izpit
