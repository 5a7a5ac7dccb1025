/*
 * Keeps a control's place as ratios of the window's size and divides the current size by them to
 * place it again: left 300 at width 1200 gives 4, which at width 2400 gives 600.
 */
#include "appearance/layout.h"

namespace izpit {

LayoutRow layoutRatios(float sw, float sh, const Placement& p) {
    return {sw / p.left, sh / p.top, sw / p.width, sh / p.height};
}

Placement placeFromRatios(float sw, float sh, const LayoutRow& row) {
    return {scaledValue(sw, sh, row, 0), scaledValue(sw, sh, row, 1), scaledValue(sw, sh, row, 2),
            scaledValue(sw, sh, row, 3)};
}

float scaledValue(float sw, float sh, const LayoutRow& row, int column) {
    const float ratio = row[column];
    if (ratio == 0) return 0;
    return (column % 2 == 0 ? sw : sh) / ratio;
}

void overrideExplanationRow(LayoutRow& row, float sh, int optionCount, const Placement& fifth,
                            const Placement& sixth, const Placement& own) {
    if (optionCount >= 6) return;
    // The row holds ratios, so the new top and height go in as divisors of sh.
    row[1] = sh / (optionCount == 5 ? sixth.top : fifth.top);
    row[3] = sh / (sixth.height + own.height);
}

} // namespace izpit
