// Moving through the test and the explanations.

#include "window/picture_viewer.h"
#include "window/progress_bars.h"
#include "window/test_nach.h"

#include "messages/catalogue.h"

#include "lang/basic.h"
#include "session/marks.h"
#include "timing/progress_bars.h"
#include "window/controls.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

namespace izpit {

void Test_Nach::keepArgument() {
    store.setJustification(st.Nav[nav::OnScreen], boxText(ui.Text_otg[7]));
}

void Test_Nach::Next_Question() {
    const int q = st.Nav[nav::OnScreen];
    const int p = st.Nav[nav::Position];
    ui.mnu_help->setEnabled(true);
    if (st.Question_Flags[1] != 0) {
        keepArgument();
        ui.Text_otg[7]->setReadOnly(true);
    }
    if (st.Help_Usage[q].mid(results::help::Explanation, 1) == QChar(results::help::kOffered) &&
        st.Cfg_Values[cfg::TrainingMode] > 0) {
        if (Greska_Otgowor1(kAskSkipExplanation) == MessageAnswer::No) {
            if (!ended()) Show_Explanation();
            return;
        }
    }
    if (p == st.Mandatory_Count && st.Cfg_Values[cfg::AutoEnd] > 0 &&
        st.Cfg_Values[cfg::AllowBack] <= 0) {
        End_Test();
        return;
    }
    if (p == st.Question_Count) {
        Greska_Otgowor1(kLastQuestion);
        return;
    }
    if (st.Answer_Given[q].isUnanswered() && st.Cfg_Values[cfg::AllowBack] <= 0) {
        if (Greska_Otgowor1(kAskLeaveUnanswered) == MessageAnswer::No) return;
    }
    if ((!st.Answer_Given[q].isUnanswered() || st.Cfg_Values[cfg::AllowSkip] > 0) &&
        p < st.Question_Count)
        ++st.Nav[nav::Position];
    if (st.Nav[nav::Highest] < st.Nav[nav::Position]) st.Nav[nav::Highest] = st.Nav[nav::Position];
    Show_Question();
    Restore_Marks();
    viewer->Show_Question_Picture();
    Clear_Score_Boxes();
    Offer_Question_Help();
    const int shown = st.Nav[nav::OnScreen];
    const bool feedback = st.Cfg_Values[cfg::TrainingMode] > 0 ||
                          st.Cfg_Values[cfg::HighlightAnswers] > 0 ||
                          st.Cfg_Values[cfg::ShowEvaluation] > 0;
    if (!st.Answer_Given[shown].isUnanswered() && feedback &&
        st.Nav[nav::Highest] > st.Nav[nav::Position])
        Lock_Marks();
    else
        Unlock_Marks();
    if (st.Cfg_Values[cfg::MinutesPerQuestion] > 0) st.Limit_Clock = 0;
    if (answerBarsDueOnMove(st)) Refresh_Answer_Bars();
    if (st.Nav[nav::Highest] > 1) bars->Reset_Time_Bar(scaleWidth(), scaleHeight());
    ui.cmdTest[5]->setEnabled(true);
    Focus_Question();
}

void Test_Nach::Previous_Question() {
    if (st.Nav[nav::Highest] < 2) return;
    if (st.Question_Flags[1] != 0) {
        keepArgument();
        ui.Text_otg[7]->setReadOnly(false);
    }
    if (st.Cfg_Values[cfg::AllowBack] > 0) {
        Clear_Score_Boxes();
        if (st.Nav[nav::Position] > 1) --st.Nav[nav::Position];
        if (st.Nav[nav::Position] > 0) Show_Question();
        Restore_Marks();
    }
    viewer->Show_Question_Picture();
    const int q = st.Nav[nav::OnScreen];
    const bool feedback = st.Cfg_Values[cfg::TrainingMode] > 0 ||
                          st.Cfg_Values[cfg::HighlightAnswers] > 0 ||
                          st.Cfg_Values[cfg::ShowEvaluation] > 0;
    if (!st.Answer_Given[q].isUnanswered() && feedback &&
        st.Nav[nav::Highest] >= st.Nav[nav::Position])
        Lock_Marks();
    else
        Unlock_Marks();
    Offer_Question_Help();
    if (st.Cfg_Values[cfg::MinutesPerQuestion] > 0) st.Limit_Clock = 0;
    Focus_Question();
}

void Test_Nach::Show_Explanation() {
    const int q = st.Nav[nav::OnScreen];
    if (st.Answer_Given[q].isUnanswered()) {
        Greska_Otgowor1(kAnswerFirst);
        return;
    }
    if (st.Cfg_Values[cfg::TrainingMode] > 0) {
        st.Help_Usage[q] = fixedLength(st.Help_Usage[q], results::help::Count);
        st.Help_Usage[q][results::help::Explanation] = results::help::kUsed;
    }
    QString panel = boxText(ui.Text_otg[7]);
    if (st.Question_Flags[1] != 0) {
        store.setJustification(q, panel);
        panel += QStringLiteral("\r\n==========\r\n");
    }
    for (const QString& line : store.question(q).explanation)
        panel += QStringLiteral("\r\n") + line;
    setBoxText(ui.Text_otg[7], panel);
    Lock_Marks();
    viewer->Show_Explanation_Picture();
    if (st.Cfg_Values[cfg::HighlightAnswers] > 0) Highlight_Options(1);
}

} // namespace izpit
