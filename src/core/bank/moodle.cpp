// Moodle XML in: the multiple-choice questions of a <quiz>, their pictures taken from the
// base64 files the text refers to.

#include "bank/formats.h"
#include "bank/text.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

namespace izpit {

namespace {

using namespace Qt::Literals::StringLiterals;

// An element with its attributes, text and children: a question is small, read whole.
struct Node {
    QString name;
    QHash<QString, QString> attributes;
    QString text;
    QList<Node> children;
    int line = 0;
    // Text gathered before the limit was hit stays in text, so look at this flag before using
    // text.
    bool tooLong = false; // its text went past maxPictureBase64() and was not kept

    // Finds the first direct child of that name, not deeper ones. The pointer leads into children
    // and holds only while that list is left alone.
    const Node* child(const QString& n) const {
        for (const Node& c : children)
            if (c.name == n) return &c;
        return nullptr;
    }
    // A missing child and an empty one both give an empty string; use child() where the difference
    // matters.
    QString childText(const QString& n) const {
        const Node* c = child(n);
        return c ? c->text : QString();
    }
    // The <text> of a child such as <name> or <questiontext>.
    QString textOf(const QString& n) const {
        const Node* c = child(n);
        return c ? c->childText(u"text"_s) : QString();
    }
};

// readNode() calls itself for each level, so this bounds the stack. The question is depth 0, and
// an element opened inside one at depth 32 stops the reading.
constexpr int kMaxDepth = 32;

// The tags of the whole text, counted as it goes by a piece at a time: the questions, for those
// left unread, and the line of a <!DOCTYPE>. A tag cut between two pieces is found at the seam.
class TagCount {
  public:
    void take(QStringView piece) {
        // The seam is the last 24 characters seen and the first 24 of this piece, enough for a tag
        // cut anywhere between them.
        const QString seam = carry_ + piece.first(std::min<qsizetype>(piece.size(), kCarry));
        if (!doctypeLine_ && !pastProlog_) {
            const qsizetype inSeam = seam.indexOf(kDoctype);
            // A match that starts in the carried part began in an earlier piece, whose newlines
            // are already in newlines_. Those from the match onwards are taken off again: with
            // "\n\n<!DOC" carried, newlines_ is 2, none follow the match, and the line is 3.
            if (inSeam >= 0 && inSeam < carry_.size())
                doctypeLine_ = static_cast<int>(newlines_ - carry_.sliced(inSeam).count(u'\n')) + 1;
            else if (const qsizetype at = piece.indexOf(kDoctype); at >= 0)
                doctypeLine_ = static_cast<int>(newlines_ + piece.first(at).count(u'\n')) + 1;
            newlines_ += piece.count(u'\n');
        }
        // The seam gives only tags that cross the cut, the piece only those wholly inside it, so
        // none is counted twice. For "<quest" and then "ion>", the seam match ends at 10, past the
        // 6 carried characters, and counts; the second piece alone has no match.
        countIn(seam, carry_.size(), carry_.size());
        countIn(piece, 0, piece.size());
        // A piece shorter than the carry is joined to the old one, so a tag spread over three or
        // more tiny pieces is still found.
        carry_ = piece.size() >= kCarry ? piece.last(kCarry).toString()
                                        : QString(carry_ + piece).right(kCarry);
    }
    // As the whole text counts them: "<question " and "<question>" but not the categories.
    qsizetype questions() const { return counts_[0] + counts_[1] - counts_[2]; }
    // With no declaration found, this falls back to the last line reached in the pieces counted so
    // far.
    int doctypeLine() const {
        return doctypeLine_ ? doctypeLine_ : static_cast<int>(newlines_) + 1;
    }
    // The root element is read: a <!DOCTYPE> matters no more.
    void pastProlog() { pastProlog_ = true; }

  private:
    static constexpr qsizetype kCarry = 24; // the longest tag but one character
    inline static const QString kDoctype = u"<!DOCTYPE"_s;
    // The order matters to questions(): a category written as in the third entry also matches the
    // first, so it is added once and taken off once.
    inline static const QString kTags[3] = {u"<question "_s, u"<question>"_s,
                                            u"<question type=\"category\""_s};

