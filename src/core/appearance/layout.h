#pragma once
// The proportional layout's arithmetic: the ratios of a control to the window's inner area and
// the place those ratios give at another inner size. Sizes are in the window's scale units
// (twips); the values are single precision, as the window keeps them.

#include <array>
#include <cstdint>

namespace izpit {

// A control's left, top, width and height.
struct Placement {
    float left = 0, top = 0, width = 0, height = 0;
};

// SW / left, SH / top, SW / width, SH / height.
using LayoutRow = std::array<float, 4>;

LayoutRow layoutRatios(float sw, float sh, const Placement& p);

inline constexpr int kLayoutRows = 71;

// The main window's inner area as designed (twips), below its menu bar.
inline constexpr double kDesignedWidth = 11880, kDesignedHeight = 8310;

// The window's rows of ratios, captured once at the design size; the bars' shapes are the
// rows from Bar_Ratio_Row on.
struct LayoutRecord {
    std::array<LayoutRow, kLayoutRows> Layout_Ratios{};
    std::uint8_t Bar_Ratio_Row = 0;
};

// The place a row gives at the inner size sw x sh.
Placement placeFromRatios(float sw, float sh, const LayoutRow& row);

// One value of a row at the inner size: columns 0 and 2 scale with the width, 1 and 3 with the
// height. 0 for a row never captured.
float scaledValue(float sw, float sh, const LayoutRow& row, int column);

// The explanation box takes over the answer rows a test with fewer than six options leaves
// free: with 5 options it starts at the sixth answer box, with fewer at the fifth, and it is as
// tall as the sixth box and itself together. Left and width stay as captured.
void overrideExplanationRow(LayoutRow& row, float sh, int optionCount, const Placement& fifth,
                            const Placement& sixth, const Placement& own);

} // namespace izpit
