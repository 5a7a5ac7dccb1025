#include "config/scramble.h"
#include "config/scramble_constants.h"
#include "lang/cp1251.h"

#include <gtest/gtest.h>

using namespace izpit;

namespace {

// Every character of the code page; byte 0x98 has none.
QString allCharacters() {
    QString s;
    for (int b = 0; b < 256; ++b)
        if (b != 0x98) s.append(char1251(static_cast<unsigned char>(b)));
    return s;
}

// A text of the given length whose characters walk through all of chars from start.
QString walk(const QString& chars, int start, int length) {
    QString s;
    for (int i = 0; i < length; ++i)
        s.append(chars[(start + i * 7) % chars.size()]);
    return s;
}

QByteArray bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int x : list)
        b.append(static_cast<char>(x));
    return b;
}

} // namespace

TEST(Scramble, ConstantsAreTheOnesFilesAreWrittenWith) {
    // "ABC" reversed is "CBA"; position p adds 3p + 7: C+10, B+13, A+16; length char 65 + 3.
    const QByteArray field = QByteArray("MOQ") + QByteArray(32, ' ') + QByteArray("D");
    EXPECT_EQ(scrambleText(QStringLiteral("ABC")), field);
    EXPECT_EQ(Unscramble_Text(field, 36), QStringLiteral("ABC"));

    // "AB" xor 0x5A is 0x1B 0x18, stored reversed after blanks and the filler.
    const QByteArray grade = QByteArray(33, ' ') + bytes({'*', 0x18, 0x1B});
    EXPECT_EQ(scrambleGrade(QStringLiteral("AB")), grade);
    EXPECT_EQ(Fn_Decrypt(grade), QStringLiteral("AB"));
}

TEST(Scramble, RecordTextRoundTripsEveryCharacterAtEveryPositionAndLength) {
    const QString chars = allCharacters();
    for (int length = 0; length <= kMaxRecordText; ++length)
        for (int start = 0; start < chars.size(); ++start) {
            const QString text = walk(chars, start, length);
            const std::optional<QByteArray> field = scrambleText(text);
            ASSERT_TRUE(field) << length << ' ' << start;
            ASSERT_EQ(field->size(), 36);
            ASSERT_EQ(scrambledTextLength(*field, 36), length);
            ASSERT_EQ(Unscramble_Text(*field, 36), text) << length << ' ' << start;
        }
}

TEST(Scramble, GradeTextRoundTripsEveryCharacterAtEveryPositionAndLength) {
    const QString chars = allCharacters();
    for (int length = 0; length <= kMaxGradeEntry; ++length)
        for (int start = 0; start < chars.size(); ++start) {
            const QString text = walk(chars, start, length);
            const std::optional<QByteArray> field = scrambleGrade(text);
            ASSERT_TRUE(field) << length << ' ' << start;
            ASSERT_EQ(field->size(), 36);
            ASSERT_EQ(field->front(), ' ');
            ASSERT_EQ(Fn_Decrypt(*field), text) << length << ' ' << start;
        }
}

TEST(Scramble, WriterRefusesTextsThatDoNotFit) {
    EXPECT_FALSE(scrambleText(QString(kMaxRecordText + 1, u'x')));
    EXPECT_FALSE(scrambleGrade(QString(kMaxGradeEntry + 1, u'x')));
    for (const QString& outside :
         {QStringLiteral(u"日"), QStringLiteral(u"ab\u0098"), QString::fromUtf16(u"\U0001F600")}) {
        EXPECT_FALSE(fits1251(outside));
        EXPECT_FALSE(scrambleText(outside));
        EXPECT_FALSE(scrambleGrade(outside));
    }
    EXPECT_TRUE(fits1251(QStringLiteral(u"Отличен (6.00) № €")));
}

TEST(Scramble, LengthCharacterOutsideTheFieldGivesNoText) {
    QByteArray field(36, 'Q');
    for (int b = 0; b < 256; ++b) {
        field[35] = static_cast<char>(b);
        const int n = b - scramble::kLengthOffset;
        const bool valid = n >= 0 && n <= 36;
        EXPECT_EQ(scrambledTextLength(field, 36).has_value(), valid) << b;
        const QString text = Unscramble_Text(field, 36);
        EXPECT_EQ(text.size(), valid ? n : 0) << b;
    }
    // A field shorter than the length asked for is never read past its end.
    EXPECT_EQ(Unscramble_Text(QByteArray("AB"), 36), QString());
    EXPECT_EQ(Unscramble_Text(QByteArray(), 0), QString());
}

TEST(Scramble, GradeFieldsWithoutRoomForAFiller) {
    const struct {
        QByteArray field;
        QString plain;
    } cases[] = {
        {QByteArray(36, ' '), QString()},                            // empty slot as written
        {QByteArray(35, ' ') + "*", QString()},                      // filler only
        {QByteArray(), QString()},                                   // nothing at all
        {QByteArray("*") + QByteArray(35, 0x1B), QString(35, u'A')}, // filler first, no blank
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fn_Decrypt(c.field), c.plain) << c.field.toHex().data();
}
