/*
 * Turns the text of test.toml into a TestSource and back. Reading parses the TOML, copies the
 * known keys into fields, then scans the same text again for comments, which the parser does not
 * keep; the folder reader goes on to load the pictures named. Writing goes through one Writer,
 * which notes for each line the question and key it came from, so that a line number leads back to
 * a field. In both directions 0 stands for the [test] table and questions count from 1.
 */
#include "content/test_source.h"

#include "content/limits.h"
#include "content/loader.h"
#include "lang/basic.h"
#include "lang/toml_errors.h"
#include "platform/names.h"

#include <QFile>
#include <QStringDecoder>

#include <toml++/toml.h>

namespace izpit {

// --- questions -------------------------------------------------------------------------------

bool SourceQuestion::isRight(int option) const {
    // Option p is digit p - 1 of the mask, and only "1" marks it right. A mask read from a file
    // may have any length, so a digit it lacks counts as not right.
    return option >= 1 && option <= kMaxOptions && option <= mask.size() &&
           mask[option - 1] == u'1';
}

void SourceQuestion::setRight(int option, bool right) {
    if (option < 1 || option > kMaxOptions) return;
    // A short mask is first filled with zeros to seven digits: "01" with option 4 set right
    // becomes "0100000", then "0101000".
    while (mask.size() < kMaxOptions + 1)
        mask.append(u'0');
    mask[option - 1] = right ? u'1' : u'0';
}

int SourceQuestion::rightCount() const {
    int n = 0;
    for (int p = 1; p <= kMaxOptions; ++p)
        n += isRight(p);
    return n;
}

bool SourceQuestion::alwaysArgument() const {
    // The digit at index kMaxOptions follows those of the options. A mask too short to have it
    // asks for nothing.
    return mask.size() > kMaxOptions && mask[kMaxOptions] != u'0';
}

void SourceQuestion::setAlwaysArgument(bool always) {
    if (always == alwaysArgument()) return; // keeps a digit other than "1" that a file had
    while (mask.size() < kMaxOptions + 1)
        mask.append(u'0');
    mask[kMaxOptions] = always ? u'1' : u'0';
}

int TestSource::options() const {
    const auto n = strictNumber(optionCount);
    // The range is tested before the cast, and a fraction fails the rounding test: 4.5 rounds to
    // 4, which differs, so the result is 0.
    if (!n || *n < kMinOptions || *n > kMaxOptions || roundHalfEven(*n) != *n) return 0;
    return static_cast<int>(*n);
}

void TestSource::setOptions(int n) {
    n = std::clamp(n, kMinOptions, kMaxOptions);
    optionCount = QString::number(n);
    for (SourceQuestion& q : questions) {
        while (q.options.size() < n)
            q.options.append(QString());
        while (q.options.size() > n)
            q.options.removeLast();
        // Options past n lose their right mark too: going down to 3, mask "0101000" becomes
        // "0100000". The isRight() test keeps setRight() from padding a short mask that has
        // nothing to clear, and the seventh digit is not touched.
        for (int p = n + 1; p <= kMaxOptions; ++p)
            if (q.isRight(p)) q.setRight(p, false);
    }
}

SourcePlace WrittenSource::place(int line) const {
    return line >= 1 && line <= lines.size() ? lines[line - 1] : SourcePlace{};
}

// --- writing ---------------------------------------------------------------------------------

namespace {

// Writes a TOML basic string. Line breaks are escaped, so a value stays on one line of the file
// and Writer can note one place for each line.
QString quoted(const QString& text) {
    QString out(1, u'"');
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

// A list fits on its key's line when it is short.
constexpr qsizetype kOneLineList = 100;

// Builds the text and the list of places side by side. Text is added only in line(), which adds
// one place with it, so the two stay in step.
class Writer {
  public:
    // Moves the result out, so this must be the last call on a Writer.
    WrittenSource take() {
        out_.toml = text_.toUtf8();
        return std::move(out_);
    }

    // The text passed in must hold no line feed of its own, or the places of the lines after it
    // would be wrong.
    void line(const QString& text, SourcePlace place = {}) {
        text_ += text;
        text_ += u'\n';
        out_.lines.append(place);
    }
    void comments(const QStringList& lines, int question, const QString& key) {
        for (const QString& c : lines)
            line(c, {question, key});
    }
    void text(int question, const QString& key, const QString& value) {
        line(key + QStringLiteral(" = ") + quoted(value), {question, key});
    }
    void list(int question, const QString& key, const QStringList& items, bool oneLineWhenShort) {
        QStringList q;
        // Counts the key and each quoted item, with two more for its separator. Four options of 20
        // plain letters under "options" come to 7 + 4 * 24 = 103, over the limit, so each goes on
        // its own line.
        qsizetype length = key.size();
        for (const QString& item : items) {
            q.append(quoted(item));
            length += q.last().size() + 2;
        }
        if (items.isEmpty() || (oneLineWhenShort && length <= kOneLineList)) {
            line(key + QStringLiteral(" = [") + q.join(QStringLiteral(", ")) + u']',
                 {question, key});
            return;
        }
        // The two bracket lines belong to the list as a whole, with item -1, and each line between
        // them to its element. TOML allows the comma after the last one.
        line(key + QStringLiteral(" = ["), {question, key});
        for (qsizetype i = 0; i < q.size(); ++i)
            line(QStringLiteral("  ") + q[i] + u',', {question, key, static_cast<int>(i)});
        line(QStringLiteral("]"), {question, key});
    }

  private:
    QString text_;
    WrittenSource out_;
};

} // namespace

WrittenSource writeTestSource(const TestSource& s) {
    Writer w;
    if (!s.headerComments.isEmpty()) {
        w.comments(s.headerComments, -1, {});
        // This blank line is what CommentScanner goes by to part the file's comments from those of
        // [test].
        w.line({});
    }
    auto testText = [&](const char* key, const QString& value) {
        const QString k = QString::fromLatin1(key);
        w.comments(s.comments.value(k), 0, k);
        w.text(0, k, value);
    };
    auto testList = [&](const char* key, const QStringList& value) {
        // An empty list can be left out, since the reader gives an empty list for a missing key.
        if (value.isEmpty()) return;
        const QString k = QString::fromLatin1(key);
        w.line({});
        w.comments(s.comments.value(k), 0, k);
        w.list(0, k, value, false);
    };
    w.comments(s.comments.value(QString()), 0, {});
    w.line(QStringLiteral("[test]"), {0, {}});
    testText("subject", s.subject);
    testText("theme", s.theme);
    testText("credit", s.credit);
    testText("code", s.code);
    // A count of "12" with 13 questions is written as "13"; a count that agrees keeps the text it
    // had.
    const auto declared = strictNumber(s.questionCount);
    testText("questions", declared && *declared == s.questions.size()
                              ? s.questionCount
                              : QString::number(s.questions.size()));
    testText("options", s.optionCount);
    // Captions are written whenever present, even if empty, so that absent and empty stay apart.
    // An empty picture name means no picture and is left out.
    if (s.masksCaption) testText("masks_caption", *s.masksCaption);
    if (s.weightsCaption) testText("weights_caption", *s.weightsCaption);
    if (!s.startPicture.isEmpty()) testText("start_picture", s.startPicture);
    testList("remarks", s.remarks);
    testList("introduction", s.introduction);
    testList("literature", s.literature);
    testList("material", s.material);

    for (qsizetype i = 0; i < s.questions.size(); ++i) {
        const SourceQuestion& q = s.questions[i];
        const int k = static_cast<int>(i) + 1;
        auto text = [&](const char* key, const QString& value) {
            const QString name = QString::fromLatin1(key);
            w.comments(q.comments.value(name), k, name);
            w.text(k, name, value);
        };
        auto list = [&](const char* key, const QStringList& value, bool oneLine) {
            const QString name = QString::fromLatin1(key);
            w.comments(q.comments.value(name), k, name);
            w.list(k, name, value, oneLine);
        };
        w.line({});
        w.comments(q.comments.value(QString()), k, {});
        w.line(QStringLiteral("[[question]]"), {k, {}});
        text("help", q.help);
        text("text", q.text);
        text("answer_help", q.answerHelp);
        // Of a question's lists only the options may share one line; a filled explanation gets a
        // line for each row.
        list("options", q.options, true);
        // An empty justification still makes an argument slot, so it is written; only an absent
        // one is skipped.
        if (q.justification) text("justification", *q.justification);
        text("info", q.info);
        list("explanation", q.explanation, false);
        text("mask", q.mask);
        text("weight", q.weight);
        if (!q.picture.isEmpty()) text("picture", q.picture);
        if (!q.explanationPicture.isEmpty()) text("explanation_picture", q.explanationPicture);
        if (q.pictureFlag) text("picture_flag", *q.pictureFlag);
        if (q.explanationPictureFlag) text("explanation_picture_flag", *q.explanationPictureFlag);
    }
    return w.take();
}

// --- reading ---------------------------------------------------------------------------------

namespace {

// UTF-8 as it stands: QString::fromUtf8 drops a U+FEFF at the start, so that a text beginning
// with one (a BOM left inside a bank pasted together from files) lost it once saved and read.
QString fromToml(std::string_view s) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
}

// A value as text: a number or a truth value written without quotes is taken as its text, so
// that a file with weight = 2 opens and is saved as the loader wants it.
std::optional<QString> textOf(const toml::node* n) {
    if (!n) return std::nullopt;
    if (auto s = n->as_string()) return fromToml(s->get());
    if (auto i = n->as_integer()) return QString::number(i->get());
    if (auto f = n->as_floating_point()) return QString::number(f->get());
    if (auto b = n->as_boolean()) return b->get() ? QStringLiteral("1") : QStringLiteral("0");
    // A list, table or date has no text form here, so its key reads as if it were absent.
    return std::nullopt;
}

QString text(const toml::table& t, const char* key) {
    return textOf(t.get(key)).value_or(QString());
}

// A single value without brackets becomes a list of one. An element with no text form becomes an
// empty text instead of being skipped, so the elements after it keep their row numbers.
QStringList list(const toml::table& t, const char* key) {
    QStringList out;
    const toml::node* n = t.get(key);
    if (!n) return out;
    if (const toml::array* a = n->as_array()) {
        for (const toml::node& e : *a)
            out.append(textOf(&e).value_or(QString()));
    } else if (auto s = textOf(n)) {
        out.append(*s);
    }
    return out;
}

// Whole-line comments of the file, each group kept with the key or table header below it.
// A small scanner follows strings and brackets, so that a "#" inside a text or a line inside
// a list is never taken for a comment or a key.
class CommentScanner {
  public:
    explicit CommentScanner(TestSource& source) : source_(source) {}

