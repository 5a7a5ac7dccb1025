#include "bank/import.h"

#include "bank/formats.h"
#include "bank/text.h"
#include "content/limits.h"
#include "content/loader.h"
#include "lang/basic.h"
#include "lang/cp1251.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>

namespace izpit {

using namespace Qt::Literals::StringLiterals;

// sortByPlace reads the number back from the start of this text, so the two must keep the same
// wording.
QString bankPlace(int line, const QString& name) {
    QString place = u"ред %1"_s.arg(line);
    if (!name.isEmpty()) place += u", „"_s + name + u"“"_s;
    return place;
}

// The space at the end of each prefix is part of it: the GIFT reader compares the whole prefix and
// cuts off exactly its length. A changed word would keep already exported files from coming back
// whole.
QString answerHelpPrefix() {
    return u"Помощ към отговорите: "_s;
}
QString infoPrefix() {
    return u"Допълнителна информация: "_s;
}
QString helpPrefix() {
    return u"Помощ: "_s;
}
QString weightPrefix() {
    return u"Тежест: "_s;
}

QString tagsPrefix() {
    return u"Изпит: "_s;
}

namespace {
// Neither tag may hold a space, because GIFT writes the tags in one comment separated by spaces.
const QString kAlwaysTag = u"izpit-argument-always-"_s;
const QString kNoSlotTag = u"izpit-no-argument-slot"_s;
} // namespace

QStringList izpitTags(const SourceQuestion& q) {
    QStringList tags;
    // A digit of 1 at that place gives izpit-argument-always-1; a 0, or a mask too short for it,
    // gives no tag.
    if (q.mask.size() > kMaxOptions && q.mask[kMaxOptions] != u'0')
        tags.append(kAlwaysTag + q.mask[kMaxOptions]);
    if (!q.justification) tags.append(kNoSlotTag);
    return tags;
}

// The tag for a missing slot just takes the justification away, so the caller has to set one
// first. Unknown tags are passed over, as is an always tag without exactly one character after its
// prefix.
void applyIzpitTags(const QStringList& tags, SourceQuestion& q) {
    for (const QString& tag : tags) {
        if (tag == kNoSlotTag) q.justification.reset();
        if (tag.startsWith(kAlwaysTag) && tag.size() == kAlwaysTag.size() + 1) {
            q.setAlwaysArgument(true);
            q.mask[kMaxOptions] = tag.back();
        }
    }
}

std::optional<BankFormat> bankFormatNamed(const QString& word) {
    const QString w = word.toLower();
    if (w == u"moodle" || w == u"xml") return BankFormat::Moodle;
    if (w == u"gift") return BankFormat::Gift;
    if (w == u"aiken") return BankFormat::Aiken;
    if (w == u"csv") return BankFormat::Csv;
    return std::nullopt;
}

QString bankFormatTitle(BankFormat format) {
    switch (format) {
    case BankFormat::Moodle:
        return u"Moodle XML"_s;
    case BankFormat::Gift:
        return u"GIFT"_s;
    case BankFormat::Aiken:
        return u"Aiken"_s;
    case BankFormat::Csv:
        return u"CSV"_s;
    }
    return {};
}

namespace {
// Moodle XML is told by its first characters, before the rest of the file is read.
constexpr qsizetype kFormatChars = 4096;

bool startsAsMoodle(const QString& text) {
    const QString start = text.left(kFormatChars).trimmed();
    return start.startsWith(u"<?xml"_s) || start.startsWith(u"<quiz"_s);
}
} // namespace

std::optional<BankFormat> recogniseBankFormat(const QString& text) {
    const QString start = text.left(kFormatChars).trimmed();
    if (startsAsMoodle(text)) return BankFormat::Moodle;
    const QStringList lines = bankLines(text.left(1 << 20));
    QString first;
    for (const QString& l : lines)
        if (!l.trimmed().isEmpty()) {
            first = l.trimmed().toLower();
            break;
        }
    static const QRegularExpression header(
        u"^\"?(въпрос|question)\"?\\s*[;,\\t].*[;,\\t]\\s*\"?(верен|верни|answer|correct)"_s);
    if (header.match(first).hasMatch()) return BankFormat::Csv;
    static const QRegularExpression answer(u"^\\s*(ANSWER|ОТГОВОР)\\s*:"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression option(u"^\\s*[AА]\\s*[).]"_s);
    bool answers = false, options = false;
    for (const QString& l : lines) {
        answers = answers || answer.match(l).hasMatch();
        options = options || option.match(l).hasMatch();
    }
    if (answers && options) return BankFormat::Aiken;
    // Braces not escaped with an answer in them, also one right after the brace.
    static const QRegularExpression gift(u"(^|[^\\\\])\\{[^}]*?(?<!\\\\)[=~][^}]*\\}"_s);
    if (gift.match(text).hasMatch() || start.startsWith(u"::"_s) || text.contains(u"$CATEGORY:"_s))
        return BankFormat::Gift;
    return std::nullopt;
}

// Counts are added up, not notes: one note from BankRead::unread() can stand for many questions.
int ImportResult::skipped() const {
    qsizetype n = 0;
    for (const ImportNote& note : notes)
        n += note.kind == ImportNote::Kind::Skipped ? note.count : 0;
    return static_cast<int>(n);
}

// A question with several changes counts once; its place tells it from the others.
int ImportResult::changed() const {
    QStringList places;
    for (const ImportNote& note : notes)
        if (note.kind == ImportNote::Kind::Changed && !places.contains(note.place))
            places.append(note.place);
    return static_cast<int>(places.size());
}

QStringList ImportResult::report(const QString& file) const {
    QStringList lines;
    if (!fault.isEmpty()) {
        lines.append(file + u": "_s + fault);
        return lines;
    }
    lines.append(u"%1: %2, кодировка %3"_s.arg(file, format ? bankFormatTitle(*format) : QString(),
                                               encoding));
    for (const ImportNote& n : notes) {
        const QString kind = n.kind == ImportNote::Kind::Skipped   ? u"пропуснат"_s
                             : n.kind == ImportNote::Kind::Changed ? u"променен"_s
                                                                   : u"бележка"_s;
        lines.append(u"  %1: %2 — %3"_s.arg(n.place, kind, n.reason));
    }
    lines.append(u"Внесени: %1%2; пропуснати: %3; променени: %4"_s
                     .arg(counted(imported, u"въпрос"_s, u"въпроса"_s))
                     .arg(imported > 0
                              ? u" по "_s + counted(source.options(), u"отговор"_s, u"отговора"_s)
                              : QString())
                     .arg(skipped())
                     .arg(changed()));
    return lines;
}

namespace {

// A picture as the test takes it: JPEG or PNG as it is, another format the program can read
// made into PNG; empty when it cannot be read. A JPEG or PNG is decoded too: one damaged after
// its signature would be imported only for the check to refuse the test.
QByteArray testPicture(const QByteArray& bytes, QString* suffix) {
    // QImageReader opens the buffer itself. For JPEG and PNG the decoded image just shows that the
    // file can be read, and the original bytes go back, so nothing is lost to a second
    // compression.
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    if (image.isNull()) return {};
    if (format == "jpeg" || format == "png") {
        *suffix = format == "png" ? u"png"_s : u"jpg"_s;
        return bytes;
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    *suffix = u"png"_s;
    return out.data();
}

QString quotedList(const QStringList& texts) {
    QStringList q;
    for (const QString& t : texts)
        q.append(u"„"_s + t + u"“"_s);
    return q.join(u", "_s);
}

// In the order of the file, a question's notes in the order they were made.
void sortByPlace(QList<ImportNote>& notes) {
    // A place without a line number counts as 0 and goes first. The sort has to be stable to keep
    // the notes of one question in order.
    static const QRegularExpression number(u"^ред (\\d+)"_s);
    std::stable_sort(notes.begin(), notes.end(), [](const ImportNote& a, const ImportNote& b) {
        return number.match(a.place).captured(1).toInt() <
               number.match(b.place).captured(1).toInt();
    });
}

// Moodle writes a "/" inside a category's name as "//".
QString themeFrom(const QString& category) {
    // The doubled slashes hide behind a private use character while the single ones split the
    // text. $course$/top/A//B gives three parts, the last turned back into A/B.
    QStringList parts =
        QString(category).replace(u"//"_s, QString(QChar(0xE000))).split(u'/', Qt::SkipEmptyParts);
    for (QString& segment : parts)
        segment.replace(QChar(0xE000), u'/');
    // From the deepest category up, the root names and Moodle's default categories are dropped; if
    // nothing is left, importBank takes settings.name.
    while (!parts.isEmpty()) {
        const QString last = parts.last().trimmed();
        if (last.isEmpty() || last.startsWith(u'$') || last == u"top" ||
            last.startsWith(u"Default for"_s) || last.startsWith(u"По подразбиране"_s))
            parts.removeLast();
        else
            return last;
    }
    return {};
}

} // namespace

namespace {
// Questions past a full test named one by one before the rest are only counted.
constexpr int kOverNamed = 10;
} // namespace

qsizetype maxPictureBase64() {
    // Four characters for three bytes, and room for line breaks every 64 of them.
    constexpr qsizetype kChars = (kMaxSourceBytes + 2) / 3 * 4;
    return kChars + kChars / 32 + 16;
}

// Each check either skips the question with a reason or lets it on to the next. place refers into
// item, so item is moved away only at the very end.
void BankRead::add(BankItem item) {
    const QString& place = item.place;
    auto skip = [&](const QString& reason) {
        notes.append({ImportNote::Kind::Skipped, place, reason});
    };
    const auto rightCount = [&] {
        int n = 0;
        for (const BankAnswer& a : item.answers)
            n += a.right;
        return n;
    };
    if (item.text.isEmpty() && item.picture.bytes.isEmpty() && !item.picture.tooLarge)
        return skip(u"въпросът няма текст"_s);
    if (item.answers.size() < kMinOptions)
        return skip(u"въпросът има %1, а нужни са поне %2"_s
                        .arg(counted(item.answers.size(), u"отговор"_s, u"отговора"_s))
                        .arg(kMinOptions));
    if (rightCount() == 0) return skip(u"няма верен отговор"_s);
    // Changes are noted only for a question that is kept.
    QStringList changes;
    // Wrong answers go from the end, so that the indexes still to be visited hold. With a limit of
    // 6 and answers 1 and 8 of 8 right, answers 7 and 6 go and the eighth becomes the sixth.
    if (item.answers.size() > kMaxOptions) {
        const qsizetype had = item.answers.size();
        QStringList removed;
        for (qsizetype i = item.answers.size() - 1; i >= 0 && item.answers.size() > kMaxOptions;
             --i) {
            if (item.answers[i].right) continue;
            removed.prepend(item.answers[i].text);
            item.answers.removeAt(i);
        }
        if (item.answers.size() > kMaxOptions)
            return skip(
                u"въпросът има %1 верни отговора, а в теста има място за %2"_s.arg(rightCount())
                    .arg(kMaxOptions));
        changes.append(u"въпросът има %1 отговора, а тестът позволява най-много %2: "
                       u"премахнати са грешните %3"_s.arg(had)
                           .arg(kMaxOptions)
                           .arg(quotedList(removed)));
    }
    // Checked after the removal, which may have taken the only wrong answers: six right and one
    // wrong under a limit of 6 end here.
    if (rightCount() == item.answers.size()) return skip(u"всички отговори са верни"_s);
    // This check is the last, so over counts only questions that would have been kept.
    if (items.size() >= kQuestionSlots) {
        ++over;
        return skip(
            u"тестът може да има най-много %1 въпроса; вземат се първите %1"_s.arg(kQuestionSlots));
    }
    bool feedback = false;
    // Done after the removal, so that the letters fit the answers that stay. The first line of the
    // feedback gets the letter and the others follow as lines of the explanation.
    for (qsizetype i = 0; i < item.answers.size(); ++i) {
        const QString& f = item.answers[i].feedback;
        if (f.isEmpty()) continue;
        const QStringList fl = f.split(u'\n');
        item.explanation.append(
            u"Отговор %1: %2"_s.arg(optionLetter(static_cast<int>(i) + 1), fl.first()));
        item.explanation += fl.mid(1);
        feedback = true;
    }
    if (feedback)
        changes.append(u"обратната връзка към отделните отговори е добавена в обяснението"_s);
    changes += item.changes;
    for (const QString& c : changes)
        notes.append({ImportNote::Kind::Changed, place, c});
    items.append(std::move(item));
}

// True once ten surplus questions have been named, not as soon as the last slot is taken.
bool BankRead::full() const {
    return over >= kOverNamed;
}

void BankRead::unread(int line, qsizetype count) {
    if (count <= 0) return;
    notes.append({ImportNote::Kind::Skipped, u"ред %1 и нататък"_s.arg(line),
                  u"тестът може да има най-много %1 въпроса; още %2 до края на файла %3"_s
                      .arg(kQuestionSlots)
                      .arg(counted(count, u"въпрос"_s, u"въпроса"_s))
                      .arg(count == 1 ? u"не е прочетен"_s : u"не са прочетени"_s),
                  count});
}

namespace {

// What the file says, read as the format needs it: a Moodle file a piece at a time, the others
// whole; a fault when the text or its format cannot be told.
struct BankFile {
    BankRead read;
    QString encoding;
    std::optional<BankFormat> format;
    QString fault;
    bool needsWindows1251 = false;
};

// A Moodle file is read a piece at a time and may be large; the others are read whole.
constexpr qint64 kMaxWholeBytes = 64 << 20;
constexpr qint64 kMaxMoodleBytes = qint64(1) << 30;

QString tooLarge(qint64 limit) {
    return limit >= (qint64(1) << 30) ? u"файлът е по-голям от %1 GiB"_s.arg(limit >> 30)
                                      : u"файлът е по-голям от %1 MiB"_s.arg(limit >> 20);
}

// The rest of a file whose reader takes the whole text, and that reader's questions.
void readWhole(BankTextStream& stream, QString& text, const ImportSettings& settings,
               BankFile& file) {
    for (QStringView piece = stream.next(); !piece.isEmpty(); piece = stream.next()) {
        text += piece;
        if (stream.bytesRead() > kMaxWholeBytes) {
            file.fault = tooLarge(kMaxWholeBytes);
            return;
        }
    }
    if (!stream.fault().isEmpty() || stream.needsWindows1251()) return;
    file.format = settings.format ? settings.format : recogniseBankFormat(text);
    if (!file.format) {
        file.fault = u"форматът не е разпознат (Moodle XML, GIFT, Aiken или CSV); посочете го с "
                     u"--format"_s;
        return;
    }
    switch (*file.format) {
    case BankFormat::Gift:
        file.read = readGift(text);
        break;
    case BankFormat::Aiken:
        file.read = readAiken(text);
        break;
    case BankFormat::Csv:
        file.read = readCsv(text);
        break;
    case BankFormat::Moodle:
        break;
    }
}

BankFile readBankFile(QIODevice& device, const ImportSettings& settings, bool windows1251) {
    BankFile file;
    const qint64 size = device.size();
    BankTextStream stream(device, settings.pieceBytes, windows1251);
    QString text;
    while (text.size() < kFormatChars)
        if (const QStringView piece = stream.next(); !piece.isEmpty())
            text += piece;
        else
            break;
    // Found Windows-1251 here, the file is read again whatever else was found.
    file.needsWindows1251 = stream.needsWindows1251();
    const bool moodle =
        settings.format ? *settings.format == BankFormat::Moodle : startsAsMoodle(text);
    if (!moodle && size > kMaxWholeBytes) {
        file.fault = tooLarge(kMaxWholeBytes);
        return file;
    }
    if (moodle) {
        file.format = BankFormat::Moodle;
        bool started = false;
        file.read = readMoodle([&]() -> QStringView {
            if (!std::exchange(started, true)) return text;
            return stream.next();
        });
        stream.skipRest();
    } else {
        readWhole(stream, text, settings, file);
        if (!file.fault.isEmpty()) return file;
    }
    file.needsWindows1251 = stream.needsWindows1251();
    if (!stream.fault().isEmpty()) file.fault = stream.fault();
    if (file.fault.isEmpty() && !file.needsWindows1251)
        file.encoding = stream.encoding() + stream.lineEnds();
    return file;
}

// One question of the bank on its way into the test: its number among those kept, the test that
// takes its pictures, and the changes made to it, which follow the reader's notes.
struct QuestionFit {
    const BankItem& item;
    qsizetype number; // from 0
    TestSource& test;
    QList<ImportNote>& changes;
};

// The question's fields and answers as the test has them, with the test's number of options:
// those it lacks are added empty.
SourceQuestion fittedQuestion(const QuestionFit& fit, int options) {
    const BankItem& item = fit.item;
    SourceQuestion q;
    q.help = item.help;
    q.text = item.text;
    q.answerHelp = item.answerHelp;
    q.info = item.info;
    q.justification = u"?"_s;
    q.explanation = item.explanation;
    q.weight = item.weight;
    applyIzpitTags(item.tags, q);
    for (qsizetype i = 0; i < item.answers.size(); ++i) {
        q.options.append(item.answers[i].text);
        q.setRight(static_cast<int>(i) + 1, item.answers[i].right);
    }
    if (q.options.size() < options) {
        QStringList added;
        for (int p = static_cast<int>(q.options.size()) + 1; p <= options; ++p)
            added.append(optionLetter(p));
        fit.changes.append({ImportNote::Kind::Changed, item.place,
                            u"въпросът има %1, а тестът %2: добавени са празни отговори %3"_s
                                .arg(counted(q.options.size(), u"отговор"_s, u"отговора"_s))
                                .arg(options)
                                .arg(added.join(u", "_s))});
        while (q.options.size() < options)
            q.options.append(QString());
    }
    return q;
}

// A picture of the question as a file of the test, named by its use (stem) and the question's
// number; one too large or that cannot be read is left out.
void takePicture(const QuestionFit& fit, const BankPicture& p, const char* stem, QString& name) {
    const QString& place = fit.item.place;
    const QString named = p.name.isEmpty() ? u"(вградена в текста)"_s : u"„"_s + p.name + u"“"_s;
    if (p.tooLarge || p.bytes.size() > kMaxSourceBytes) {
        fit.changes.append({ImportNote::Kind::Changed, place,
                            u"картинката %1 е по-голяма от %2 MiB и е пропусната"_s.arg(named).arg(
                                kMaxSourceBytes >> 20)});
        return;
    }
    if (p.bytes.isEmpty()) return;
    QString suffix;
    const QByteArray bytes = testPicture(p.bytes, &suffix);
    if (bytes.isEmpty()) {
        fit.changes.append(
            {ImportNote::Kind::Changed, place,
             u"картинката %1 не може да бъде прочетена и е пропусната"_s.arg(named)});
        return;
    }
    name = u"%1%2.%3"_s.arg(QString::fromLatin1(stem))
               .arg(fit.number + 1, 2, 10, QLatin1Char('0'))
               .arg(suffix);
    fit.test.pictures.insert(name, bytes);
    // A name with folders in it is never a path here: the picture is kept in the test's own
    // folder, and the teacher is told under which name.
    static const QRegularExpression folders(u"[/\\\\:]|^\\.\\.?$"_s);
    if (p.name.contains(folders))
        fit.changes.append(
            {ImportNote::Kind::Changed, place,
             u"картинката %1 е записана в папката на теста като „%2“"_s.arg(named, name)});
}

// The test the questions kept make, each with as many options as the one with most, and the
// changes this makes to them.
struct FittedTest {
    TestSource source;
    QList<ImportNote> changes;
};

FittedTest testFrom(const BankRead& read, const ImportSettings& settings, BankFormat format) {
    int options = kMinOptions;
    for (const BankItem& item : read.items)
        options = std::max(options, static_cast<int>(item.answers.size()));

    FittedTest fitted;
    TestSource& s = fitted.source;
    s = newTestSource();
    s.questions.clear();
    s.pictures.clear();
    s.code = settings.code.isEmpty() ? codeFromName(settings.name) : settings.code;
    s.theme = themeFrom(read.category);
    if (s.theme.isEmpty()) s.theme = settings.name;
    s.credit = u"Въпросите са внесени от %1 (%2)"_s.arg(settings.name, bankFormatTitle(format));
    for (qsizetype k = 0; k < read.items.size(); ++k) {
        const QuestionFit fit{read.items[k], k, s, fitted.changes};
        SourceQuestion q = fittedQuestion(fit, options);
        takePicture(fit, fit.item.picture, "q", q.picture);
        takePicture(fit, fit.item.explanationPicture, "e", q.explanationPicture);
        s.questions.append(q);
    }
    s.optionCount = QString::number(options);
    s.questionCount = QString::number(s.questions.size());
    return fitted;
}

} // namespace

ImportResult importBank(const QByteArray& bytes, const ImportSettings& settings) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return importBank(buffer, settings);
}

ImportResult importBank(QIODevice& device, const ImportSettings& settings) {
    ImportResult out;
    // A pipe is read whole first: a fault's line is found by reading the file again.
    if (device.isSequential()) {
        const QByteArray bytes = device.read(kMaxWholeBytes + 1);
        if (bytes.size() > kMaxWholeBytes) {
            out.fault = tooLarge(kMaxWholeBytes);
            return out;
        }
        return importBank(bytes, settings);
    }
    if (device.size() > kMaxMoodleBytes) {
        out.fault = tooLarge(kMaxMoodleBytes);
        return out;
    }
    const qint64 origin = device.pos();
    BankFile file = readBankFile(device, settings, false);
    if (file.needsWindows1251) {
        device.seek(origin);
        file = readBankFile(device, settings, true);
    }
    out.encoding = file.encoding;
    out.format = file.format;
    out.fault = file.fault;
    if (!out.fault.isEmpty()) return out;

    const BankRead& read = file.read;
    out.notes = read.notes;
    out.imported = static_cast<int>(read.items.size());
    if (read.items.isEmpty()) {
        sortByPlace(out.notes);
        return out;
    }
    FittedTest test = testFrom(read, settings, *out.format);
    out.source = std::move(test.source);
    out.notes += test.changes;
    sortByPlace(out.notes);
    const qsizetype questions = out.source.questions.size();
    if (questions < kMinQuestions)
        out.notes.append({ImportNote::Kind::Note, u"тестът"_s,
                          u"има %1, а трябва поне %2: добавете още, преди да го проверите"_s
                              .arg(counted(questions, u"въпрос"_s, u"въпроса"_s))
                              .arg(kMinQuestions)});
    return out;
}

// The table follows the Cyrillic letters from U+0430 to U+044F in order, so it needs exactly 32
// entries. A run of other characters becomes one underscore: Химия (9 клас) gives HIMIYA_9_KLAS.
QString codeFromName(const QString& name) {
    static const QStringList latin = {u"a"_s, u"b"_s,  u"v"_s,  u"g"_s,  u"d"_s,   u"e"_s, u"zh"_s,
                                      u"z"_s, u"i"_s,  u"y"_s,  u"k"_s,  u"l"_s,   u"m"_s, u"n"_s,
                                      u"o"_s, u"p"_s,  u"r"_s,  u"s"_s,  u"t"_s,   u"u"_s, u"f"_s,
                                      u"h"_s, u"ts"_s, u"ch"_s, u"sh"_s, u"sht"_s, u"a"_s, u"y"_s,
                                      u"y"_s, u"e"_s,  u"yu"_s, u"ya"_s};
    QString code;
    for (QChar c : name) {
        const QChar lower = c.toLower();
        if (lower.unicode() >= 0x0430 && lower.unicode() <= 0x044F)
            code += latin[lower.unicode() - 0x0430];
        else if ((c.unicode() < 128 && c.isLetterOrNumber()) || c == u'-' || c == u'_')
            code += c;
        else if (!code.endsWith(u'_'))
            code += u'_';
    }
    // Cut to 20 before the ends are trimmed, as the cut itself may leave an underscore last.
    code = code.toUpper().left(20);
    while (code.endsWith(u'_') || code.endsWith(u'-'))
        code.chop(1);
    while (code.startsWith(u'_') || code.startsWith(u'-'))
        code.remove(0, 1);
    return code.isEmpty() ? u"TEST"_s : code;
}

// Accepts 1 to 20 letters, digits, underscores and hyphens. A character beyond ASCII is refused
// when byte1251 gives ? for it, as one with no place in Windows-1251.
bool isTestCode(const QString& code) {
    if (code.isEmpty() || code.size() > 20) return false;
    for (QChar c : code)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-') ||
            (c.unicode() >= 128 && byte1251(c) == '?'))
            return false;
    return true;
}

// An empty string means success, anything else is the reason for the user. A failed write stops
// the rest, but the pictures written before it stay.
QString writeSourceFolder(const TestSource& source, const QString& dir, bool force) {
    if (!QDir().mkpath(dir)) return u"папката „%1“ не може да бъде създадена"_s.arg(dir);
    QMap<QString, QByteArray> files = source.pictures;
    files.insert(u"test.toml"_s, writeTestSource(source).toml);
    // The names are checked before the first write, test.toml among them, so a refusal leaves the
    // files as they were.
    if (!force)
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            if (QFileInfo::exists(dir + u'/' + it.key()))
                return u"„%1“ вече съществува и не е заменен"_s.arg(
                    QDir::toNativeSeparators(dir + u'/' + it.key()));
    // test.toml last: a folder left half written has no test in it.
    files.remove(u"test.toml"_s);
    auto write = [&](const QString& name, const QByteArray& bytes) {
        // QSaveFile writes to a temporary file and puts it in place on commit(), so a failure
        // keeps the old file whole.
        QSaveFile f(dir + u'/' + name);
        if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
            return QString();
        return u"„%1“ не може да бъде записан"_s.arg(QDir::toNativeSeparators(dir + u'/' + name));
    };
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        if (QString fault = write(it.key(), it.value()); !fault.isEmpty()) return fault;
    return write(u"test.toml"_s, writeTestSource(source).toml);
}

} // namespace izpit
