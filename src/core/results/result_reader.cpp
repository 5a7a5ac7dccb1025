#include "results/result_reader.h"

#include "lang/basic.h"
#include "lang/cp1251.h"
#include "results/result_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>

namespace izpit::tally {

namespace {

namespace header = results::header;
namespace summary = results::summary;
namespace row = results::row;

// The text must end in a zero unit, as a literal does, because fromUtf16 gets no length here.
QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// These two captions open the header line and the summary line, the only first lines
// parseResultFile accepts.
bool startsLikeResultFile(const QString& text) {
    return text.startsWith(header::kTestCaption) || text.startsWith(summary::kPercentCaption);
}

// The program writes Windows-1251; a file a teacher saved again from an editor may be UTF-8.
QString decodeText(const QByteArray& bytes, QString* note) {
    const QString text = decode1251(bytes);
    if (startsLikeResultFile(text)) return text;
    // Stateless makes a sequence cut off at the end of the data count as an error, so such bytes
    // are not taken for UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString other = utf8(bytes);
    if (!utf8.hasError()) {
        // A byte order mark in front of the caption would make the test of the first line fail.
        if (other.startsWith(QChar(0xFEFF))) other.remove(0, 1);
        if (startsLikeResultFile(other)) {
            *note = s(u"записан в UTF-8");
            return other;
        }
    }
    // Neither reading starts like a result file; the Windows-1251 text goes back and
    // parseResultFile reports the first line as unknown.
    return text;
}

struct Lines {
    QList<QStringView> lines; // views into the decoded text, which outlives them
    bool endsWithBreak = false;
};

// CR LF as written; a lone LF too, as an editor may leave it.
Lines splitLines(QStringView text) {
    Lines out;
    out.lines.reserve(text.count(u'\n') + 1);
    for (QStringView line : text.tokenize(u'\n'))
        out.lines << (line.endsWith(u'\r') ? line.chopped(1) : line);
    // A final break leaves one empty piece behind it that is no line: "a\nb\n" splits into "a",
    // "b" and "", and the last one is dropped. The flag remembers the break for the check of a cut
    // file in parseComplete.
    out.endsWithBreak = text.endsWith(u'\n');
    if (out.endsWithBreak) out.lines.removeLast();
    return out;
}

// The fields of one line; a line with more than row::Count fields is no question row, so the
// rest is not split.
struct RowFields {
    std::array<QStringView, row::Count> f;
    int count = 0; // row::Count + 1 for "more"

