/*
 * Turns the bytes of a file into text a piece at a time, and HTML into plain lines and back.
 * BankTextStream::next() reads into pending_, tells the encoding from the first bytes, decodes up
 * to the last whole character, counts line ends and carries the rest over. When UTF-8 breaks, the
 * file is read again from its starting point, giving either a fault with its line or a request for
 * Windows-1251, which decodeBankText() meets with a second stream. Both readings count lines with
 * Lines, so their numbers agree. The HTML functions work on strings and share no state with the
 * stream.
 */
#include "bank/text.h"

#include "lang/cp1251.h"

#include <QBuffer>
#include <QHash>
#include <QStringDecoder>
#include <QStringList>

#include <cstring>

namespace izpit {

namespace {

// Windows-1251 is taken only when its high bytes read as Cyrillic text: letters, mostly small
// ones (KOI8-R has them the other way round), and the usual quotes and dashes between them.
// Counted a piece at a time.
struct Letters1251 {
    qint64 small = 0, capital = 0, other = 0;
    bool refused = false; // 0x98 is no character in Windows-1251

    void take(QByteArrayView bytes) {
        for (char ch : bytes) {
            const auto b = static_cast<unsigned char>(ch);
            // ASCII bytes mean the same in UTF-8 and Windows-1251, so they say nothing for or
            // against and stay out of the counts.
            if (b < 0x80) continue;
            if (b >= 0xE0 || b == 0xB8)
                ++small;
            else if (b >= 0xC0 || b == 0xA8)
                ++capital;
            else if (b == 0x98)
                refused = true;
            else
                ++other;
        }
    }
    bool cyrillic() const {
        const qint64 letters = small + capital;
        // At most one other high byte to four letters: 8 letters with 2 dashes pass, 7 letters
        // with 2 do not. Without a single letter the answer is no, so a file of stray symbols is
        // not taken for Cyrillic.
        return !refused && letters > 0 && other * 4 <= letters && small >= capital;
    }
};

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
        // least is the smallest code that needs this many bytes; a smaller one was written longer
        // than necessary.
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
        // Checked before the bytes after the first are touched, so a character cut off by the end
        // is reported at its first byte and nothing past the view is read.
        if (i + length > n) return i;
        for (int k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xC0) != 0x80) return i;
            code = code << 6 | (d & 0x3F);
        }
        // C0 AF gives code 0x2F, below the 0x80 that two bytes start from, so it is refused; ED A0
        // 80 gives 0xD800, half of a UTF-16 pair, and is refused too.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
        i += length;
    }
    return -1;
}

// The bytes up to the last whole UTF-8 character: one the piece cuts short waits for the next.
qsizetype wholeUtf8(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    // Steps back over at most three continuation bytes to the byte that starts the last character.
    // For a piece ending in E2 82 it is found at back 2 and announces 3 bytes, so the result is n
    // - 2 and both bytes wait.
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(bytes[n - back]);
        if ((c & 0xC0) == 0x80) continue;
        const int length = (c & 0xE0) == 0xC0   ? 2
                           : (c & 0xF0) == 0xE0 ? 3
                           : (c & 0xF8) == 0xF0 ? 4
                                                : 1;
        return length > back ? n - back : n;
    }
    // No starting byte among the last three: either a whole four-byte character or broken text.
    // Nothing is held back, so broken text reaches the decoder and shows as an error instead of
    // waiting for ever.
    return n;
}

// Half of a UTF-16 pair standing alone, or -1.
qsizetype loneSurrogate(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return i;
    }
    return -1;
}

// How much of a piece to read: no more than a file of known size still holds, so that a small
// file gets a buffer of its size, not of a whole piece.
qint64 pieceToRead(const QIODevice& device, qint64 pieceBytes) {
    // A sequential device has no size to subtract from, so the full piece is asked for.
    if (device.isSequential()) return pieceBytes;
    return std::min<qint64>(pieceBytes, std::max<qint64>(device.size() - device.pos(), 0));
}

