/*
 * Keeps the geometry of the answer, time and saving bars as numbers and hands back what is to be
 * drawn. Init_Bar_Metrics must come first, since it scales the starting sizes from the layout and
 * fixes the length of one step. Later calls add or subtract that step in the shared Bar_Metrics,
 * so each result depends on the calls before it. The two answerBarsDue checks share a guard and
 * decide whether the answer bars are to be refreshed.
 */
#include "timing/progress_bars.h"

#include "appearance/layout.h"
#include "lang/basic.h"
#include "session/marks.h"

#include <limits>

namespace izpit {

namespace {

enum Column { Left = 0, Top = 1, Width = 2, Height = 3 };

float scaled(const LayoutRecord& layout, float sw, float sh, int shape, Column column) {
    const int row = layout.Bar_Ratio_Row + shape;
    // A shape beyond the layout table gets size 0 instead of reading past its end.
    if (row >= kLayoutRows) return 0;
    return scaledValue(sw, sh, layout.Layout_Ratios[row], column);
}

// Whole units per step; a bar shorter than its number of steps does not move.
float wholeSteps(float length, int steps) {
    if (steps < 1) return 0;
    // The division drops the remainder, so the steps never add up to more than the bar: 100 units
    // over 30 steps give 3 each and leave 10 uncovered.
    return static_cast<float>(roundClamped(length, 0, std::numeric_limits<std::int32_t>::max()) /
                              steps);
}

// Touches only the time bar's entries, so a reset between questions leaves the answer and saving
// bars as they are.
void startTimeBar(BarRecord& b, const LayoutRecord& layout, int timeLimit, float sw, float sh) {
    auto& m = b.Bar_Metrics;
    m[bar::ElapsedTop] = scaled(layout, sw, sh, 1, Top);
    m[bar::RemainingHeight] = scaled(layout, sw, sh, 0, Height);
    m[bar::ElapsedHeight] = scaled(layout, sw, sh, 1, Height);
    m[bar::TimeSteps] = 0;
    m[bar::TimeStep] = wholeSteps(m[bar::RemainingHeight], timeLimit);
}

int rightAnswers(const RunState& st) {
    int right = 0;
    for (int w = 1; w <= st.settings.Question_Count && w <= kMaxQuestions; ++w)
        if (st.answers.right(w)) ++right;
    return right;
}

} // namespace

void Init_Bar_Metrics(BarRecord& b, const LayoutRecord& layout, const RunState& st, float sw,
                      float sh) {
    auto& m = b.Bar_Metrics;
    m[bar::RightShown] = 0;
    m[bar::RedTop] = scaled(layout, sw, sh, 2, Top);
    m[bar::GreenTop] = scaled(layout, sw, sh, 3, Top);
    m[bar::RedHeight] = scaled(layout, sw, sh, 2, Height);
    m[bar::GreenHeight] = scaled(layout, sw, sh, 3, Height);
    m[bar::WhiteHeight] = scaled(layout, sw, sh, 4, Height);
    m[bar::QuestionStep] = wholeSteps(m[bar::WhiteHeight], st.settings.Question_Count);
    m[bar::RefreshGuard] = 0;
    startTimeBar(b, layout, st.clocks.Time_Limit, sw, sh);
    m[bar::SavingLeft] = scaled(layout, sw, sh, 5, Left);
    m[bar::SavingRedWidth] = scaled(layout, sw, sh, 5, Width);
    m[bar::SavingGreenWidth] = scaled(layout, sw, sh, 6, Width);
    m[bar::SavingSteps] = 0;
    // Stepped once per question row written, so it fills over the rows rather than over the
    // time limit.
    m[bar::SavingStep] = wholeSteps(m[bar::SavingRedWidth], st.settings.Question_Count);
}

bool answerBarsDueOnEvaluation(BarRecord& b, const RunState& st) {
    float& guard = b.Bar_Metrics[bar::RefreshGuard];
    if (guard < 1 && st.settings.on(cfg::ProgressBars)) {
        // The guard tells the next move that this refresh is already due, so answerBarsDueOnMove
        // clears it and asks for no second one.
        guard = 1;
        return true;
    }
    guard = 0;
    return false;
}

bool answerBarsDueOnMove(BarRecord& b, const RunState& st) {
    if (b.Bar_Metrics[bar::RefreshGuard] < 1 && st.settings.on(cfg::ProgressBars) &&
        st.Nav[nav::Highest] > 1)
        return true;
    b.Bar_Metrics[bar::RefreshGuard] = 0;
    return false;
}

std::optional<AnswerBars> Refresh_Answer_Bars(BarRecord& b, const RunState& st) {
    auto& m = b.Bar_Metrics;
    std::int16_t& refreshes = b.refreshes;
    // Counts calls that return nothing too, and stays at the top of its range rather than wrapping
    // to a negative number, which would pass the test below.
    if (refreshes < std::numeric_limits<std::int16_t>::max()) ++refreshes;
    if (refreshes > st.Nav[nav::Position]) return std::nullopt;

    AnswerBars out;
    out.shown = st.Nav[nav::Position] >= st.settings.Mandatory_Count;
    // Compares totals, not the question just answered, and takes up at most one right answer per
    // refresh. With 2 shown and 3 right the step is green; with 3 shown and 3 right it is red.
    const bool right = rightAnswers(st) > m[bar::RightShown];
    if (right) m[bar::RightShown] += 1;
    if (m[bar::RedHeight] < m[bar::RightShown]) {
        // The top moves down by the height given up, so the bottom edge stays in place.
        m[bar::RedTop] += m[bar::RedHeight];
        m[bar::RedHeight] = 0;
    }
    if (m[bar::GreenHeight] < m[bar::RightShown]) {
        m[bar::GreenTop] += m[bar::GreenHeight];
        m[bar::GreenHeight] = 0;
    }
    const float step = m[bar::QuestionStep];
    m[bar::GreenTop] -= step;
    m[bar::GreenHeight] += step;
    m[bar::WhiteHeight] -= step;
    // Left empty once the white part has gone below zero, so no negative height is handed out.
    if (m[bar::WhiteHeight] >= 0) out.whiteHeight = m[bar::WhiteHeight];
    // With step 10, green at top 200 and height 30 above red at top 230 and height 20 become green
    // at 190 with height 30 and red at 220 with height 30, still touching.
    if (!right) {
        // The green part rides one step higher; the red part grows upward.
        m[bar::GreenHeight] -= step;
        m[bar::RedTop] -= step;
        m[bar::RedHeight] += step;
        out.wrongStep = true;
        out.redTop = m[bar::RedTop];
        out.redHeight = m[bar::RedHeight];
    }
    out.greenTop = m[bar::GreenTop];
    out.greenHeight = m[bar::GreenHeight];
    return out;
}

void Reset_Time_Bar(BarRecord& b, const LayoutRecord& layout, const RunState& st, float sw,
                    float sh) {
    // A limit for the whole test runs on across questions, so its bar must not start again.
    if (st.settings.Cfg_Values[cfg::MinutesPerTest] > 0) return;
    startTimeBar(b, layout, st.clocks.Time_Limit, sw, sh);
}

TimeBar Step_Time_Bar(BarRecord& b, const RunState& st) {
    auto& m = b.Bar_Metrics;
    TimeBar out;
    out.shown = st.settings.on(cfg::TimeBar) && st.clocks.Time_Limit >= 3;
    // Allows exactly Time_Limit steps: with a limit of 60 the count goes from 0 to 60, and later
    // calls return only whether the bar is shown.
    if (m[bar::TimeSteps] > st.clocks.Time_Limit - 1) return out;
    m[bar::TimeSteps] += 1;
    const float step = m[bar::TimeStep];
    m[bar::ElapsedTop] -= step;
    m[bar::RemainingHeight] -= step;
    // Less than one unit left counts as empty, which also keeps the height from going negative.
    if (m[bar::RemainingHeight] < 1) m[bar::RemainingHeight] = 0;
    m[bar::ElapsedHeight] += step;
    out.step = TimeBarStep{m[bar::RemainingHeight], m[bar::ElapsedTop], m[bar::ElapsedHeight]};
    return out;
}

std::optional<SavingBarStep> Step_Saving_Bar(BarRecord& b, const RunState& st) {
    auto& m = b.Bar_Metrics;
    // Gives one step per question and nothing after that.
    if (m[bar::SavingSteps] > st.settings.Question_Count - 1) return std::nullopt;
    m[bar::SavingSteps] += 1;
    const float step = m[bar::SavingStep];
    // The left edge moves by what the width loses, so the red part keeps its right edge while it
    // shrinks. A width of 300 over 40 questions moves 7 at a time and ends with 20 still red.
    m[bar::SavingLeft] += step;
    m[bar::SavingRedWidth] -= step;
    if (m[bar::SavingRedWidth] < 1) m[bar::SavingRedWidth] = 0;
    m[bar::SavingGreenWidth] += step;
    return SavingBarStep{m[bar::SavingLeft], m[bar::SavingRedWidth], m[bar::SavingGreenWidth]};
}

} // namespace izpit
