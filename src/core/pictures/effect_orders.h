#pragma once
// The 30 stored orders of the tile reveal. Order n gives, for each tile of the 10 x 10 grid
// (tile i in grid column i mod 10 and grid row i div 10), the step at which it is drawn.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace izpit {

inline constexpr int kEffectOrders = 30;
inline constexpr int kRevealTiles = 100;
inline constexpr int kRevealGrid = 10;

using EffectOrder = std::array<std::uint8_t, kRevealTiles>;

// Order n, 1..30; an n out of range gives order 1.
const EffectOrder& effectOrder(int n);

// The list Rev_Graf(n) as it is kept: for n = 0 the number of orders and two notes; for
// n = 1..30 the steps of tiles 0..99 as decimal texts and the order's description (row 100).
QStringList revGrafRows(int n);

} // namespace izpit