    RowFields(QStringView line, QChar sep) {
        qsizetype from = 0;
        // A line of eleven fields returns from inside the loop, since no separator follows the
        // last one. Only when eleven fields are filled and a separator still follows does the loop
        // end by itself, and count becomes 12. In a shorter line the fields from count on stay
        // empty views.
        while (count < row::Count) {
            const qsizetype at = line.indexOf(sep, from);
            f[count++] = line.sliced(from, (at < 0 ? line.size() : at) - from);
            if (at < 0) return;
            from = at + 1;
        }
        count = row::Count + 1;
    }
    QStringView operator[](int i) const { return f[i]; }
};

// Only the ASCII digits: QChar::isDigit() also accepts those of other scripts, which integerOf
// could not turn into a value by subtracting u'0'.
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// True for an empty text, so callers that need at least one character have to check that
// themselves.
bool allOf(QStringView text, bool (*pred)(QChar)) {
    return std::all_of(text.begin(), text.end(), pred);
}

// A number as the files write integers: a blank or a minus, then digits.
bool isInteger(QStringView field) {
    // Just one leading character is dropped: "7", " 7" and "-3" pass, while "+7", a second blank
    // and a lone minus fail.
    if (!field.isEmpty() && (field[0] == u' ' || field[0] == u'-')) field = field.sliced(1);
    return !field.isEmpty() && allOf(field, isDigit);
}

bool isMarks(QStringView field) {
    return field.size() == row::kMarksWidth &&
           allOf(field, [](QChar c) { return c == u'0' || c == u'1' || c == u' '; });
}

// "[ -]digits", the key separator, the right marks.
bool isValidity(QStringView field) {
    const qsizetype at = field.indexOf(row::kKeySeparator[0]);
    // In " 1_010000" the underscore is at 2. Anything above 1 means a sign place and at least one
    // digit, which also keeps field[0] and the slices in range; a missing underscore gives -1 and
    // fails here first.
    return at > 1 && (field[0] == u' ' || field[0] == u'-') &&
           allOf(field.sliced(1, at - 1), isDigit) &&
           isMarks(field.sliced(at + row::kKeySeparator.size()));
}

bool isHelpUse(QStringView field) {
    // Six characters in all, the mark and five kinds of help. Any digit or blank is let through,
    // not only the three values the format names.
    return field.startsWith(row::kHelpMark) &&
           field.size() == row::kHelpMark.size() + results::help::Count &&
           allOf(field.sliced(row::kHelpMark.size()),
                 [](QChar c) { return isDigit(c) || c == u' '; });
}

// A field that isInteger() accepted; 0 when it does not fit, as toInt() would give.
int integerOf(QStringView field) {
    field = field.trimmed();
    const bool negative = field.startsWith(u'-');
    qint64 v = 0;
    for (QChar c : field.sliced(negative ? 1 : 0)) {
        v = v * 10 + (c.unicode() - u'0');
        // The bound is one above the largest int so that -2147483648 still fits; 2147483648
        // without a minus passes the loop and becomes 0 at the end. Leaving early also keeps v
        // from overflowing on a long row of digits.
        if (v > qint64(std::numeric_limits<int>::max()) + 1) return 0;
    }
    v = negative ? -v : v;
    return v > std::numeric_limits<int>::max() ? 0 : int(v);
}

// A weight: the common whole numbers without building a string, the rest as every number.
std::optional<double> weightOf(QStringView field) {
    // Fewer than ten characters hold at most nine digits, which fit an int, so a 0 from integerOf
    // is a real zero here.
    if (field.size() < 10 && isInteger(field)) return integerOf(field);
    return strictNumber(field.toString());
}

// The structure of a question row, whatever its candidate fields say.
bool looksLikeRow(const RowFields& f) {
    // This test alone tells rows from argument lines, which carry no mark of their own. The first
    // four fields are left out, because parseComplete compares them and reports a difference as a
    // foreign row instead of taking the line for argument text.
    return f.count == row::Count && isInteger(f[row::Question]) && isMarks(f[row::Given]) &&
           isValidity(f[row::Validity]) && weightOf(f[row::Weight]).has_value() &&
           isInteger(f[row::Seconds]) && isInteger(f[row::Attempts]) && isHelpUse(f[row::HelpUse]);
}

void appendRow(QuestionRows& rows, const RowFields& f) {
    const QStringView validity = f[row::Validity];
    const qsizetype at = validity.indexOf(row::kKeySeparator[0]);
    rows.append(integerOf(f[row::Question]), f[row::Given], integerOf(validity.first(at)),
                validity.sliced(at + row::kKeySeparator.size()),
                weightOf(f[row::Weight]).value_or(0), integerOf(f[row::Seconds]),
                integerOf(f[row::Attempts]), f[row::HelpUse].sliced(row::kHelpMark.size()));
}

// Clears all that was parsed before the problem showed, so that no half-read score or name is
// counted. Path, file time, note and start are kept for the report.
ResultRun unreadable(ResultRun run, const QString& problem) {
    run.kind = RunKind::Unreadable;
    run.problem = problem;
    run.questions.clear();
    run.testCode.clear();
    run.className.clear();
    run.number.clear();
    run.name.clear();
    run.grade.clear();
    run.percent = 0;
    return run;
}

QString atLine(int index, const QString& what) {
    // The index counts from 0, the shown line from 1. The text goes in last, so a "%1" inside it
    // is not taken for a place to fill.
    return s(u"ред %1: %2").arg(index + 1).arg(what);
}

// " 85%": the number form and the sign.
std::optional<int> percentOf(QStringView field) {
    if (!field.endsWith(summary::kPercentSign)) return std::nullopt;
    field.chop(summary::kPercentSign.size());
    while (!field.isEmpty() && field.front().isSpace())
        field = field.sliced(1);
    const QStringView digits = field.startsWith(u'-') ? field.sliced(1) : field;
    if (digits.isEmpty() || !allOf(digits, isDigit)) return std::nullopt;
    // Only digits with an optional minus are left here, so " 85%" gives 85; a number too large for
    // int gives 0.
    return field.toInt();
}

// The summary line and everything after it, from line first on.
ResultRun parseComplete(ResultRun run, const Lines& text, int first, QChar sep) {
    const QList<QStringView> f = text.lines[first].split(sep);
    // A grade name with the separator in it spreads over several fields and moves the rest.
    const int spread = static_cast<int>(f.size()) - summary::Count;
    if (spread < 0 || f[summary::GradeCaption] != summary::kGradeCaption ||
        f[summary::QuestionCaption + spread].trimmed() != summary::kQuestionCaption.trimmed())
        return unreadable(run, atLine(first, s(u"обобщаващият ред е непълен или повреден")));
    const std::optional<int> percent = percentOf(f[summary::Percent]);
    if (!percent)
        return unreadable(run,
                          atLine(first, s(u"процентът „%1“ не е число").arg(f[summary::Percent])));
    run.percent = *percent;
    QStringList grade;
    for (int i = summary::Grade; i <= summary::Grade + spread; ++i)
        grade << f[i].toString();
    run.grade = grade.join(sep);

    std::optional<RowFields> candidate;
    run.questions.reserve(text.lines.size() - first - 1);
    for (int i = first + 1; i < text.lines.size(); ++i) {
        const RowFields fields(text.lines[i], sep);
        if (!looksLikeRow(fields)) {
            if (run.questions.isEmpty())
                return unreadable(run, atLine(i, s(u"очаква се ред с въпрос")));
            run.questions.appendArgumentLine(text.lines[i].toString());
            continue;
        }
        const int number = integerOf(fields[row::Question]);
        const int expected =
            run.questions.isEmpty() ? 1 : run.questions.row(run.questions.size() - 1).number() + 1;
        if (number != expected)
            return unreadable(
                run, atLine(i, s(u"въпрос %1 на мястото на въпрос %2").arg(number).arg(expected)));
        if (!candidate) {
            candidate = fields;
            run.testCode = fields[row::TestCode].trimmed().toString();
            run.className = fields[row::Class].trimmed().toString();
            run.number = fields[row::Number].trimmed().toString();
            run.name = fields[row::Name].trimmed().toString();
        } else if (!std::equal(fields.f.begin(), fields.f.begin() + row::kCandidateFields,
                               candidate->f.begin())) {
            return unreadable(run, atLine(i, s(u"друг тест или друг ученик")));
        }
        appendRow(run.questions, fields);
    }
    if (run.questions.isEmpty()) return unreadable(run, s(u"няма нито един ред с въпрос"));
    run.questions.squeeze(); // the argument lines were counted in the room reserved
    const int lastLine = static_cast<int>(text.lines.size()) - 1;
    if (!text.endsWithBreak && !looksLikeRow(RowFields(text.lines[lastLine], sep)))
        return unreadable(run, atLine(lastLine, s(u"файлът свършва насред ред")));
    run.kind = RunKind::Complete;
    return run;
}

// The system's own form of a path: no conversion that could fail on the way.
std::filesystem::path nativePath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// A name as the listing gives it; false when it cannot be named again to the system, as a name
// in another encoding than the system's (bytes that are not UTF-8 on Linux).
bool nameOf(const std::filesystem::path& name, QString* out) {
#ifdef _WIN32
    *out = QString::fromStdWString(name.native());
    return true;
#else
    const QByteArray bytes = QByteArray::fromStdString(name.native());
    *out = QFile::decodeName(bytes);
    // Decoding replaces bytes that are not valid, so encoding the result again gives other bytes
    // and shows that the name cannot be used to open the file.
    return QFile::encodeName(*out) == bytes;
#endif
}

bool isRegularFile(const QString& path) {
    std::error_code ec;
    // Links are followed, and the error code overload makes a failed query count as false instead
    // of throwing.
    return std::filesystem::is_regular_file(nativePath(path), ec);
}

// Why a link leads to no file.
QString brokenLink(const QString& path) {
    std::error_code ec;
    // status() follows the link: a missing target gives not_found, a circle gives type none and
    // the error tested below. Any other failure ends in the second text as well.
    const std::filesystem::file_status target = std::filesystem::status(nativePath(path), ec);
    if (target.type() == std::filesystem::file_type::none &&
        ec == std::errc::too_many_symbolic_link_levels)
        return s(u"символната връзка води в кръг");
    return s(u"символната връзка сочи към файл, който го няма");
}

QString canonical(const QString& path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist. The absolute path takes its
    // place, so that missing files keep different keys in Lister.
    return c.isEmpty() ? QFileInfo(path).absoluteFilePath() : c;
}

bool isResultName(QStringView name) {
    return name.endsWith(results::kCsvExtension, Qt::CaseInsensitive) ||
           name.endsWith(results::kTxtExtension, Qt::CaseInsensitive);
}

QString joined(const QString& folder, const QString& name) {
    if (folder.endsWith(u'/')) return folder + name;
    return folder + u'/' + name;
}

// A null pointer means that the caller cannot stop the work. Relaxed order is enough, since no
// other data is handed over through the flag.
bool stopped(const std::atomic<bool>* stop) {
    return stop && stop->load(std::memory_order_relaxed);
}

// Folders are listed once each, by name; a file is asked about only as far as its listing
// entry does not already say, since a school's year is tens of thousands of files.
struct Lister {
    Listing out;
    // Both sets hold canonical paths, so a file or folder reached twice, directly or through a
    // link, is taken once.
    QSet<QString> seenFiles;
    QSet<QString> seenFolders;
    const std::atomic<bool>* stop = nullptr;

