/*
 * Works on marks, masks and orders as short strings whose rows count from 1 while string indexes
 * count from 0. Input is first brought to a fixed length, so short text reads as blanks. Map_Marks
 * carries marks between content and display order, and hintRow reads a key by display row.
 */
#include "session/marks.h"

#include "lang/basic.h"
#include "lang/cp1251.h"

namespace izpit {

Marks::Marks(const QString& text) : text_(fixedLength(text, kRows)) {}

Marks Marks::only(int row) {
    Marks m = unanswered();
    m.set(row, true);
    return m;
}

void Marks::set(int row, bool on) {
    text_[row - 1] = on ? u'1' : u'0';
}

QString mask7(const QString& mask) {
    return fixedLength(mask, 7);
}

int correctCount(const QString& mask, int optionCount) {
    const QString m = mask7(mask);
    int count = 0;
    for (int i = 0; i < optionCount && i < 6; ++i)
        if (m[i] >= u'0' && m[i] <= u'9') count += m[i].unicode() - u'0';
    return count;
}

std::uint8_t argumentFlag(const QString& mask, std::int16_t everyQuestionNeedsArgument) {
    // A mask shorter than seven characters has a blank here, not "0", so it also demands an
    // argument.
    if (mask7(mask)[6] == u'0') return static_cast<std::uint8_t>(everyQuestionNeedsArgument);
    return 1;
}

QString Map_Marks(const QString& order, const QString& marks, const QString& direction,
                  int optionCount) {
    QString result = kUnanswered;
    const QString m = fixedLength(marks, 7);
    for (int i = 1; i <= optionCount && i <= order.size(); ++i) {
        const int v = static_cast<int>(numericValue(order.mid(i - 1, 1)));
        // A skipped order entry leaves its row at the initial '0'.
        if (v < 1 || v > 6) continue;
        // Order "312" puts content row 3 first: marks "100" become "010000" towards display, and
        // "010" becomes "100000" back.
        if (direction == u"1")
            result[i - 1] = m[v - 1];
        else
            result[v - 1] = m[i - 1];
    }
    return result;
}

QString Option_Prefix(std::int16_t style, int i) {
    static const char* const roman[] = {"I.  ", "II. ", "III.", "IV. ", "V.  ", "VI. ", "VII."};
    static const char* const small[] = {"i)  ", "ii) ", "iii)", "iv) ", "v)  ", "vi) ", "vii)"};
    const int row = std::clamp(i, 1, 7);
    const auto letter = [row](int base) {
        // Rows count from 1, so each base is the code just before the alphabet's first letter: 64
        // + 1 is Latin A, 191 + 1 Cyrillic А.
        return QString(char1251(static_cast<unsigned char>(row + base)));
    };
    QString p;
    switch (style) {
    case 0:
        break;
    case 1:
        p = QStringLiteral(" - ");
        break;
    case 2:
        p = QStringLiteral(" * ");
        break;
    case 4:
        p = u' ' + QString::number(row) + QStringLiteral(") ");
        break;
    case 5:
        p = u' ' + letter(64) + QStringLiteral(". ");
        break;
    case 6:
        p = u' ' + letter(96) + QStringLiteral(") ");
        break;
    case 7:
        p = u' ' + letter(191) + QStringLiteral(". ");
        break;
    case 8:
        p = u' ' + letter(223) + QStringLiteral(") ");
        break;
    case 9:
        p = u' ' + QString::fromLatin1(roman[row - 1]);
        break;
    case 10:
        p = u' ' + QString::fromLatin1(small[row - 1]);
        break;
    default:
        p = u' ' + QString::number(row) + QStringLiteral(". ");
        break; // 3, and any unknown style
    }
    // Padding keeps the width equal in every style; style 0 gives five blanks.
    return fixedLength(p, 5);
}

int hintRow(int q, const Marks& key, int optionCount) {
    if (optionCount <= 0) return 0;
    int r = q % optionCount;
    if (r == 0) r = optionCount;
    // Step past correct rows until a wrong one; with several correct options one step may not do.
    for (int tried = 0; key.marked(r) && tried < optionCount; ++tried)
        r = r % optionCount + 1;
    return key.marked(r) ? 0 : r;
}

} // namespace izpit
