// Aiken in: a question on a line, its options lettered "A)" or "A." (Latin or Cyrillic, as a
// Bulgarian keyboard gives them), then "ANSWER: X".

#include "bank/formats.h"
#include "bank/text.h"

#include <QRegularExpression>

namespace izpit {

namespace {

using namespace Qt::Literals::StringLiterals;

// Both strings are indexed by option position, so they must stay the same length and in
// alphabetical order.
const QString kLatin = u"ABCDEF"_s;
const QString kCyrillic = u"АБВГДЕ"_s;

// The letter of the other alphabet that looks the same, or a null character.
QChar lookalike(QChar c) {
    // The strings are paired by position. Looking the same does not mean the same place in the
    // alphabet: Latin B is 2nd, the Cyrillic letter drawn like it is 3rd.
    static const QString latin = u"ABCEHKMOPTX"_s, cyrillic = u"АВСЕНКМОРТХ"_s;
    if (const qsizetype i = latin.indexOf(c); i >= 0) return cyrillic[i];
    if (const qsizetype i = cyrillic.indexOf(c); i >= 0) return latin[i];
    return {};
}

// The position a letter has in its own alphabet, 0 for none.
int ownPosition(QChar c) {
    if (const qsizetype i = kLatin.indexOf(c); i >= 0) return static_cast<int>(i) + 1;
    if (const qsizetype i = kCyrillic.indexOf(c); i >= 0) return static_cast<int>(i) + 1;
    return 0;
}

// The question being collected. letters and item.answers grow together, so an index found in
// letters is also the index of the answer. While open is false, the next non-blank line starts a
// question.
struct Pending {
    BankItem item;
    QString letters; // each option's letter as written
    int line = 0;
    bool open = false;
};

} // namespace

BankRead readAiken(const QString& text) {
    BankRead out;
    static const QRegularExpression option(uR"(^\s*(\S)\s*[).]\s*(.*)$)"_s);
    static const QRegularExpression answerLine(uR"(^\s*(ANSWER|ОТГОВОР)\s*:\s*(.*)$)"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    BankLineReader lines(text);
    QStringView line;
    Pending q;
    bool blankBefore = false;
    // The note takes its place from q, so it must be added before q is reset. The reset also
    // closes the question, and a caller that already holds the next question's first line has to
    // open it again.
    auto skip = [&](const QString& reason) {
        out.notes.append({ImportNote::Kind::Skipped, q.item.place, reason});
        q = Pending();
    };
    while (lines.next(&line)) {
        const int lineNo = lines.number();
        const QString t = line.trimmed().toString();
        if (t.isEmpty()) {
            blankBefore = true;
            continue;
        }
        // Remembered before the flag is cleared, because further down a blank line just before
        // this one decides between a new question and a continued option.
        const bool wasBlank = blankBefore;
        blankBefore = false;
        // The first non-blank line is taken as question text whatever it looks like, even if it
        // starts with "A)".
        if (!q.open) {
            q.open = true;
            q.line = lineNo;
            q.item.place = bankPlace(lineNo);
            q.item.text = t;
            continue;
        }
        if (const auto m = answerLine.match(t); m.hasMatch()) {
            if (q.item.answers.isEmpty()) {
                skip(u"въпросът няма отговори, а само ред ANSWER"_s);
                continue;
            }
            const QStringList tokens =
                m.captured(2).split(QRegularExpression(u"[,;\\s]+"_s), Qt::SkipEmptyParts);
            bool bad = tokens.isEmpty();
            for (const QString& token : tokens) {
                // A token longer than one character becomes a null character, which matches no
                // letter and so ends as a bad answer.
                const QChar c = token.size() == 1 ? token[0].toUpper() : QChar();
                int p = static_cast<int>(q.letters.indexOf(c)) + 1;
                // The letters as written are tried first, the lookalike after that. With Cyrillic
                // options А, Б, В and a Latin "B" in the answer, the lookalike is found third, so
                // p is 3. As B is 2nd in its own alphabet, the choice is open to doubt and is
                // noted; a Latin "A" gives 1 both ways and passes silently.
                if (p == 0 && !c.isNull() && q.letters.contains(lookalike(c))) {
                    p = static_cast<int>(q.letters.indexOf(lookalike(c))) + 1;
                    if (p != ownPosition(c))
                        q.item.changes.append(
                            u"буквата „%1“ в реда ANSWER (ред %2) е от другата азбука; приет е "
                            u"отговор „%3“ (%4-и поред)"_s.arg(c)
                                .arg(lineNo)
                                .arg(lookalike(c))
                                .arg(p));
                }
                if (p == 0 && token.size() == 1 && c >= u'1' && c <= u'6') p = c.digitValue();
                // One bad token drops the whole question, together with the answers already marked
                // right.
                if (p < 1 || p > q.item.answers.size()) {
                    bad = true;
                    break;
                }
                q.item.answers[p - 1].right = true;
            }
            if (bad) {
                skip(u"верният отговор „%1“ (ред %2) не е буква на отговор"_s.arg(m.captured(2))
                         .arg(lineNo));
                continue;
            }
            out.add(q.item);
            q = Pending();
            if (out.full()) {
                // The test is full: the questions left are only counted, by their ANSWER lines.
                qsizetype unread = 0;
                // The prefix test spares most lines the string copy and the regular expression,
                // which then confirms the colon.
                while (lines.next(&line)) {
                    const QStringView l = line.trimmed();
                    unread += (l.startsWith(u"ANSWER", Qt::CaseInsensitive) ||
                               l.startsWith(u"ОТГОВОР", Qt::CaseInsensitive)) &&
                              answerLine.match(l.toString()).hasMatch();
                }
                out.unread(lineNo + 1, unread);
                return out;
            }
            continue;
        }
        const int next = static_cast<int>(q.item.answers.size()) + 1;
        if (const auto m = option.match(t); m.hasMatch() && next <= 26) {
            const QChar c = m.captured(1)[0];
            // Four spellings fit each position. For the third option these are Latin C, Cyrillic
            // В, and the lookalike of either. Small letters do not fit, and a letter out of turn
            // is treated as ordinary text.
            const bool expected = next <= 6 && (c == kLatin[next - 1] || c == kCyrillic[next - 1] ||
                                                lookalike(c) == kLatin[next - 1] ||
                                                lookalike(c) == kCyrillic[next - 1]);
            // Past F, any capital going on in order is still an option: the test reports them.
            const bool beyond = next > 6 && c.isUpper() && !q.letters.isEmpty() &&
                                c.unicode() == q.letters.back().unicode() + 1;
            if (expected || beyond) {
                q.letters += c;
                q.item.answers.append({m.captured(2).trimmed(), false, {}});
                continue;
            }
        }
        // Before the first option, further lines belong to the question and keep their line
        // breaks.
        if (q.item.answers.isEmpty()) {
            q.item.text += u'\n' + t;
            continue;
        }
        // Options followed by a blank line and then plain text mean that the ANSWER line was left
        // out: the old question is skipped and this line opens the next one.
        if (wasBlank) {
            skip(u"липсва ред ANSWER с верния отговор"_s);
            q.open = true;
            q.line = lineNo;
            q.item.place = bankPlace(lineNo);
            q.item.text = t;
            continue;
        }
        // Without a blank line before it, the text is taken as a wrapped option and joined with a
        // space; the note lets the user check the guess.
        q.item.answers.last().text += u' ' + t;
        q.item.changes.append(
            u"ред %1 не започва с буква на отговор; добавен е към отговор %2"_s.arg(lineNo).arg(
                optionLetter(static_cast<int>(q.item.answers.size()))));
    }
    // A question still open at the end of the text never met its ANSWER line.
    if (q.open) skip(u"липсва ред ANSWER с верния отговор"_s);
    return out;
}

} // namespace izpit
