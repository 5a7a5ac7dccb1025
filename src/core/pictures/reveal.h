#pragma once
// The computations of the tile reveal: the effect a question gets, the size of a tile, the
// tile drawn at a step and the pace of the reveal.

#include "pictures/effect_orders.h"

#include <cstdint>

namespace izpit {

// (step x k + offset) mod count in 16-bit arithmetic, 0 becoming count: a question keeps its
// effect for the whole run. A count outside 1..30 is taken as 30.
std::int16_t revealEffect(std::uint8_t orderStep, int k, std::uint8_t orderOffset, int count);

// The width (or height) of a tile: a tenth of the smaller of the panel and the picture box,
// both outer extents in twips, the remainder dropped.
std::int16_t tileLength(double panelOuter, double boxOuter);

// The tile drawn at step 1..100: the last tile of the order that holds the step, 0 when none.
int tileOfStep(const EffectOrder& order, int step);

// The interval of the reveal timer after the step counter has become step: slower up to the
// middle of the reveal, faster after it.
int nextRevealInterval(int interval, std::int32_t step);

} // namespace izpit