    // Each tag that starts before `before` and ends after `after`.
    void countIn(QStringView text, qsizetype after, qsizetype before) {
        static const QString stem = u"<question"_s;
        for (qsizetype at = text.indexOf(stem); at >= 0 && at < before;
             at = text.indexOf(stem, at + 1))
            for (int k = 0; k < 3; ++k) {
                const qsizetype end = at + kTags[k].size();
                // The length test must come before sliced(), which may not reach past the end of
                // the text. The stem also finds "<questiontext", which then matches none of the
                // three tags.
                counts_[k] += end > after && end <= text.size() &&
                              text.sliced(at, kTags[k].size()) == kTags[k];
            }
    }

    QString carry_;
    qsizetype counts_[3] = {};
    qsizetype newlines_ = 0;
    int doctypeLine_ = 0;
    // Once set, newlines_ stops growing too, so doctypeLine() means something only for the prolog.
    bool pastProlog_ = false;
};

// The XML reader given the file a piece at a time as it needs more, each piece counted.
class MoodleFeed {
  public:
    // The piece source is kept by reference and must outlive the feed.
    explicit MoodleFeed(const BankPieces& pieces) : pieces_(pieces) {}
    QXmlStreamReader xml;
    TagCount tags;

    // The next token; a document cut short is an error only once the file has no more.
    QXmlStreamReader::TokenType next() {
        for (;;) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            // more() takes a piece from the file, so it is asked last, and only when the reader
            // has run dry. Any other error goes straight back to the caller. After new data the
            // same reader picks up where it stopped.
            if (token != QXmlStreamReader::Invalid ||
                xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || !more())
                return token;
        }
    }
    // Call it with the reader on a start element: depth 1 stands for that element, and the loop
    // ends on its matching end. On an error it just returns, and the caller sees it through
    // atEnd() and hasError().
    void skipElement() {
        for (int depth = 1; depth > 0;) {
            const QXmlStreamReader::TokenType token = next();
            if (token == QXmlStreamReader::Invalid) return;
            depth += token == QXmlStreamReader::StartElement;
            depth -= token == QXmlStreamReader::EndElement;
        }
    }
    // The rest of the file only counted.
    void countRest() {
        // The reader gets nothing from these pieces, so no parsing can follow this.
        while (more(false)) {
        }
    }

  private:
    // True means there was another piece, or held brackets to hand over. With parse false the
    // piece is counted and dropped.
    bool more(bool parse = true) {
        if (ended_) return false;
        const QStringView piece = pieces_();
        if (piece.isEmpty()) {
            ended_ = true;
            // At the end of the file, brackets still held are given to the reader once, so that it
            // judges the complete text. The next call finds ended_ set and returns false.
            if (!parse || held_.isEmpty()) return false;
            xml.addData(std::exchange(held_, {}));
            return true;
        }
        // Counting happens as a piece arrives, before it is parsed, so tags runs ahead of the
        // reader by whatever it has not yet consumed.
        tags.take(piece);
        if (!parse) return true;
        // Qt's reader misses a "]]>" in content that two pieces share, though it finds one in
        // the whole text: what it is given never ends in "]" (unless the run of them is absurd).
        QString text = std::exchange(held_, {}) + piece;
        qsizetype brackets = 0;
        while (brackets < text.size() && text[text.size() - 1 - brackets] == u']')
            ++brackets;
        // A piece "a]]" gives the reader "a" and holds "]]"; if the next is ">b", the reader gets
        // "]]>b" in one go. A piece of brackets alone adds empty text, and next() simply asks for
        // more. A run above 4096 is passed on whole, which keeps held_ bounded.
        if (brackets > 0 && brackets <= kMaxHeld) {
            held_ = text.last(brackets);
            text.chop(brackets);
        }
        xml.addData(text);
        return true;
    }
    static constexpr qsizetype kMaxHeld = 4096;
    const BankPieces& pieces_;
    QString held_; // the "]" a piece ended in, given with the next
    bool ended_ = false;
};

// Expects the reader on the element's start tag and leaves it on the matching end tag, so the
// caller's loop goes on with the next sibling. False means the reader failed and node is
// incomplete.
bool readNode(MoodleFeed& in, Node& node, int depth) {
    QXmlStreamReader& xml = in.xml;
    node.name = xml.name().toString();
    node.line = static_cast<int>(xml.lineNumber());
    for (const QXmlStreamAttribute& a : xml.attributes())
        node.attributes.insert(a.name().toString(), a.value().toString());
    while (!xml.atEnd()) {
        in.next();
        if (xml.isStartElement()) {
            if (depth >= kMaxDepth) {
                // Raising the error in the reader ends the callers' loops and lets readMoodle()
                // report this message like any other XML error.
                xml.raiseError(u"елементите са вложени твърде дълбоко"_s);
                return false;
            }
            Node c;
            if (!readNode(in, c, depth + 1)) return false;
            node.children.append(std::move(c));
        } else if (xml.isCharacters()) {
            // Text may come in several parts, with child elements between them, and is joined.
            // Once one part has gone past the limit, later ones are dropped even if they would
            // fit, so no text with a gap in it is built.
            if (node.text.size() + xml.text().size() > maxPictureBase64())
                node.tooLong = true;
            else if (!node.tooLong)
                node.text += xml.text();
        } else if (xml.isEndElement()) {
            return true;
        }
    }
    return false;
}

QString typeTitle(const QString& type) {
    static const QHash<QString, QString> titles = {
        {u"truefalse"_s, u"вярно/невярно"_s},  {u"shortanswer"_s, u"кратък отговор"_s},
        {u"essay"_s, u"свободен отговор"_s},   {u"matching"_s, u"съпоставяне"_s},
        {u"numerical"_s, u"числов отговор"_s}, {u"description"_s, u"описание"_s},
        {u"cloze"_s, u"вградени отговори"_s},  {u"multianswer"_s, u"вградени отговори"_s},
        {u"calculated"_s, u"пресмятане"_s},
    };
    // A type not in the table is shown under its own name.
    return titles.value(type, type);
}

// A picture the text shows: the first goes with the question, others are reported.
struct Pictures {
    // In the order the text shows them. One that was too long is still listed here, with no bytes
    // and its flag set.
    QList<BankPicture> found;
    QStringList missing; // named but not carried in the file
};

QByteArray base64(const QString& text) {
    // Decoding is lenient: characters outside the alphabet, such as line breaks, are skipped, so
    // bad data gives wrong or empty bytes and not an error.
    return QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64Encoding);
}

