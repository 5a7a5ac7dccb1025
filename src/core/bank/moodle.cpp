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
    bool tooLong = false; // its text went past maxPictureBase64() and was not kept

    // The pointer reaches into this node's own list, so it holds only while the node lives
    // unchanged. With several children of one name the first is returned.
    const Node* child(const QString& n) const {
        for (const Node& c : children)
            if (c.name == n) return &c;
        return nullptr;
    }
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

// Bounds the recursion of readNode, and with it the stack a deeply nested file can use up.
constexpr int kMaxDepth = 32;

// Expects the reader on a start element and leaves it on the matching end element. Each nested
// element is consumed whole by the recursive call, so an end element met in this loop is this
// node's own. False means the text ended or an error came first, and the node is then incomplete.
bool readNode(QXmlStreamReader& xml, Node& node, int depth) {
    node.name = xml.name().toString();
    node.line = static_cast<int>(xml.lineNumber());
    for (const QXmlStreamAttribute& a : xml.attributes())
        node.attributes.insert(a.name().toString(), a.value().toString());
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (depth >= kMaxDepth) {
                // Raising the error on the reader puts it in the same state as malformed XML, so
                // the loops in the callers stop and readMoodle reports it with its closing note.
                xml.raiseError(u"елементите са вложени твърде дълбоко"_s);
                return false;
            }
            Node c;
            if (!readNode(xml, c, depth + 1)) return false;
            node.children.append(std::move(c));
        } else if (xml.isCharacters()) {
            // Character data may arrive in several pieces, so the limit is checked against the
            // sum. Once the flag is set nothing more is added, even a short piece that would fit,
            // so the text cannot end up with a hole in its middle.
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
    return titles.value(type, type);
}

// A picture the text shows: the first goes with the question, others are reported.
struct Pictures {
    QList<BankPicture> found;
    QStringList missing; // named but not carried in the file
};

// Characters outside the base64 alphabet, such as the line breaks in a wrapped block, are skipped
// by this form of decoding.
QByteArray base64(const QString& text) {
    return QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64Encoding);
}

// The text of an element with its format, pictures taken out of it.
QString plainText(const Node& element, Pictures& pictures) {
    QString text = element.childText(u"text"_s);
    // An element without the attribute is treated as HTML. Plain text and Markdown leave on the
    // next line, before any search for pictures.
    const QString format = element.attributes.value(u"format"_s, u"html"_s);
    if (format == u"plain_text" || format == u"markdown") return text.trimmed();
    // The address stands in group 1 when in double quotes and in group 2 when in single ones. The
    // other group is empty, so joining the two gives the address in both cases.
    static const QRegularExpression img(
        uR"re(<img\b[^>]*?\bsrc\s*=\s*(?:"([^"]*)"|'([^']*)')[^>]*>)re"_s,
        QRegularExpression::CaseInsensitiveOption);
    for (auto m = img.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        const QString src = match.captured(1) + match.captured(2);
        if (src.startsWith(u"@@PLUGINFILE@@/"_s)) {
            const QString name = QUrl::fromPercentEncoding(src.mid(15).toUtf8());
            bool found = false;
            for (const Node& f : element.children) {
                if (f.name != u"file" || f.attributes.value(u"name"_s) != name) continue;
                // A file past the limit is still recorded, with empty bytes and the flag set, so
                // that it is told apart from one that is missing.
                pictures.found.append({f.tooLong ? QByteArray() : base64(f.text), name, f.tooLong});
                found = true;
                break;
            }
            if (!found) pictures.missing.append(name);
        } else if (src.startsWith(u"data:"_s, Qt::CaseInsensitive) && src.contains(u";base64,"_s)) {
            // The data begins after the 8 characters of ";base64,". The name stays empty, which
            // pictureName shows as a picture embedded in the text.
            pictures.found.append({base64(src.mid(src.indexOf(u";base64,"_s) + 8)), {}});
        } else {
            // Any other address, a web one for instance, is not fetched; it is only reported.
            pictures.missing.append(src);
        }
    }
    text.remove(img);
    // In this format a bare line break is meaningful, while in HTML it is mere white space, so it
    // is turned into a tag before the conversion.
    if (format == u"moodle_auto_format") text.replace(u'\n', u"<br>"_s);
    return plainFromHtml(text);
}

