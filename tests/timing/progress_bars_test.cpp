// The progress bars' arithmetic: start geometry, question, time and saving steps, the guard.
#include "appearance/layout.h"
#include "session/marks.h"
#include "timing/progress_bars.h"

#include <gtest/gtest.h>

using namespace izpit;

namespace {

constexpr float kSW = 11880, kSH = 8310; // the designed drawing area
constexpr float kTol = 0.01f;

// Layout rows of the seven shapes as captured at the designed drawing area.
struct Captured {
    RunState st;
    BarRecord b;
    LayoutRecord layout;
};

// Sets up the start of a run with both bars switched on and a mandatory count of 1.
// Init_Bar_Metrics comes last, because the steps it works out depend on the question count, the
// time limit and the layout rows filled in before it.
Captured captured(int questions, int timeLimit) {
    Captured c;
    RunState& st = c.st;
    st.settings.Question_Count = static_cast<std::uint8_t>(questions);
    st.clocks.Time_Limit = static_cast<std::int16_t>(timeLimit);
    st.settings.Mandatory_Count = 1;
    st.settings.Cfg_Values[cfg::ProgressBars] = 1;
    st.settings.Cfg_Values[cfg::TimeBar] = 1;
    // The first of seven consecutive rows, 42 to 48; the loop below must fill from the same row.
    c.layout.Bar_Ratio_Row = 42;
    // Left, top, width and height of each shape, in index order: time remaining and elapsed, then
    // the red, green and white question bars, then the red and green saving bars. The shapes that
    // grow start 20 units long, which is why 20 turns up in the expected sizes below.
    const Placement shapes[7] = {{300, 500, 200, 4100},   {300, 4580, 200, 20},
                                 {11500, 6400, 250, 20},  {11500, 6400, 250, 20},
                                 {11500, 400, 250, 6000}, {3720, 7950, 6600, 195},
                                 {3720, 7950, 20, 200}};
    for (int i = 0; i < 7; ++i)
        c.layout.Layout_Ratios[42 + i] = layoutRatios(kSW, kSH, shapes[i]);
    for (auto& a : st.answers.Answer_Given)
        a = Marks::unanswered();
    for (auto& k : st.answers.Answer_Key)
        k = Marks::unanswered();
    Init_Bar_Metrics(c.b, c.layout, st, kSW, kSH);
    return c;
}

// Question w answered, right or wrong, and the position moved to it.
void answer(RunState& st, int w, bool right) {
    // Option 3 is the key, so giving 3 is right and giving 1 is wrong.
    st.answers.Answer_Key[w] = Marks::only(3);
    st.answers.Answer_Given[w] = Marks::only(right ? 3 : 1);
    st.Nav[nav::Position] = static_cast<std::int16_t>(w);
}

} // namespace

// With steps of 300, a right answer cuts white from 6000 to 5700 and grows green from 20 to 320,
// its top rising from 6400 to 6100. A wrong one does the same to white and red, and lifts green by
// 300 without changing its height, so that green stays stacked between the two.
TEST(QuestionBar, StepsTakeFromWhiteAndGiveToGreenOrRed) {
    auto [st, bars, layout] = captured(20, 1);
    EXPECT_FLOAT_EQ(bars.Bar_Metrics[bar::QuestionStep], 300);
    const struct {
        bool right;
        float greenTop, greenHeight, whiteHeight;
        bool redMoves;
        float redTop, redHeight;
    } steps[] = {
        {true, 6100, 320, 5700, false, 0, 0},
        {false, 5800, 320, 5400, true, 6100, 320}, // green rides one step higher
        {true, 5500, 620, 5100, false, 0, 0},
    };
    int w = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(w);
        // The trace above took w before this increment, so a failure traced as 0 belongs to
        // question 1.
        answer(st, ++w, s.right);
        const std::optional<AnswerBars> b = Refresh_Answer_Bars(bars, st);
        ASSERT_TRUE(b);
        EXPECT_TRUE(b->shown);
        EXPECT_NEAR(b->greenTop, s.greenTop, kTol);
        EXPECT_NEAR(b->greenHeight, s.greenHeight, kTol);
        ASSERT_TRUE(b->whiteHeight);
        EXPECT_NEAR(*b->whiteHeight, s.whiteHeight, kTol);
        EXPECT_EQ(b->wrongStep, s.redMoves);
        // The red zeros in the rows for right answers are fillers, not expected places.
        if (s.redMoves) {
            EXPECT_NEAR(b->redTop, s.redTop, kTol);
            EXPECT_NEAR(b->redHeight, s.redHeight, kTol);
        }
    }
    EXPECT_FLOAT_EQ(bars.Bar_Metrics[bar::RightShown], 2);
    EXPECT_EQ(bars.refreshes, 3);
}

