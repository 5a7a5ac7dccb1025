#pragma once
// The evaluating whole run of the run's own tests (questions 2, 3, 4, 5, 6, 1, ended by the exit
// menu) played through the controller alone, for the lab's machines: the same moves leave the
// same result file (tests/fixtures/runs/PROBA03.CSV for "Мария Петрова", " 3", "11в").

#include "messages/catalogue.h"
#include "support/run_harness.h"

#include <gtest/gtest.h>

namespace izpit::testing {

// Everything after "Въведи": the answers, the hint, the moves and the end.
inline void playEvaluatingRunFromStart(RunHarness& h) {
    const auto s = [](const char* utf8) { return QString::fromUtf8(utf8); };
    RunController& run = *h.run;
    run.Mark_Option(1, true);
    run.Mark_Option(2, true);
    run.Mark_Option(2, false);
    run.Mark_Option(3, true);
    h.ticks(5);
    h.platform.expectMessage(kArgumentAsked);
    run.Next_Question();
    run.Panel_Edited(s("Празното множество е навсякъде"));
    run.Select_Option(2);
    h.ticks(3);
    h.platform.expectMessage(kMandatoryNotReached);
    run.evaluate();
    run.Next_Question();
    h.platform.expectMessage(kAskHint, MessageAnswer::Yes);
    run.Use_Hint();
    run.Select_Option(2);
    h.ticks(2);
    h.platform.expectMessage(kArgumentAsked);
    run.Previous_Question();
    h.ticks(1);
    run.Next_Question();
    run.Next_Question();
    run.Select_Option(1);
    h.ticks(7);
    run.Next_Question();
    run.Select_Option(3);
    h.ticks(4);
    run.evaluate();
    run.Next_Question();
    h.platform.expectMessage(kAskExit, MessageAnswer::Yes);
    run.mnuKrajtest_Click();
    ASSERT_EQ(h.platform.endCount, 1);
    ASSERT_TRUE(h.platform.allExpectedShown());
}

inline void playEvaluatingRun(RunHarness& h, const Candidate& candidate) {
    ASSERT_TRUE(h.run->Start_Test(candidate));
    playEvaluatingRunFromStart(h);
}

} // namespace izpit::testing