// A second reading of the raw bytes, for a fault found on the way: the lines of the first
// zero byte and of the first byte that breaks UTF-8, and whether the whole reads as Cyrillic.
struct RawBytes {
    int zeroLine = 0; // 0 when there is none
    int badLine = 1;
    Letters1251 letters;
};

// Without a BOM a zero byte outranks the rest: once it is found nothing else is needed.
RawBytes readRaw(QIODevice& device, qint64 origin, qsizetype pieceBytes, bool zeroEnds) {
    RawBytes raw;
    device.seek(origin);
    BankTextStream::Lines lines;
    QByteArray bytes;
    bool bad = false;
    // The end is known from a read that returns nothing; that last round also takes the bytes held
    // back as an unfinished character, so a file cut short in mid-character still gets its bad
    // line.
    for (bool end = false; !end && !(zeroEnds && raw.zeroLine);) {
        const QByteArray more = device.read(pieceToRead(device, pieceBytes));
        end = more.isEmpty();
        bytes += more;
        const QByteArrayView whole =
            QByteArrayView(bytes).first(end ? bytes.size() : wholeUtf8(bytes));
        // lineOf() adds the part of this piece before the fault to the lines of earlier pieces, so
        // both searches must come before lines.take(whole), or this piece would be counted twice.
        if (const qsizetype zero = raw.zeroLine ? -1 : whole.indexOf('\0'); zero >= 0)
            raw.zeroLine = lines.lineOf(whole, zero);
        if (const qsizetype at = bad ? -1 : firstBadUtf8(whole); at >= 0) {
            raw.badLine = lines.lineOf(whole, at);
            bad = true;
        }
        raw.letters.take(whole);
        lines.take(whole);
        bytes.remove(0, whole.size());
    }
    return raw;
}

} // namespace

namespace {

template <typename Unit>
void takeLines(BankTextStream::Lines& lines, const Unit* units, qsizetype n) {
    // Most pieces have no CR: their LFs are only counted, in a loop the compiler can widen.
    qsizetype lf = 0, cr = 0;
    for (qsizetype i = 0; i < n; ++i) {
        lf += units[i] == '\n';
        cr += units[i] == '\r';
    }
    // A CR left by the previous piece needs the slow loop even when this piece has none, because
    // its first unit settles what that CR was. An empty piece settles nothing and leaves afterCr
    // as it is.
    if (cr == 0 && !(lines.afterCr && n > 0)) {
        lines.lf += lf;
        lines.line += static_cast<int>(lf);
        return;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<char16_t>(units[i]);
        // Units above CR end no line, so most text is passed over with this one test.
        if (c > u'\r' && !lines.afterCr) continue;
        if (lines.afterCr) {
            lines.afterCr = false;
            ++lines.line;
            if (c == u'\n') {
                ++lines.crlf;
                continue;
            }
            // Not followed by LF, so the CR stood alone. The current unit is still to be looked at
            // below: in "\r\r" the second CR sets afterCr again.
            ++lines.cr;
        }
        if (c == u'\n') {
            ++lines.lf;
            ++lines.line;
        } else if (c == u'\r') {
            lines.afterCr = true;
        }
    }
}

template <typename Unit>
int lineAt(BankTextStream::Lines lines, const Unit* units, qsizetype n, qsizetype at) {
    takeLines(lines, units, std::min(at, n));
    const bool crAlone = lines.afterCr && (at >= n || static_cast<char16_t>(units[at]) != u'\n');
    return lines.line + crAlone;
}

} // namespace

void BankTextStream::Lines::take(QStringView text) {
    takeLines(*this, text.utf16(), text.size());
}
void BankTextStream::Lines::take(QByteArrayView bytes) {
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    // The quick search below knows LF alone, so it is used when there is no CR in the piece and
    // none pending from the piece before.
    if (afterCr || std::memchr(at, '\r', bytes.size())) {
        takeLines(*this, reinterpret_cast<const unsigned char*>(at), bytes.size());
        return;
    }
    while (at < end && (at = static_cast<const char*>(std::memchr(at, '\n', end - at)))) {
        ++lf;
        ++line;
        ++at;
    }
}
int BankTextStream::Lines::lineOf(QStringView text, qsizetype at) const {
    return lineAt(*this, text.utf16(), text.size(), at);
}
int BankTextStream::Lines::lineOf(QByteArrayView bytes, qsizetype at) const {
    return lineAt(*this, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), at);
}

