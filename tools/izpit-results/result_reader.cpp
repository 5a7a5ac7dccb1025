/*
 * Reads result files into ResultRun records and collects them from files and folder trees.
 * readResultFile checks and loads one file, parseResultFile decodes it and tells an interrupted
 * run from a finished one, and parseComplete reads the summary line and the question rows. A
 * failure does not end the work: it becomes a run of kind Unreadable with the reason in words.
 * collectRuns feeds all the paths through one Walker and fills in the codes of interrupted runs
 * last, because it draws on the codes of the finished ones.
 */
#include "result_reader.h"

#include "lang/basic.h"
#include "lang/cp1251.h"
#include "results/result_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <filesystem>

namespace izpit::tally {

namespace {

namespace header = results::header;
namespace summary = results::summary;
namespace row = results::row;

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

bool startsLikeResultFile(const QString& text) {
    return text.startsWith(header::kTestCaption) || text.startsWith(summary::kPercentCaption);
}

// The program writes Windows-1251; a file a teacher saved again from an editor may be UTF-8.
QString decodeText(const QByteArray& bytes, QString* note) {
    // Windows-1251 is tried first, and UTF-8 only if no known caption opens the text. When neither
    // fits, the first decoding is returned and the caller reports the unknown first line.
    const QString text = decode1251(bytes);
    if (startsLikeResultFile(text)) return text;
    // Stateless makes a character cut off at the end count as an error instead of being kept for a
    // next call. Storing the result in a QString runs the decoder, which must happen before
    // hasError() is asked.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString other = utf8(bytes);
    if (!utf8.hasError()) {
        // A byte order mark left in front would keep the caption from matching.
        if (other.startsWith(QChar(0xFEFF))) other.remove(0, 1);
        if (startsLikeResultFile(other)) {
            *note = s(u"записан в UTF-8");
            return other;
        }
    }
    return text;
}

// endsWithBreak remembers whether the last line was finished, which the split lines alone no
// longer show.
struct Lines {
    QStringList lines;
    bool endsWithBreak = false;
};

// CR LF as written; a lone LF too, as an editor may leave it.
Lines splitLines(const QString& text) {
    Lines out;
    out.lines = text.split(u'\n');
    out.endsWithBreak = text.endsWith(u'\n');
    // Splitting leaves an empty piece after a final break: "a\nb\n" gives "a", "b" and "", and the
    // last is no line of the file.
    if (out.endsWithBreak) out.lines.removeLast();
    for (QString& line : out.lines)
        if (line.endsWith(u'\r')) line.chop(1);
    return out;
}

bool isInteger(const QString& field) {
    static const QRegularExpression re(QStringLiteral("^[ -]?\\d+$"));
    return re.match(field).hasMatch();
}

// A fixed text of the file inside a pattern.
QString literal(QStringView text) {
    return QRegularExpression::escape(text);
}

// The structure of a question row, whatever its candidate fields say.
bool looksLikeRow(const QStringList& f) {
    static const QString marks = QStringLiteral("[01 ]{%1}").arg(row::kMarksWidth);
    static const QRegularExpression given(u'^' + marks + u'$');
    static const QRegularExpression validity(
        QStringLiteral("^[ -]\\d+%1%2$").arg(literal(row::kKeySeparator), marks));
    static const QRegularExpression help(
        QStringLiteral("^%1[0-9 ]{%2}$").arg(literal(row::kHelpMark)).arg(results::help::Count));
    // The number of fields is tested first, since the rest are indexed without a check.
    // parseComplete treats a line that fails here as written argument, so loosening or tightening
    // a pattern moves lines between questions and arguments.
    return f.size() == row::Count && isInteger(f[row::Question]) &&
           given.match(f[row::Given]).hasMatch() && validity.match(f[row::Validity]).hasMatch() &&
           strictNumber(f[row::Weight]).has_value() && isInteger(f[row::Seconds]) &&
           isInteger(f[row::Attempts]) && help.match(f[row::HelpUse]).hasMatch();
}

// Expects fields that looksLikeRow has accepted. The validity field holds two things: the signed
// number before the first separator and the key after it.
QuestionRecord recordFrom(const QStringList& f) {
    const QString keySeparator = row::kKeySeparator.toString();
    QuestionRecord q;
    q.number = f[row::Question].trimmed().toInt();
    q.given = f[row::Given];
    q.validity = f[row::Validity].section(keySeparator, 0, 0).trimmed().toInt();
    q.key = f[row::Validity].section(keySeparator, 1);
    q.weight = strictNumber(f[row::Weight]).value_or(0);
    q.seconds = f[row::Seconds].trimmed().toInt();
    q.attempts = f[row::Attempts].trimmed().toInt();
    q.help = f[row::HelpUse].mid(row::kHelpMark.size());
    return q;
}

// Works on a copy and wipes whatever was read before the failure, so half a file never counts as a
// result. The path, file time, start and note stay, to tell the teacher which file it was.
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
    return s(u"ред %1: %2").arg(index + 1).arg(what);
}

// The summary line and everything after it, from line first on.
ResultRun parseComplete(ResultRun run, const Lines& text, int first, const QString& sep) {
    const QStringList f = text.lines[first].split(sep);
    // A grade name with the separator in it spreads over several fields and moves the rest.
    const int spread = static_cast<int>(f.size()) - summary::Count;
    // A negative spread is ruled out before any field is indexed. The first caption stands before
    // the grade and the second after it, so finding the second moved by exactly the spread
    // confirms that only the grade name was split.
    if (spread < 0 || f[summary::GradeCaption] != summary::kGradeCaption ||
        f[summary::QuestionCaption + spread].trimmed() != summary::kQuestionCaption.trimmed())
        return unreadable(run, atLine(first, s(u"обобщаващият ред е непълен или повреден")));
    static const QRegularExpression percent(
        QStringLiteral("^\\s*(-?\\d+)%1$").arg(literal(summary::kPercentSign)));
    const auto p = percent.match(f[summary::Percent]);
    if (!p.hasMatch())
        return unreadable(run,
                          atLine(first, s(u"процентът „%1“ не е число").arg(f[summary::Percent])));
    run.percent = p.captured(1).toInt();
    // Puts a split grade name together again: a spread of 1 takes two fields and restores the
    // separator between them.
    run.grade = f.mid(summary::Grade, 1 + spread).join(sep);

    // The candidate fields of the first question row, untrimmed; each later row must repeat them
    // exactly.
    QStringList candidate;
    for (int i = first + 1; i < text.lines.size(); ++i) {
        const QStringList fields = text.lines[i].split(sep);
        // A line that is no question row belongs to the argument of the question before it, so one
        // ahead of the first question has no owner and makes the file unreadable.
        if (!looksLikeRow(fields)) {
            if (run.questions.isEmpty())
                return unreadable(run, atLine(i, s(u"очаква се ред с въпрос")));
            QuestionRecord& last = run.questions.last();
            last.hasArgument = true;
            last.argument << text.lines[i];
            continue;
        }
        const QuestionRecord q = recordFrom(fields);
        // Questions must run 1, 2, 3 without gaps or repeats. A damaged row in the middle, taken
        // for an argument, therefore shows up at the next row, whose number is one too high.
        const int expected = run.questions.isEmpty() ? 1 : run.questions.last().number + 1;
        if (q.number != expected)
            return unreadable(
                run,
                atLine(i, s(u"въпрос %1 на мястото на въпрос %2").arg(q.number).arg(expected)));
        if (candidate.isEmpty()) {
            candidate = fields.mid(row::TestCode, row::kCandidateFields);
            run.testCode = fields[row::TestCode].trimmed();
            run.className = fields[row::Class].trimmed();
            run.number = fields[row::Number].trimmed();
            run.name = fields[row::Name].trimmed();
        } else if (fields.mid(row::TestCode, row::kCandidateFields) != candidate) {
            return unreadable(run, atLine(i, s(u"друг тест или друг ученик")));
        }
        run.questions << q;
    }
    if (run.questions.isEmpty()) return unreadable(run, s(u"няма нито един ред с въпрос"));
    // A last line without a break is accepted only if it is a whole question row; otherwise the
    // writing may have stopped partway through it.
    const int lastLine = static_cast<int>(text.lines.size()) - 1;
    if (!text.endsWithBreak && !looksLikeRow(text.lines[lastLine].split(sep)))
        return unreadable(run, atLine(lastLine, s(u"файлът свършва насред ред")));
    run.kind = RunKind::Complete;
    return run;
}

// The error_code form answers false where the other would throw.
bool isRegularFile(const QString& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path.toStdU16String()), ec);
}

