/*
 * Turns text and minute settings into values held within fixed limits, so an out-of-range setting
 * yields a boundary value.
 */
#include "session/identity.h"

#include "lang/basic.h"
#include "version.h"

#include <algorithm>

namespace izpit {

std::uint8_t identityCount(const QString& row, int lo, int hi) {
    auto v = static_cast<int>(roundClamped(numericValue(row), 0, 255));
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return static_cast<std::uint8_t>(v);
}

QString windowCaption(const QString& subjectRow) {
    return subjectRow + QStringLiteral("Версия ") + QStringView(kProgramVersion);
}

std::int16_t minutesToSeconds(std::int16_t minutes) {
    return static_cast<std::int16_t>(std::clamp<int>(minutes * 60, -32768, 32767));
}

// The limit stays 1 second when neither setting is positive. With 2 per question and 600 per test,
// 120 is replaced by 36000 held at 32767.
std::int16_t timeLimitFor(std::int16_t minutesPerQuestion, std::int16_t minutesPerTest) {
    std::int16_t limit = 1;
    if (minutesPerQuestion > 0) limit = minutesToSeconds(minutesPerQuestion);
    if (minutesPerTest > 0) limit = minutesToSeconds(minutesPerTest);
    return limit;
}

} // namespace izpit
