/*
 * Advances the clocks of a run by one second per tick and decides what follows from them.
 * Timer1_Tick drives the rest: it counts, builds the label, handles a penalty hold and only then
 * tests the limits. The parts communicate through Limit_Clock, Test_Clock, Question_Seconds and
 * Nav in RunState, so their order decides the outcome.
 */
#include "timing/time_keeping.h"

#include "lang/basic.h"
#include "session/identity.h"

#include <algorithm>
#include <limits>

namespace izpit {

namespace {

const QString kHoldPrefix = QStringLiteral("Наказателно задържане от: ");

// The design's 16-bit products hold at the ends of the range instead of wrapping.
std::int16_t clamp16(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// Stops at the type's largest value, so a 16-bit question time stays at 32767 instead of
// overflowing.
template <typename T> void countUp(T& v) {
    if (v < std::numeric_limits<T>::max()) ++v;
}

// Index into Question_Seconds of the question on screen; nothing before the first question.
std::optional<int> secondsIndex(const RunState& st) {
    const int q = st.Nav[nav::OnScreen];
    if (q < 1 || q > kMaxQuestions) return std::nullopt;
    return q - 1;
}

} // namespace

std::optional<TimeLabel> Update_Time_Label(RunState& st) {
    const std::optional<int> i = secondsIndex(st);
    // Counted before the ShowTime check, so the question's seconds are recorded even when no label
    // is shown.
    if (i) countUp(st.Question_Seconds[*i]);
    if (st.Cfg_Values[cfg::ShowTime] == 0) return std::nullopt;
    const bool perQuestion = st.Cfg_Values[cfg::MinutesPerQuestion] > 0;
    const std::int64_t shown = perQuestion ? (i ? st.Question_Seconds[*i] : 0) : st.Limit_Clock;
    const std::int64_t limit = minutesToSeconds(
        st.Cfg_Values[perQuestion ? cfg::MinutesPerQuestion : cfg::MinutesPerTest]);
    const QString second = QStringLiteral("секунда"), seconds = QStringLiteral("секунди");
    if (st.Cfg_Values[cfg::CountDown] != 0) {
        // The countdown runs on Limit_Clock in both modes, while the upward display uses the
        // question's own seconds when a per-question limit is set.
        const std::int64_t left = limit - st.Limit_Clock;
        return TimeLabel{QStringLiteral(" T: ") + QString::number(left) + QStringLiteral(" s "),
                         QStringLiteral("Оставащо време: ") + counted(left, second, seconds), true};
    }
    return TimeLabel{
        QStringLiteral(" t: ") + QString::number(shown) + u'/' + QString::number(limit) +
            QStringLiteral(" s "),
        QStringLiteral("Време: %1 от %2").arg(shown).arg(counted(limit, second, seconds)), false};
}

std::int16_t penaltyTarget(const RunState& st) {
    return clamp16(std::int64_t{st.Cfg_Values[cfg::PenaltySeconds]} * st.Nav[nav::Highest]);
}

bool penaltyHoldDue(const RunState& st) {
    // At 20 penalty seconds and highest position 10, the hold lasts until test second 200.
    // Position 0 also passes the modulo test, but its target of 0 keeps a hold from starting.
    return st.Nav[nav::Highest] % 5 == 0 && st.Cfg_Values[cfg::PenaltyHold] > 0 &&
           st.Test_Clock < penaltyTarget(st);
}

PenaltyHold Show_Penalty_Hold(RunState& st) {
    PenaltyHold hold;
    // Timer1_Tick stores the current time in HoldStart just before the first call, so the two are
    // equal on that tick only.
    hold.flash = st.Nav[nav::HoldStart] == st.Test_Clock;
    const std::int64_t target = penaltyTarget(st);
    const std::int64_t clock = st.Test_Clock;
    const std::int64_t begun = st.Nav[nav::HoldStart];
    if (st.Cfg_Values[cfg::CountDown] != 0)
        hold.text = kHoldPrefix + QString::number(target - clock) + QStringLiteral(" [s]");
    else
        hold.text = kHoldPrefix + QString::number(clock - begun) + u'/' +
                    QString::number(target - begun) + QStringLiteral(" [s]");
    // Zeroed on every tick of the hold, so neither limit test can succeed while it lasts.
    st.Limit_Clock = 0;
    if (const std::optional<int> i = secondsIndex(st)) st.Question_Seconds[*i] = 0;
    return hold;
}

bool limitTick(const RunState& st) {
    // The zero checks come first to prevent a modulo by zero and a hit at clock 0. With a limit of
    // 60 this is true at 60, 120 and so on.
    return st.Time_Limit > 0 && st.Limit_Clock > 0 && st.Limit_Clock % st.Time_Limit == 0;
}

bool moveOnDue(const RunState& st) {
    return limitTick(st) && st.Cfg_Values[cfg::MinutesPerQuestion] > 0 &&
           st.Cfg_Values[cfg::AllowSkip] > 0 && st.Nav[nav::Highest] < st.Question_Count;
}

bool wholeTestLimitExceeded(const RunState& st) {
    // Strictly greater: a limit of 600 ends the test at 601.
    return st.Limit_Clock > st.Time_Limit && st.Cfg_Values[cfg::MinutesPerTest] > 0;
}

TickOutcome Timer1_Tick(RunState& st) {
    TickOutcome out;
    countUp(st.Limit_Clock);
    countUp(st.Test_Clock);
    out.label = Update_Time_Label(st);
    out.stepTimeBar = st.Cfg_Values[cfg::TimeBar] > 0;
    if (penaltyHoldDue(st)) {
        // A hold is due only below a 16-bit target, so the test time fits Nav(1).
        if (st.Nav[nav::HoldStart] == 0) st.Nav[nav::HoldStart] = clamp16(st.Test_Clock);
        out.hold = Show_Penalty_Hold(st);
    } else {
        st.Nav[nav::HoldStart] = 0;
    }
    out.askMoveOn = moveOnDue(st);
    out.endTest = wholeTestLimitExceeded(st);
    return out;
}

} // namespace izpit
