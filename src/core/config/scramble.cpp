/*
 * Converts record texts and grade entries between readable text and the 36-byte fields of the
 * file. Both schemes store the text reversed. Record texts also shift each byte by a term that
 * grows with its position and end in a length character; grade entries XOR each byte with one key
 * and put a filler between the leading blanks and the text. Each reader undoes its writer's steps
 * in the opposite order, so a change to one side needs the matching change on the other.
 */
#include "config/scramble.h"

#include "config/scramble_constants.h"
#include "lang/cp1251.h"

#include <algorithm>

namespace izpit {

using namespace scramble;

namespace {

constexpr int positionTerm(int p) {
    return kPositionFactor * p + kPositionOffset;
}

// char may be signed; without the cast, Cyrillic bytes would enter the arithmetic as negative
// numbers.
unsigned char at(const QByteArray& bytes, qsizetype i) {
    return static_cast<unsigned char>(bytes[i]);
}

} // namespace

std::optional<int> scrambledTextLength(const QByteArray& field, int length) {
    if (length < 1 || field.size() < length) return std::nullopt;
    const int n = at(field, length - 1) - kLengthOffset;
    if (n < 0 || n > length) return std::nullopt;
    return n;
}

QString Unscramble_Text(const QByteArray& field, int length) {
    const std::optional<int> n = scrambledTextLength(field, length);
    if (!n) return {};
    QByteArray out;
    out.reserve(*n);
    for (int p = 1; p <= *n; ++p) {
        int c = at(field, p - 1) - positionTerm(p);
        // Byte 4 at position 1 gives 4 - 10 = -6, and adding 256 restores 250.
        if (c < 0) c += kWrapAmount;
        out.append(static_cast<char>(c));
    }
    std::reverse(out.begin(), out.end());
    return decode1251(out);
}

QString Fn_Decrypt(const QByteArray& Tekst_za_dekodirane) {
    QByteArray r = Tekst_za_dekodirane;
    std::reverse(r.begin(), r.end());
    // The reversal has moved the padding to the end. The filler stops this loop from eating text:
    // a final "z" (0x7A) is stored as 0x20, itself a blank.
    qsizetype n = r.size();
    while (n > 0 && r[n - 1] == ' ')
        --n;
    // An all-blank field has no filler left to drop. It reads as empty text, an empty slot:
    // earlier set-up tools stored unused slots that way, and those files are still in use.
    if (n > 0) --n;
    r.truncate(n);
    for (char& b : r)
        b = static_cast<char>(static_cast<unsigned char>(b) ^ kGradeKey);
    return decode1251(r);
}

bool fits1251(const QString& text) {
    for (QChar c : text)
        if (char1251(byte1251(c)) != c) return false;
    return true;
}

std::optional<QByteArray> scrambleText(const QString& text) {
    if (text.size() > kMaxRecordText || !fits1251(text)) return std::nullopt;
    QByteArray plain = encode1251(text);
    std::reverse(plain.begin(), plain.end());
    QByteArray field(kTextFieldSize, ' ');
    for (int p = 1; p <= plain.size(); ++p) {
        int c = at(plain, p - 1) + positionTerm(p);
        if (c > 0xFF) c -= kWrapAmount;
        field[p - 1] = static_cast<char>(c);
    }
    field[kTextFieldSize - 1] = static_cast<char>(plain.size() + kLengthOffset);
    return field;
}

std::optional<QByteArray> scrambleGrade(const QString& text) {
    if (text.size() > kMaxGradeEntry || !fits1251(text)) return std::nullopt;
    QByteArray plain = encode1251(text);
    for (char& b : plain)
        b = static_cast<char>(static_cast<unsigned char>(b) ^ kGradeKey);
    std::reverse(plain.begin(), plain.end());
    // The longest entry, 34 characters, leaves one blank: 1 + 1 + 34 = 36 bytes.
    QByteArray field(kTextFieldSize - 1 - plain.size(), ' ');
    field.append(static_cast<char>(kGradeFiller));
    field.append(plain);
    return field;
}

} // namespace izpit