    void file(const QString& path, const QString& key, bool regular) {
        if (seenFiles.contains(key)) return;
        seenFiles.insert(key);
        out.entries << Listing::Entry{path, regular, nullptr};
    }

    void settled(const QString& path, const QString& problem) {
        ResultRun run;
        run.path = path;
        out.entries << Listing::Entry{path, false,
                                      std::make_shared<const ResultRun>(unreadable(run, problem))};
    }

    // path is absolute and clean.
    void folder(const QString& path) {
        // Checked once per folder, so a stop takes effect before the next folder and not inside
        // the current one.
        if (stopped(stop)) return;
        const QString c = canonical(path);
        if (seenFolders.contains(c)) return; // a link back up the tree
        seenFolders.insert(c);
        out.folders << c;
        namespace fs = std::filesystem;
        struct Item {
            QString name;
            fs::directory_entry entry;
            bool named = true; // false: a name the system cannot be given back
        };
        std::vector<Item> items;
        std::error_code ec;
        // increment(ec) is used because ++ would throw. An error ends the loop with ec set, and
        // the names read so far stay in items.
        for (fs::directory_iterator it(nativePath(path), ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            Item item{{}, *it};
            item.named = nameOf(it->path().filename(), &item.name);
            items.push_back(std::move(item));
        }
        // The folder gets an entry of its own for the error, and whatever was listed before it is
        // still processed.
        if (ec) {
            settled(path, s(u"папката не може да се прочете"));
            if (items.empty()) return;
        }
        // The system lists names in no fixed order; sorting gives the same order of runs each
        // time.
        std::sort(items.begin(), items.end(),
                  [](const Item& a, const Item& b) { return a.name < b.name; });
        for (const Item& item : items) {
            const QString p = joined(path, item.name);
            std::error_code e;
            if (!item.named) {
                // Qt opens files by names it can write; these bytes it cannot.
                if (item.entry.is_directory(e))
                    settled(p, s(u"името на папката не е в UTF-8 и тя не може да се прочете: "
                                 u"преименувайте я"));
                else if (isResultName(item.name))
                    settled(p, s(u"името на файла не е в UTF-8 и той не може да се отвори: "
                                 u"преименувайте го"));
            } else if (item.entry.is_directory(e)) {
                // is_directory() follows links, so linked folders are entered too; seenFolders
                // ends any circle.
                folder(p);
            } else if (isResultName(item.name)) {
                // Only a link needs a canonical query of its own. For other files the folder's
                // canonical path and the name already make the key, which saves a question to the
                // system per file.
                const bool link = item.entry.is_symlink(e);
                file(p, link ? canonical(p) : joined(c, item.name), item.entry.is_regular_file(e));
            }
        }
    }
};

} // namespace

int ResultRun::totalSeconds() const {
    int sum = 0;
    for (const QuestionRow& q : questions.rows())
        sum += q.seconds();
    return sum;
}

namespace {
template <typename Pred> int countOf(const QuestionRows& qs, Pred pred) {
    return static_cast<int>(std::count_if(qs.rows().begin(), qs.rows().end(), pred));
}
} // namespace

int ResultRun::answered() const {
    return countOf(questions, [](const QuestionRow& q) { return q.validity() != 0; });
}
int ResultRun::right() const {
    return countOf(questions, [](const QuestionRow& q) { return q.validity() > 0; });
}
int ResultRun::wrong() const {
    return countOf(questions, [](const QuestionRow& q) { return q.validity() < 0; });
}
int ResultRun::hintsUsed() const {
    return countOf(questions, [](const QuestionRow& q) { return q.hintUsed(); });
}
int ResultRun::explanationsRead() const {
    return countOf(questions, [](const QuestionRow& q) { return q.explanationRead(); });
}

ResultRun parseResultFile(const QByteArray& bytes, const QString& path, const QDateTime& fileTime) {
    ResultRun run;
    run.path = path;
    run.fileTime = fileTime;
    if (bytes.isEmpty()) return unreadable(run, s(u"празен файл"));
    // Must stay alive until the function returns: text, first and all fields are views into it.
    const QString decoded = decodeText(bytes, &run.note);
    const Lines text = splitLines(decoded);
    const QStringView first = text.lines.value(0);
    // The separator is taken from the content and not from the file's extension: one tab in the
    // first line decides for tabs.
    const QChar sep = (first.contains(results::kTabSeparator) ? results::kTabSeparator
                                                              : results::kCommaSeparator)[0];

    if (first.startsWith(summary::kPercentCaption)) return parseComplete(run, text, 0, sep);
    if (!first.startsWith(header::kTestCaption))
        return unreadable(run, s(u"не е файл с резултати: първият ред не е от теста"));
    const QList<QStringView> fields = first.split(sep);
    // The empty Blank field counts too, so a whole header line splits into exactly 12 fields.
    if (fields.size() != header::Count)
        return unreadable(run, atLine(0, s(u"заглавният ред е непълен или повреден")));
    run.started = fields[header::Date] + u' ' + fields[header::Time];
    int next = 1;
    while (next < text.lines.size() && text.lines[next].isEmpty())
        ++next;
    // Nothing but empty lines follows the header, so the final write never took place. testCode
    // stays empty until nameInterruptedRuns fills it.
    if (next == text.lines.size()) {
        run.kind = RunKind::Interrupted;
        return run;
    }
    // The header stays only when the final write appended instead of replacing the file.
    if (!text.lines[next].startsWith(summary::kPercentCaption))
        return unreadable(run, atLine(next, s(u"след заглавния ред има непознат ред")));
    run.note = s(u"със заглавен ред");
    return parseComplete(run, text, next, sep);
}

namespace {

ResultRun readOpenFile(QFile& f, ResultRun run) {
    const qint64 size = f.size();
    // Refused before reading, so that a huge file is never loaded into memory.
    if (size > kMaxResultFileBytes)
        return unreadable(run, s(u"твърде голям за файл с резултати (%1 байта)").arg(size));
    // The program replaces a result file in one step; one that grows is still being copied, and
    // what was read of it is no run.
    const QByteArray bytes = f.read(size + 1);
    if (f.error() != QFileDevice::NoError) return unreadable(run, s(u"грешка при четене на файла"));
    // Growth shows in two ways: the read asked for size + 1 bytes, so a longer file returns more
    // than size, or the system now reports another size. A failed file_size() gives -1, which
    // differs from size and also counts as a change.
    std::error_code ec;
    if (bytes.size() != size ||
        qint64(std::filesystem::file_size(nativePath(f.fileName()), ec)) != size)
        return unreadable(run, s(u"файлът се променя, докато се чете (още се копира?)"));
    return parseResultFile(bytes, run.path, run.fileTime);
}

QString cannotOpen() {
    return s(u"файлът не може да се отвори (няма права за четене?)");
}

} // namespace

ResultRun readResultFile(const QString& path) {
    const QFileInfo fi(path);
    ResultRun run;
    run.path = QDir::cleanPath(fi.absoluteFilePath());
    run.fileTime = fi.lastModified();
    // exists() follows links, so a broken link counts as missing and isSymLink() tells the two
    // cases apart.
    if (!fi.exists())
        return unreadable(run, fi.isSymLink() ? brokenLink(path) : s(u"няма такъв файл или папка"));
    // Has to come before open(), which can block on a named pipe.
    if (!isRegularFile(path)) return unreadable(run, s(u"не е обикновен файл"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return unreadable(run, cannotOpen());
    return readOpenFile(f, run);
}

Listing listRuns(const QStringList& paths, const std::atomic<bool>* stop) {
    Lister l;
    l.stop = stop;
    for (const QString& path : paths) {
        const QFileInfo fi(path);
        if (fi.isDir()) {
            l.folder(QDir::cleanPath(fi.absoluteFilePath()));
        } else {
            // The parent of a file named directly joins the folders only if the file exists. A
            // missing path still gets an entry, so that it is reported instead of vanishing.
            if (fi.exists()) {
                const QString dir = canonical(fi.absolutePath());
                if (!l.out.folders.contains(dir)) l.out.folders << dir;
            }
            // The extension is not asked for when a file is named directly. regular is false
            // because no listing has vouched for it, which sends it through the full checks of
            // readResultFile.
            l.file(QDir::cleanPath(fi.absoluteFilePath()), canonical(path), false);
        }
    }
    return l.out;
}

namespace {

// The texts runs share (the test, the class, the grade, an argument left as it came), kept once
// however many runs carry them.
class SharedTexts {
  public:
    void shareText(QString& text) {
        if (text.isEmpty()) return;
        if (const auto it = texts_.constFind(text); it != texts_.constEnd())
            text = *it;
        else
            texts_.insert(text);
    }
    void shareRun(ResultRun& run) {
        for (QString* t : {&run.testCode, &run.className, &run.number, &run.name, &run.grade,
                           &run.note, &run.problem, &run.started})
            shareText(*t);
        run.questions.shareTexts([this](QString& t) { shareText(t); });
    }

  private:
    QSet<QString> texts_;
};

// One entry of a listing. A regular file its folder's listing found is only opened: its size
// and time come from the open file.
ResultRun readEntry(const Listing::Entry& entry) {
    if (entry.settled) return *entry.settled;
    if (!entry.regular) return readResultFile(entry.path);
    ResultRun run;
    run.path = entry.path;
    QFile f(entry.path);
    if (!f.open(QIODevice::ReadOnly)) {
        // The file is not open, so its time has to be asked for by path.
        run.fileTime = QFileInfo(entry.path).lastModified();
        return unreadable(run, cannotOpen());
    }
    run.fileTime = f.fileTime(QFileDevice::FileModificationTime);
    return readOpenFile(f, run);
}

} // namespace

void readRuns(const Listing& listing, const std::function<void(QList<ResultRun>)>& deliver,
              const std::atomic<bool>* stop) {
    const QList<Listing::Entry>& entries = listing.entries;
    const qsizetype n = entries.size();
    // Opening files is what takes the time; a few threads wait for the disk side by side.
    constexpr qsizetype kBatch = 256, kParallelFrom = 64;
    const int threads = n < kParallelFrom ? 1 : std::clamp(QThread::idealThreadCount(), 1, 4);
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, threads - 1));
    SharedTexts texts;
    for (qsizetype from = 0; from < n && !stopped(stop); from += kBatch) {
        const qsizetype to = std::min(n, from + kBatch);
        std::vector<std::optional<ResultRun>> read(to - from);
        std::atomic<qsizetype> next = from;
        const auto work = [&] {
            for (qsizetype i = next++; i < to && !stopped(stop); i = next++)
                read[i - from] = readEntry(entries[i]);
        };
        for (int t = 1; t < threads; ++t)
            pool.start(work);
        work();
        pool.waitForDone();
        QList<ResultRun> batch;
        batch.reserve(to - from);
        for (std::optional<ResultRun>& r : read)
            if (r) { // all of them unless stopped
                texts.shareRun(*r);
                batch << std::move(*r);
            }
        deliver(std::move(batch));
    }
}

void nameInterruptedRuns(QList<ResultRun>& runs) {
    // An interrupted run's code comes from the finished runs and the configurations beside it.
    QStringList known;
    QSet<QString> seen;
    // as_const keeps the loop from detaching the shared list, which would copy it.
    for (const ResultRun& r : std::as_const(runs))
        if (r.kind == RunKind::Complete && !seen.contains(r.testCode)) {
            seen.insert(r.testCode);
            known << r.testCode;
        }
    QHash<QString, QStringList> configurations; // by folder
    for (ResultRun& r : runs) {
        if (r.kind != RunKind::Interrupted) continue;
        const QFileInfo fi(r.path);
        // The configurations of a folder are listed once and kept, however many interrupted runs
        // lie in it.
        auto it = configurations.find(fi.path());
        if (it == configurations.end()) {
            QStringList codes;
            for (const QFileInfo& cfg :
                 fi.dir().entryInfoList({QStringLiteral("*.cfg")}, QDir::Files))
                codes << cfg.completeBaseName();
            it = configurations.insert(fi.path(), codes);
        }
        // Codes of finished runs count from all folders, configurations only from the run's own
        // folder.
        r.testCode = codeFromFileName(fi.completeBaseName(), known + *it).toUpper();
    }
}

QString codeFromFileName(const QString& baseName, const QStringList& knownCodes) {
    // The result number as the program writes it: "0" and the number, or "-" and the number.
    static const QRegularExpression number(QStringLiteral("^(?:0(?:0|[1-9]\\d*)|-[1-9]\\d*)$"));
    // The longest fitting code wins. "A-107" fits the code "A" with the number -107 and "A-1" with
    // 07, and "A-1" is chosen.
    QString best;
    for (const QString& code : knownCodes)
        if (code.size() > best.size() && baseName.startsWith(code, Qt::CaseInsensitive) &&
            number.match(baseName.mid(code.size())).hasMatch())
            best = code;
    if (!best.isEmpty()) return best;
    // Without a known code the shortest number is the likelier: result numbers are small.
    for (qsizetype i = baseName.size() - 1; i > 0; --i)
        if (number.match(baseName.mid(i)).hasMatch()) return baseName.left(i);
    // No ending reads as a number, so the whole name serves as the code. The loop above stops
    // before index 0 so that a code found there is never empty; "T1007" gives "T10".
    return baseName;
}

Collection collectRuns(const QStringList& paths) {
    const Listing listing = listRuns(paths);
    Collection c;
    c.folders = listing.folders;
    c.runs.reserve(listing.entries.size());
    readRuns(listing, [&c](QList<ResultRun> batch) { c.runs.append(std::move(batch)); });
    // Only now are all finished runs known; done batch by batch, it would miss codes that are read
    // later.
    nameInterruptedRuns(c.runs);
    return c;
}

QString kindText(const ResultRun& run) {
    QString text;
    switch (run.kind) {
    case RunKind::Complete:
        text = s(u"завършен");
        break;
    case RunKind::Interrupted:
        text = s(u"прекъснат (започнат %1)").arg(run.started);
        break;
    case RunKind::Unreadable:
        // Returns at once, so no note is added behind the problem.
        return s(u"не се чете: ") + run.problem;
    }
    if (!run.note.isEmpty()) text += s(u", ") + run.note;
    return text;
}

bool insideFolders(const QString& path, const QStringList& folders) {
    const QFileInfo fi(path);
    // Only the folder part is resolved, not the name itself: the file need not exist yet, and a
    // link inside the folder counts as lying there.
    const QString target = QDir::cleanPath(canonical(fi.absolutePath()) + u'/' + fi.fileName());
    for (const QString& folder : folders) {
        const QString f = QDir::cleanPath(canonical(folder));
        // The slash keeps "/a/bc" from passing as inside "/a/b"; the root already ends in one.
        if (target == f || target.startsWith(f.endsWith(u'/') ? f : f + u'/')) return true;
    }
    return false;
}

namespace {
#ifdef _WIN32
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif
} // namespace

QString commonFolder(const QStringList& opened) {
    QStringList common;
    for (qsizetype i = 0; i < opened.size(); ++i) {
        const QFileInfo fi(opened[i]);
        const QStringList parts =
            QDir::cleanPath(fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath()).split(u'/');
        if (i == 0) {
            common = parts;
            continue;
        }
        qsizetype same = 0;
        // Compares whole parts and not characters, so "/a/bc" and "/a/bd" share "/a" and not
        // "/a/b".
        while (same < common.size() && same < parts.size() &&
               common[same].compare(parts[same], kPathCase) == 0)
            ++same;
        common.resize(same);
    }
    // "/" and "C:" are one part: a root.
    if (common.size() < 2 || (common.size() == 2 && common[1].isEmpty())) return QString();
    // "/a/b" and "/a/c" leave the parts "" and "a", which join to "/a". If only a root is shared,
    // the result above is empty and shownPath keeps full paths.
    return common.join(u'/');
}

QString shownPath(const QString& path, const QString& folder) {
    // The length is tested first, as it guards the index. With the folder "/a/b", "/a/b/T07.CSV"
    // is shown as "T07.CSV", while "/a/bc/T07.CSV" has no slash at that place and stays whole.
    if (!folder.isEmpty() && path.size() > folder.size() + 1 && path[folder.size()] == u'/' &&
        path.startsWith(folder, kPathCase))
        return QDir::toNativeSeparators(path.mid(folder.size() + 1));
    return QDir::toNativeSeparators(path);
}

} // namespace izpit::tally
