// A spreadsheet saved as CSV: a header row names the columns, each further row is a question.

#include "bank/formats.h"
#include "bank/text.h"

#include "lang/basic.h"

#include <QRegularExpression>

namespace izpit {

namespace {

using namespace Qt::Literals::StringLiterals;

// line is where the record starts; with line breaks inside quotes it may end further down.
struct Record {
    int line = 0;
    QStringList cells;
};

// The separator of the header row, outside quotes: ";" as LibreOffice and a Bulgarian Excel
// save it, "," otherwise, or a tab.
QChar separatorOf(const QString& text) {
    // "Въпрос;А;Б;Верен" counts three semicolons and gives ";". A tab must outnumber both others,
    // a tie between ";" and "," goes to ";", and a header with no separator gives ",".
    int counts[3] = {0, 0, 0};
    bool quoted = false;
    for (QChar c : text) {
        // A doubled quote flips the flag twice and so changes nothing. The line-end test comes
        // after the quoted test, so a line break inside a quoted heading does not end the header
        // row.
        if (c == u'"') quoted = !quoted;
        if (quoted) continue;
        if (c == u'\n' || c == u'\r') break;
        counts[0] += c == u';';
        counts[1] += c == u',';
        counts[2] += c == u'\t';
    }
    if (counts[2] > counts[0] && counts[2] > counts[1]) return u'\t';
    return counts[0] >= counts[1] && counts[0] > 0 ? u';' : u',';
}

// The records of a file one after another, so that reading can stop once the test is full.
class Records {
  public:
    Records(const QString& text, QChar separator) : text_(text), separator_(separator) {}

    // Reads one record from where the last call stopped. It returns false when nothing is left; a
    // blank line between records still gives a record, with one empty cell.
    bool next(Record& r) {
        const qsizetype n = text_.size();
        r = Record{line_, {}};
        QString cell;
        bool quoted = false, wasQuoted = false;
        int quoteLine = 0;
        auto endCell = [&] {
            // Quotes protect the spaces inside them; an unquoted cell is trimmed.
            r.cells.append(wasQuoted ? cell : cell.trimmed());
            cell.clear();
            wasQuoted = false;
        };
        for (; i_ < n; ++i_) {
            const QChar c = text_[i_];
            const bool lineEnd = c == u'\n' || c == u'\r';
            // Steps over the first half of a CR LF pair, so that it counts as one line end.
            if (lineEnd && c == u'\r' && i_ + 1 < n && text_[i_ + 1] == u'\n') ++i_;
            if (quoted) {
                if (c == u'"' && i_ + 1 < n && text_[i_ + 1] == u'"') {
                    cell += u'"';
                    ++i_;
                } else if (c == u'"') {
                    quoted = false;
                } else {
                    // Any kind of line end inside quotes is stored as a single newline, which
                    // readCsv relies on when it splits explanations.
                    cell += lineEnd ? QChar(u'\n') : c;
                }
                if (lineEnd) ++line_;
                continue;
            }
            // A quote opens a quoted cell only if nothing but blanks came before it, and those
            // blanks are dropped. In a cell such as 5" disk the quote is plain text.
            if (c == u'"' && cell.trimmed().isEmpty()) {
                cell.clear();
                quoted = wasQuoted = true;
                quoteLine = line_;
            } else if (c == separator_) {
                endCell();
            } else if (lineEnd) {
                endCell();
                // Returning from inside the loop skips its own step, so the position is moved past
                // the line end by hand.
                ++i_;
                ++line_;
                return true;
            } else {
                cell += c;
            }
        }
        if (quoted) openQuote_ = quoteLine;
        // A file ending in a line break gives no extra record, while a last cell holding just ""
        // still counts as one.
        if (cell.isEmpty() && r.cells.isEmpty() && !wasQuoted) return false;
        endCell();
        return true;
    }

