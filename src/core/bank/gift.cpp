// GIFT in: Moodle's text format of questions, each a block of lines ended by a blank line, the
// answers in braces.

#include "bank/formats.h"
#include "bank/text.h"

#include "lang/basic.h"

#include <QRegularExpression>

namespace izpit {

namespace {

using namespace Qt::Literals::StringLiterals;

// Where what first occurs in s at or after from, a backslash hiding the character after it.
qsizetype findPlain(QStringView s, QStringView what, qsizetype from = 0) {
    // The result is an index into s, or -1. In a\{b{ the first brace is passed over and 4 comes
    // back.
    for (qsizetype i = from; i < s.size(); ++i) {
        if (s[i] == u'\\') {
            ++i;
            continue;
        }
        if (s.mid(i).startsWith(what)) return i;
    }
    return -1;
}

// One pass from left to right, so a doubled backslash before n gives a backslash and an n, not a
// line end. A backslash before a character outside the list stays, as does one at the very end.
QString unescape(const QString& s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 1 < s.size()) {
            const QChar n = s[i + 1];
            if (n == u'n') {
                out += u'\n';
                ++i;
                continue;
            }
            if (QStringView(u"~=#{}:\\").contains(n)) {
                out += n;
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Lines trimmed and kept apart; a raw line end in GIFT is a line end in the text as Moodle
// shows it.
QString tidy(const QString& s) {
    QStringList lines = s.split(u'\n');
    for (QString& l : lines)
        l = l.trimmed();
    lines.removeAll(QString());
    return lines.join(u'\n');
}

// meta can fill before lines does: comments above a question wait, even over a blank line, until
// that question is read.
struct Block {
    int line = 0;
    QStringList lines;
    QStringList meta; // the comments that carry the question's other texts
};

// Tidying comes first so that line ends written as \n survive it, and unescaping comes before the
// HTML is read, since a tag may hold an escaped = sign.
QString textIn(const QString& raw, bool html) {
    const QString t = unescape(tidy(raw));
    return html ? plainFromHtml(t) : t;
}

// Takes the block apart from the outside in: name, format mark, the text around the braces, then
// the answers between them. A block that is no multiple choice question ends in one skip note; the
// rest goes to BankRead::add, which may still refuse it.
void readBlock(const Block& b, BankRead& out) {
    QString s = b.lines.join(u'\n').trimmed();
    QString name;
    if (s.startsWith(u"::"_s)) {
        // The search starts after the opening marks. If no second pair follows, the first stays in
        // the text.
        const qsizetype end = findPlain(s, u"::", 2);
        if (end > 0) {
            name = unescape(s.mid(2, end - 2)).trimmed();
            s = s.mid(end + 2).trimmed();
        }
    }
    const QString place = bankPlace(b.line, name);
    auto skip = [&](const QString& reason) {
        out.notes.append({ImportNote::Kind::Skipped, place, reason});
    };
    bool html = false;
    for (const QString& format : {u"[html]"_s, u"[moodle]"_s, u"[plain]"_s, u"[markdown]"_s}) {
        if (s.startsWith(format)) {
            html = format == u"[html]";
            s = s.mid(format.size());
            break;
        }
    }
    const qsizetype open = findPlain(s, u"{");
    if (open < 0) return skip(u"няма отговори в { }: това е описание, а не въпрос"_s);
    const qsizetype close = findPlain(s, u"}", open + 1);
    if (close < 0) return skip(u"липсва затварящата скоба } на отговорите"_s);
    BankItem item;
    item.place = place;
    // GIFT carries no pictures: one a text shows is named, never looked for on the disk.
    static const QRegularExpression img(uR"re(<img\b[^>]*?\bsrc\s*=\s*(?:"([^"]*)"|'([^']*)'))re"_s,
                                        QRegularExpression::CaseInsensitiveOption);
    if (html)
        for (auto m = img.globalMatch(s); m.hasNext();) {
            const auto match = m.next();
            item.changes.append(u"картинката „%1“ не е във файла и е пропусната"_s.arg(
                match.captured(1) + match.captured(2)));
        }
    // Text after the braces belongs to the question too: The capital {=A ~B} is large becomes The
    // capital _____ is large.
    const QString before = s.left(open).trimmed(), after = s.mid(close + 1).trimmed();
    item.text = textIn(before, html);
    if (!after.isEmpty()) item.text += u" _____ "_s + textIn(after, html);
    item.text = item.text.trimmed();

    QString answers = s.mid(open + 1, close - open - 1).trimmed();
    auto kind = [&](const QString& title) {
        skip(u"въпросът е от вид „%1“, а тестът има само въпроси с избор на отговор"_s.arg(title));
    };
    if (answers.isEmpty()) return kind(u"свободен отговор"_s);
    if (answers.startsWith(u'#')) return kind(u"числов отговор"_s);
    // The part before the first # is compared, so T#Yes counts as true/false as well.
    const QString word = answers.section(u'#', 0, 0).trimmed().toUpper();
    if (word == u"T" || word == u"F" || word == u"TRUE" || word == u"FALSE")
        return kind(u"вярно/невярно"_s);
    if (findPlain(answers, u"->") >= 0) return kind(u"съпоставяне"_s);

    // General feedback is cut off before the answers are split, or its own = and ~ would start
    // answers and the last answer would take it as feedback.
    if (const qsizetype general = findPlain(answers, u"####"); general >= 0) {
        const QString feedback = textIn(answers.mid(general + 4), html);
        if (!feedback.isEmpty()) item.explanation = feedback.split(u'\n');
        answers = answers.left(general);
    }
    bool anyTilde = false;
    // at is where the = or ~ of the open answer stands, -1 before the first. In =a ~b the ~ at 3
    // closes a, and the step at 5, one past the end, closes b.
    qsizetype at = -1;
    for (qsizetype i = 0; i <= answers.size(); ++i) {
        const bool end = i == answers.size();
        if (!end && answers[i] == u'\\') {
            ++i;
            continue;
        }
        if (!end && answers[i] != u'=' && answers[i] != u'~') continue;
        if (at >= 0) {
            const bool equals = answers[at] == u'=';
            anyTilde = anyTilde || !equals;
            QString body = answers.mid(at + 1, i - at - 1);
            BankAnswer a;
            if (const qsizetype hash = findPlain(body, u"#"); hash >= 0) {
                a.feedback = textIn(body.mid(hash + 1), html);
                body = body.left(hash);
            }
            body = body.trimmed();
            double weight = equals ? 100 : 0;
            if (body.startsWith(u'%')) {
                const qsizetype percent = body.indexOf(u'%', 1);
                if (percent > 0) {
                    weight = body.mid(1, percent - 1).toDouble();
                    body = body.mid(percent + 1).trimmed();
                }
            }
            a.text = textIn(body, html);
            a.right = weight > 0;
            item.answers.append(a);
        } else if (!end && !answers.left(i).trimmed().isEmpty()) {
            return skip(u"текстът „%1“ в { } не е отговор: отговорите започват с = или ~"_s.arg(
                answers.left(i).trimmed()));
        }
        at = i;
    }
    // Answers that all start with = are accepted spellings of a short answer; a single ~ makes it
    // a choice. With no mark in the braces the list is empty, and add() refuses the question for
    // too few answers.
    if (!item.answers.isEmpty() && !anyTilde) return kind(u"кратък отговор"_s);
    // Of repeated comments with the same prefix the last one wins, except that tags add up.
    for (const QString& m : b.meta) {
        const QString value = unescape(m);
        if (value.startsWith(helpPrefix()))
            item.help = value.mid(helpPrefix().size());
        else if (value.startsWith(answerHelpPrefix()))
            item.answerHelp = value.mid(answerHelpPrefix().size());
        else if (value.startsWith(tagsPrefix()))
            item.tags += value.mid(tagsPrefix().size()).split(u' ', Qt::SkipEmptyParts);
        else if (value.startsWith(infoPrefix()))
            item.info = value.mid(infoPrefix().size());
        else if (value.startsWith(weightPrefix())) {
            const QString w = value.mid(weightPrefix().size()).trimmed();
            if (strictNumber(w))
                item.weight = w;
            else
                item.changes.append(u"тежестта „%1“ не е число; тежестта е 1"_s.arg(w));
        }
    }
    out.add(std::move(item));
}

} // namespace

BankRead readGift(const QString& text) {
    BankRead out;
    BankLineReader lines(text);
    QStringView line;
    Block block;
    // With no lines gathered, block is left alone and the comments in it stay for the next
    // question.
    auto finish = [&] {
        if (!block.lines.isEmpty()) {
            readBlock(block, out);
            block = Block();
        }
    };
    while (!out.full() && lines.next(&line)) {
        const int n = lines.number();
        const QString t = line.trimmed().toString();
        if (t.startsWith(u"//"_s)) {
            const QString comment = t.mid(2).trimmed();
            for (const QString& p :
                 {helpPrefix(), answerHelpPrefix(), infoPrefix(), weightPrefix(), tagsPrefix()})
                if (comment.startsWith(p)) block.meta.append(comment);
            continue;
        }
        if (t.isEmpty()) {
            finish();
            continue;
        }
        // The block before is finished first, since a category line ends it without a blank line.
        // The first category is kept for the theme, and each one met in this loop is noted.
        if (t.startsWith(u"$CATEGORY:"_s)) {
            finish();
            const QString category = t.mid(10).trimmed();
            if (out.category.isEmpty()) out.category = category;
            out.notes.append(
                {ImportNote::Kind::Note, bankPlace(n), u"категория „%1“"_s.arg(category)});
            block.meta.clear();
            continue;
        }
        if (block.lines.isEmpty()) block.line = n;
        block.lines.append(line.toString());
    }
    // Here the text has run out, and the last block may have had no blank line after it.
    if (!out.full()) {
        finish();
        return out;
    }
    // The test is full (a question has just ended): the blocks left with answers in braces are
    // only counted.
    const int stoppedAt = lines.number() + 1;
    qsizetype unread = 0;
    bool braces = false;
    while (lines.next(&line)) {
        const QStringView t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u"$CATEGORY:")) {
            unread += braces;
            braces = false;
        } else if (!t.startsWith(u"//")) {
            braces = braces || findPlain(t, u"{") >= 0;
        }
    }
    // The last block may end with the text instead of a blank line, so its braces add 1 here.
    out.unread(stoppedAt, unread + braces);
    return out;
}

} // namespace izpit