// Reading starts at the device's present position, and a second reading returns there. A caller
// that makes another stream on the same device must first move it back. A piece is at least one
// byte, since a read of zero bytes would be taken for the end.
BankTextStream::BankTextStream(QIODevice& device, qsizetype pieceBytes, bool windows1251)
    : device_(device), origin_(device.pos()), pieceBytes_(std::max<qsizetype>(pieceBytes, 1)) {
    if (windows1251) kind_ = Kind::Windows1251;
}

// Runs once, while the encoding is unknown, and takes the BOM off pending_. A stream opened as
// Windows-1251 already has its kind and never comes here.
void BankTextStream::start() {
    if (pending_.startsWith("\xEF\xBB\xBF")) {
        kind_ = Kind::Utf8Bom;
        pending_.remove(0, 3);
    } else if (pending_.startsWith("\xFF\xFE") || pending_.startsWith("\xFE\xFF")) {
        kind_ = pending_.startsWith("\xFF\xFE") ? Kind::Utf16Le : Kind::Utf16Be;
        pending_.remove(0, 2);
    } else {
        kind_ = Kind::Utf8;
    }
}

qsizetype BankTextStream::wholeUpTo() const {
    // No more bytes will come, so an unfinished character is handed to the decoder as well and
    // shows up as an error.
    if (end_) return pending_.size();
    switch (kind_) {
    case Kind::Utf8Bom:
    case Kind::Utf8:
        return wholeUtf8(pending_);
    case Kind::Utf16Le:
    case Kind::Utf16Be: {
        // Whole code units, and a pair's first half waits for its second.
        qsizetype n = pending_.size() & ~qsizetype(1);
        // With 5 bytes pending n is 4; if the last two of those are the first half of a pair, n
        // drops to 2 and three bytes wait for the next read.
        if (n >= 2) {
            const auto a = static_cast<unsigned char>(pending_[n - 2]);
            const auto b = static_cast<unsigned char>(pending_[n - 1]);
            if (QChar::isHighSurrogate(kind_ == Kind::Utf16Le ? b << 8 | a : a << 8 | b)) n -= 2;
        }
        return n;
    }
    default:
        return pending_.size();
    }
}

void BankTextStream::zeroFound(int line) {
    fault_ = QStringLiteral("файлът не е текст (или е в UTF-16 без BOM): ред %1 има нулев байт; "
                            "запишете го като UTF-8")
                 .arg(line);
}

// Picks between the possible explanations once the decoder has met an error. A BOM settles that
// the file was meant as UTF-8, so Windows-1251 is considered only without one. The second reading
// covers the whole file, so a zero byte beyond the broken place is still found and named first.
void BankTextStream::utf8Broke() {
    const RawBytes raw = readRaw(device_, origin_, pieceBytes_, kind_ == Kind::Utf8);
    if (kind_ == Kind::Utf8Bom) {
        fault_ = QStringLiteral("файлът започва с BOM на UTF-8, но ред %1 не е в UTF-8")
                     .arg(raw.badLine);
    } else if (raw.zeroLine) {
        zeroFound(raw.zeroLine);
    } else if (raw.letters.cyrillic()) {
        needs1251_ = true;
    } else {
        fault_ = QStringLiteral("кодировката на файла не е разпозната: очаква се UTF-8, UTF-16 "
                                "с BOM или Windows-1251, а ред %1 не е в UTF-8")
                     .arg(raw.badLine);
    }
}

