#pragma once
// Questions a teacher already has, in Moodle XML, GIFT, Aiken or a spreadsheet saved as CSV,
// made into a test source, with a report of every question left out or changed and why.

#include "content/test_source.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace izpit {

enum class BankFormat { Moodle, Gift, Aiken, Csv };

// "moodle", "gift", "aiken", "csv" as the command line names them.
std::optional<BankFormat> bankFormatNamed(const QString& word);
QString bankFormatTitle(BankFormat format); // "Moodle XML", "GIFT", ...
// What the content looks like; nothing when it is none of the four.
std::optional<BankFormat> recogniseBankFormat(const QString& text);

struct ImportNote {
    enum class Kind { Skipped, Changed, Note };
    Kind kind = Kind::Note;
    QString place; // "ред 12" or "ред 12, „Име на въпроса“"
    QString reason;
    qsizetype count = 1; // the questions a note on those left unread stands for
};

struct ImportResult {
    TestSource source; // complete when imported > 0
    std::optional<BankFormat> format;
    QString encoding;
    int imported = 0;
    QList<ImportNote> notes;
    QString fault; // the file could not be read at all

    int skipped() const;
    int changed() const; // questions with at least one change
    // The report for the teacher, first line the counts.
    QStringList report(const QString& file) const;
};

struct ImportSettings {
    std::optional<BankFormat> format; // recognised from the content when not given
    QString code;                     // made from name when empty
    QString name;                     // the file's name without its folder and suffix
    qsizetype pieceBytes = 1 << 20;   // how much of the file is read and decoded at a time
};

// A file is read a piece at a time: a Moodle file of up to 1 GiB is never held whole, and once
// the test is full its other questions are only counted. GIFT, Aiken and CSV are read whole, up
// to 64 MiB; so is a pipe, which cannot be read twice for a fault's line.
ImportResult importBank(QIODevice& file, const ImportSettings& settings);
ImportResult importBank(const QByteArray& bytes, const ImportSettings& settings);

// A test code made from a file name: Latin capitals, digits, "_" and "-", at most 20.
QString codeFromName(const QString& name);
// A code the loader accepts.
bool isTestCode(const QString& code);

// test.toml and the pictures into dir (made when missing). Files already there are replaced
// only with force; the fault says which one stopped it, and then nothing is written.
QString writeSourceFolder(const TestSource& source, const QString& dir, bool force);

} // namespace izpit
