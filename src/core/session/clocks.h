#pragma once
// The run's clocks, in seconds; the time keeping ticks them.

#include "content/limits.h"

#include <array>
#include <cstdint>

namespace izpit {

struct Clocks {
    std::array<std::int16_t, kMaxQuestions> Question_Seconds{}; // element k-1 for question k
    std::int32_t Limit_Clock = 0; // since the question or the test began, by the limit's kind
    std::int32_t Test_Clock = 0;
    std::int16_t Time_Limit = 0;
};

} // namespace izpit
