/*
 * Checks the waiting time between two runs of a test, first as the bare comparison in
 * repeatedTooSoon, then within the startup decision of startupResultStep. Both take the last write
 * time and the current time as arguments, so the tables need neither a real file nor a clock.
 */
#include "results/repeat_check.h"

#include "platform/platform.h"

#include <gtest/gtest.h>

using namespace izpit;

namespace {

constexpr std::int64_t kDay = 24 * 3600;
// From 23:30 a 40-minute wait ends at 00:10 the next day, so comparing the time of day alone would
// fail.
const QDateTime kWritten(QDate(2026, 3, 28), QTime(23, 30, 0));

} // namespace

// Settings 1 to 6 mean 40 minutes, 90 minutes, 1, 7, 30 and 365 days. The limit itself passes:
// with setting 1, 2399 s is too soon and 2400 s is not. Values outside 1 to 6 turn the check off.
TEST(RepeatCheck, IntervalBoundaries) {
    const struct {
        int setting;
        std::int64_t elapsed;
        bool tooSoon;
    } cases[] = {
        {1, 2399, true},
        {1, 2400, false},
        {2, 5399, true},
        {2, 5400, false},
        {3, kDay - 1, true},
        {3, kDay, false},
        {4, 7 * kDay - 1, true},
        {4, 7 * kDay, false},
        {5, 30 * kDay - 1, true},
        {5, 30 * kDay, false},
        {6, 365 * kDay - 1, true},
        {6, 365 * kDay, false},
        {1, 0, true},
        {1, -3600, true}, // a file dated in the future
        {0, 1, false},
        {7, 1, false},
        {-1, 1, false},
        {32767, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(repeatedTooSoon(kWritten, kWritten.addSecs(c.elapsed),
                                  static_cast<std::int16_t>(c.setting)),
                  c.tooSoon)
            << c.setting << " " << c.elapsed;
}

// Setting 6 has the longest wait and no time has passed, so only the unknown write time can give
// false. An invalid QDateTime inside a filled optional counts as unknown too.
TEST(RepeatCheck, NoTimeNoCheck) {
    EXPECT_FALSE(repeatedTooSoon(std::nullopt, kWritten, 6));
    EXPECT_FALSE(repeatedTooSoon(QDateTime(), kWritten, 6));
}

// The check decides before the old file is deleted, and only where result files are kept.
TEST(RepeatCheck, StartupStep) {
    // With the interval off or the write time unknown, the old file is deleted even when recent.
    // With kind 0 or a removable drive it is left alone.
    const struct {
        int kind;
        DriveType drive;
        bool exists, timeKnown;
        int elapsed, setting;
        StartupResult result;
    } cases[] = {
        {1, DriveType::Fixed, false, false, 0, 1, StartupResult::Nothing},
        {1, DriveType::Fixed, true, true, 100, 1, StartupResult::TooSoon},
        {3, DriveType::Fixed, true, true, 2400, 1, StartupResult::DeleteOld},
        {3, DriveType::Fixed, true, true, 100, 0, StartupResult::DeleteOld},
        {1, DriveType::Fixed, true, false, 0, 1, StartupResult::DeleteOld},
        {0, DriveType::Fixed, true, true, 100, 1, StartupResult::Nothing},
        {1, DriveType::Removable, true, true, 100, 1, StartupResult::Nothing},
    };
    for (const auto& c : cases) {
        RunState st;
        st.settings.Cfg_Values[cfg::ResultKind] = static_cast<std::int16_t>(c.kind);
        st.settings.Cfg_Values[cfg::RepeatInterval] = static_cast<std::int16_t>(c.setting);
        st.Drive_Type = c.drive;
        const std::optional<QDateTime> lastWrite =
            c.timeKnown ? std::optional<QDateTime>(kWritten) : std::nullopt;
        EXPECT_EQ(startupResultStep(st, c.exists, lastWrite, kWritten.addSecs(c.elapsed)), c.result)
            << c.kind << " " << c.exists << " " << c.elapsed << " " << c.setting;
    }
}
