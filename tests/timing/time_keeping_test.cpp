/*
 * Drives the timing functions without a real timer: one call to Timer1_Tick or Update_Time_Label
 * stands for one second, so minutes of test time are plain loops. Each test builds a RunState with
 * running(), moves clocks and positions by hand where it needs a later moment, then checks the
 * returned value and the fields the call changed in place. The time limit is derived once, while
 * the state is built, so changing the minutes afterwards does not change it. An offer to move on
 * is only reported; acting on it is the caller's part, which the test plays.
 */
#include "session/run_state.h"
#include "timing/time_keeping.h"

#include "session/identity.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace izpit;

namespace {

QString s(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A run on question 1 at position 1 of 21, with the given settings and the time limit that
// the start-up derives from them.
RunState running(std::initializer_list<std::pair<cfg::Index, int>> settings) {
    RunState st;
    st.settings.Question_Count = 21;
    st.Nav[nav::Position] = st.Nav[nav::Highest] = st.Nav[nav::OnScreen] = 1;
    // Set before the loop, so that a case can still hide the label with its own ShowTime.
    st.settings.Cfg_Values[cfg::ShowTime] = 1;
    for (const auto& [index, value] : settings)
        st.settings.Cfg_Values[index] = static_cast<std::int16_t>(value);
    // Has to follow the loop, because the limit comes from the minutes just stored: 2 minutes a
    // question gives 120 seconds.
    st.clocks.Time_Limit = timeLimitFor(st.settings.Cfg_Values[cfg::MinutesPerQuestion],
                                        st.settings.Cfg_Values[cfg::MinutesPerTest]);
    return st;
}

} // namespace

TEST(TimeLabel, BothDirections) {
    // A 1-minute test has a limit of 60, so the countdown reads 59 at clock 1 and runs below zero
    // to -15 at clock 75. A per-question limit wins over a per-test one: 2 and 30 minutes together
    // show /120. 600 minutes would be 36000 seconds and are cut to 32767.
    const struct {
        int show, down, perQuestion, perTest, limitClock, secondsBefore;
        const char* caption; // nullptr: not updated
    } cases[] = {
        {1, 1, 0, 1, 1, 0, " T: 59 s "},
        {1, 0, 0, 1, 1, 0, " t: 1/60 s "},
        {1, 1, 0, 1, 75, 0, " T: -15 s "},
        {1, 0, 2, 0, 5, 129, " t: 130/120 s "}, // question seconds over all visits
        {1, 1, 2, 0, 10, 129, " T: 110 s "},    // countdown of this visit
        {1, 0, 2, 30, 5, 0, " t: 1/120 s "},
        {1, 0, 0, 0, 37, 0, " t: 37/0 s "},
        {1, 0, 0, 600, 5, 0, " t: 5/32767 s "}, // product held in 16 bits
        {0, 0, 0, 1, 1, 0, nullptr},
    };
    for (const auto& c : cases) {
        RunState st = running({{cfg::ShowTime, c.show},
                               {cfg::CountDown, c.down},
                               {cfg::MinutesPerQuestion, c.perQuestion},
                               {cfg::MinutesPerTest, c.perTest}});
        // Positions count from 1 and the array from 0, so the seconds of question 3 are at index
        // 2.
        st.Nav[nav::OnScreen] = 3;
        st.clocks.Limit_Clock = c.limitClock;
        st.clocks.Question_Seconds[2] = static_cast<std::int16_t>(c.secondsBefore);
        const std::optional<TimeLabel> label = Update_Time_Label(st.clocks, st.Nav, st.settings);
        // The second is counted in the hidden-label row too. The count precedes the caption, which
        // is why 129 seconds before the call read as 130/120.
        EXPECT_EQ(st.clocks.Question_Seconds[2], c.secondsBefore + 1);
        if (!c.caption) {
            EXPECT_FALSE(label);
            continue;
        }
        // Has to stop the test here, since the next lines read through the optional.
        ASSERT_TRUE(label) << c.caption;
        EXPECT_EQ(label->caption, QString::fromLatin1(c.caption));
        EXPECT_EQ(label->countDown, c.down != 0) << c.caption;
    }
}

TEST(TimeLabel, QuestionSecondsSaturateAndNeedAQuestion) {
    RunState st = running({});
    // The largest 16-bit value: another second must leave it there, not wrap to a negative count.
    st.clocks.Question_Seconds[0] = 32767;
    Update_Time_Label(st.clocks, st.Nav, st.settings);
    EXPECT_EQ(st.clocks.Question_Seconds[0], 32767);

    st.Nav[nav::OnScreen] = 0; // before the first question: nothing to count
    // Clears the 32767 left by the first half, so that a wrongly counted second shows in any slot.
    st.clocks.Question_Seconds.fill(0);
    ASSERT_TRUE(Update_Time_Label(st.clocks, st.Nav, st.settings));
    for (std::int16_t v : st.clocks.Question_Seconds)
        EXPECT_EQ(v, 0);
}

TEST(PenaltyHold, DueByPositionPaceAndSetting) {
    // The target is position times pace: 5 * 30 = 150, so second 149 is held and 150 is not.
    // Position 4 is not held even at second 10, far below 120, so being early is not enough. The
    // target is cut to 32767: 5 * 10000 ends there, and 70 * 32767 no longer holds at 40000.
    const struct {
        int enabled, pace, reached, clock;
        bool due;
    } cases[] = {
        {1, 30, 5, 149, true},        {1, 30, 5, 150, false},     {1, 30, 10, 299, true},
        {1, 30, 4, 10, false},        {1, 30, 0, 1, false},       {0, 30, 5, 10, false},
        {1, -30, 5, 1, false},        {1, 10000, 5, 32766, true}, {1, 10000, 5, 32767, false},
        {1, 32767, 70, 40000, false},
    };
    for (const auto& c : cases) {
        RunState st = running({{cfg::PenaltyHold, c.enabled}, {cfg::PenaltySeconds, c.pace}});
        st.Nav[nav::Highest] = static_cast<std::int16_t>(c.reached);
        st.clocks.Test_Clock = c.clock;
        EXPECT_EQ(penaltyHoldDue(st.clocks, st.Nav, st.settings), c.due)
            << c.pace << " " << c.reached << " " << c.clock;
    }
}

// Position 5 reached at second 100 with 30 seconds a question: held from 101 until 150.
TEST(PenaltyHold, HoldFromFirstTickToTarget) {
    for (const int down : {0, 1}) {
        RunState st =
            running({{cfg::PenaltyHold, 1}, {cfg::PenaltySeconds, 30}, {cfg::CountDown, down}});
        st.Nav[nav::Position] = st.Nav[nav::Highest] = st.Nav[nav::OnScreen] = 5;
        st.clocks.Test_Clock = 100;
        // Time already spent on the question, there to show that the hold wipes it.
        st.clocks.Question_Seconds[4] = 40;
        std::vector<int> flashes;
        for (int t = 101; t <= 160; ++t) {
            const TickOutcome out = Timer1_Tick(st.clocks, st.Nav, st.settings);
            ASSERT_EQ(st.clocks.Test_Clock, t);
            EXPECT_EQ(out.hold.has_value(), t < 150) << t;
            if (!out.hold) {
                // The start mark returns to 0 once the hold is over, so a later hold can record
                // its own first second.
                EXPECT_EQ(st.Nav[nav::HoldStart], 0) << t;
                continue;
            }
            EXPECT_EQ(st.Nav[nav::HoldStart], 101);
            EXPECT_EQ(st.clocks.Limit_Clock, 0);
            EXPECT_EQ(st.clocks.Question_Seconds[4], 0);
            if (out.hold->flash) flashes.push_back(t);
            // The hold lasts 150 - 101 = 49 seconds. Counting down it reads 49 at second 101 and 1
            // at 149; counting up it reads 0/49 and 48/49.
            const QString expected =
                down ? QString::number(150 - t) : QStringLiteral("%1/49").arg(t - 101);
            EXPECT_EQ(out.hold->text,
                      s("Наказателно задържане от: ") + expected + QStringLiteral(" [s]"))
                << t;
        }
        // The flash belongs to the first held second alone; repeating it on later ticks would fail
        // here.
        EXPECT_EQ(flashes, std::vector<int>{101});
        EXPECT_EQ(st.clocks.Question_Seconds[4], 11); // only the seconds after the hold count
    }
}

TEST(PenaltyHold, SlowStudentIsNeverHeld) {
    RunState st = running({{cfg::PenaltyHold, 1}, {cfg::PenaltySeconds, 30}});
    st.Nav[nav::Position] = st.Nav[nav::Highest] = st.Nav[nav::OnScreen] = 5;
    // The target of 5 * 30 = 150 has passed, so ticks 161 to 170 are all too late for a hold.
    st.clocks.Test_Clock = 160;
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(Timer1_Tick(st.clocks, st.Nav, st.settings).hold);
}

// 2 minutes a question, moving on allowed: message 8 at every 120th second of one visit.
TEST(Limits, PerQuestionLimitOffersTheNextQuestion) {
    const struct {
        int allowSkip, reached;
        std::vector<int> offers;
    } cases[] = {
        {1, 1, {120, 240}},
        {1, 20, {120, 240}},
        {1, 21, {}}, // the last position
        {0, 1, {}},
    };
    for (const auto& c : cases) {
        RunState st = running({{cfg::MinutesPerQuestion, 2}, {cfg::AllowSkip, c.allowSkip}});
        ASSERT_EQ(st.clocks.Time_Limit, 120);
        st.Nav[nav::Highest] = static_cast<std::int16_t>(c.reached);
        std::vector<int> offers;
        for (int t = 1; t <= 250; ++t) {
            const TickOutcome out = Timer1_Tick(st.clocks, st.Nav, st.settings);
            if (out.askMoveOn) offers.push_back(t);
            // A per-question limit by itself only offers to move on and does not end the test,
            // even on the last position.
            EXPECT_FALSE(out.endTest);
        }
        EXPECT_EQ(offers, c.offers) << c.allowSkip << " " << c.reached;
    }
}

TEST(Limits, AcceptedMoveStartsTheCountAgain) {
    RunState st = running({{cfg::MinutesPerQuestion, 2}, {cfg::AllowSkip, 1}});
    std::vector<int> offers;
    for (int t = 1; t <= 300; ++t) {
        if (!Timer1_Tick(st.clocks, st.Nav, st.settings).askMoveOn) continue;
        offers.push_back(t);
        // The tick leaves Limit_Clock running, so the reset is done here. The next offer then
        // comes 120 seconds later, at 240, and a third would fall at 360, after the loop.
        st.clocks.Limit_Clock = 0; // "Yes", and Next_Question after it
        ++st.Nav[nav::Position], ++st.Nav[nav::Highest], ++st.Nav[nav::OnScreen];
    }
    EXPECT_EQ(offers, (std::vector<int>{120, 240}));
}

TEST(Limits, WholeTestEndsWhenTheLimitIsExceeded) {
    RunState st = running({{cfg::MinutesPerTest, 1}});
    int end = 0;
    for (int t = 1; t <= 100 && !end; ++t)
        if (Timer1_Tick(st.clocks, st.Nav, st.settings).endTest) end = t;
    // Second 60 equals the limit and still belongs to the student; the test ends on the first
    // second above it.
    EXPECT_EQ(end, 61);
    EXPECT_EQ(st.clocks.Limit_Clock, 61);
}

// A hold restarts the limit clock, so the whole-test limit counts again after it.
TEST(Limits, HoldTickIsNeverALimitTick) {
    RunState st = running({{cfg::MinutesPerTest, 1},
                           {cfg::MinutesPerQuestion, 1},
                           {cfg::AllowSkip, 1},
                           {cfg::PenaltyHold, 1},
                           {cfg::PenaltySeconds, 30}});
    st.Nav[nav::Position] = st.Nav[nav::Highest] = st.Nav[nav::OnScreen] = 5;
    int end = 0;
    for (int t = 1; t <= 300 && !end; ++t) {
        const TickOutcome out = Timer1_Tick(st.clocks, st.Nav, st.settings);
        EXPECT_FALSE(out.askMoveOn && out.hold) << t;
        if (out.endTest) end = t;
    }
    // Ticks 1 to 149 are held and keep the limit clock at 0. Tick 150 makes it 1, so tick 210
    // makes it 61, the first value above the 60-second limit.
    EXPECT_EQ(end, 150 + 60);
}

TEST(Limits, UnsetTimeLimitGivesNoLimitTick) {
    RunState st = running({{cfg::MinutesPerQuestion, 2}, {cfg::AllowSkip, 1}});
    st.clocks.Time_Limit = 0; // no division by zero
    // A large count with a zero limit must not pass for a limit reached.
    st.clocks.Limit_Clock = 999;
    EXPECT_FALSE(Timer1_Tick(st.clocks, st.Nav, st.settings).askMoveOn);
    EXPECT_FALSE(limitTick(st.clocks));
}

TEST(Tick, ClocksAndTimeBar) {
    for (const int bar : {0, 1}) {
        RunState st = running({{cfg::TimeBar, bar}});
        st.clocks.Test_Clock = 41;
        // The limit clock stays at the top of its range, while the test clock beside it still
        // advances.
        st.clocks.Limit_Clock = std::numeric_limits<std::int32_t>::max();
        const TickOutcome out = Timer1_Tick(st.clocks, st.Nav, st.settings);
        EXPECT_EQ(st.clocks.Test_Clock, 42);
        EXPECT_EQ(st.clocks.Limit_Clock, std::numeric_limits<std::int32_t>::max());
        EXPECT_EQ(out.stepTimeBar, bar == 1);
    }
}
