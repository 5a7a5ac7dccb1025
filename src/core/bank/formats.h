#pragma once
// The readers of the four formats, each giving the questions as the file has them; import.cpp
// makes them fit a test and reports what it had to change.

#include "bank/import.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace izpit {

struct BankAnswer {
    QString text;
    bool right = false;
    QString feedback;
};

struct BankPicture {
    QByteArray bytes;
    QString name;          // as the file named it, for the report
    bool tooLarge = false; // its text was not kept whole
};

struct BankItem {
    QString place;
    QString text;
    QList<BankAnswer> answers;
    QStringList explanation;
    QString help;
    QString answerHelp;
    QString info;
    QString weight = QStringLiteral("1");
    BankPicture picture;
    BankPicture explanationPicture;
    QStringList changes; // what the reader changed, for the report
    QStringList tags;    // Moodle tags, or the GIFT comment that carries them
};

// What a reader found. Each question goes through add(), which makes it fit a test or skips it,
// so that a reader can stop once the test is full instead of reading a huge file to its end.
struct BankRead {
    QList<BankItem> items;   // the questions that fit, at most kQuestionSlots
    QList<ImportNote> notes; // skipped and changed questions and notes of the reader
    QString category;        // the first one named, for the theme
    int over = 0;            // questions that fitted but found the test full

    void add(BankItem item);
    // Enough has been read: the reader only counts the questions it leaves, for unread().
    bool full() const;
    // The count questions from line on that were left unread.
    void unread(int line, qsizetype count);
};

// The pieces of a bank's text in order, each call the next until it gives an empty one.
using BankPieces = std::function<QStringView()>;

// Moodle reads its file a piece at a time: past a full test the rest is only counted.
BankRead readMoodle(const BankPieces& pieces);
BankRead readGift(const QString& text);
BankRead readAiken(const QString& text);
BankRead readCsv(const QString& text);

// A picture larger than a test's picture file may be (content/loader.h) is left out; its base64
// text is not kept past this many characters.
qsizetype maxPictureBase64();

// "ред N" and, when there is one, the question's name.
QString bankPlace(int line, const QString& name = {});

// Prefixes of hints and GIFT comments that carry a question's other texts, so that an exported
// test comes back whole.
QString answerHelpPrefix(); // "Помощ към отговорите: "
QString infoPrefix();       // "Допълнителна информация: "
QString helpPrefix();       // "Помощ: " (GIFT comments only; a plain Moodle hint is help)
QString weightPrefix();     // "Тежест: " (GIFT comments only)
QString tagsPrefix();       // "Изпит: " (GIFT comments only)

// Tags for what only Izpit has: the argument asked always (the mask's 7th digit) and a question
// without an argument slot. Moodle keeps tags and ignores them.
QStringList izpitTags(const SourceQuestion& q);
void applyIzpitTags(const QStringList& tags, SourceQuestion& q);

} // namespace izpit