QString pictureName(const BankPicture& p) {
    return p.name.isEmpty() ? u"(вградена в текста)"_s : u"„"_s + p.name + u"“"_s;
}

// The first element other than a picture whose text was too long to keep.
const QString* overlong(const Node& node) {
    // Pictures are left out here because plainText and readQuestion carry their flag along with
    // the picture; for any other element the whole question is refused. The result points into the
    // node given.
    if (node.name == u"file" || node.name == u"image_base64") return nullptr;
    if (node.tooLong) return &node.name;
    for (const Node& c : node.children)
        if (const QString* name = overlong(c)) return name;
    return nullptr;
}

// Turns one <question> tree into a BankItem. Categories, other question types and overlong texts
// are turned away first, each with a note, so what follows deals only with multiple choice whose
// texts are whole.
void readQuestion(const Node& q, BankRead& out) {
    const QString type = q.attributes.value(u"type"_s);
    const QString name = plainFromHtml(q.textOf(u"name"_s));
    const QString place = bankPlace(q.line, name);
    if (type == u"category") {
        const QString category = q.textOf(u"category"_s).trimmed();
        // The first category that is not empty names the bank; later ones appear only in the
        // notes.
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
    // A picture carried directly by the question is appended after those in its text, so it gets
    // the place only when the text shows none.
    if (const Node* image = q.child(u"image_base64"_s))
        pictures.found.append({image->tooLong ? QByteArray() : base64(image->text),
                               q.childText(u"image"_s), image->tooLong});
    Pictures feedbackPictures;
    if (const Node* f = q.child(u"generalfeedback"_s)) {
        const QString feedback = plainText(*f, feedbackPictures);
        if (!feedback.isEmpty()) item.explanation = feedback.split(u'\n');
    }
    // Hints are told apart by prefix. For the two prefixed kinds a later hint replaces an earlier
    // one, while plain hints are gathered, one under the other, into the help.
    for (const Node& h : q.children) {
        if (h.name != u"hint") continue;
        Pictures ignored;
        const QString hint = plainText(h, ignored);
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
        // Writing the number anew drops trailing zeros: "2.5000000" becomes "2.5". A negative
        // grade takes the other branch, like one that is not a number, and the weight is left as
        // it was.
        if (ok && v >= 0)
            item.weight = QString::number(v);
        else
            item.changes.append(u"оценката „%1“ не е число; тежестта е 1"_s.arg(grade));
    }
    if (const Node* tags = q.child(u"tags"_s))
        for (const Node& t : tags->children)
            if (t.name == u"tag") item.tags.append(t.childText(u"text"_s).trimmed());
    // Only an explicit "false" allows several right answers; a question without the element has
    // one.
    const bool single = q.childText(u"single"_s).trimmed() != u"false";
    // Runs parallel to item.answers: both lists grow once per answer, and the marking below relies
    // on equal indexes.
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
        // Taken before the answer is appended, hence the + 1: with two answers already stored this
        // is the third letter.
        const QString letter = optionLetter(static_cast<int>(item.answers.size()) + 1);
        for (const BankPicture& p : answerPictures.found)
            item.changes.append(
                u"картинката %1 в отговор %2 е пропусната: отговорите са само текст"_s.arg(
                    pictureName(p), letter));
        for (const QString& m : answerPictures.missing)
            item.changes.append(
                u"картинката „%1“ в отговор %2 не е във файла и е пропусната"_s.arg(m, letter));
        // A missing or unreadable fraction becomes 0, which makes the answer wrong.
        fractions.append(a.attributes.value(u"fraction"_s).toDouble());
        item.answers.append(answer);
    }
    // Starting from 0 means that a question with no positive fraction gets no right answer. With a
    // single right answer and fractions 100, 50, 0, the first is right, the second is wrong with a
    // note, the third is wrong without one. If several answers are allowed, 50, 50, -50 makes the
    // first two right.
    double best = 0;
    for (double f : fractions)
        best = std::max(best, f);
    for (qsizetype i = 0; i < fractions.size(); ++i) {
        const double f = fractions[i];
        // Comparing doubles exactly works because best is a copy of one of these values. Answers
        // that tie for the best are all marked right.
        item.answers[i].right = single ? f > 0 && f == best : f > 0;
        if (single && f > 0 && f < best)
            item.changes.append(
                u"отговор %1 носи %2% от точките; в теста е грешен, защото въпросът е с един "
                u"верен отговор"_s.arg(optionLetter(static_cast<int>(i) + 1))
                    .arg(f));
    }
    // Fills the one place with the first picture found and notes the others. Even if that first
    // picture has no bytes, a later one does not take over.
    auto keep = [&](const Pictures& p, BankPicture& slot, const QString& where) {
        for (qsizetype i = 0; i < p.found.size(); ++i) {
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
    // The item is moved away, so all changes, including those the lambda above adds by reference,
    // must be recorded before this.
    out.add(std::move(item));
}

} // namespace

BankRead readMoodle(QString text) {
    BankRead out;
    QXmlStreamReader xml(text);
    while (!xml.atEnd() && !xml.isStartElement()) {
        // Malformed input ends this loop too; no start element is then current, and control falls
        // through to the error note at the end.
        xml.readNext();
        // Entities a file declares are neither expanded nor fetched: a bank from Moodle has none.
        if (xml.isDTD() && (!xml.dtdSystemId().isEmpty() || !xml.dtdPublicId().isEmpty() ||
                            xml.text().contains(u'['))) {
            const qsizetype at = text.indexOf(u"<!DOCTYPE"_s);
            out.notes.append({ImportNote::Kind::Skipped,
                              bankPlace(static_cast<int>(text.left(at).count(u'\n')) + 1),
                              u"файлът има <!DOCTYPE> с определения или външен файл, каквито "
                              u"банка на Moodle няма; те не се четат и нищо не е прочетено"_s});
            return out;
        }
    }
    if (xml.isStartElement() && xml.name() != u"quiz") {
        out.notes.append({ImportNote::Kind::Skipped, bankPlace(static_cast<int>(xml.lineNumber())),
                          u"главният елемент е <%1>, а не <quiz>: файлът не е банка въпроси на "
                          u"Moodle"_s.arg(xml.name())});
        return out;
    }
    // The questions are counted by their tags now, so that reading can stop once the test is full
    // without going through the rest; the reader has its own copy of the text.
    const qsizetype questions = text.count(u"<question "_s) + text.count(u"<question>"_s) -
                                text.count(u"<question type=\"category\""_s);
    // The count above is the last use of the text; emptying it here lets go of what may be
    // megabytes of base64.
    text = QString();
    qsizetype seen = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() != u"question") {
            // Skips the element with all it contains, so a <question> nested in something else is
            // not taken for one of the quiz's own.
            xml.skipCurrentElement();
            continue;
        }
        // Checked before the question is read and counted, so the difference includes the one the
        // reader stands on: with 150 questions and 100 seen, 50 are reported unread.
        if (out.full()) {
            out.unread(static_cast<int>(xml.lineNumber()), questions - seen);
            return out;
        }
        // Adds 0 for a category and 1 for anything else, to match the total. Questions of
        // unsupported types count as well, since they are read.
        seen += xml.attributes().value(u"type"_s) != u"category";
        Node q;
        // A question cut off by an error is dropped whole; those added before it stay in the
        // result.
        if (!readNode(xml, q, 0)) break;
        readQuestion(q, out);
    }
    if (xml.hasError())
        out.notes.append(
            {ImportNote::Kind::Skipped, bankPlace(static_cast<int>(xml.lineNumber())),
             u"XML-ът е повреден (%1); нататък нищо не е прочетено"_s.arg(xml.errorString())});
    return out;
}

} // namespace izpit
