#pragma once
// Language-level rules every part of the program leans on: rounding, the numeric value of a
// text, the number form, fixed-length texts, colour numbers and twips.

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>

namespace izpit {

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -1.5 -> -2). NaN gives NaN.
double roundHalfEven(double v);

// Rounds half to even and clamps into [lo, hi]; NaN gives lo. Never undefined behaviour,
// whatever the input: the float-to-integer conversion happens only inside the range.
std::int64_t roundClamped(double v, std::int64_t lo, std::int64_t hi);

// Rounded into a 16-bit signed value, or nothing when the value is NaN, infinite or out of range.
std::optional<std::int16_t> toInt16(double v);

// The value of the leading number of a text (blanks skipped, optional sign, digits, a decimal
// point, an exponent); 0 when the text does not start with a number.
double numericValue(const QString& text);

// Strict conversion: the whole text (blanks around it allowed) must be one decimal number.
std::optional<double> strictNumber(const QString& text);

// Number form of the result file and some displayed texts: a blank before a value that is zero
// or positive, a minus sign before a negative one, a full stop as the decimal point
// (7 -> " 7", -1 -> "-1", 1.5 -> " 1.5", 0.5 -> " .5").
QString numberForm(double v);

// A fixed-length text: cut when longer, padded with blanks on the right when shorter.
QString fixedLength(const QString& text, int length);

// The text without its trailing blanks.
QString stripTrailingBlanks(const QString& text);

// A number with its noun: "1 въпрос", "21 грешка", "11 отговора", "5 секунди". The singular
// stands where the spoken numeral ends in "един"/"една" (1, 21, 101; not 11).
QString counted(std::int64_t n, const QString& one, const QString& many);

// Colour numbers: red + 256 * green + 65536 * blue.
std::uint32_t colourNumber(const QColor& c);
QColor colourFromNumber(std::uint32_t n);

// Twips (1/1440 inch) and pixels at a logical resolution in dots per inch.
constexpr double kTwipsPerInch = 1440.0;
int twipsToPixels(double twips, double dpi);
double pixelsToTwips(int pixels, double dpi);

} // namespace izpit
