/*
 * Turns the raw bytes of a file into text and moves text between HTML and plain lines.
 * decodeBankText tries the encodings in a fixed order (a BOM, then a zero byte, then strict UTF-8,
 * then Windows-1251) and stops at the first that settles the matter, with a text or with a fault.
 * The helpers before it return the offset of a bad byte or character, which lineAt turns into the
 * line number named in the fault. bankLines and BankLineReader cut the text by the same rules.
 * plainFromHtml and htmlFromPlain work in opposite directions and share no state with the
 * decoding.
 */
#include "bank/text.h"

#include "lang/cp1251.h"

#include <QHash>
#include <QStringDecoder>

namespace izpit {

namespace {

// Windows-1251 is taken only when its high bytes read as Cyrillic text: letters, mostly small
// ones (KOI8-R has them the other way round), and the usual quotes and dashes between them.
bool looksLike1251(const QByteArray& bytes) {
    int small = 0, capital = 0, other = 0;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) continue;
        // In Windows-1251 the small letters а to я fill 0xE0 to 0xFF, while ё sits apart at 0xB8
        // and its capital at 0xA8. Byte 0x98 is unassigned, so one such byte settles the answer.
        if (b >= 0xE0 || b == 0xB8)
            ++small;
        else if (b >= 0xC0 || b == 0xA8)
            ++capital;
        else if (b == 0x98)
            return false;
        else
            ++other;
    }
    const int letters = small + capital;
    // Other high bytes may be at most a quarter of the letters: 8 letters allow 2 quotes or
    // dashes, but not 3. Pure ASCII has no letters here and gives false.
    return letters > 0 && other * 4 <= letters && small >= capital;
}

} // namespace

namespace {

// Where UTF-8 first goes wrong: a byte that starts no character, a character cut short, one
// written longer than it needs or a surrogate; -1 when it is all right.
qsizetype firstBadUtf8(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        // The lowest code point that needs this many bytes goes into least. C0 80 decodes to 0,
        // which is below 0x80, so it is refused as written too long.
        char32_t code = 0, least = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2, code = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, code = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, code = c & 0x07, least = 0x10000;
        } else {
            return i;
        }
        // A character cut off by the end of the data is reported at its first byte, and the check
        // keeps the loop below from reading past the end.
        if (i + length > n) return i;
        for (int k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xC0) != 0x80) return i;
            // Each following byte adds its low six bits: E2 82 AC goes 0x2, 0x82, 0x20AC, the euro
            // sign.
            code = code << 6 | (d & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
        i += length;
    }
    return -1;
}

// Half of a UTF-16 pair standing alone, or -1.
qsizetype loneSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A proper pair is stepped over whole, so its low half is never met alone on the next
        // turn.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return i;
    }
    return -1;
}

// The line of a position, line ends of any kind counted.
template <typename Text> int lineAt(const Text& text, qsizetype at) {
    int line = 1;
    for (qsizetype i = 0; i < at && i < text.size(); ++i)
        line += text[i] == u'\n' ||
                (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'));
    return line;
}

} // namespace

