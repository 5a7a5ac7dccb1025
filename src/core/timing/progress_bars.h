#pragma once
// The three progress bars as arithmetic on their own record: the start geometry, the steps, and
// what each step gives the shapes. The run's state is only read. Nothing here touches a shape;
// the window applies the values unchanged.

#include "appearance/layout.h"
#include "session/run_state.h"

#include <array>
#include <cstdint>
#include <optional>

namespace izpit {

// The elements of Bar_Metrics, in the window's scale units unless a count or a flag.
namespace bar {
enum Index : int {
    RightShown,       // right answers already shown on the question bar
    RedTop,           // Shape_Lenta(2)
    GreenTop,         // Shape_Lenta(3)
    RedHeight,        // Shape_Lenta(2)
    GreenHeight,      // Shape_Lenta(3)
    WhiteHeight,      // Shape_Lenta(4)
    QuestionStep,     // whole units per question
    RefreshGuard,     // 1 after an evaluation has refreshed the question bar
    ElapsedTop,       // Shape_Lenta(1)
    RemainingHeight,  // Shape_Lenta(0)
    ElapsedHeight,    // Shape_Lenta(1)
    TimeSteps,        // steps taken by the time bar
    TimeStep,         // whole units per second
    SavingLeft,       // Shape_Lenta(5)
    SavingRedWidth,   // Shape_Lenta(5)
    SavingGreenWidth, // Shape_Lenta(6)
    SavingSteps,      // steps taken by the saving bar
    SavingStep,       // whole units per question row
    Count
};
} // namespace bar

// The bars' record.
struct BarRecord {
    std::array<float, bar::Count> Bar_Metrics{};
    std::int16_t refreshes = 0; // refreshes of the question bar
};

// The bars' start geometry, scaled from the layout rows of the shapes to the inner size
// sw x sh, and the step units. Time_Limit and the layout rows must be set.
void Init_Bar_Metrics(BarRecord& b, const LayoutRecord& layout, const RunState& st, float sw,
                      float sh);

// The refresh guard of the question bar. On evaluation: true when the bar is to step now (the
// guard is then set); otherwise the guard is cleared.
bool answerBarsDueOnEvaluation(BarRecord& b, const RunState& st);
// On moving forward: true when the bar is to step now, the guard unchanged; otherwise it is
// cleared.
bool answerBarsDueOnMove(BarRecord& b, const RunState& st);

struct AnswerBars {
    bool shown = false; // Shape_Lenta(2..4) and Label1(2) shown; false: the shapes hidden
    float greenTop = 0, greenHeight = 0;
    std::optional<float> whiteHeight; // nothing: the white part keeps its height
    bool wrongStep = false;           // the red part grows: redTop and redHeight
    float redTop = 0, redHeight = 0;
};

// One step of the question bar; nothing when the bar has already stepped once per position
// reached (the refresh still counts).
std::optional<AnswerBars> Refresh_Answer_Bars(BarRecord& b, const RunState& st);

// The time bar back at its start, scaled to the inner size sw x sh; not with a whole-test limit,
// where the bar runs over the whole test.
void Reset_Time_Bar(BarRecord& b, const LayoutRecord& layout, const RunState& st, float sw,
                    float sh);

struct TimeBarStep {
    float remainingHeight = 0;               // Shape_Lenta(0)
    float elapsedTop = 0, elapsedHeight = 0; // Shape_Lenta(1)
};
struct TimeBar {
    bool shown = false;              // Shape_Lenta(0) and (1)
    std::optional<TimeBarStep> step; // nothing: the bar is full
};
TimeBar Step_Time_Bar(BarRecord& b, const RunState& st);

struct SavingBarStep {
    float redLeft = 0, redWidth = 0; // Shape_Lenta(5)
    float greenWidth = 0;            // Shape_Lenta(6)
};
// One question row written: the bar is shown, and steps unless it is full.
std::optional<SavingBarStep> Step_Saving_Bar(BarRecord& b, const RunState& st);

} // namespace izpit
