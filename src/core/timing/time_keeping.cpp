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
std::optional<int> secondsIndex(const Navigation& Nav) {
    const int q = Nav[nav::OnScreen];
    if (q < 1 || q > kMaxQuestions) return std::nullopt;
    return q - 1;
}

} // namespace

std::optional<TimeLabel> Update_Time_Label(Clocks& clocks, const Navigation& Nav,
                                           const RunSettings& settings) {
    const auto& values = settings.Cfg_Values;
    const std::optional<int> i = secondsIndex(Nav);
    if (i) countUp(clocks.Question_Seconds[*i]);
    // Only a stored 0 stops the label; a negative value still keeps it counting, though the
    // label is hidden then.
    if (values[cfg::ShowTime] == 0) return std::nullopt;
    const bool perQuestion = values[cfg::MinutesPerQuestion] > 0;
    const std::int64_t shown =
        perQuestion ? (i ? clocks.Question_Seconds[*i] : 0) : clocks.Limit_Clock;
    const std::int64_t limit =
        minutesToSeconds(values[perQuestion ? cfg::MinutesPerQuestion : cfg::MinutesPerTest]);
    const QString second = QStringLiteral("секунда"), seconds = QStringLiteral("секунди");
    if (settings.on(cfg::CountDown)) {
        const std::int64_t left = limit - clocks.Limit_Clock;
        return TimeLabel{QStringLiteral(" T: ") + QString::number(left) + QStringLiteral(" s "),
                         QStringLiteral("Оставащо време: ") + counted(left, second, seconds), true};
    }
    return TimeLabel{
        QStringLiteral(" t: ") + QString::number(shown) + u'/' + QString::number(limit) +
            QStringLiteral(" s "),
        QStringLiteral("Време: %1 от %2").arg(shown).arg(counted(limit, second, seconds)), false};
}

std::int16_t penaltyTarget(const Navigation& Nav, const RunSettings& settings) {
    return clamp16(std::int64_t{settings.Cfg_Values[cfg::PenaltySeconds]} * Nav[nav::Highest]);
}

bool penaltyHoldDue(const Clocks& clocks, const Navigation& Nav, const RunSettings& settings) {
    return Nav[nav::Highest] % 5 == 0 && settings.on(cfg::PenaltyHold) &&
           clocks.Test_Clock < penaltyTarget(Nav, settings);
}

PenaltyHold Show_Penalty_Hold(Clocks& clocks, const Navigation& Nav, const RunSettings& settings) {
    PenaltyHold hold;
    hold.flash = Nav[nav::HoldStart] == clocks.Test_Clock;
    const std::int64_t target = penaltyTarget(Nav, settings);
    const std::int64_t clock = clocks.Test_Clock;
    const std::int64_t begun = Nav[nav::HoldStart];
    if (settings.on(cfg::CountDown))
        hold.text = kHoldPrefix + QString::number(target - clock) + QStringLiteral(" [s]");
    else
        hold.text = kHoldPrefix + QString::number(clock - begun) + u'/' +
                    QString::number(target - begun) + QStringLiteral(" [s]");
    clocks.Limit_Clock = 0;
    if (const std::optional<int> i = secondsIndex(Nav)) clocks.Question_Seconds[*i] = 0;
    return hold;
}

bool limitTick(const Clocks& clocks) {
    return clocks.Time_Limit > 0 && clocks.Limit_Clock > 0 &&
           clocks.Limit_Clock % clocks.Time_Limit == 0;
}

bool moveOnDue(const Clocks& clocks, const Navigation& Nav, const RunSettings& settings) {
    return limitTick(clocks) && settings.Cfg_Values[cfg::MinutesPerQuestion] > 0 &&
           settings.on(cfg::AllowSkip) && Nav[nav::Highest] < settings.Question_Count;
}

bool wholeTestLimitExceeded(const Clocks& clocks, const RunSettings& settings) {
    return clocks.Limit_Clock > clocks.Time_Limit && settings.Cfg_Values[cfg::MinutesPerTest] > 0;
}

TickOutcome Timer1_Tick(Clocks& clocks, Navigation& Nav, const RunSettings& settings) {
    TickOutcome out;
    countUp(clocks.Limit_Clock);
    countUp(clocks.Test_Clock);
    out.label = Update_Time_Label(clocks, Nav, settings);
    out.stepTimeBar = settings.on(cfg::TimeBar);
    if (penaltyHoldDue(clocks, Nav, settings)) {
        // A hold is due only below a 16-bit target, so the test time fits Nav(1).
        if (Nav[nav::HoldStart] == 0) Nav[nav::HoldStart] = clamp16(clocks.Test_Clock);
        out.hold = Show_Penalty_Hold(clocks, Nav, settings);
    } else {
        Nav[nav::HoldStart] = 0;
    }
    out.askMoveOn = moveOnDue(clocks, Nav, settings);
    out.endTest = wholeTestLimitExceeded(clocks, settings);
    return out;
}

} // namespace izpit