// Decodes the first whole bytes of pending_ into piece_ but leaves them in pending_: next() still
// needs them for counting lines. UTF-8 stops at its first error, while UTF-16 notes it and goes
// on, the fault being set at the end.
void BankTextStream::decodePiece(qsizetype whole) {
    const QByteArrayView bytes = QByteArrayView(pending_).first(whole);
    if (kind_ == Kind::Windows1251) {
        piece_ = decode1251(pending_.first(whole));
        return;
    }
    // Only the file's own BOM is dropped: U+FEFF at the start of a later piece is text.
    QStringConverter::Flags flags = QStringConverter::Flag::Stateless;
    if (!first_) flags |= QStringConverter::Flag::ConvertInitialBom;
    const bool utf8 = kind_ == Kind::Utf8 || kind_ == Kind::Utf8Bom;
    QStringDecoder decoder(utf8                     ? QStringConverter::Utf8
                           : kind_ == Kind::Utf16Le ? QStringConverter::Utf16LE
                                                    : QStringConverter::Utf16BE,
                           flags);
    // requiredSpace() is an upper bound, so the string is cut to what was really written
    // afterwards.
    piece_.resize(decoder.requiredSpace(whole));
    const QChar* end = decoder.appendToBuffer(piece_.data(), bytes);
    piece_.resize(end - piece_.constData());
    if (utf8 && decoder.hasError()) {
        // Text decoded around the error must not be given out as a piece.
        piece_.resize(0);
        utf8Broke();
        return;
    }
    if (utf8) return;
    utf16Broken_ = utf16Broken_ || decoder.hasError();
    // Only the first lone half is kept. lines_ does not hold this piece yet, as lineOf() expects;
    // next() adds it after this returns.
    if (const qsizetype lone = loneLine_ ? -1 : loneSurrogate(piece_); lone >= 0)
        loneLine_ = lines_.lineOf(QStringView(piece_), lone);
}

QStringView BankTextStream::next() {
    // Goes round until there is text to return, because an empty piece means the end to the
    // caller. Once a fault or needs1251_ is set the device is not read here again, which matters
    // because the second reading has moved its position.
    while (!end_ && fault_.isEmpty() && !needs1251_) {
        // A BOM is told from the first three bytes, whatever the size of a piece. The bytes are
        // read after those of a character the last piece left.
        const qsizetype carried = pending_.size();
        const qsizetype wanted = pieceToRead(
            device_, kind_ == Kind::Unknown ? std::max<qsizetype>(pieceBytes_, 3) : pieceBytes_);
        pending_.resize(carried + wanted);
        const qint64 got = std::max<qint64>(device_.read(pending_.data() + carried, wanted), 0);
        pending_.resize(carried + got);
        // The end shows one round after the last bytes, in a read that gives nothing. That extra
        // round decodes what was carried over and makes the final UTF-16 check.
        end_ = got == 0;
        read_ += got;
        if (kind_ == Kind::Unknown) {
            // A device may give fewer bytes than asked for, so reading goes on until three are
            // there; a file shorter than that is judged at its end.
            if (!end_ && pending_.size() < 3) continue;
            start();
        }
        // Zero is a valid character in UTF-8, so the decoder would not object. A stream opened as
        // Windows-1251 skips this: utf8Broke() asks for one only after finding no zero byte in the
        // whole file.
        if (kind_ == Kind::Utf8 && QByteArrayView(pending_).contains('\0')) {
            zeroFound(readRaw(device_, origin_, pieceBytes_, true).zeroLine);
            break;
        }
        const qsizetype whole = wholeUpTo();
        // With a small piece there may be no whole character yet: at one byte a piece, a two-byte
        // letter takes two rounds.
        if (whole == 0 && !end_) continue;
        decodePiece(whole);
        if (!fault_.isEmpty() || needs1251_) break;
        first_ = false;
        // Line ends are the same bytes in UTF-8 and Windows-1251, and found faster there.
        if (kind_ == Kind::Utf16Le || kind_ == Kind::Utf16Be)
            lines_.take(QStringView(piece_));
        else
            lines_.take(QByteArrayView(pending_).first(whole));
        pending_.remove(0, whole);
        // The BOM's two bytes are in read_ but do not change whether it is odd. Without a known
        // lone half the last line is named, a CR at the very end counting as its line end. The
        // last text, if there is any, is still returned with the fault already set.
        if (end_ && (kind_ == Kind::Utf16Le || kind_ == Kind::Utf16Be) &&
            (utf16Broken_ || loneLine_ || read_ % 2 != 0))
            fault_ = QStringLiteral("файлът започва с BOM на UTF-16, но ред %1 не е в UTF-16 "
                                    "(знак без своята двойка или нечетен брой байтове)")
                         .arg(loneLine_ ? loneLine_ : lines_.line + lines_.afterCr);
        if (!piece_.isEmpty()) return piece_;
    }
    piece_.resize(0);
    return {};
}

