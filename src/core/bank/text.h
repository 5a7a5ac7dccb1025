#pragma once
// The text of a teacher's file: its encoding recognised from the bytes and named in the report,
// its lines whatever their ends, and HTML reduced to plain lines and back.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

class QIODevice;

namespace izpit {

struct BankText {
    QString text;     // line ends as in the file
    QString encoding; // as the report names it: "UTF-8 с BOM", "Windows-1251", ...
    QString fault;    // not one of the encodings recognised
};

// UTF-8 (with or without a BOM), UTF-16 with a BOM, or Windows-1251 when its bytes read as
// Cyrillic words; anything else is refused rather than read as garbage.
BankText decodeBankText(const QByteArray& bytes);

// The same text read from its file a piece at a time, so that a large file is never held whole:
// the encoding, the faults and the line ends come out as they would from the whole file. The
// device must be seekable: a fault's line is found by reading the file again.
class BankTextStream {
  public:
    // pieceBytes of the file are read at a time; windows1251 reads the file as Windows-1251.
    BankTextStream(QIODevice& device, qsizetype pieceBytes, bool windows1251 = false);
    // The next piece of the text (valid until the next call), empty at the end or once a fault
    // is found. A piece never splits a character; the pieces of a file whose fault shows only at
    // its end are given all the same, so a reader goes on to the end and then asks fault().
    QStringView next();
    // Read to the end, as when the rest is not needed but its faults and line ends are.
    void skipRest();
    const QString& fault() const { return fault_; }
    // Without a BOM, UTF-8 broke but the whole file reads as Windows-1251: read it again so.
    bool needsWindows1251() const { return needs1251_; }
    QString encoding() const; // "UTF-8 с BOM", "Windows-1251", ...
    QString lineEnds() const; // ", редове CR LF и LF", once read to the end
    qint64 bytesRead() const { return read_; }

    // Line ends as the report and a fault's line count them: LF, CR LF, and CR alone.
    struct Lines {
        qint64 crlf = 0, cr = 0, lf = 0;
        int line = 1;
        bool afterCr = false;
        void take(QStringView text);
        void take(QByteArrayView bytes);
        // The line of text[at] (or of the end) with the lines counted so far.
        int lineOf(QStringView text, qsizetype at) const;
        int lineOf(QByteArrayView bytes, qsizetype at) const;
    };

  private:
    enum class Kind { Unknown, Utf8Bom, Utf16Le, Utf16Be, Utf8, Windows1251 };
    void start();
    qsizetype wholeUpTo() const; // how much of pending_ decodes now
    void decodePiece(qsizetype whole);
    void utf8Broke();
    void zeroFound(int line);

    QIODevice& device_;
    qint64 origin_;
    qsizetype pieceBytes_;
    Kind kind_ = Kind::Unknown;
    QByteArray pending_; // read, not yet decoded: part of a character
    QString piece_;      // the piece given last: a large file's pieces take the same memory
    qint64 read_ = 0;
    bool end_ = false;
    bool first_ = true; // the next piece is the first: a BOM at its start is dropped
    QString fault_;
    bool needs1251_ = false;
    bool utf16Broken_ = false; // a decoding error or an odd byte
    int loneLine_ = 0;         // the line of the first lone half of a UTF-16 pair, 0 when none
    Lines lines_;
};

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
