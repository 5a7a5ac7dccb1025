#pragma once
// The two text scramblers of the configuration file and their inverses. Fields are the raw
// bytes of a record's text; plain texts are Windows-1251 when stored.

#include <QByteArray>
#include <QString>
#include <optional>

namespace izpit {

// Record-text length stored in the field's length character, or nothing when it lies outside
// 0..length (a damaged record).
std::optional<int> scrambledTextLength(const QByteArray& field, int length);

// Records 54 and 58. A damaged length character gives an empty text.
QString Unscramble_Text(const QByteArray& field, int length);

// Grade records 71..83.
QString Fn_Decrypt(const QByteArray& Tekst_za_dekodirane);

// Longest texts the writer stores: the record text leaves the last byte to the length
// character; a grade entry keeps at least one leading blank before its filler.
inline constexpr int kMaxRecordText = 35;
inline constexpr int kMaxGradeEntry = 34;

// True when every character of text has a Windows-1251 byte.
bool fits1251(const QString& text);

// Inverses for the writer: 36 bytes, or nothing when the text is too long or not Windows-1251.
std::optional<QByteArray> scrambleText(const QString& text);
std::optional<QByteArray> scrambleGrade(const QString& text);

} // namespace izpit