    void scan(const QString& text) {
        const QStringList lines = text.split(u'\n');
        for (QString l : lines) {
            // Files with CRLF line ends leave the carriage return here, and it would otherwise be
            // kept in the comments.
            if (l.endsWith(u'\r')) l.chop(1);
            scanLine(l);
        }
    }

  private:
    enum class In { Nothing, Basic, Literal, MultiBasic, MultiLiteral };

    void scanLine(const QString& l) {
        const QString trimmed = l.trimmed();
        // A line can be a comment, header or key only outside strings and lists; other lines go
        // straight to follow().
        if (state_ == In::Nothing && depth_ == 0) {
            if (trimmed.startsWith(u'#')) {
                pending_.append(l);
                return;
            }
            if (trimmed.isEmpty()) {
                // A blank line drops nothing; it only notes how many comments stand above it, for
                // the split at [test].
                pendingBlank_ = pending_.size();
                return;
            }
            if (trimmed.startsWith(QStringLiteral("[[question]]"))) {
                question_ = ++questions_; // also when [test] comes after, or not at all
                attach(question_, {});
            } else if (trimmed.startsWith(QStringLiteral("[test]"))) {
                question_ = 0;
                // At the top the writer puts the file's comments, a blank line, then those of
                // [test]'s header; wherever [test] stood, a second reading must tell them apart.
                if (!seenTable_) {
                    // With "# a", "# b", a blank line and "# c" above [test], pendingBlank_ is 2:
                    // the first two become the file's comments and "# c" stays for the header.
                    source_.headerComments = pending_.first(pendingBlank_);
                    pending_.remove(0, pendingBlank_);
                    pendingBlank_ = 0;
                }
                attach(0, {});
            } else if (const qsizetype eq = trimmed.indexOf(u'='); eq > 0 && question_ >= 0) {
                attach(question_, trimmed.left(eq).trimmed());
            }
            // Set after the branches above, so that [test] as the first table still finds it
            // false.
            if (trimmed.startsWith(u'[')) seenTable_ = true;
        }
        // Key lines are followed too, as a string or list opened on one may run on over later
        // lines.
        follow(l);
    }

