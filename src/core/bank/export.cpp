/*
 * Turns a test source into the bytes of a Moodle XML or GIFT question bank, with notes on what was
 * left out. Both writers go through the questions in order, number them from 1 and settle the
 * option count first, since moodleFractions and the answer loop must agree on it. Texts the
 * formats have no field for travel under the prefixes of bank/formats.h, as hints in XML and as
 * comment lines in GIFT. The XML is streamed into the result as it is made, while the GIFT text is
 * built whole and encoded at the end.
 */
#include "bank/export.h"

#include "bank/formats.h"
#include "bank/text.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamWriter>

namespace izpit {

using namespace Qt::Literals::StringLiterals;

namespace {

// Moodle keeps fractions to five decimals (33.33333).
QString fraction(double f) {
    // The zeros at the end go together with the point before them: 100.00000 becomes 100 and
    // 12.50000 becomes 12.5. The zeros of 100 itself stay, as the pattern must reach the end of
    // the number.
    return QString::number(f, 'f', 5).remove(QRegularExpression(u"\\.?0+$"_s));
}

// The test's own count wins when it is set; a question with fewer texts is then padded with empty
// answers by the writers.
int optionsOf(const TestSource& s, const SourceQuestion& q) {
    const int n = s.options();
    return n > 0 ? n : static_cast<int>(q.options.size());
}

QString questionName(int k) {
    return u"Въпрос %1"_s.arg(k, 2, 10, QLatin1Char('0'));
}

// A slash separates categories in Moodle, so one inside the theme is doubled: A/B gives
// $course$/top/A//B, which themeFrom in import.cpp turns back.
QString category(const TestSource& s) {
    return u"$course$/top/"_s + QString(s.theme).replace(u"/"_s, u"//"_s);
}

} // namespace

// Options count from 1, the list from 0. Five options with two right give 50 for each right one
// and -33.33333 for each wrong one; a single right one gets 100 and the others 0.
QList<double> moodleFractions(const SourceQuestion& q, int options) {
    int right = 0;
    for (int p = 1; p <= options; ++p)
        right += q.isRight(p);
    const int wrong = options - right;
    QList<double> out;
    for (int p = 1; p <= options; ++p) {
        if (q.isRight(p))
            out.append(right ? 100.0 / right : 0);
        else
            out.append(right > 1 && wrong > 0 ? -100.0 / wrong : 0);
    }
    return out;
}

BankExport exportMoodle(const TestSource& s) {
    BankExport out;
    QBuffer buffer(&out.bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(u"quiz"_s);

    // The files go after the text and inside the same element, where Moodle looks for the pictures
    // that text refers to.
    auto text = [&](const QString& element, const QString& html,
                    const QList<std::pair<QString, QByteArray>>& files = {}) {
        xml.writeStartElement(element);
        xml.writeAttribute(u"format"_s, u"html"_s);
        xml.writeStartElement(u"text"_s);
        xml.writeCDATA(html);
        xml.writeEndElement();
        for (const auto& [name, bytes] : files) {
            xml.writeStartElement(u"file"_s);
            xml.writeAttribute(u"name"_s, name);
            xml.writeAttribute(u"path"_s, u"/"_s);
            xml.writeAttribute(u"encoding"_s, u"base64"_s);
            xml.writeCharacters(QString::fromLatin1(bytes.toBase64()));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    };
    // With no name the html comes back as it was. A name that s.pictures lacks adds a note and no
    // image, so the text never points to a file that is not there.
    auto withPicture = [&](const QString& html, const QString& name, QStringList& notes) {
        QList<std::pair<QString, QByteArray>> files;
        if (name.isEmpty()) return std::pair{html, files};
        if (!s.pictures.contains(name)) {
            notes.append(u"картинката „%1“ липсва в папката и не е включена"_s.arg(name));
            return std::pair{html, files};
        }
        files.append({name, s.pictures.value(name)});
        // Moodle replaces @@PLUGINFILE@@ with the address of the attached files. Only the link is
        // percent-encoded; the file element keeps the plain name.
        const QString img = u"<img src=\"@@PLUGINFILE@@/%1\" alt=\"\">"_s.arg(
            QString::fromUtf8(QUrl::toPercentEncoding(name)));
        return std::pair{html.isEmpty() ? img : html + u"<br>"_s + img, files};
    };

    // Moodle puts the questions that follow into this category, so it has to come before them.
    xml.writeStartElement(u"question"_s);
    xml.writeAttribute(u"type"_s, u"category"_s);
    xml.writeStartElement(u"category"_s);
    xml.writeTextElement(u"text"_s, category(s));
    xml.writeEndElement();
    xml.writeEndElement();

    for (qsizetype i = 0; i < s.questions.size(); ++i) {
        const SourceQuestion& q = s.questions[i];
        const int k = static_cast<int>(i) + 1;
        const int options = optionsOf(s, q);
        xml.writeStartElement(u"question"_s);
        xml.writeAttribute(u"type"_s, u"multichoice"_s);
        xml.writeStartElement(u"name"_s);
        xml.writeTextElement(u"text"_s, questionName(k));
        xml.writeEndElement();
        const auto [questionHtml, questionFiles] =
            withPicture(htmlFromPlain(q.text), q.picture, out.notes);
        text(u"questiontext"_s, questionHtml, questionFiles);
        const auto [feedbackHtml, feedbackFiles] =
            withPicture(htmlFromPlain(q.explanation.join(u'\n')), q.explanationPicture, out.notes);
        text(u"generalfeedback"_s, feedbackHtml, feedbackFiles);
        xml.writeTextElement(u"defaultgrade"_s, q.weight);
        xml.writeTextElement(u"penalty"_s, u"0"_s);
        xml.writeTextElement(u"hidden"_s, u"0"_s);
        xml.writeTextElement(u"single"_s, q.rightCount() > 1 ? u"false"_s : u"true"_s);
        xml.writeTextElement(u"shuffleanswers"_s, u"true"_s);
        xml.writeTextElement(u"answernumbering"_s, u"abc"_s);
        const QList<double> fractions = moodleFractions(q, options);
        for (int p = 1; p <= options; ++p) {
            xml.writeStartElement(u"answer"_s);
            xml.writeAttribute(u"fraction"_s, fraction(fractions[p - 1]));
            xml.writeAttribute(u"format"_s, u"html"_s);
            xml.writeStartElement(u"text"_s);
            xml.writeCDATA(htmlFromPlain(q.options.value(p - 1)));
            xml.writeEndElement();
            text(u"feedback"_s, {});
            xml.writeEndElement();
        }
        // The help goes without a prefix; the next two carry one so that the texts can be told
        // apart on the way back.
        if (!q.help.isEmpty()) text(u"hint"_s, htmlFromPlain(q.help));
        if (!q.answerHelp.isEmpty())
            text(u"hint"_s, htmlFromPlain(answerHelpPrefix() + q.answerHelp));
        if (!q.info.isEmpty()) text(u"hint"_s, htmlFromPlain(infoPrefix() + q.info));
        if (const QStringList tags = izpitTags(q); !tags.isEmpty()) {
            xml.writeStartElement(u"tags"_s);
            for (const QString& tag : tags) {
                xml.writeStartElement(u"tag"_s);
                xml.writeTextElement(u"text"_s, tag);
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

namespace {

// A line end becomes the two characters \n, so a blank line inside a text cannot end the question
// early. The text a=b is written a\=b.
QString giftEscaped(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c == u'\n')
            out += u"\\n"_s;
        else if (QStringView(u"~=#{}:\\").contains(c))
            out += u'\\' + c;
        else
            out += c;
    }
    return out;
}

QString giftWeight(double f) {
    return u"%"_s + fraction(f) + u"%"_s;
}

} // namespace

BankExport exportGift(const TestSource& s) {
    BankExport out;
    QString t;
    t += u"// %1 (%2)\n"_s.arg(s.subject + s.theme, s.code);
    t += u"$CATEGORY: %1\n\n"_s.arg(category(s));
    int pictures = 0;
    for (qsizetype i = 0; i < s.questions.size(); ++i) {
        const SourceQuestion& q = s.questions[i];
        const int k = static_cast<int>(i) + 1;
        const int options = optionsOf(s, q);
        pictures += !q.picture.isEmpty() + !q.explanationPicture.isEmpty();
        // The comments stand before the question because readGift keeps them until the block of
        // lines after them ends.
        if (!q.help.isEmpty()) t += u"// "_s + helpPrefix() + giftEscaped(q.help) + u'\n';
        if (!q.answerHelp.isEmpty())
            t += u"// "_s + answerHelpPrefix() + giftEscaped(q.answerHelp) + u'\n';
        if (!q.info.isEmpty()) t += u"// "_s + infoPrefix() + giftEscaped(q.info) + u'\n';
        t += u"// "_s + weightPrefix() + q.weight + u'\n';
        if (const QStringList tags = izpitTags(q); !tags.isEmpty())
            t += u"// "_s + tagsPrefix() + tags.join(u' ') + u'\n';
        t += u"::"_s + giftEscaped(questionName(k)) + u"::"_s + giftEscaped(q.text) + u" {\n"_s;
        const bool several = q.rightCount() > 1;
        const QList<double> fractions = moodleFractions(q, options);
        for (int p = 1; p <= options; ++p) {
            const QString option = giftEscaped(q.options.value(p - 1));
            // With several right answers all options start with ~ and the sign of the weight tells
            // them apart: two right of four give ~%50% and ~%-50%.
            if (several)
                t += u"  ~"_s + giftWeight(fractions[p - 1]) + option + u'\n';
            else
                t += (q.isRight(p) ? u"  ="_s : u"  ~"_s) + option + u'\n';
        }
        if (!q.explanation.isEmpty())
            t += u"  ####"_s + giftEscaped(q.explanation.join(u'\n')) + u'\n';
        t += u"}\n\n"_s;
    }
    if (pictures > 0)
        out.notes.append(u"GIFT не носи картинки: %1 не са включени (Moodle XML ги включва)"_s.arg(
            pictures == 1 ? u"1 картинка"_s : QString::number(pictures) + u" картинки"_s));
    out.bytes = t.toUtf8();
    return out;
}

} // namespace izpit
