#pragma once
// The question rows of one run in little room: a school's year is nearly half a million of
// them. A row keeps its numbers as numbers and its marks and help use as codes of their
// characters; the texts are built when asked for, from one table that all rows share.

#include "results/result_format.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace izpit::tally {

// One question row as the reader hands it out: built on demand from the compact row.
struct QuestionRecord {
    int number = 0;   // content number
    QString given;    // marks given, results::row::kMarksWidth characters in content order
    int validity = 0; // 1 right, -1 wrong, 0 unanswered
    QString key;      // correct marks, as wide as given
    double weight = 0;
    int seconds = 0;
    int attempts = 0;
    QString help;         // one character per results::help::Item
    QStringList argument; // lines of the typed argument, when the question asked for one
    bool hasArgument = false;

    bool used(results::help::Item item) const {
        return help.size() > item && help[item] == results::help::kUsed;
    }
    bool hintUsed() const { return used(results::help::Hint); }
    bool helpUsed() const {
        return used(results::help::QuestionHelp) || used(results::help::AnswerHelp) ||
               used(results::help::OtherInformation);
    }
    bool explanationRead() const { return used(results::help::Explanation); }
};

// A row's numbers and flags, read without building a text: what the statistics need.
class QuestionRow {
  public:
    int number() const { return number_; }
    int validity() const { return validity_; }
    double weight() const { return weight_; }
    int seconds() const { return seconds_; }
    int attempts() const { return attempts_; }
    bool hasArgument() const { return hasArgument_; }
    bool used(results::help::Item item) const { return (usedItems_ >> item) & 1U; }
    bool hintUsed() const { return used(results::help::Hint); }
    bool helpUsed() const {
        return used(results::help::QuestionHelp) || used(results::help::AnswerHelp) ||
               used(results::help::OtherInformation);
    }
    bool explanationRead() const { return used(results::help::Explanation); }

  private:
    friend class QuestionRows;
    qint32 number_ = 0;
    qint32 validity_ = 0;
    qint32 seconds_ = 0;
    qint32 attempts_ = 0;
    double weight_ = 0;
    quint16 given_ = 0; // marks code: a base-3 digit a character
    quint16 key_ = 0;
    quint32 help_ : 20 = 0;     // help code: four bits a character
    quint32 usedItems_ : 5 = 0; // bit i: help item i used
    quint32 hasArgument_ : 1 = 0;
    quint32 spilled_ : 1 = 0; // texts no code holds, kept aside
};

class QuestionRows {
  public:
    // Hands out records built one at a time, for a range-for.
    class Iterator {
      public:
        Iterator(const QuestionRows* rows, qsizetype at) : rows_(rows), at_(at) {}
        QuestionRecord operator*() const { return rows_->at(at_); }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const Iterator& o) const { return at_ == o.at_; }
        bool operator!=(const Iterator& o) const { return at_ != o.at_; }

      private:
        const QuestionRows* rows_;
        qsizetype at_;
    };

    qsizetype size() const { return rows_.size(); }
    bool isEmpty() const { return rows_.isEmpty(); }
    const QuestionRow& row(qsizetype i) const { return rows_[i]; }
    const QList<QuestionRow>& rows() const { return rows_; }
    QuestionRecord at(qsizetype i) const;
    QuestionRecord operator[](qsizetype i) const { return at(i); }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

    QString given(qsizetype i) const;
    QString key(qsizetype i) const;
    QString help(qsizetype i) const;
    QStringList argument(qsizetype i) const;

    // A row as a file writes it: the marks and the help use as the fields hold them.
    void append(int number, QStringView given, int validity, QStringView key, double weight,
                int seconds, int attempts, QStringView help);
    void append(const QuestionRecord& record);
    QuestionRows& operator<<(const QuestionRecord& record) {
        append(record);
        return *this;
    }
    // A line of the last row's typed argument.
    void appendArgumentLine(const QString& line);
    // Each text the rows keep, for a caller that keeps equal texts once.
    template <typename Share> void shareTexts(Share&& share) {
        for (QString& line : argumentLines_)
            share(line);
    }
    void reserve(qsizetype n) { rows_.reserve(n); }
    // Gives back the room reserved and not used.
    void squeeze();
    void clear();

  private:
    struct Argument {
        qint32 row = 0;
        qint32 first = 0; // in argumentLines_
        qint32 count = 0;
    };
    struct Spilled {
        qsizetype row = 0;
        QString given, key, help;
    };
    const Spilled& spilled(qsizetype row) const;

    QList<QuestionRow> rows_;
    QList<Argument> arguments_; // by row
    QStringList argumentLines_;
    QList<Spilled> spilled_; // by row
};

} // namespace izpit::tally