BankText decodeBankText(const QByteArray& bytes) {
    BankText out;
    // Sets the text and the encoding name even when decoding fails, so a caller that goes on after
    // false must clear or replace them. Stateless makes a character cut off at the end an error
    // instead of something kept for a next call.
    auto decode = [&](QStringConverter::Encoding e, qsizetype skip, const char* name) {
        QStringDecoder d(e, QStringConverter::Flag::Stateless);
        out.text = d.decode(QByteArrayView(bytes).sliced(skip));
        out.encoding = QString::fromUtf8(name);
        return !d.hasError();
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        if (!decode(QStringConverter::Utf8, 3, "UTF-8 с BOM")) {
            // The BOM is itself valid UTF-8, so the search can run over the whole file and its
            // offset matches the file's own lines.
            out.fault = QStringLiteral("файлът започва с BOM на UTF-8, но ред %1 не е в UTF-8")
                            .arg(lineAt(bytes, firstBadUtf8(bytes)));
            out.text.clear();
        }
        return out;
    }
    // This must come before the search for a zero byte, because UTF-16 stores every ASCII
    // character with one.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        const bool whole = decode(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE, 2,
                                  little ? "UTF-16 LE с BOM" : "UTF-16 BE с BOM");
        const qsizetype lone = loneSurrogate(out.text);
        if (!whole || lone >= 0 || bytes.size() % 2 != 0) {
            // With no lone half found, the fault is placed at the end of the text, where an odd
            // byte would be left over.
            out.fault = QStringLiteral("файлът започва с BOM на UTF-16, но ред %1 не е в UTF-16 "
                                       "(знак без своята двойка или нечетен брой байтове)")
                            .arg(lineAt(out.text, lone >= 0 ? lone : out.text.size()));
            out.text.clear();
        }
        return out;
    }
    // A zero byte is valid UTF-8 and would pass the next step, so it has to be caught here.
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0) {
        out.fault = QStringLiteral("файлът не е текст (или е в UTF-16 без BOM): ред %1 има нулев "
                                   "байт; запишете го като UTF-8")
                        .arg(lineAt(bytes, zero));
        return out;
    }
    // UTF-8 goes before Windows-1251 because its rules are far stricter. Two Cyrillic letters in a
    // row in Windows-1251 are two bytes from 0xC0 up, and the second cannot continue a UTF-8
    // character.
    if (decode(QStringConverter::Utf8, 0, "UTF-8")) return out;
    if (looksLike1251(bytes)) {
        out.text = decode1251(bytes);
        out.encoding = QStringLiteral("Windows-1251");
        return out;
    }
    // Drops what the failed UTF-8 attempt left behind, so that a fault comes with no text and no
    // encoding name.
    out.text.clear();
    out.encoding.clear();
    out.fault = QStringLiteral("кодировката на файла не е разпозната: очаква се UTF-8, UTF-16 с "
                               "BOM или Windows-1251, а ред %1 не е в UTF-8")
                    .arg(lineAt(bytes, firstBadUtf8(bytes)));
    return out;
}

