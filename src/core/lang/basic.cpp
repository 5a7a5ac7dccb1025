/*
 * Converts between numbers, texts, colours and screen units under fixed rules for halves, overflow
 * and bad input. The rounding functions build on one another, so a halfway value goes to the even
 * neighbour in 16-bit values and pixels alike. Both text-to-number functions share one scanner,
 * which decides how far a number reaches before Qt converts it; they differ in what they do with
 * the rest of the text.
 */
#include "lang/basic.h"

#include <cmath>
#include <limits>

namespace izpit {

double roundHalfEven(double v) {
    if (!std::isfinite(v)) return v;
    return std::nearbyint(v); // the default rounding mode is to nearest, ties to even
}

std::int64_t roundClamped(double v, std::int64_t lo, std::int64_t hi) {
    if (std::isnan(v)) return lo;
    const double r = roundHalfEven(v);
    // Comparing with >= and <= matters for large bounds: the greatest 64-bit integer becomes 2^63
    // as a double, which no longer fits, so a value equal to it must return hi without the cast.
    if (r <= static_cast<double>(lo)) return lo;
    if (r >= static_cast<double>(hi)) return hi;
    return static_cast<std::int64_t>(r);
}

std::optional<std::int16_t> toInt16(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    const double r = roundHalfEven(v);
    // The range is tested after rounding: 32767.4 fits, 32767.5 becomes 32768 and does not, and
    // -32768.5 becomes -32768 and does.
    if (r < std::numeric_limits<std::int16_t>::min() ||
        r > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(r);
}

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Length of the leading number of text from position i, 0 when there is none.
int leadingNumberLength(const QString& text, int i) {
    const int start = i;
    const int n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    int digits = 0;
    // isDigit() also accepts digits of other scripts; the limit of 128 keeps only 0 to 9.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128)
        ++i, ++digits;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128)
            ++i, ++digits;
    }
    if (digits == 0) return 0;
    // An exponent counts only with a digit in it: "12e" has length 2, "1e+5x" has 4.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        int j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-')) ++j;
        int expDigits = 0;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128)
            ++j, ++expDigits;
        if (expDigits > 0) i = j;
    }
    return i - start;
}

} // namespace

double numericValue(const QString& text) {
    int i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    const int len = leadingNumberLength(text, i);
    if (len == 0) return 0.0;
    bool ok = false;
    const double v = text.mid(i, len).toDouble(&ok);
    // A number too large for a double, such as 1e999, also gives 0.
    if (!ok || !std::isfinite(v)) return 0.0;
    return v;
}

std::optional<double> strictNumber(const QString& text) {
    const QString t = text.trimmed();
    // The scanned length must cover the whole text: "12 kg" gives 2 of 5 and is refused.
    if (t.isEmpty() || leadingNumberLength(t, 0) != t.size()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString numberForm(double v) {
    if (std::isnan(v)) return QStringLiteral(" NaN");
    // The sign is added separately, so -0.5 loses its zero as 0.5 does and gives "-.5".
    QString digits = QString::number(std::fabs(v), 'g', 15);
    if (digits.startsWith(u"0."))
        digits.remove(0, 1); // " .5", as the classic number form writes it
    return (v < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + digits;
}

QString fixedLength(const QString& text, int length) {
    if (text.size() >= length) return text.left(length);
    return text + QString(length - text.size(), u' ');
}

QString stripTrailingBlanks(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return text.left(n);
}

std::uint32_t colourNumber(const QColor& c) {
    return static_cast<std::uint32_t>(c.red()) + 256u * static_cast<std::uint32_t>(c.green()) +
           65536u * static_cast<std::uint32_t>(c.blue());
}

QColor colourFromNumber(std::uint32_t n) {
    // Bits above the lowest 24 are ignored.
    return QColor(static_cast<int>(n & 0xff), static_cast<int>((n >> 8) & 0xff),
                  static_cast<int>((n >> 16) & 0xff));
}

int twipsToPixels(double twips, double dpi) {
    // At 96 dpi 15 twips are one pixel. The clamp to 2^24 either way keeps the cast to int in
    // range.
    return static_cast<int>(roundClamped(twips * dpi / kTwipsPerInch, -(1 << 24), 1 << 24));
}

double pixelsToTwips(int pixels, double dpi) {
    return pixels * kTwipsPerInch / dpi;
}

QString counted(std::int64_t n, const QString& one, const QString& many) {
    // The remainder is taken before the sign is turned, as the lowest 64-bit value has no positive
    // counterpart. 111 leaves 11 and takes the plural.
    const std::int64_t last = n < 0 ? -(n % 100) : n % 100;
    return QString::number(n) + u' ' + (last % 10 == 1 && last != 11 ? one : many);
}

} // namespace izpit
