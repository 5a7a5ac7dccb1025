#pragma once
// A test source as a teacher edits it: the keys of test.toml as fields, the questions as a list,
// the picture files by name. Read from test.toml (also a faulty one, as far as it parses) and
// written back in the usual key order, so that a file read and written unchanged gives the
// loader the same lists.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace izpit {

struct SourceQuestion {
    QString help;
    QString text;
    QString answerHelp;
    QStringList options;
    std::optional<QString> justification; // absent: no argument slot
    QString info;
    QStringList explanation;
    QString mask = QStringLiteral("0000000");
    QString weight = QStringLiteral("1");
    QString picture;            // file name in the folder, empty for none
    QString explanationPicture; // likewise
    std::optional<QString> pictureFlag;
    std::optional<QString> explanationPictureFlag;
    // Whole-line comments written above a key or the question's header, kept with them.
    QMap<QString, QStringList> comments;

    bool isRight(int option) const; // option 1..6
    void setRight(int option, bool right);
    int rightCount() const;
    // The mask's 7th digit: anything but "0" asks for an argument whatever the configuration.
    bool alwaysArgument() const;
    void setAlwaysArgument(bool always);

    friend bool operator==(const SourceQuestion&, const SourceQuestion&) = default;
};

struct TestSource {
    QString subject;
    QString theme;
    QString credit;
    QString code;
    QString questionCount; // as written; the writer writes the real count when they differ
    QString optionCount;
    QStringList remarks;
    QStringList introduction;
    QStringList literature;
    QStringList material;
    std::optional<QString> masksCaption;
    std::optional<QString> weightsCaption;
    QString startPicture;
    QList<SourceQuestion> questions;
    // The picture files the test names, by file name.
    QMap<QString, QByteArray> pictures;
    QStringList headerComments;          // comment lines at the top of the file
    QMap<QString, QStringList> comments; // above a key of [test], "" for its header

    int options() const; // optionCount as a number, 0 when it is none of 2..6
    // Every question gets exactly n options, keeping the texts it has.
    void setOptions(int n);

    friend bool operator==(const TestSource&, const TestSource&) = default;
};

// Where a line of written test.toml comes from: question 0 is the [test] table.
struct SourcePlace {
    int question = -1; // -1: no field (blank line, header comment)
    QString key;       // "" for a table header
    int item = -1;     // element of a list key, else -1
};

struct WrittenSource {
    QByteArray toml;
    QList<SourcePlace> lines; // lines[i] describes line i + 1
    SourcePlace place(int line) const;
};

WrittenSource writeTestSource(const TestSource& source);

struct ReadSource {
    TestSource source;
    QString error; // test.toml is not TOML at all (with its line and column), or unreadable
};

// Reads what it can of the keys; the loader's check reports what is wrong with them.
ReadSource readTestSourceText(const QByteArray& toml);
// test.toml and the pictures it names from a folder.
ReadSource readTestSourceFolder(const QString& dir);

// A short test to start from.
TestSource newTestSource();

} // namespace izpit