    // Hands the waiting comments to one key, adding to those it already has. The question number
    // must not be negative; comments for a number past the parsed questions are dropped.
    void attach(int question, const QString& key) {
        if (pending_.isEmpty()) return;
        if (question == 0)
            source_.comments[key] += pending_;
        else if (question <= source_.questions.size())
            source_.questions[question - 1].comments[key] += pending_;
        pending_.clear();
        pendingBlank_ = 0;
    }

    // Moves the string and bracket state over one line.
    void follow(const QString& l) {
        for (qsizetype i = 0; i < l.size(); ++i) {
            const QChar c = l[i];
            switch (state_) {
            case In::Nothing:
                if (c == u'#') return;
                // Three quotes are looked for before one, or they would read as an empty string
                // and the start of another. Adding 2 passes two of them and the loop's own step
                // the third.
                if (l.mid(i, 3) == u"\"\"\"") {
                    state_ = In::MultiBasic;
                    i += 2;
                } else if (l.mid(i, 3) == u"'''") {
                    state_ = In::MultiLiteral;
                    i += 2;
                } else if (c == u'"') {
                    state_ = In::Basic;
                } else if (c == u'\'') {
                    state_ = In::Literal;
                } else if (c == u'[' && depth_ > 0) {
                    // Inside a list each further bracket nests. Outside one, "[" counts only after
                    // "=", so that headers such as [test] leave depth_ at 0.
                    ++depth_;
                } else if (c == u'[' && i > 0 && l.left(i).contains(u'=')) {
                    ++depth_;
                } else if (c == u']' && depth_ > 0) {
                    --depth_;
                }
                break;
            case In::Basic:
                // The character after a backslash is passed over, so an escaped quote does not end
                // the string.
                if (c == u'\\')
                    ++i;
                else if (c == u'"')
                    state_ = In::Nothing;
                break;
            case In::Literal:
                // Literal strings have no escapes, so a backslash is plain text here.
                if (c == u'\'') state_ = In::Nothing;
                break;
            case In::MultiBasic:
                if (c == u'\\')
                    ++i;
                else if (l.mid(i, 3) == u"\"\"\"") {
                    state_ = In::Nothing;
                    i += 2;
                }
                break;
            case In::MultiLiteral:
                if (l.mid(i, 3) == u"'''") {
                    state_ = In::Nothing;
                    i += 2;
                }
                break;
            }
        }
        // A one-line string cannot go on past its line.
        if (state_ == In::Basic || state_ == In::Literal) state_ = In::Nothing;
    }

