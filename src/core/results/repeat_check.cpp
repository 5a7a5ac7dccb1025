#include "results/repeat_check.h"

#include "results/result_file.h"

namespace izpit {

std::int32_t repeatIntervalSeconds(std::int16_t setting) {
    constexpr std::int32_t kMinute = 60;
    constexpr std::int32_t kDay = 24 * 60 * kMinute;
    switch (setting) {
    case 1:
        return 40 * kMinute; // one lesson
    case 2:
        return 90 * kMinute; // a double lesson
    case 3:
        return kDay; // not again the same day
    case 4:
        return 7 * kDay; // once a week, at the weekly lesson
    case 5:
        return 30 * kDay; // once a month
    case 6:
        return 365 * kDay; // once a school year
    default:
        return 0;
    }
}

bool repeatedTooSoon(const std::optional<QDateTime>& lastWrite, const QDateTime& now,
                     std::int16_t setting) {
    const std::int32_t interval = repeatIntervalSeconds(setting);
    if (interval == 0 || !lastWrite || !lastWrite->isValid() || !now.isValid()) return false;
    return lastWrite->secsTo(now) < interval;
}

StartupResult startupResultStep(const RunState& st, bool exists,
                                const std::optional<QDateTime>& lastWrite, const QDateTime& now) {
    if (!keepsResultFile(st) || !exists) return StartupResult::Nothing;
    if (repeatedTooSoon(lastWrite, now, st.settings.Cfg_Values[cfg::RepeatInterval]))
        return StartupResult::TooSoon;
    return StartupResult::DeleteOld;
}

} // namespace izpit