QStringList bankLines(const QString& text) {
    QString t = text;
    // CR LF must be joined before single CRs are replaced, or each CR LF would become two line
    // ends.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    QStringList lines = t.split(u'\n');
    // A line end closes a line and does not open another: "a\n" is one line, "a\n\n" is "a" and an
    // empty one. Empty text gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The view points into the string the reader holds by reference, so that string must outlive the
// reader and stay unchanged while the lines are in use.
bool BankLineReader::next(QStringView* line) {
    const qsizetype n = text_.size();
    if (at_ >= n) return false;
    qsizetype end = at_;
    while (end < n && text_[end] != u'\n' && text_[end] != u'\r')
        ++end;
    *line = QStringView(text_).sliced(at_, end - at_);
    // Steps over the line end, two characters for CR LF and otherwise one. A last line without an
    // end leaves at_ one past the size, which the test at the top takes as finished.
    at_ = end + (end + 1 < n && text_[end] == u'\r' && text_[end + 1] == u'\n' ? 2 : 1);
    ++number_;
    return true;
}

namespace {

QChar entity(const QString& name, bool* known) {
    static const QHash<QString, char16_t> names = {
        {QStringLiteral("nbsp"), 0x00A0},   {QStringLiteral("amp"), u'&'},
        {QStringLiteral("lt"), u'<'},       {QStringLiteral("gt"), u'>'},
        {QStringLiteral("quot"), u'"'},     {QStringLiteral("apos"), u'\''},
        {QStringLiteral("ndash"), 0x2013},  {QStringLiteral("mdash"), 0x2014},
        {QStringLiteral("laquo"), 0x00AB},  {QStringLiteral("raquo"), 0x00BB},
        {QStringLiteral("bdquo"), 0x201E},  {QStringLiteral("ldquo"), 0x201C},
        {QStringLiteral("rdquo"), 0x201D},  {QStringLiteral("lsquo"), 0x2018},
        {QStringLiteral("rsquo"), 0x2019},  {QStringLiteral("hellip"), 0x2026},
        {QStringLiteral("times"), 0x00D7},  {QStringLiteral("divide"), 0x00F7},
        {QStringLiteral("minus"), 0x2212},  {QStringLiteral("le"), 0x2264},
        {QStringLiteral("ge"), 0x2265},     {QStringLiteral("ne"), 0x2260},
        {QStringLiteral("deg"), 0x00B0},    {QStringLiteral("plusmn"), 0x00B1},
        {QStringLiteral("middot"), 0x00B7}, {QStringLiteral("bull"), 0x2022},
        {QStringLiteral("euro"), 0x20AC},   {QStringLiteral("copy"), 0x00A9},
        {QStringLiteral("shy"), 0x00AD},    {QStringLiteral("sup2"), 0x00B2},
        {QStringLiteral("sup3"), 0x00B3},   {QStringLiteral("frac12"), 0x00BD},
        {QStringLiteral("isin"), 0x2208},   {QStringLiteral("notin"), 0x2209},
        {QStringLiteral("cup"), 0x222A},    {QStringLiteral("cap"), 0x2229},
        {QStringLiteral("sube"), 0x2286},   {QStringLiteral("empty"), 0x2205},
        {QStringLiteral("rarr"), 0x2192},   {QStringLiteral("larr"), 0x2190},
    };
    *known = true;
    // Numeric forms come in decimal or hex: "#8211" and "#x2013" both give the en dash. The x may
    // be in either case, while the names in the table must match exactly.
    if (name.startsWith(u'#')) {
        bool ok = false;
        const uint code = name.startsWith(QStringLiteral("#x"), Qt::CaseInsensitive)
                              ? name.mid(2).toUInt(&ok, 16)
                              : name.mid(1).toUInt(&ok, 10);
        // The result is a single QChar, so codes from 0x10000 up, zero and surrogates count as
        // unknown, and the caller leaves the entity as written.
        if (ok && code > 0 && code < 0x10000 && !QChar::isSurrogate(code))
            return QChar(static_cast<char16_t>(code));
        *known = false;
        return {};
    }
    const auto it = names.constFind(name);
    if (it == names.cend()) {
        *known = false;
        return {};
    }
    return QChar(*it);
}

const QStringList& blockTags() {
    static const QStringList tags = {
        QStringLiteral("p"),     QStringLiteral("div"),        QStringLiteral("li"),
        QStringLiteral("ul"),    QStringLiteral("ol"),         QStringLiteral("tr"),
        QStringLiteral("table"), QStringLiteral("blockquote"), QStringLiteral("pre"),
        QStringLiteral("h1"),    QStringLiteral("h2"),         QStringLiteral("h3"),
        QStringLiteral("h4"),    QStringLiteral("h5"),         QStringLiteral("h6"),
        QStringLiteral("hr"),    QStringLiteral("dl"),         QStringLiteral("dt"),
        QStringLiteral("dd")};
    return tags;
}

} // namespace

QString plainFromHtml(const QString& html) {
    QString out;
    bool blank = false; // a blank waits to be written before the next visible character
    // A waiting blank is written only between two characters of the same line. That is how runs
    // shrink to one and blanks at the edges of a line vanish.
    auto put = [&](QChar c) {
        if (blank && !out.isEmpty() && !out.endsWith(u'\n')) out += u' ';
        blank = false;
        out += c;
    };
    // A br always adds a line end and so can leave an empty line; a block adds one only after
    // text. "<p>a</p><p>b</p>" therefore gives "a" and "b" with no gap between them.
    auto lineEnd = [&](bool always) {
        blank = false;
        if (always || (!out.isEmpty() && !out.endsWith(u'\n'))) out += u'\n';
    };
    const qsizetype n = html.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = html[i];
        if (c == u'<') {
            if (html.mid(i, 4) == u"<!--") {
                const qsizetype end = html.indexOf(QStringLiteral("-->"), i + 4);
                // Lands on the closing ">" so that the loop's own step passes it. A comment that
                // is never closed takes the rest of the input with it.
                i = end < 0 ? n : end + 2;
                continue;
            }
            const qsizetype end = html.indexOf(u'>', i + 1);
            if (end < 0) { // a lone "<" is text
                put(c);
                continue;
            }
            QString tag = html.mid(i + 1, end - i - 1).trimmed().toLower();
            const bool closing = tag.startsWith(u'/');
            if (closing) tag.remove(0, 1);
            // The name stops at the first character that is no letter or digit, so "br/" and "p
            // class=x" read as br and p.
            qsizetype nameEnd = 0;
            while (nameEnd < tag.size() && tag[nameEnd].isLetterOrNumber())
                ++nameEnd;
            const QString name = tag.left(nameEnd);
            if (!closing && (name == u"script" || name == u"style")) {
                // What stands inside script and style is not for the reader and may hold "<" of
                // its own, so it is skipped up to the matching end tag, or to the end of the input
                // when there is none.
                const qsizetype close =
                    html.indexOf(QStringLiteral("</") + name, end, Qt::CaseInsensitive);
                const qsizetype closeEnd = close < 0 ? -1 : html.indexOf(u'>', close);
                i = closeEnd < 0 ? n : closeEnd;
                continue;
            }
            // Opening and closing tags are treated alike here. Table cells only ask for a blank,
            // so the cells of a row stay on one line.
            if (name == u"br")
                lineEnd(true);
            else if (blockTags().contains(name))
                lineEnd(false);
            else if (name == u"td" || name == u"th")
                blank = true;
            i = end;
            continue;
        }
        if (c == u'&') {
            const qsizetype semi = html.indexOf(u';', i + 1);
            // The limit keeps a plain "&" from pairing with a semicolon far off in the sentence:
            // at most nine characters may stand between them. Anything not decoded leaves the "&"
            // as text.
            if (semi > i + 1 && semi - i <= 10) {
                bool known = false;
                const QChar e = entity(html.mid(i + 1, semi - i - 1), &known);
                if (known) {
                    put(e);
                    i = semi;
                    continue;
                }
            }
            put(c);
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            blank = true;
            continue;
        }
        put(c);
    }
    QStringList lines = out.split(u'\n');
    for (QString& l : lines) {
        // No-break spaces are turned into plain ones only now, after the collapsing, so
        // "a&nbsp;&nbsp;b" keeps both blanks. At the edges of a line the trim still removes them.
        l.replace(QChar(0x00A0), u' ');
        l = l.trimmed();
    }
    // Only empty lines at the start and end go; those inside the text stay.
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

QString htmlFromPlain(const QString& text) {
    QStringList lines = text.split(u'\n');
    for (QString& l : lines) {
        QString h;
        bool previousBlank = true; // a blank at the line's start would be lost too
        // Each character is escaped once from the source, so a typed "&lt;" becomes "&amp;lt;" and
        // reads back as typed.
        for (QChar c : l) {
            if (c == u'&')
                h += QStringLiteral("&amp;");
            else if (c == u'<')
                h += QStringLiteral("&lt;");
            else if (c == u'>')
                h += QStringLiteral("&gt;");
            else if (c == u' ' && previousBlank)
                h += QStringLiteral("&nbsp;");
            else
                h += c;
            // Every blank after another becomes a no-break one: "a  b" is written "a &nbsp;b",
            // which plainFromHtml gives back with two blanks.
            previousBlank = c == u' ';
        }
        l = h;
    }
    return lines.join(QStringLiteral("<br>"));
}

QString optionLetter(int option) {
    static const char16_t letters[] = u"АБВГДЕ";
    // Options count from 1, so 2 gives "Б"; a number outside 1 to 6 gives an empty string.
    return option >= 1 && option <= 6 ? QString(QChar(letters[option - 1])) : QString();
}

} // namespace izpit