// The text of an element with its format, pictures taken out of it.
QString plainText(const Node& element, Pictures& pictures) {
    QString text = element.childText(u"text"_s);
    const QString format = element.attributes.value(u"format"_s, u"html"_s);
    // These formats are not treated as HTML: the text is only trimmed, and no pictures are looked
    // for in it.
    if (format == u"plain_text" || format == u"markdown") return text.trimmed();
    static const QRegularExpression img(
        uR"re(<img\b[^>]*?\bsrc\s*=\s*(?:"([^"]*)"|'([^']*)')[^>]*>)re"_s,
        QRegularExpression::CaseInsensitiveOption);
    for (auto m = img.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        // Only one of the two groups can match, for double or single quotes, so joining them gives
        // the address.
        const QString src = match.captured(1) + match.captured(2);
        if (src.startsWith(u"@@PLUGINFILE@@/"_s)) {
            // The prefix is 15 characters long. The rest is percent-encoded while the file element
            // has the plain name: "a%20b.png" must become "a b.png" to be found.
            const QString name = QUrl::fromPercentEncoding(src.mid(15).toUtf8());
            bool found = false;
            for (const Node& f : element.children) {
                if (f.name != u"file" || f.attributes.value(u"name"_s) != name) continue;
                pictures.found.append({f.tooLong ? QByteArray() : base64(f.text), name, f.tooLong});
                found = true;
                break;
            }
            if (!found) pictures.missing.append(name);
        } else if (src.startsWith(u"data:"_s, Qt::CaseInsensitive) && src.contains(u";base64,"_s)) {
            pictures.found.append({base64(src.mid(src.indexOf(u";base64,"_s) + 8)), {}});
        } else {
            // Any other address, such as one on the web, counts as missing; nothing is downloaded.
            pictures.missing.append(src);
        }
    }
    // The tags go only after the loop has read their addresses.
    text.remove(img);
    if (format == u"moodle_auto_format") text.replace(u'\n', u"<br>"_s);
    return plainFromHtml(text);
}

QString pictureName(const BankPicture& p) {
    return p.name.isEmpty() ? u"(вградена в текста)"_s : u"„"_s + p.name + u"“"_s;
}

// The first element other than a picture whose text was too long to keep.
const QString* overlong(const Node& node) {
    // Pictures are left out here because an overlong one costs only the picture, while overlong
    // text costs the whole question.
    if (node.name == u"file" || node.name == u"image_base64") return nullptr;
    if (node.tooLong) return &node.name;
    for (const Node& c : node.children)
        if (const QString* name = overlong(c)) return name;
    return nullptr;
}

