/*
 * Moves the look of the window between rows of text and numbers: the start-up colours go into the
 * rows, the values for painting come out of them, and the dialog works on a fixed-size copy that
 * is written back afterwards. Cells of that copy carry the same numbers as the rows, so one index
 * serves both when loading and saving.
 */
#include "appearance/appearance.h"

#include "lang/basic.h"

namespace izpit {

namespace {

QString decimal(std::int64_t n) {
    return QString::number(n);
}

void setRow(QStringList& list, int row, const QString& text) {
    // Padding with empty rows lets a caller write past the end of a shorter list.
    while (list.size() <= row)
        list.append(QString());
    list[row] = text;
}

void setColourRows(QStringList& list, int row, std::uint32_t colour) {
    setRow(list, row, decimal(colour));
    // Red is the lowest byte: 0x804020 is written as 8405024, then 32, 64 and 128.
    for (int i = 0; i < 3; ++i)
        setRow(list, row + 1 + i, decimal((colour >> (8 * i)) & 0xFF));
}

std::int32_t rowNumber(const QStringList& list, int row) {
    return static_cast<std::int32_t>(
        roundClamped(numericValue(list.value(row)), INT32_MIN, INT32_MAX));
}

std::uint32_t rowColour(const QStringList& list, int row) {
    return static_cast<std::uint32_t>(roundClamped(numericValue(list.value(row)), 0, 0xFFFFFF));
}

} // namespace

void captureAppearance(QStringList& list, const DesignedColours& c) {
    setColourRows(list, look::FormColour, c.form);
    setColourRows(list, look::TextBack, c.textBack);
    setColourRows(list, look::TextFore, c.textFore);
    setColourRows(list, look::ButtonBack, c.buttonBack);
}

Appearance appearanceOf(const QStringList& list) {
    Appearance a;
    a.fontName = list.value(look::FontName);
    a.fontSize = numericValue(list.value(look::FontSize));
    a.form = rowColour(list, look::FormColour);
    a.textBack = rowColour(list, look::TextBack);
    a.textFore = rowColour(list, look::TextFore);
    a.buttonBack = rowColour(list, look::ButtonBack);
    return a;
}

DialogValues loadDialogValues(const QStringList& list) {
    DialogValues v{};
    // Cells 0 and 1 stay 0: the list keeps the font by name, so its index is not filled in here.
    for (int row = look::FontSize; row < look::FirstFont; ++row)
        v[std::size_t(row)] = rowNumber(list, row);
    return v;
}

std::array<int, 3> targetComponents(const DialogValues& v, int target) {
    const std::size_t first = std::size_t(4 * target + 4);
    return {v[first], v[first + 1], v[first + 2]};
}

std::int32_t mixColour(DialogValues& v, int target, int red, int green, int blue) {
    // The components are not clamped, so each must be 0 to 255: a red of 256 would count as a
    // green of 1.
    const std::int32_t mixed = red + 256 * green + 65536 * blue;
    const std::size_t at = std::size_t(4 * target + 3);
    v[at] = mixed;
    v[at + 1] = red;
    v[at + 2] = green;
    v[at + 3] = blue;
    return mixed;
}

QString colourCodeText(std::int32_t colour) {
    return QStringLiteral("Цвят в 10/16-тичен код =") + numberForm(colour) + QStringLiteral(" /H") +
           QString::number(colour, 16).toUpper();
}

void saveDialogValues(QStringList& list, const DialogValues& v, const QString& fontName) {
    for (int row = look::FontSize; row < look::FirstFont; ++row)
        setRow(list, row, decimal(v[std::size_t(row)]));
    setRow(list, look::FontName, fontName);
}

} // namespace izpit