// Afterwards fault() and lineEnds() speak for the whole file, unless a fault or the need for
// Windows-1251 stopped the reading early.
void BankTextStream::skipRest() {
    while (!next().isEmpty()) {
    }
}

QString BankTextStream::encoding() const {
    switch (kind_) {
    case Kind::Utf8Bom:
        return QStringLiteral("UTF-8 с BOM");
    case Kind::Utf16Le:
        return QStringLiteral("UTF-16 LE с BOM");
    case Kind::Utf16Be:
        return QStringLiteral("UTF-16 BE с BOM");
    case Kind::Windows1251:
        return QStringLiteral("Windows-1251");
    default:
        return QStringLiteral("UTF-8");
    }
}

QString BankTextStream::lineEnds() const {
    QStringList kinds;
    if (lines_.crlf) kinds << QStringLiteral("CR LF");
    if (lines_.lf) kinds << QStringLiteral("LF");
    // A CR that ends the file never meets a next unit, so it is still in afterCr and not in cr.
    if (lines_.cr || lines_.afterCr) kinds << QStringLiteral("CR");
    return kinds.isEmpty() ? QString()
                           : QStringLiteral(", редове ") + kinds.join(QStringLiteral(" и "));
}

BankText decodeBankText(const QByteArray& bytes) {
    BankText out;
    // The second round happens only when the first asked for Windows-1251. Each has its own
    // buffer, so that it starts from the first byte.
    for (const bool windows1251 : {false, true}) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        BankTextStream stream(buffer, 1 << 20, windows1251);
        // The first round may have added good pieces before UTF-8 broke; they would otherwise
        // stand twice.
        out.text.clear();
        for (QStringView piece = stream.next(); !piece.isEmpty(); piece = stream.next())
            out.text += piece;
        if (stream.needsWindows1251()) continue;
        out.fault = stream.fault();
        if (out.fault.isEmpty())
            out.encoding = stream.encoding();
        else
            out.text.clear();
        break;
    }
    return out;
}

