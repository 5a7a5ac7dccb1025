#pragma once
// Nav: where the run stands, shared by the moves, the clock and the result file.

#include <array>
#include <cstdint>

namespace izpit {

namespace nav {
enum Index : int {
    HoldStart, // test time at which the running penalty hold began, 0 when none
    Position,  // running position of the question on screen, 0 before the first
    Highest,   // highest position reached
    OnScreen,  // content number of the question on screen, 0 before the first
    Percent,   // current percentage
    Count
};
} // namespace nav

using Navigation = std::array<std::int16_t, nav::Count>;

} // namespace izpit
