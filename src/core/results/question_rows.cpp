/*
 * Stores the question rows of a run compactly and rebuilds their texts on request. append packs
 * the two marks fields and the help field into numbers; if one of the three does not fit its code,
 * the row is flagged and all three texts go to a side list instead. Argument lines of all rows lie
 * end to end in one list, and a second side list tells which stretch belongs to which row. Both
 * side lists are searched by halving, which works because rows are only added at the end and so
 * stay in ascending order.
 */
#include "results/question_rows.h"

#include <algorithm>
#include <array>
#include <optional>

namespace izpit::tally {

namespace {

namespace row = results::row;
namespace help = results::help;

// The three characters are the digits 0, 1 and 2 of a base-3 number, so six positions give codes 0
// to 728.
constexpr int kMarkValues = 3;  // '0', '1', ' '
constexpr int kMarkCodes = 729; // kMarkValues to the power row::kMarksWidth
constexpr int kHelpBits = 4;
constexpr quint32 kHelpBlank = 10; // after the ten digits

// A marks field as the files write it, as its code; nothing for any other text.
std::optional<quint16> marksCode(QStringView text) {
    if (text.size() != row::kMarksWidth) return std::nullopt;
    int code = 0;
    // Runs from the last character to the first, so the first becomes the lowest digit. "10" and
    // four blanks give 1 + 0*3 + 2*(9 + 27 + 81 + 243) = 721.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const char16_t c = text[i].unicode();
        const int digit = c == u'0' ? 0 : c == u'1' ? 1 : c == u' ' ? 2 : -1;
        if (digit < 0) return std::nullopt;
        code = code * kMarkValues + digit;
    }
    return quint16(code);
}

// Every marks text, once for all rows: a row hands out a copy of one of these.
const std::array<QString, kMarkCodes>& marksTexts() {
    static const std::array<QString, kMarkCodes> texts = [] {
        std::array<QString, kMarkCodes> t;
        for (int code = 0; code < kMarkCodes; ++code) {
            QString text(row::kMarksWidth, u' ');
            // Undoes marksCode: the remainder gives the character at position i and the division
            // moves on to the next. Both must keep the same digit order.
            for (int i = 0, c = code; i < row::kMarksWidth; ++i, c /= kMarkValues)
                text[i] = c % kMarkValues == 0 ? u'0' : c % kMarkValues == 1 ? u'1' : u' ';
            t[code] = text;
        }
        return t;
    }();
    return texts;
}

// Packs four bits for each character, the first in the lowest bits, so 32 bits hold eight
// characters at most. A text starting with "3" and a blank has 0xA3 in its low byte.
std::optional<quint32> helpCode(QStringView text) {
    if (text.size() != help::Count) return std::nullopt;
    quint32 code = 0;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const char16_t c = text[i].unicode();
        quint32 digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c == u' ')
            digit = kHelpBlank;
        else
            return std::nullopt;
        code = (code << kHelpBits) | digit;
    }
    return code;
}

QString helpText(quint32 code) {
    QString text(help::Count, u' ');
    for (int i = 0; i < help::Count; ++i, code >>= kHelpBits) {
        const quint32 digit = code & ((1U << kHelpBits) - 1);
        // A blank needs no action because the text starts out filled with blanks.
        if (digit != kHelpBlank) text[i] = QChar(char16_t(u'0' + digit));
    }
    return text;
}

// Sets bit i when character i is the used mark. It accepts a text of any length, so it also serves
// rows whose help text has no code.
quint32 usedItems(QStringView text) {
    quint32 used = 0;
    for (int i = 0; i < help::Count && i < text.size(); ++i)
        if (text[i] == help::kUsed) used |= 1U << i;
    return used;
}

// The entry of a row in a list kept by row.
template <typename Item> auto findRow(const QList<Item>& items, qsizetype row) {
    // Gives the first entry at or after the row, which may be the end or another row's entry.
    return std::lower_bound(items.begin(), items.end(), row,
                            [](const Item& item, qsizetype r) { return item.row < r; });
}

} // namespace

