#pragma once
// The text of a teacher's file: its encoding recognised from the bytes and named in the report,
// its lines whatever their ends, and HTML reduced to plain lines and back.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace izpit {

struct BankText {
    QString text;     // line ends as in the file
    QString encoding; // as the report names it: "UTF-8 с BOM", "Windows-1251", ...
    QString fault;    // not one of the encodings recognised
};

// UTF-8 (with or without a BOM), UTF-16 with a BOM, or Windows-1251 when its bytes read as
// Cyrillic words; anything else is refused rather than read as garbage.
BankText decodeBankText(const QByteArray& bytes);

// Lines ended by CR LF, LF or CR alike.
QStringList bankLines(const QString& text);

// The same lines one at a time, so that a reader that stops early never splits a whole file.
class BankLineReader {
  public:
    explicit BankLineReader(const QString& text) : text_(text) {}
    bool next(QStringView* line);          // false past the last line
    int number() const { return number_; } // of the line last given, from 1

  private:
    const QString& text_;
    qsizetype at_ = 0;
    int number_ = 0;
};

// HTML as a reader sees it: tags gone, breaks and blocks as line ends, blanks collapsed,
// entities decoded (a no-break space as a plain one).
QString plainFromHtml(const QString& html);
// Plain text as HTML that reduces back to it.
QString htmlFromPlain(const QString& text);

// Option letters: Cyrillic А..Е as a Bulgarian test letters them.
QString optionLetter(int option); // 1..6

} // namespace izpit
