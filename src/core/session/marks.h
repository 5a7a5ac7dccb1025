#pragma once
// Marks, masks and option prefixes: the text arithmetic of presenting and scoring a question.

#include <QString>
#include <cstdint>

namespace izpit {

inline const QString kUnanswered = QStringLiteral("000000");

// The mask as exactly 7 characters (cut, or filled with blanks).
QString mask7(const QString& mask);
// Number of correct options: the digit values of mask characters 1 .. optionCount.
int correctCount(const QString& mask, int optionCount);
// 1 when the question needs a written argument: always for a 7th character other than "0",
// otherwise as the whole test asks (setting 20).
std::uint8_t argumentFlag(const QString& mask, std::int16_t everyQuestionNeedsArgument);

// Marks between content order and display order. Direction "1": content -> display.
QString Map_Marks(const QString& order, const QString& marks, const QString& direction,
                  int optionCount);

// The five-character numbering prefix of display row i (1..6) in style 0..10. A style outside
// that range numbers the rows like style 3 rather than showing unprintable characters.
QString Option_Prefix(std::int16_t style, int i);

} // namespace izpit