void readQuestion(const Node& q, BankRead& out) {
    const QString type = q.attributes.value(u"type"_s);
    const QString name = plainFromHtml(q.textOf(u"name"_s));
    const QString place = bankPlace(q.line, name);
    if (type == u"category") {
        const QString category = q.textOf(u"category"_s).trimmed();
        // The first category that isn't empty is kept for the whole file; each later one only
        // leaves a note.
        if (out.category.isEmpty()) out.category = category;
        out.notes.append({ImportNote::Kind::Note, place, u"категория „%1“"_s.arg(category)});
        return;
    }
    if (type != u"multichoice") {
        out.notes.append(
            {ImportNote::Kind::Skipped, place,
             u"въпросът е от вид „%1“, а тестът има само въпроси с избор на отговор"_s.arg(
                 typeTitle(type))});
        return;
    }
    // This must come before any text is used, since an overlong element holds just the part read
    // before the limit.
    if (const QString* part = overlong(q)) {
        out.notes.append({ImportNote::Kind::Skipped, place,
                          u"текстът в <%1> е по-дълъг от %2 милиона знака"_s.arg(*part).arg(
                              maxPictureBase64() / 1000000)});
        return;
    }
    BankItem item;
    item.place = place;
    Pictures pictures;
    if (const Node* t = q.child(u"questiontext"_s)) item.text = plainText(*t, pictures);
    // Added after the pictures in the question text, so it gets the single place only when the
    // text shows none.
    if (const Node* image = q.child(u"image_base64"_s))
        pictures.found.append({image->tooLong ? QByteArray() : base64(image->text),
                               q.childText(u"image"_s), image->tooLong});
    Pictures feedbackPictures;
    if (const Node* f = q.child(u"generalfeedback"_s)) {
        const QString feedback = plainText(*f, feedbackPictures);
        if (!feedback.isEmpty()) item.explanation = feedback.split(u'\n');
    }
    for (const Node& h : q.children) {
        if (h.name != u"hint") continue;
        Pictures ignored;
        const QString hint = plainText(h, ignored);
        // A hint's prefix decides where it goes. If several share a prefix the last one wins,
        // while hints without a prefix are joined line by line.
        if (hint.startsWith(answerHelpPrefix()))
            item.answerHelp = hint.mid(answerHelpPrefix().size());
        else if (hint.startsWith(infoPrefix()))
            item.info = hint.mid(infoPrefix().size());
        else if (!hint.isEmpty())
            item.help += (item.help.isEmpty() ? QString() : u"\n"_s) + hint;
    }
    const QString grade = q.childText(u"defaultgrade"_s).trimmed();
    if (!grade.isEmpty()) {
        bool ok = false;
        const double v = grade.toDouble(&ok);
        // "1.0000000" becomes "1". A negative grade is reported in the same way as one that is not
        // a number, and the weight is left as it was.
        if (ok && v >= 0)
            item.weight = QString::number(v);
        else
            item.changes.append(u"оценката „%1“ не е число; тежестта е 1"_s.arg(grade));
    }
    if (const Node* tags = q.child(u"tags"_s))
        for (const Node& t : tags->children)
            if (t.name == u"tag") item.tags.append(t.childText(u"text"_s).trimmed());
    // Only the word "false" allows several right answers; a missing or different value means one.
    const bool single = q.childText(u"single"_s).trimmed() != u"false";
    QList<double> fractions;
    for (const Node& a : q.children) {
        if (a.name != u"answer") continue;
        Pictures answerPictures;
        BankAnswer answer;
        answer.text = plainText(a, answerPictures);
        if (const Node* f = a.child(u"feedback"_s)) {
            Pictures ignored;
            answer.feedback = plainText(*f, ignored);
        }
        // The answer is not in the list yet, so its number is the present size plus one.
        const QString letter = optionLetter(static_cast<int>(item.answers.size()) + 1);
        for (const BankPicture& p : answerPictures.found)
            item.changes.append(
                u"картинката %1 в отговор %2 е пропусната: отговорите са само текст"_s.arg(
                    pictureName(p), letter));
        for (const QString& m : answerPictures.missing)
            item.changes.append(
                u"картинката „%1“ в отговор %2 не е във файла и е пропусната"_s.arg(m, letter));
        // A missing or unreadable fraction becomes 0, a wrong answer. This list and item.answers
        // must grow together, as the loop below uses one index for both.
        fractions.append(a.attributes.value(u"fraction"_s).toDouble());
        item.answers.append(answer);
    }
    double best = 0;
    for (double f : fractions)
        best = std::max(best, f);
    for (qsizetype i = 0; i < fractions.size(); ++i) {
        const double f = fractions[i];
        // For a single-answer question with 100, 50 and 0, best is 100: the first is right, the
        // second is wrong and reported, the third is just wrong. Two answers sharing the best are
        // both right. With several allowed, 50, 50 and -100 make the first two right. With nothing
        // above 0, no answer is right.
        item.answers[i].right = single ? f > 0 && f == best : f > 0;
        if (single && f > 0 && f < best)
            item.changes.append(
                u"отговор %1 носи %2% от точките; в теста е грешен, защото въпросът е с един "
                u"верен отговор"_s.arg(optionLetter(static_cast<int>(i) + 1))
                    .arg(f));
    }
    auto keep = [&](const Pictures& p, BankPicture& slot, const QString& where) {
        for (qsizetype i = 0; i < p.found.size(); ++i) {
            // The first picture takes the slot even when it has no bytes, so a later one never
            // replaces it.
            if (i == 0 && slot.bytes.isEmpty()) {
                slot = p.found[i];
                continue;
            }
            item.changes.append(u"картинката %1 %2 е пропусната: има място само за една"_s.arg(
                pictureName(p.found[i]), where));
        }
        for (const QString& m : p.missing)
            item.changes.append(
                u"картинката „%1“ %2 не е във файла и е пропусната"_s.arg(m, where));
    };
    keep(pictures, item.picture, u"към въпроса"_s);
    keep(feedbackPictures, item.explanationPicture, u"към обяснението"_s);
    out.add(std::move(item));
}

} // namespace