// A missing path has no canonical form, so its absolute one stands in and still serves as a key
// for spotting repeats.
QString canonical(const QString& path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QFileInfo(path).absoluteFilePath() : c;
}

bool isResultName(const QFileInfo& fi) {
    const QString extension = u'.' + fi.suffix();
    return extension.compare(results::kCsvExtension, Qt::CaseInsensitive) == 0 ||
           extension.compare(results::kTxtExtension, Qt::CaseInsensitive) == 0;
}

// One walker serves all the paths of a call, so a file named on its own and met again inside a
// folder is read once. Runs stay in the order in which they were met.
struct Walker {
    Collection out;
    QSet<QString> seenFiles;
    QSet<QString> seenFolders;

    void file(const QString& path) {
        // The key is the canonical path, so a link and the file it leads to count as one.
        if (seenFiles.contains(canonical(path))) return;
        seenFiles.insert(canonical(path));
        out.runs << readResultFile(path);
    }

    void folder(const QString& path) {
        const QString c = canonical(path);
        if (seenFolders.contains(c)) return; // a link back up the tree
        seenFolders.insert(c);
        out.folders << c;
        QDir dir(path);
        // A folder that cannot be listed enters the runs as an unreadable one, so it is reported
        // like a file and not silently passed over.
        if (!dir.isReadable()) {
            ResultRun run;
            run.path = QDir::cleanPath(dir.absolutePath());
            out.runs << unreadable(run, s(u"папката не може да се прочете"));
            return;
        }
        // Sorting by name keeps the order the same from one reading to the next. The System filter
        // also lists broken links, which then come out as missing files if their name fits.
        const QFileInfoList entries = dir.entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo& fi : entries) {
            if (fi.isDir())
                folder(fi.filePath());
            else if (isResultName(fi))
                file(fi.filePath());
        }
    }
};

} // namespace

