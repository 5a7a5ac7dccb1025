// Marking, the hint, evaluation and the six command buttons.

#include "window/test_nach.h"

#include "messages/catalogue.h"

#include "lang/basic.h"
#include "session/marks.h"
#include "session/scoring.h"
#include "timing/progress_bars.h"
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
    const int q = st.Nav[nav::OnScreen];
    switch (Index) {
    case 0:
        if (q == 0)
            Start_Test();
        else
            // Pressed from the keyboard, the menu opens at the button rather than at a far mouse.
            ui.mnu_help->popup(ui.cmdTest[0]->underMouse() ? QCursor::pos()
                                                           : ui.cmdTest[0]->mapToGlobal(QPoint(
                                                                 0, ui.cmdTest[0]->height())));
        break;
    case 1:
        if (st.Answer_Given[q].isUnanswered())
            Greska_Otgowor1(kAnswerFirst);
        else if (st.Nav[nav::Highest] > 1)
            Evaluate_Answers(0);
        break;
    case 2:
        Show_Explanation();
        break;
    case 3:
        Previous_Question();
        break;
    case 4:
        Next_Question();
        break;
    case 5:
        Use_Hint();
        break;
    default:
        break;
    }
}

void Test_Nach::Otgowor_E_Click(int Index) {
    st.Answer_Given[st.Nav[nav::OnScreen]] = Marks::only(Index);
    Count_Attempt();
}

void Test_Nach::Otgowor_M_Click(int Index) {
    st.Answer_Given[st.Nav[nav::OnScreen]].set(Index, ui.Otgowor_M[Index]->isChecked());
    Count_Attempt();
}

void Test_Nach::Count_Attempt() {
    std::uint8_t& a = st.Attempts[st.Nav[nav::OnScreen]];
    if (a != 255) ++a;
}

QWidget* Test_Nach::markingControl(int i) const {
    return st.Question_Flags[2] == 1 ? static_cast<QWidget*>(ui.Otgowor_E[i])
                                     : static_cast<QWidget*>(ui.Otgowor_M[i]);
}

void Test_Nach::Lock_Marks() {
    for (int i = 1; i <= st.Option_Count; ++i)
        markingControl(i)->setEnabled(false);
    ui.cmdTest[5]->setEnabled(false);
    ui.Text_otg[7]->setReadOnly(true);
    ui.mnu_help->setEnabled(true);
}

void Test_Nach::Unlock_Marks() {
    for (int i = 1; i <= st.Option_Count; ++i)
        markingControl(i)->setEnabled(true);
}

void Test_Nach::Use_Hint() {
    if (Greska_Otgowor1(kAskHint) != MessageAnswer::Yes) return;
    ui.cmdTest[5]->setEnabled(false);
    const int q = st.Nav[nav::OnScreen];
    const Marks& key = st.Answer_Key[q];
    int r = q % st.Option_Count;
    if (r == 0) r = st.Option_Count;
    // Step past correct rows until a wrong one; with several correct options one step may not do.
    int tried = 0;
    while (key.marked(r) && tried < st.Option_Count) {
        r = r % st.Option_Count + 1;
        ++tried;
    }
    if (key.marked(r)) return; // every option is correct: nothing to remove, no cost
    setBoxStyle(ui.Text_otg[r], ui.Text_otg[r]->font().bold(), true);
    markingControl(r)->setEnabled(false);
    // The focus goes back to the options that are left; Tab reaches them again there.
    Focus_First_Option();
    st.Hints_Used[q] = 1;
    st.Help_Usage[q] = fixedLength(st.Help_Usage[q], results::help::Count);
    st.Help_Usage[q][results::help::Hint] = results::help::kUsed;
}

void Test_Nach::Evaluate_Answers(std::uint8_t silent) {
    const int p = st.Nav[nav::Position];
    if (p <= 0) return;
    const Score s = scorePositions(st, store, p);
    st.Nav[nav::Percent] = static_cast<std::int16_t>(s.percent.value_or(0));
    if (answerBarsDueOnEvaluation(st)) Refresh_Answer_Bars();
    ui.Text_Dru[2]->setVisible(st.Cfg_Values[cfg::ShowEvaluation] > 0);
    ui.Text_Dru[3]->setVisible(st.Cfg_Values[cfg::ShowEvaluation] > 0);
    if (p < st.Mandatory_Count && silent == 0) Greska_Otgowor1(kMandatoryNotReached);
    if (p >= st.Mandatory_Count) {
        if (s.percent) {
            ui.Text_Dru[2]->setText(numberForm(*s.percent) + u'%');
            Show_Grade();
        } else {
            // No weight to share out: there is no percentage to show, and no grade.
            ui.Text_Dru[2]->setText(QStringLiteral(" -"));
            ui.Text_Dru[3]->setText(QStringLiteral("без оценка"));
        }
    }
    if (!st.Answer_Given[st.Nav[nav::OnScreen]].isUnanswered()) Lock_Marks();
}

void Test_Nach::Show_Grade() {
    ui.Text_Dru[3]->setText(gradeFor(st, st.Nav[nav::Percent]));
}

void Test_Nach::Clear_Score_Boxes() {
    ui.Text_Dru[2]->clear();
    ui.Text_Dru[3]->clear();
}

} // namespace izpit