    // The records left with something in them, counted without being kept.
    qsizetype countRest() {
        qsizetype count = 0;
        bool quoted = false, filled = false;
        int quoteLine = 0;
        for (; i_ < text_.size(); ++i_) {
            const QChar c = text_[i_];
            if (c == u'"') {
                quoted = !quoted;
                quoteLine = line_;
            }
            if (c == u'\n' || c == u'\r') {
                if (c == u'\r' && i_ + 1 < text_.size() && text_[i_ + 1] == u'\n') ++i_;
                ++line_;
                // The line number has already moved on, but a line break inside quotes does not
                // end the record.
                if (quoted) continue;
                count += filled;
                filled = false;
            } else if (c != separator_ && c != u'"' && !c.isSpace()) {
                // Separators, quotes and spaces alone do not fill a record, in keeping with
                // readCsv, which passes over empty rows.
                filled = true;
            }
        }
        if (quoted) openQuote_ = quoteLine;
        // Adds the last record when the text does not end with a line break.
        return count + filled;
    }

    int line() const { return line_; }
    // The line of a quote left open at the end, 0 when none.
    int openQuote() const { return openQuote_; }

  private:
    // A reference, not a copy: the text must outlive this object.
    const QString& text_;
    const QChar separator_;
    qsizetype i_ = 0;
    int line_ = 1;
    int openQuote_ = 0;
};

enum class Column { Other, Question, Right, Weight, Explanation };

Column columnNamed(const QString& header) {
    const QString h = header.trimmed().toLower();
    auto is = [&](std::initializer_list<const char16_t*> names) {
        // A heading may go on after a space, so "Верен отговор" is taken as the right answer's
        // column, but "Вереница" is not.
        for (const char16_t* n : names)
            if (h == QStringView(n) || h.startsWith(QStringView(n) + u' ')) return true;
        return false;
    };
    if (is({u"въпрос", u"question"})) return Column::Question;
    if (is({u"верен", u"верни", u"answer", u"answers", u"correct"})) return Column::Right;
    if (is({u"тежест", u"weight"})) return Column::Weight;
    if (is({u"обяснение", u"explanation"})) return Column::Explanation;
    return Column::Other;
}

// "Б", "b", "2", "1, 3", "А В": positions 1..6 (Cyrillic А-Е, Latin A-F, numbers 1-6).
std::optional<QList<int>> rightAnswers(const QString& cell) {
    // Each alphabet counts in its own order: Latin B is 2, Cyrillic В is 3. One unusable token
    // voids the whole cell, and so do letters written together, such as "АБ". A repeated answer is
    // kept twice, which does no harm as it sets the same flag again.
    static const QString latin = u"ABCDEF"_s, cyrillic = u"АБВГДЕ"_s;
    QList<int> out;
    const QStringList tokens = cell.split(QRegularExpression(u"[,;\\s]+"_s), Qt::SkipEmptyParts);
    for (const QString& token : tokens) {
        if (token.size() != 1) return std::nullopt;
        const QChar c = token[0].toUpper();
        int p = 0;
        if (c >= u'1' && c <= u'6')
            p = c.digitValue();
        else if (latin.contains(c))
            p = static_cast<int>(latin.indexOf(c)) + 1;
        else if (cyrillic.contains(c))
            p = static_cast<int>(cyrillic.indexOf(c)) + 1;
        else
            return std::nullopt;
        out.append(p);
    }
    if (out.isEmpty()) return std::nullopt;
    return out;
}

} // namespace

BankRead readCsv(const QString& text) {
    BankRead out;
    Records rows(text, separatorOf(text));
    // Put in front of the other notes because it explains what follows from it. Whether a quote is
    // still open is known only at the end of the text, so this runs just before each return.
    auto openQuote = [&] {
        if (rows.openQuote() > 0)
            out.notes.prepend({ImportNote::Kind::Note, bankPlace(rows.openQuote()),
                               u"кавичката, отворена тук, не е затворена до края на файла: всичко "
                               u"след нея е една клетка"_s});
    };
    Record header;
    if (!rows.next(header)) {
        openQuote();
        return out;
    }
    // -1 stands for a column that is not there. If a heading occurs twice, the first one counts.
    int question = -1, right = -1, weight = -1, explanation = -1;
    for (int i = 0; i < header.cells.size(); ++i) {
        switch (columnNamed(header.cells[i])) {
        case Column::Question:
            if (question < 0) question = i;
            break;
        case Column::Right:
            if (right < 0) right = i;
            break;
        case Column::Weight:
            if (weight < 0) weight = i;
            break;
        case Column::Explanation:
            if (explanation < 0) explanation = i;
            break;
        case Column::Other:
            break;
        }
    }
    // At least one option column must lie between the two: question in column 0 and answer in
    // column 1 is refused, while 0 and 5 leave columns 1 to 4 for options.
    if (question < 0 || right < 0 || right <= question + 1) {
        openQuote();
        out.notes.append(
            {ImportNote::Kind::Skipped, bankPlace(1),
             u"заглавният ред трябва да назовава колоните: „Въпрос“, после отговорите, после "
             u"„Верен“ (или „Question“ ... „Answer“)"_s});
        return out;
    }
    Record row;
    // full() is tested first; the other way round, a record would be read and then missing from
    // the count of unread ones.
    while (!out.full() && rows.next(row)) {
        // Short rows and absent columns both read as empty text, so the code below needs no bounds
        // checks.
        auto cell = [&](int i) {
            return i >= 0 && i < row.cells.size() ? row.cells[i] : QString();
        };
        bool empty = true;
        for (const QString& c : row.cells)
            empty = empty && c.trimmed().isEmpty();
        if (empty) continue;
        BankItem item;
        item.place = bankPlace(row.line);
        item.text = cell(question).trimmed();
        if (item.text.isEmpty()) {
            out.notes.append(
                {ImportNote::Kind::Skipped, item.place, u"клетката с въпроса е празна"_s});
            continue;
        }
        QStringList options;
        for (int i = question + 1; i < right; ++i)
            options.append(cell(i).trimmed());
        // Only empty cells at the end are dropped. A gap in the middle stays, so that positions
        // still match: "да", "", "не", "" leaves three options, and answer 3 is "не".
        while (!options.isEmpty() && options.last().isEmpty())
            options.removeLast();
        for (const QString& o : options)
            item.answers.append({o, false, {}});
        const QString given = cell(right);
        const auto positions = rightAnswers(given);
        if (!positions) {
            out.notes.append(
                {ImportNote::Kind::Skipped, item.place,
                 given.trimmed().isEmpty()
                     ? u"няма верен отговор"_s
                     : u"верният отговор „%1“ не е буква (А-Е, A-F) или число от 1 до 6"_s.arg(
                           given.trimmed())});
            continue;
        }
        bool outside = false;
        for (int p : *positions) {
            // rightAnswers accepts up to 6 without knowing how many options this row has.
            if (p > item.answers.size()) {
                out.notes.append(
                    {ImportNote::Kind::Skipped, item.place,
                     u"верният отговор „%1“ е %2-и, а въпросът има %3"_s.arg(given.trimmed())
                         .arg(p)
                         .arg(counted(item.answers.size(), u"отговор"_s, u"отговора"_s))});
                outside = true;
                break;
            }
            item.answers[p - 1].right = true;
        }
        if (outside) continue;
        if (weight >= 0 && !cell(weight).trimmed().isEmpty()) {
            QString w = cell(weight).trimmed();
            // A decimal comma is accepted: "1,5" is read as 1.5. Text or a negative number leaves
            // the item's weight as it was and adds a note.
            w.replace(u',', u'.');
            if (const auto v = strictNumber(w); v && *v >= 0)
                item.weight = QString::number(*v);
            else
                item.changes.append(
                    u"тежестта „%1“ не е число; тежестта е 1"_s.arg(cell(weight).trimmed()));
        }
        if (explanation >= 0 && !cell(explanation).trimmed().isEmpty())
            item.explanation = cell(explanation).trimmed().split(u'\n');
        out.add(std::move(item));
    }
    if (out.full()) {
        // Taken before countRest moves the line on: it is the line where the first unread record
        // begins.
        const int stoppedAt = rows.line();
        out.unread(stoppedAt, rows.countRest());
    }
    // Must follow countRest, which can also come upon a quote that is never closed.
    openQuote();
    return out;
}

} // namespace izpit