BankRead readMoodle(const BankPieces& pieces) {
    BankRead out;
    MoodleFeed in(pieces);
    QXmlStreamReader& xml = in.xml;
    while (!xml.atEnd() && !xml.isStartElement()) {
        in.next();
        // Entities a file declares are neither expanded nor fetched: a bank from Moodle has none.
        if (xml.isDTD() && (!xml.dtdSystemId().isEmpty() || !xml.dtdPublicId().isEmpty() ||
                            xml.text().contains(u'['))) {
            out.notes.append({ImportNote::Kind::Skipped, bankPlace(in.tags.doctypeLine()),
                              u"файлът има <!DOCTYPE> с определения или външен файл, каквито "
                              u"банка на Moodle няма; те не се четат и нищо не е прочетено"_s});
            return out;
        }
    }
    // An error before the root also ends the loop above, but then there is no start element here;
    // it falls through to the error note at the end.
    if (xml.isStartElement() && xml.name() != u"quiz") {
        out.notes.append({ImportNote::Kind::Skipped, bankPlace(static_cast<int>(xml.lineNumber())),
                          u"главният елемент е <%1>, а не <quiz>: файлът не е банка въпроси на "
                          u"Moodle"_s.arg(xml.name())});
        return out;
    }
    in.tags.pastProlog();
    // Once the test is full the rest of the file is only counted, not parsed.
    qsizetype seen = 0;
    while (!xml.atEnd()) {
        in.next();
        if (!xml.isStartElement()) continue;
        if (xml.name() != u"question") {
            // Skipping to the matching end keeps this loop at the root's direct children, so a
            // question nested in some other element is not read.
            in.skipElement();
            continue;
        }
        if (out.full()) {
            const int line = static_cast<int>(xml.lineNumber());
            in.countRest();
            // Both numbers leave categories out, and this question is not in seen yet, so it
            // counts as unread: with 500 in the file and 300 seen, 200 are reported. The rest must
            // be counted first, or the total would stop at the current piece.
            out.unread(line, in.tags.questions() - seen);
            return out;
        }
        seen += xml.attributes().value(u"type"_s) != u"category";
        Node q;
        // A question cut off by an error is dropped whole; those read before it stay in the
        // result, and the note below tells where reading stopped.
        if (!readNode(in, q, 0)) break;
        readQuestion(q, out);
    }
    if (xml.hasError())
        out.notes.append(
            {ImportNote::Kind::Skipped, bankPlace(static_cast<int>(xml.lineNumber())),
             u"XML-ът е повреден (%1); нататък нищо не е прочетено"_s.arg(xml.errorString())});
    return out;
}

} // namespace izpit
