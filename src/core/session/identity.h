#pragma once
// Counts and names the start-up takes from the test's identity rows.

#include <QString>
#include <cstdint>

namespace izpit {

// The numeric value of an identity count, rounded into a byte, then clamped to [lo, hi]
// (above the maximum first, then below the minimum).
std::uint8_t identityCount(const QString& row, int lo, int hi);

// The main window's caption: the subject row directly followed by "Версия " and the version.
QString windowCaption(const QString& subjectRow);

// Minutes as seconds, held at the top of the 16-bit range rather than wrapping.
std::int16_t minutesToSeconds(std::int16_t minutes);

// Time_Limit in seconds from minutes per question and per test; the whole-test setting wins.
// Products beyond the 16-bit range are held at its top.
std::int16_t timeLimitFor(std::int16_t minutesPerQuestion, std::int16_t minutesPerTest);

} // namespace izpit