int ResultRun::totalSeconds() const {
    int sum = 0;
    for (const QuestionRecord& q : questions)
        sum += q.seconds;
    return sum;
}

namespace {
template <typename Pred> int countOf(const QList<QuestionRecord>& qs, Pred pred) {
    return static_cast<int>(std::count_if(qs.begin(), qs.end(), pred));
}
} // namespace

// The sign of validity carries the outcome: positive is right, negative wrong, zero unanswered. So
// right() and wrong() always add up to answered().
int ResultRun::answered() const {
    return countOf(questions, [](const QuestionRecord& q) { return q.validity != 0; });
}
int ResultRun::right() const {
    return countOf(questions, [](const QuestionRecord& q) { return q.validity > 0; });
}
int ResultRun::wrong() const {
    return countOf(questions, [](const QuestionRecord& q) { return q.validity < 0; });
}
int ResultRun::hintsUsed() const {
    return countOf(questions, [](const QuestionRecord& q) { return q.hintUsed(); });
}
int ResultRun::explanationsRead() const {
    return countOf(questions, [](const QuestionRecord& q) { return q.explanationRead(); });
}

ResultRun parseResultFile(const QByteArray& bytes, const QString& path, const QDateTime& fileTime) {
    ResultRun run;
    run.path = path;
    run.fileTime = fileTime;
    if (bytes.isEmpty()) return unreadable(run, s(u"празен файл"));
    const Lines text = splitLines(decodeText(bytes, &run.note));
    const QString first = text.lines.value(0);
    // The first line decides the separator for the whole file: a tab anywhere in it means tabs,
    // otherwise commas.
    const QString sep =
        (first.contains(results::kTabSeparator) ? results::kTabSeparator : results::kCommaSeparator)
            .toString();

    // A file that opens with the summary line is a finished run and has no header, so its start
    // time stays empty.
    if (first.startsWith(summary::kPercentCaption)) return parseComplete(run, text, 0, sep);
    if (!first.startsWith(header::kTestCaption))
        return unreadable(run, s(u"не е файл с резултати: първият ред не е от теста"));
    const QStringList fields = first.split(sep);
    if (fields.size() != header::Count)
        return unreadable(run, atLine(0, s(u"заглавният ред е непълен или повреден")));
    run.started = fields[header::Date] + u' ' + fields[header::Time];
    int next = 1;
    // Empty lines after the header do not count as content; a header followed by nothing else is
    // an interrupted run.
    while (next < text.lines.size() && text.lines[next].isEmpty())
        ++next;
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

ResultRun readResultFile(const QString& path) {
    const QFileInfo fi(path);
    ResultRun run;
    run.path = QDir::cleanPath(fi.absoluteFilePath());
    run.fileTime = fi.lastModified();
    if (!fi.exists()) return unreadable(run, s(u"няма такъв файл или папка"));
    if (!isRegularFile(path)) return unreadable(run, s(u"не е обикновен файл"));
    // Checked before opening, so a huge file is refused without loading it. The read below is
    // bounded as well, in case the file has grown since.
    if (fi.size() > kMaxResultFileBytes)
        return unreadable(run, s(u"твърде голям за файл с резултати (%1 байта)").arg(fi.size()));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return unreadable(run, s(u"файлът не може да се отвори (няма права за четене?)"));
    const QByteArray bytes = f.read(kMaxResultFileBytes + 1);
    if (f.error() != QFileDevice::NoError) return unreadable(run, s(u"грешка при четене на файла"));
    return parseResultFile(bytes, run.path, run.fileTime);
}

QString codeFromFileName(const QString& baseName, const QStringList& knownCodes) {
    // The result number as the program writes it: "0" and the number, or "-" and the number.
    static const QRegularExpression number(QStringLiteral("^(?:0(?:0|[1-9]\\d*)|-[1-9]\\d*)$"));
    // The longest known code whose remainder is a valid number wins. For AB01203, AB leaves 01203
    // and AB012 leaves 03; both fit, so AB012 is chosen if both are known.
    QString best;
    for (const QString& code : knownCodes)
        if (code.size() > best.size() && baseName.startsWith(code, Qt::CaseInsensitive) &&
            number.match(baseName.mid(code.size())).hasMatch())
            best = code;
    // Only when no known code fits is the name split by itself: AB01203 gives AB012, since 03 is
    // the shortest ending that is a number. At least one character is left for the code.
    if (!best.isEmpty()) return best;
    // Without a known code the shortest number is the likelier: result numbers are small.
    for (qsizetype i = baseName.size() - 1; i > 0; --i)
        if (number.match(baseName.mid(i)).hasMatch()) return baseName.left(i);
    return baseName;
}

Collection collectRuns(const QStringList& paths) {
    Walker w;
    for (const QString& path : paths) {
        const QFileInfo fi(path);
        if (fi.isDir()) {
            w.folder(path);
        } else {
            if (fi.exists()) {
                // The folder of a file named directly is recorded too, but only if the file
                // exists.
                const QString dir = canonical(fi.absolutePath());
                if (!w.out.folders.contains(dir)) w.out.folders << dir;
            }
            // Missing files are passed on as well, so each turns up in the result with its reason.
            // The name is not checked here, unlike for files found in a folder.
            w.file(path);
        }
    }
    // An interrupted run's code comes from the finished runs and the configurations beside it.
    QStringList known;
    // Only finished runs state their code inside the file, so all must be read before the
    // interrupted ones are given theirs.
    for (const ResultRun& r : std::as_const(w.out.runs))
        if (r.kind == RunKind::Complete && !known.contains(r.testCode)) known << r.testCode;
    for (ResultRun& r : w.out.runs) {
        if (r.kind != RunKind::Interrupted) continue;
        const QFileInfo fi(r.path);
        QStringList codes = known;
        for (const QFileInfo& cfg : fi.dir().entryInfoList({QStringLiteral("*.cfg")}, QDir::Files))
            codes << cfg.completeBaseName();
        // Known codes match the name in any letter case, and the code is stored in capitals.
        r.testCode = codeFromFileName(fi.completeBaseName(), codes).toUpper();
    }
    return w.out;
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
        return s(u"не се чете: ") + run.problem;
    }
    if (!run.note.isEmpty()) text += s(u", ") + run.note;
    return text;
}

// Only the parent folder is resolved through links and the file's name is added back, so the test
// also works for a file that does not exist yet.
bool insideFolders(const QString& path, const QStringList& folders) {
    const QFileInfo fi(path);
    const QString target = QDir::cleanPath(canonical(fi.absolutePath()) + u'/' + fi.fileName());
    for (const QString& folder : folders) {
        const QString f = QDir::cleanPath(canonical(folder));
        // The slash at the end keeps /a/bc from counting as inside /a/b; a root folder already
        // ends with one.
        if (target == f || target.startsWith(f.endsWith(u'/') ? f : f + u'/')) return true;
    }
    return false;
}

} // namespace izpit::tally
