#pragma once
// The three progress bars as arithmetic on Bar_Metrics: the start geometry, the steps, and
// what each step gives the shapes. Nothing here touches a shape; the window applies the values
// unchanged.

#include "session/run_state.h"

#include <optional>

namespace izpit {

// The bars' start geometry, scaled from the layout rows of the shapes to the inner size
// sw x sh, and the step units. Time_Limit and the layout rows must be set.
void Init_Bar_Metrics(RunState& st, float sw, float sh);

// The refresh guard of the question bar. On evaluation: true when the bar is to step now (the
// guard is then set); otherwise the guard is cleared.
bool answerBarsDueOnEvaluation(RunState& st);
// On moving forward: true when the bar is to step now, the guard unchanged; otherwise it is
// cleared.
bool answerBarsDueOnMove(RunState& st);

struct AnswerBars {
    bool shown = false; // Shape_Lenta(2..4) and Label1(2) shown; false: the shapes hidden
    float greenTop = 0, greenHeight = 0;
    std::optional<float> whiteHeight; // nothing: the white part keeps its height
    bool wrongStep = false;           // the red part grows: redTop and redHeight
    float redTop = 0, redHeight = 0;
};

// One step of the question bar; nothing when the bar has already stepped once per position
// reached (the refresh still counts).
std::optional<AnswerBars> Refresh_Answer_Bars(RunState& st);

// The time bar back at its start, scaled to the inner size sw x sh; not with a whole-test limit,
// where the bar runs over the whole test.
void Reset_Time_Bar(RunState& st, float sw, float sh);

struct TimeBarStep {
    float remainingHeight = 0;               // Shape_Lenta(0)
    float elapsedTop = 0, elapsedHeight = 0; // Shape_Lenta(1)
};
struct TimeBar {
    bool shown = false;              // Shape_Lenta(0) and (1)
    std::optional<TimeBarStep> step; // nothing: the bar is full
};
TimeBar Step_Time_Bar(RunState& st);

struct SavingBarStep {
    float redLeft = 0, redWidth = 0; // Shape_Lenta(5)
    float greenWidth = 0;            // Shape_Lenta(6)
};
// One question row written: the bar is shown, and steps unless it is full.
std::optional<SavingBarStep> Step_Saving_Bar(RunState& st);

} // namespace izpit