    TestSource& source_;
    QStringList pending_;
    qsizetype pendingBlank_ = 0; // pending_'s comments above the last blank line
    In state_ = In::Nothing;
    int depth_ = 0;
    int question_ = -1; // the table the lines are in: 0 [test], k question k, -1 none yet
    int questions_ = 0; // [[question]] headers so far
    bool seenTable_ = false;
};

std::optional<QString> optionalText(const toml::table& t, const char* key) {
    return textOf(t.get(key));
}

} // namespace

ReadSource readTestSourceText(const QByteArray& bytes) {
    ReadSource out;
    toml::table root;
    try {
        root = toml::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                           std::string_view("test.toml"));
    } catch (const toml::parse_error& e) {
        // Text that does not parse ends here, with an empty source and a message that begins, say,
        // "test.toml:3:5: ".
        const auto& b = e.source().begin;
        out.error = QStringLiteral("test.toml:%1:%2: %3")
                        .arg(b.line)
                        .arg(b.column)
                        .arg(bulgarianTomlError(fromToml(e.description())));
        return out;
    }
    TestSource& s = out.source;
    // Without a [test] table its fields stay at their defaults, and the questions are still read.
    if (const toml::table* t = root["test"].as_table()) {
        s.subject = text(*t, "subject");
        s.theme = text(*t, "theme");
        s.credit = text(*t, "credit");
        s.code = text(*t, "code");
        s.questionCount = text(*t, "questions");
        s.optionCount = text(*t, "options");
        s.remarks = list(*t, "remarks");
        s.introduction = list(*t, "introduction");
        s.literature = list(*t, "literature");
        s.material = list(*t, "material");
        s.masksCaption = optionalText(*t, "masks_caption");
        s.weightsCaption = optionalText(*t, "weights_caption");
        s.startPicture = text(*t, "start_picture");
    }
    if (const toml::array* a = root["question"].as_array()) {
        for (const toml::node& n : *a) {
            const toml::table* t = n.as_table();
            if (!t) continue;
            SourceQuestion q;
            q.help = text(*t, "help");
            q.text = text(*t, "text");
            q.answerHelp = text(*t, "answer_help");
            q.options = list(*t, "options");
            q.justification = optionalText(*t, "justification");
            q.info = text(*t, "info");
            q.explanation = list(*t, "explanation");
            // A missing mask or weight reads as empty and replaces the default of SourceQuestion,
            // so what the file lacks is not hidden.
            q.mask = text(*t, "mask");
            q.weight = text(*t, "weight");
            q.picture = text(*t, "picture");
            q.explanationPicture = text(*t, "explanation_picture");
            q.pictureFlag = optionalText(*t, "picture_flag");
            q.explanationPictureFlag = optionalText(*t, "explanation_picture_flag");
            s.questions.append(q);
        }
    }
    // Runs last, because comments are handed to questions by number and need the list filled.
    // fromUtf8 drops a BOM at the start, which would otherwise hide a comment or header on the
    // first line.
    CommentScanner(s).scan(QString::fromUtf8(bytes));
    return out;
}