// A step depends on the number of refreshes against the position: refresh 1 at position 1 steps,
// refresh 2 at position 1 does not, and refresh 3 at position 3 does.
TEST(QuestionBar, AtMostOneStepPerPositionAndHiddenBeforeTheMandatoryCount) {
    auto [st, bars, layout] = captured(20, 1);
    // Raised after the metrics were set up, so the refresh has to read the count itself.
    st.settings.Mandatory_Count = 3;
    answer(st, 1, true);
    const std::optional<AnswerBars> first = Refresh_Answer_Bars(bars, st);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->shown); // stepped all the same
    EXPECT_NEAR(first->greenHeight, 320, kTol);
    // A second refresh at position 1 only counts.
    EXPECT_FALSE(Refresh_Answer_Bars(bars, st));
    EXPECT_EQ(bars.refreshes, 2);
    EXPECT_NEAR(bars.Bar_Metrics[bar::WhiteHeight], 5700, kTol);
    // Position 3 is the mandatory count: the count 3 steps and shows the bar.
    answer(st, 3, false);
    const std::optional<AnswerBars> third = Refresh_Answer_Bars(bars, st);
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->shown);
    EXPECT_TRUE(third->wrongStep);
}

TEST(QuestionBar, RefreshGuard) {
    // Evaluating the same question again: step, clear the guard only, step again.
    auto [st, bars, layout] = captured(20, 1);
    EXPECT_TRUE(answerBarsDueOnEvaluation(bars, st));
    EXPECT_FLOAT_EQ(bars.Bar_Metrics[bar::RefreshGuard], 1);
    EXPECT_FALSE(answerBarsDueOnEvaluation(bars, st));
    EXPECT_FLOAT_EQ(bars.Bar_Metrics[bar::RefreshGuard], 0);
    // The guard is 0 again after the refused call, so this one is due like the first.
    EXPECT_TRUE(answerBarsDueOnEvaluation(bars, st));

    // Moving on: after an evaluation the move does not step again, and clears the guard.
    const struct {
        float guard;
        int highest, bars;
        // Due needs a clear guard, a highest position above 1 and the bars switched on together.
        // The first row meets all three and each later row breaks just one of them; the guard ends
        // at 0 in every row.
        bool due;
        float guardAfter;
    } moves[] = {
        {0, 2, 1, true, 0},
        {1, 2, 1, false, 0}, // evaluated before moving
        {0, 1, 1, false, 0}, // the first question
        {0, 3, 0, false, 0}, // bars off
    };
    for (const auto& m : moves) {
        // Packs the row into one number: guard 1, highest 2, bars 1 reads 121.
        SCOPED_TRACE(m.guard * 100 + m.highest * 10 + m.bars);
        // Set afresh for each row, since the call below clears it.
        bars.Bar_Metrics[bar::RefreshGuard] = m.guard;
        st.Nav[nav::Highest] = static_cast<std::int16_t>(m.highest);
        st.settings.Cfg_Values[cfg::ProgressBars] = static_cast<std::int16_t>(m.bars);
        EXPECT_EQ(answerBarsDueOnMove(bars, st), m.due);
        EXPECT_FLOAT_EQ(bars.Bar_Metrics[bar::RefreshGuard], m.guardAfter);
    }
    st.settings.Cfg_Values[cfg::ProgressBars] = 0;
    // The last row left the guard at 0, so only the setting can refuse here.
    EXPECT_FALSE(answerBarsDueOnEvaluation(bars, st));
}

