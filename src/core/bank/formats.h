#pragma once
// The readers of the four formats, each giving the questions as the file has them; import.cpp
// makes them fit a test and reports what it had to change.

#include "bank/import.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace izpit {

struct BankAnswer {
    QString text;
    bool right = false;
    QString feedback;
};

struct BankPicture {
    QByteArray bytes;
    QString name; // as the file named it, for the report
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

struct BankRead {
    QList<BankItem> items;
    QList<ImportNote> notes; // skipped questions and notes of the reader
    QString category;        // the first one named, for the theme
};

BankRead readMoodle(const QString& text);
BankRead readGift(const QString& text);
BankRead readAiken(const QString& text);
BankRead readCsv(const QString& text);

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
