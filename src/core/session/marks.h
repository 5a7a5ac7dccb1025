#pragma once
// Marks, masks and option prefixes: the text arithmetic of presenting and scoring a question.

#include <QString>
#include <cstdint>

namespace izpit {

inline const QString kUnanswered = QStringLiteral("000000");

// A question's marks in display rows 1..6: '1' marked (in a key: correct), '0' not. The text is
// always six characters: a shorter one is filled with blanks, and a key copies whatever its mask
// holds, blanks and all, since the result file shows the marks as they stand.
class Marks {
  public:
    static constexpr int kRows = 6;

    Marks() : Marks(QString()) {}
    explicit Marks(const QString& text);
    static Marks unanswered() { return Marks(kUnanswered); }
    // Row r (1..6) alone marked.
    static Marks only(int row);

    bool isUnanswered() const { return text_ == kUnanswered; }
    // Row r (1..6) is marked.
    bool marked(int row) const { return at(row) == u'1'; }
    // Row r (1..6) is either marked or cleared, not left blank.
    bool decided(int row) const { return at(row) == u'1' || at(row) == u'0'; }
    void set(int row, bool on);
    const QString& text() const { return text_; }

    bool operator==(const Marks& other) const { return text_ == other.text_; }

  private:
    QChar at(int row) const { return text_[row - 1]; }
    QString text_;
};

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

// The display row the hint takes away from question q: row q mod optionCount (optionCount for
// 0), or the next wrong row after it; 0 when every row is right.
int hintRow(int q, const Marks& key, int optionCount);

// The five-character numbering prefix of display row i (1..6) in style 0..10. A style outside
// that range numbers the rows like style 3 rather than showing unprintable characters.
QString Option_Prefix(std::int16_t style, int i);

} // namespace izpit