TEST(TimeBar, StepsOncePerSecondUntilFull) {
    auto [st, bars, layout] = captured(20, 120);
    EXPECT_FLOAT_EQ(bars.Bar_Metrics[bar::TimeStep], 34); // 4100 \ 120
    TimeBar t;
    for (int i = 0; i < 120; ++i)
        t = Step_Time_Bar(bars, st);
    EXPECT_TRUE(t.shown);
    ASSERT_TRUE(t.step);
    // Whole division leaves a remainder: 120 steps of 34 cover 4080 of the 4100 units, so 20
    // remain although the bar counts as full.
    EXPECT_NEAR(t.step->remainingHeight, 4100 - 120 * 34, kTol);
    EXPECT_NEAR(t.step->elapsedTop, 4580 - 120 * 34, kTol);
    EXPECT_NEAR(t.step->elapsedHeight, 20 + 120 * 34, kTol);
    EXPECT_FALSE(Step_Time_Bar(bars, st).step); // full

    // Back at the start after a move; a whole-test limit keeps the bar running.
    Reset_Time_Bar(bars, layout, st, kSW, kSH);
    EXPECT_NEAR(Step_Time_Bar(bars, st).step->remainingHeight, 4100 - 34, kTol);
    st.settings.Cfg_Values[cfg::MinutesPerTest] = 2;
    Reset_Time_Bar(bars, layout, st, kSW, kSH);
    // Two steps down, to 4032: with the whole-test limit set, the reset kept the step taken just
    // before it.
    EXPECT_NEAR(Step_Time_Bar(bars, st).step->remainingHeight, 4100 - 2 * 34, kTol);
}

// Being shown and being stepped are separate: the hidden cases must still return a step, and so
// must the one whose step is 0.
TEST(TimeBar, ShownOnlyWithALimitAndStillWhenTooShortToMove) {
    const struct {
        int timeLimit, setting;
        bool shown;
        float remainingAfterOne;
    } cases[] = {
        {1, 1, false, 0},         // no limit: the one step empties it, hidden
        {120, 0, false, 4066},    // the setting off
        {5000, 1, true, 4100},    // longer than the bar: a step of 0 never moves it
        {3, 1, true, 4100 - 1366} // 4100 \ 3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeLimit);
        auto [st, bars, layout] = captured(20, c.timeLimit);
        st.settings.Cfg_Values[cfg::TimeBar] = static_cast<std::int16_t>(c.setting);
        const TimeBar t = Step_Time_Bar(bars, st);
        EXPECT_EQ(t.shown, c.shown);
        ASSERT_TRUE(t.step);
        EXPECT_NEAR(t.step->remainingHeight, c.remainingAfterOne, kTol);
    }
}

TEST(SavingBar, FillsOverTheQuestionRowsWhateverTheTimeLimit) {
    const struct {
        int questions;
        float step;
    } cases[] = {{6, 1100}, {21, 314}, {70, 94}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.questions);
        // The same long limit for every case, so the steps can differ only through the question
        // count.
        auto [st, bars, layout] = captured(c.questions, 1200);
        EXPECT_FLOAT_EQ(bars.Bar_Metrics[bar::SavingStep], c.step);
        std::optional<SavingBarStep> last;
        for (int w = 1; w <= c.questions; ++w)
            last = Step_Saving_Bar(bars, st);
        ASSERT_TRUE(last);
        const float filled = c.step * c.questions;
        EXPECT_NEAR(last->redLeft, 3720 + filled, kTol);
        EXPECT_NEAR(last->redWidth, 6600 - filled < 1 ? 0 : 6600 - filled, kTol);
        EXPECT_NEAR(last->greenWidth, 20 + filled, kTol);
        EXPECT_GT(filled, 6600 - c.questions); // less than one unit per row is left red
        // One call beyond the last row gives no step, even where some red is left.
        EXPECT_FALSE(Step_Saving_Bar(bars, st));
    }
}

// The layout rows hold ratios taken at the designed area, so setting up again on a doubled area
// doubles the places without touching the rows.
TEST(Bars, ScaleWithTheDrawingArea) {
    auto [st, bars, layout] = captured(20, 120);
    Init_Bar_Metrics(bars, layout, st, 2 * kSW, 2 * kSH);
    EXPECT_NEAR(bars.Bar_Metrics[bar::WhiteHeight], 12000, kTol);
    EXPECT_FLOAT_EQ(bars.Bar_Metrics[bar::QuestionStep], 600);
    EXPECT_FLOAT_EQ(bars.Bar_Metrics[bar::TimeStep], 68); // 8200 \ 120
    EXPECT_NEAR(bars.Bar_Metrics[bar::SavingLeft], 7440, kTol);
    EXPECT_FLOAT_EQ(bars.Bar_Metrics[bar::SavingStep], 660);
    EXPECT_NEAR(bars.Bar_Metrics[bar::ElapsedTop], 9160, kTol);
}