QStringList bankLines(const QString& text) {
    QString t = text;
    // CR LF goes first: were CR replaced before it, every CR LF would become two line ends and
    // give an empty line between.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    QStringList lines = t.split(u'\n');
    // A line end closes a line and does not open another: "a\n" is one line and "a\n\n" is two,
    // the second empty. Empty text gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The view given out points into the caller's string, which the reader holds by reference, so that
// string must outlive the reader and stay unchanged. Past the end *line is left untouched.
bool BankLineReader::next(QStringView* line) {
    const qsizetype n = text_.size();
    if (at_ >= n) return false;
    qsizetype end = at_;
    while (end < n && text_[end] != u'\n' && text_[end] != u'\r')
        ++end;
    *line = QStringView(text_).sliced(at_, end - at_);
    // Steps over the line end, two units for CR LF and otherwise one. After a last line without an
    // end at_ becomes n + 1, which the test at the top takes as finished.
    at_ = end + (end + 1 < n && text_[end] == u'\r' && text_[end + 1] == u'\n' ? 2 : 1);
    ++number_;
    return true;
}

namespace {

// Takes the name without its "&" and ";". Named entities are matched in their exact case; *known
// tells a failure from a character, as the return value alone cannot.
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
    if (name.startsWith(u'#')) {
        bool ok = false;
        const uint code = name.startsWith(QStringLiteral("#x"), Qt::CaseInsensitive)
                              ? name.mid(2).toUInt(&ok, 16)
                              : name.mid(1).toUInt(&ok, 10);
        // The result is a single QChar, so codes from 0x10000 up and halves of a pair are refused,
        // and the caller leaves them as written. "&#1041;" and "&#x411;" both give Б.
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

// Names are in lower case, as plainFromHtml() makes them before looking here. An opening and a
// closing tag alike end the line.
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

// One pass builds out, with runs of blanks reduced to the blank flag, and a second pass tidies its
// lines. A tag becomes a line end, a blank or nothing, and what is no tag or known entity stays as
// text.
QString plainFromHtml(const QString& html) {
    QString out;
    bool blank = false; // a blank waits to be written before the next visible character
    // A waiting blank is dropped at the start of the text or of a line, so indentation in the HTML
    // does not come through.
    auto put = [&](QChar c) {
        if (blank && !out.isEmpty() && !out.endsWith(u'\n')) out += u' ';
        blank = false;
        out += c;
    };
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
                // Left on the last character of "-->", since the loop steps on by one. A comment
                // that is never closed takes the rest of the text with it.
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
            qsizetype nameEnd = 0;
            // Stops at the first blank, slash or other sign, so "br/" and "p class=..." give their
            // bare names; digits belong to a name because of h1 to h6.
            while (nameEnd < tag.size() && tag[nameEnd].isLetterOrNumber())
                ++nameEnd;
            const QString name = tag.left(nameEnd);
            if (!closing && (name == u"script" || name == u"style")) {
                // Searched as plain text, because what a script or style holds may contain "<"
                // that starts no tag. Without a closing tag everything after it is dropped.
                const qsizetype close =
                    html.indexOf(QStringLiteral("</") + name, end, Qt::CaseInsensitive);
                const qsizetype closeEnd = close < 0 ? -1 : html.indexOf(u'>', close);
                i = closeEnd < 0 ? n : closeEnd;
                continue;
            }
            // A break ends the line even when it is empty, so two of them leave an empty line.
            // Blocks end it only when something is on it: "<p>a</p><p>b</p>" gives a and b with
            // one line end between. A table cell gives a blank, which keeps neighbouring cells
            // apart.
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
            // At most nine characters may stand between "&" and ";", so an ampersand in ordinary
            // text is not paired with a semicolon far behind it.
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
        // No-break spaces went through put() as visible characters, so a run of them was not
        // collapsed: "a&nbsp;&nbsp;b" keeps two blanks. Here they become plain ones, and a line
        // holding nothing else becomes empty.
        l.replace(QChar(0x00A0), u' ');
        l = l.trimmed();
    }
    // Empty lines go from both ends of the text, while those between lines of text stay.
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

// Each line end becomes a br, which plainFromHtml() turns back into a line end even when lines are
// empty. Characters are replaced one by one, so the "&" of an entity just written is not escaped
// again.
QString htmlFromPlain(const QString& text) {
    QStringList lines = text.split(u'\n');
    for (QString& l : lines) {
        QString h;
        // In a run of blanks the first stays plain and the others become no-break spaces: "a  b"
        // is written "a &nbsp;b" and reads back with both blanks.
        bool previousBlank = true; // a blank at the line's start would be lost too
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
            previousBlank = c == u' ';
        }
        l = h;
    }
    return lines.join(QStringLiteral("<br>"));
}

// Option 2 gives "Б"; a number outside 1 to 6 gives an empty string instead of reading beyond the
// letters.
QString optionLetter(int option) {
    static const char16_t letters[] = u"АБВГДЕ";
    return option >= 1 && option <= 6 ? QString(QChar(letters[option - 1])) : QString();
}

} // namespace izpit