ReadSource readTestSourceFolder(const QString& dir) {
    const SourceText text = readSourceText(dir + QStringLiteral("/test.toml"));
    if (!text.fault.isEmpty()) return {{}, QStringLiteral("test.toml: ") + text.fault};
    ReadSource out = readTestSourceText(text.bytes);
    if (!out.error.isEmpty()) return out;
    TestSource& s = out.source;
    // Names may be empty or repeated here; the loop skips those, so a picture shared by several
    // questions is read once.
    QStringList names{s.startPicture};
    for (const SourceQuestion& q : s.questions)
        names << q.picture << q.explanationPicture;
    for (const QString& name : names) {
        // A picture is a file of the folder itself: no folder, drive or stream in its name.
        if (name.isEmpty() || s.pictures.contains(name) || name.contains(u'/') ||
            name.contains(u'\\') || name.contains(u':') || name.startsWith(u'.'))
            continue;
        // Whatever file is found, its bytes are kept under the name as test.toml writes it, the
        // one the fields hold.
        QFile f(fileIgnoringCase(dir, name));
        // The size is tested before anything is read. A picture that is too large or cannot be
        // opened is just absent from the map, with no error set.
        if (f.size() <= kMaxSourceBytes && f.open(QIODevice::ReadOnly))
            s.pictures.insert(name, f.readAll());
    }
    return out;
}

TestSource newTestSource() {
    TestSource s;
    s.subject = QStringLiteral("Информатика - ");
    s.theme = QStringLiteral("Нов тест");
    s.code = QStringLiteral("NOVTEST");
    // Must agree with the four options given to each question below.
    s.optionCount = QStringLiteral("4");
    s.remarks = {QString(), QStringLiteral("Въведете трите си имена, номера и класа си и натиснете "
                                           "бутона „Въведи“.")};
    s.introduction = {QStringLiteral("Въведение")};
    s.literature = {QStringLiteral("Използвана литература")};
    s.masksCaption = QStringLiteral("Верни отговори");
    s.weightsCaption = QStringLiteral("Тежест");
    // Each starting question has an argument slot and, by the default mask of zeros, no option
    // marked right.
    for (int k = 0; k < kMinQuestions; ++k) {
        SourceQuestion q;
        q.options = QStringList(4, QString());
        q.justification = QStringLiteral("?");
        s.questions.append(q);
    }
    // Taken from the list, so the declared count cannot differ from the questions made above.
    s.questionCount = QString::number(s.questions.size());
    return s;
}

} // namespace izpit
