/*
 * Works out the numbers behind a tile reveal: which effect, how large a tile, which tile comes
 * next and how long to wait.
 */
#include "pictures/reveal.h"

#include "lang/basic.h"

namespace izpit {

std::int16_t revealEffect(std::uint8_t orderStep, int k, std::uint8_t orderOffset, int count) {
    // Done before the modulo, which would otherwise divide by zero for a count of 0.
    if (count < 1 || count > kEffectOrders) count = kEffectOrders;
    const auto value = static_cast<std::int16_t>(orderStep * k + orderOffset);
    const auto effect = static_cast<std::int16_t>(value % count);
    // Orders are numbered from 1: 9 x 3 + 3 = 30 with count 30 leaves 0 and becomes 30.
    return effect == 0 ? static_cast<std::int16_t>(count) : effect;
}

std::int16_t tileLength(double panelOuter, double boxOuter) {
    const double smaller = panelOuter < boxOuter ? panelOuter : boxOuter;
    return static_cast<std::int16_t>(roundClamped(smaller, 0, 32767) / kRevealGrid);
}

int tileOfStep(const EffectOrder& order, int step) {
    int tile = 0;
    for (int i = 0; i < kRevealTiles; ++i)
        if (order[static_cast<std::size_t>(i)] == step) tile = i;
    // Tile 0 is also a real tile, so the result alone cannot show that a step is missing.
    return tile;
}

int nextRevealInterval(int interval, std::int32_t step) {
    // Called once for each step 1..100 from an interval of 20, this climbs to 122 at step 51 and
    // falls back to 24.
    return step < 52 ? interval + 2 : interval - 2;
}

} // namespace izpit
