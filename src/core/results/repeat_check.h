#pragma once
// The start-up step of the result file: a file left by an earlier run is either too recent
// (the test is being repeated too soon, message 20) or is deleted before this run begins.

#include "session/run_state.h"

#include <QDateTime>
#include <cstdint>
#include <optional>

namespace izpit {

// Seconds an earlier result file must have aged, by Cfg_Values[cfg::RepeatInterval]; 0 for no
// check.
//   0 none, 1 40 minutes, 2 90 minutes, 3 one day, 4 one week, 5 30 days, 6 365 days;
//   any other value: none.
std::int32_t repeatIntervalSeconds(std::int16_t setting);

// The file was last written fewer seconds before now than the interval asks. A file dated
// in the future counts as too recent: a clock put back must not open the way to a repeat.
bool repeatedTooSoon(const std::optional<QDateTime>& lastWrite, const QDateTime& now,
                     std::int16_t setting);

enum class StartupResult {
    Nothing,   // no result file is kept, or none is there
    DeleteOld, // clear the old file's attributes and delete it
    TooSoon,   // message 20 ends the program; the old file stays as it is
};

// Decides on the file at Result_Path before anything deletes it. exists and lastWrite are the
// platform's answers for that path.
StartupResult startupResultStep(const RunState& st, bool exists,
                                const std::optional<QDateTime>& lastWrite, const QDateTime& now);

} // namespace izpit