// Only for rows with spilled_ set: the search result is used without checking that it belongs to
// the row.
const QuestionRows::Spilled& QuestionRows::spilled(qsizetype row) const {
    return *findRow(spilled_, row);
}

QString QuestionRows::given(qsizetype i) const {
    const QuestionRow& r = rows_[i];
    return r.spilled_ ? spilled(i).given : marksTexts()[r.given_];
}

QString QuestionRows::key(qsizetype i) const {
    const QuestionRow& r = rows_[i];
    return r.spilled_ ? spilled(i).key : marksTexts()[r.key_];
}

QString QuestionRows::help(qsizetype i) const {
    const QuestionRow& r = rows_[i];
    return r.spilled_ ? spilled(i).help : helpText(r.help_);
}

QStringList QuestionRows::argument(qsizetype i) const {
    const auto a = findRow(arguments_, i);
    // A row without an entry lands on the end or on a later row's entry, and both mean no lines.
    if (a == arguments_.end() || a->row != i) return {};
    return argumentLines_.mid(a->first, a->count);
}

QuestionRecord QuestionRows::at(qsizetype i) const {
    const QuestionRow& r = rows_[i];
    QuestionRecord q;
    q.number = r.number_;
    q.given = given(i);
    q.validity = r.validity_;
    q.key = key(i);
    q.weight = r.weight_;
    q.seconds = r.seconds_;
    q.attempts = r.attempts_;
    q.help = help(i);
    q.argument = argument(i);
    // Copied separately because an empty argument list does not tell whether the row has an
    // argument.
    q.hasArgument = r.hasArgument_;
    return q;
}

void QuestionRows::append(int number, QStringView given, int validity, QStringView key,
                          double weight, int seconds, int attempts, QStringView helpUse) {
    QuestionRow r;
    r.number_ = number;
    r.validity_ = validity;
    r.weight_ = weight;
    r.seconds_ = seconds;
    r.attempts_ = attempts;
    r.usedItems_ = usedItems(helpUse);
    const std::optional<quint16> g = marksCode(given), k = marksCode(key);
    const std::optional<quint32> h = helpCode(helpUse);
    rows_.append(r);
    // All three codes or none: a single flag decides for the whole row where its texts are read
    // from.
    if (g && k && h) {
        QuestionRow& last = rows_.last();
        last.given_ = *g;
        last.key_ = *k;
        last.help_ = *h;
        return;
    }
    // Texts no file has (a run made up elsewhere): kept as they are.
    rows_.last().spilled_ = 1;
    spilled_.append(
        Spilled{rows_.size() - 1, given.toString(), key.toString(), helpUse.toString()});
}

void QuestionRows::append(const QuestionRecord& q) {
    append(q.number, q.given, q.validity, q.key, q.weight, q.seconds, q.attempts, q.help);
    rows_.last().hasArgument_ = q.hasArgument;
    // A row with hasArgument but no lines still gets an entry, with count 0.
    if (!q.hasArgument && q.argument.isEmpty()) return;
    // The start is taken before the lines are added: with 5 lines stored, a record with 2 gets
    // first 5 and count 2, and the next starts at 7.
    arguments_.append(Argument{qint32(rows_.size() - 1), qint32(argumentLines_.size()),
                               qint32(q.argument.size())});
    argumentLines_.append(q.argument);
}

// Extends the last row only, since its lines must stay adjacent in the shared list. At least one
// row must have been appended before.
void QuestionRows::appendArgumentLine(const QString& line) {
    const qint32 last = qint32(rows_.size() - 1);
    rows_.last().hasArgument_ = 1;
    if (arguments_.isEmpty() || arguments_.last().row != last)
        arguments_.append(Argument{last, qint32(argumentLines_.size()), 0});
    ++arguments_.last().count;
    argumentLines_.append(line);
}

void QuestionRows::squeeze() {
    rows_.squeeze();
    arguments_.squeeze();
    argumentLines_.squeeze();
}

// The lists are emptied together because the side lists refer to rows and lines by index.
void QuestionRows::clear() {
    rows_.clear();
    arguments_.clear();
    argumentLines_.clear();
    spilled_.clear();
}

} // namespace izpit::tally
