/*
 * Pins down the small conversions that the rest of the program builds on: rounding, reading and
 * writing numbers, fixed-width text, counted nouns, colour numbers and the Cyrillic code page.
 * Tables of input and expected output run through one function at a time, with single checks for
 * the rest. The tests share no state and need no window, so they can run in any order.
 */
#include "lang/basic.h"
#include "lang/cp1251.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace izpit;

// A tie goes to the even neighbour on either side of zero: 2.5 gives 2, 3.5 gives 4 and -1.5 gives
// -2. 1.49 is no tie and simply goes to 1.
TEST(Rounding, HalvesGoToEven) {
    const struct {
        double in, out;
    } cases[] = {{2.5, 2}, {3.5, 4},  {-1.5, -2}, {-2.5, -2},
                 {0.5, 0}, {1.49, 1}, {4.5, 4},   {5.5, 6}};
    for (auto c : cases)
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}

TEST(Rounding, ConversionsNeverLeaveTheirRange) {
    // NaN compares with nothing, so it needs a rule of its own: it becomes the lower bound, here
    // 5.
    EXPECT_EQ(roundClamped(std::nan(""), 5, 70), 5);
    EXPECT_EQ(roundClamped(1e300, 0, 255), 255);
    EXPECT_EQ(roundClamped(-std::numeric_limits<double>::infinity(), 0, 255), 0);
    // The range is judged after rounding. 32767.4 becomes 32767 and fits, 32767.6 becomes 32768
    // and does not, and the tie -32768.5 goes to the even -32768, which still fits.
    EXPECT_EQ(toInt16(32767.4), std::optional<std::int16_t>(32767));
    EXPECT_EQ(toInt16(-32768.5), std::optional<std::int16_t>(-32768));
    EXPECT_FALSE(toInt16(32767.6).has_value());
    EXPECT_FALSE(toInt16(std::nan("")).has_value());
    EXPECT_FALSE(toInt16(std::numeric_limits<double>::infinity()).has_value());
}

TEST(NumericValue, TakesTheLeadingNumber) {
    // Reading stops where the text no longer continues a number: "1e2x" gives 100, while "1e" has
    // no exponent digits and falls back to 1. A digit from another script counts as no number.
    const struct {
        const char16_t* in;
        double out;
    } cases[] = {{u"21", 21},  {u"  4.5", 4.5}, {u"12abc", 12}, {u"abc", 0},
                 {u"", 0},     {u"-3", -3},     {u"1e2x", 100}, {u"1e", 1},
                 {u".5", 0.5}, {u"-", 0},       {u"٣", 0}};
    for (auto c : cases)
        EXPECT_EQ(numericValue(QString::fromUtf16(c.in)), c.out);
}

TEST(NumericValue, StrictConversionWantsTheWholeText) {
    EXPECT_EQ(strictNumber(QStringLiteral(" 1.5 ")), std::optional<double>(1.5));
    EXPECT_FALSE(strictNumber(QStringLiteral("1a")).has_value());
    EXPECT_FALSE(strictNumber(QString()).has_value());
    // A value too large for a double gives no result instead of infinity.
    EXPECT_FALSE(strictNumber(QStringLiteral("1e999")).has_value());
}

TEST(NumberForm, BlankBeforeZeroAndPositive) {
    const struct {
        double in;
        const char* out;
    } cases[] = {{7, " 7"},    {0, " 0"},       {-1, "-1"}, {1.5, " 1.5"},
                 {0.5, " .5"}, {-0.25, "-.25"}, {85, " 85"}};
    for (auto c : cases)
        EXPECT_EQ(numberForm(c.in), QString::fromLatin1(c.out)) << c.in;
}

TEST(FixedLength, PadsAndCuts) {
    EXPECT_EQ(fixedLength(QStringLiteral("01"), 6), QStringLiteral("01    "));
    EXPECT_EQ(fixedLength(QStringLiteral("0100001"), 6), QStringLiteral("010000"));
    EXPECT_EQ(stripTrailingBlanks(QStringLiteral("  a b  ")), QStringLiteral("  a b"));
    EXPECT_EQ(stripTrailingBlanks(QStringLiteral("    ")), QString());
}

TEST(Counted, TheSingularGoesWithNumeralsEndingInOne) {
    // The last two digits matter: 21 and 101 take the singular, 11 and 111 do not. The sign is
    // ignored, so -1 is singular.
    const struct {
        std::int64_t n;
        const char16_t* out;
    } cases[] = {{1, u"1 въпрос"},     {2, u"2 въпроса"},  {0, u"0 въпроса"},
                 {11, u"11 въпроса"},  {21, u"21 въпрос"}, {111, u"111 въпроса"},
                 {101, u"101 въпрос"}, {-1, u"-1 въпрос"}, {-3, u"-3 въпроса"}};
    for (auto c : cases)
        EXPECT_EQ(counted(c.n, QStringLiteral("въпрос"), QStringLiteral("въпроса")),
                  QString::fromUtf16(c.out));
}

TEST(Colours, NumberRoundTrip) {
    EXPECT_EQ(colourNumber(QColor(0x41, 0, 0)), 65u);
    // Red is the lowest byte: 18 + 70 * 256 + 30 * 65536 = 1984018.
    EXPECT_EQ(colourNumber(QColor(18, 70, 30)), 1984018u);
    EXPECT_EQ(colourFromNumber(13553353u), QColor(201, 206, 206));
}

TEST(Cp1251, CyrillicRoundTripAndUnknownCharacters) {
    const QString text = QStringLiteral("Изпит, №5 «ёЁ» – €");
    EXPECT_EQ(decode1251(encode1251(text)), text);
    EXPECT_EQ(encode1251(QStringLiteral("Я")), QByteArray("\xDF"));
    // Outside the code page: one "?" each, the neighbours untouched (also for a surrogate pair).
    EXPECT_EQ(encode1251(QStringLiteral("a中b😀c")), QByteArray("a?b?c"));
}

TEST(Cp1251, TheTableAtItsEdges) {
    const struct {
        unsigned char byte;
        char16_t unicode;
    } pairs[] = {{0x00, 0x0000}, {0x7F, 0x007F}, {0x80, 0x0402}, {0x81, 0x0403}, {0x88, 0x20AC},
                 {0xA8, 0x0401}, {0xB8, 0x0451}, {0xB9, 0x2116}, {0xBF, 0x0457}, {0xC0, 0x0410},
                 {0xDF, 0x042F}, {0xE0, 0x0430}, {0xFF, 0x044F}};
    for (const auto& p : pairs) {
        EXPECT_EQ(char1251(p.byte), QChar(p.unicode)) << int(p.byte);
        EXPECT_EQ(byte1251(QChar(p.unicode)), p.byte) << int(p.unicode);
    }
    // 0x98 holds no character; characters the table lacks, next to ones it has, become "?".
    EXPECT_EQ(char1251(0x98), QChar(u'?'));
    // U+0098 and U+00FF would fit in a byte but must not pass through unchanged: 0xFF already
    // means U+044F. U+0400 and U+0450 lie right before letters the table has.
    for (char16_t lacking :
         {u'\u0080', u'\u0098', u'\u00FF', u'\u0178', u'\u0400', u'\u0450', u'\uFFFD'})
        EXPECT_EQ(byte1251(QChar(lacking)), '?') << int(lacking);
}
