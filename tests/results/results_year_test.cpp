// The compact question rows: a year's tables as they were before the rows were made compact, the
// rows of every file as its lines write them, and rows of every kind kept as they were given.
#include "lang/cp1251.h"
#include "results/command_line.h"
#include "results/question_rows.h"
#include "results/result_reader.h"
#include "results/statistics.h"
#include "results/table_io.h"
#include "results_year.h"

#include <QDirIterator>
#include <QTextStream>

using namespace izpit;
using namespace izpit::tally;
using namespace izpit::testing;

namespace {

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

struct Printed {
    int exitCode = 0;
    QString out, err;
};

Printed printed(Request::Kind kind, const QString& year) {
    Request r;
    r.kind = kind;
    r.paths = {year};
    Printed p;
    QTextStream out(&p.out), err(&p.err);
    p.exitCode = printTable(r, out, err);
    out.flush();
    err.flush();
    p.out.replace(year, QStringLiteral("YEAR"));
    p.err.replace(year, QStringLiteral("YEAR"));
    return p;
}

} // namespace

TEST(ResultsYear, PrintsTheTablesItPrintedBefore) {
    const QTemporaryDir dir;
    const QString year = preparedYear(dir);
    const struct {
        Request::Kind kind;
        const char* expected;
    } cases[] = {{Request::Kind::Summary, "year-summary.tsv"},
                 {Request::Kind::Questions, "year-questions.tsv"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const Printed p = printed(c.kind, year);
        EXPECT_EQ(p.out, fixtureText(c.expected));
        EXPECT_EQ(p.err, fixtureText("year-errors.txt"));
        EXPECT_EQ(p.exitCode, kReadFault);
    }
    // The whole table, as the lab's command line, the window's export and the report take it.
    const Collection c = collectRuns({year});
    EXPECT_EQ(tabSeparated(runsTable(c.runs)).replace(year, QStringLiteral("YEAR")),
              fixtureText("year-summary.tsv"));
    EXPECT_EQ(tabSeparated(questionsTable(c.runs)), fixtureText("year-questions.tsv"));
}

// Each question row of each file read back field for field as the line has it, and the lines
// that follow a row as its argument.
TEST(ResultsYear, RowsHoldWhatTheirLinesSay) {
    const QTemporaryDir dir;
    const QString year = preparedYear(dir);
    int rowsChecked = 0, argumentsChecked = 0;
    for (QDirIterator it(year, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const ResultRun run = readResultFile(it.next());
        SCOPED_TRACE(run.path.toStdString());
        if (run.kind != RunKind::Complete) continue;
        QFile f(run.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QString text =
            run.note.contains(u8("UTF-8")) ? QString::fromUtf8(bytes) : decode1251(bytes);
        text.remove(QChar(0xFEFF));
        const QChar sep = run.path.endsWith(u8(".TXT")) ? u'\t' : u',';
        const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        qsizetype row = -1;
        QStringList argument;
        const auto endArgument = [&] {
            if (row < 0) return;
            const QuestionRecord q = run.questions[row];
            EXPECT_EQ(q.hasArgument, !argument.isEmpty()) << row;
            EXPECT_EQ(run.questions.row(row).hasArgument(), !argument.isEmpty()) << row;
            EXPECT_EQ(q.argument, argument) << row;
            argumentsChecked += q.hasArgument;
        };
        for (const QString& line : lines.mid(lines.indexOf(lines.filter(u8("%")).value(0)) + 1)) {
            const QStringList f = line.split(sep);
            if (f.size() != 11) {
                argument << line;
                continue;
            }
            endArgument();
            argument.clear();
            ++row;
            ASSERT_LT(row, run.questions.size());
            const QuestionRecord q = run.questions[row];
            const QuestionRow& compact = run.questions.row(row);
            EXPECT_EQ(q.number, f[4].trimmed().toInt());
            EXPECT_EQ(q.given, f[5]);
            EXPECT_EQ(QString::number(q.validity), f[6].section(u'_', 0, 0).trimmed());
            EXPECT_EQ(q.key, f[6].section(u'_', 1));
            EXPECT_EQ(q.weight, f[7].trimmed().toDouble());
            EXPECT_EQ(q.seconds, f[8].trimmed().toInt());
            EXPECT_EQ(q.attempts, f[9].trimmed().toInt());
            EXPECT_EQ(q.help, f[10].mid(1));
            EXPECT_EQ(compact.number(), q.number);
            EXPECT_EQ(compact.validity(), q.validity);
            EXPECT_EQ(compact.seconds(), q.seconds);
            EXPECT_EQ(compact.attempts(), q.attempts);
            EXPECT_EQ(compact.weight(), q.weight);
            for (int item = 0; item < results::help::Count; ++item)
                EXPECT_EQ(compact.used(results::help::Item(item)),
                          q.used(results::help::Item(item)))
                    << item;
            ++rowsChecked;
        }
        endArgument();
        EXPECT_EQ(row + 1, run.questions.size());
    }
    EXPECT_GT(rowsChecked, 44 * 21);
    EXPECT_GT(argumentsChecked, 44 * 3);
}

// Rows as a caller builds them: every marks text a file can hold, help texts of digits and
// blanks, and texts no file writes, which are kept as they are.
TEST(QuestionRows, GiveBackEveryRowAsItWasGiven) {
    QList<QuestionRecord> given;
    const auto record = [](int number, const QString& marks, const QString& key,
                           const QString& help) {
        QuestionRecord q;
        q.number = number;
        q.given = marks;
        q.key = key;
        q.help = help;
        q.validity = number % 3 - 1;
        q.weight = number % 2 ? 1.5 : 2;
        q.seconds = number * 7;
        q.attempts = number % 256;
        return q;
    };
    // All 729 marks texts, each as given and reversed as the key.
    for (int code = 0; code < 729; ++code) {
        QString marks;
        for (int i = 0, c = code; i < 6; ++i, c /= 3)
            marks += c % 3 == 0 ? u'0' : c % 3 == 1 ? u'1' : u' ';
        QString key = marks;
        std::reverse(key.begin(), key.end());
        given << record(code + 1, marks, key, QStringLiteral("10102"));
    }
    const struct {
        const char *marks, *key, *help;
    } odd[] = {
        {"0100  ", "0100  ", "2 1 9"}, // blanks and every digit in the help use
        {"0100  ", "0100  ", "22222"},
        {"", "", ""},                   // nothing at all
        {"01", "0100", "2"},            // shorter than a file writes
        {"0100000", "0100  ", "10102"}, // longer
        {"0x00  ", "0100  ", "10102"},
        {"0100  ", "0100  ", "1010a"},
        {"0100  ", "0100  ", "2020202"},
    };
    for (const auto& o : odd)
        given << record(int(given.size()) + 1, u8(o.marks), u8(o.key), u8(o.help));
    // Arguments of one line, of several, of an empty line, and a question that asked for one
    // and got no line.
    given[3].hasArgument = true;
    given[3].argument = {u8("един ред, със запетая")};
    given[4].hasArgument = true;
    given[4].argument = {u8("първи"), QString(), u8("\tтрети")};
    given[given.size() - 2].hasArgument = true;
    given[given.size() - 3].argument = {u8("без отметка, че е аргумент")};
    given.last().hasArgument = true;
    given.last().argument = {u8("последен")};

    QuestionRows rows;
    for (const QuestionRecord& q : given)
        rows << q;
    rows.squeeze();
    ASSERT_EQ(rows.size(), given.size());
    qsizetype i = 0;
    for (const QuestionRecord& q : rows) { // the iterator builds the same records as at()
        SCOPED_TRACE(i);
        const QuestionRecord& g = given[i];
        EXPECT_EQ(q.number, g.number);
        EXPECT_EQ(q.given, g.given);
        EXPECT_EQ(q.key, g.key);
        EXPECT_EQ(q.help, g.help);
        EXPECT_EQ(q.validity, g.validity);
        EXPECT_EQ(q.weight, g.weight);
        EXPECT_EQ(q.seconds, g.seconds);
        EXPECT_EQ(q.attempts, g.attempts);
        EXPECT_EQ(q.hasArgument, g.hasArgument);
        EXPECT_EQ(q.argument, g.argument);
        const QuestionRow& r = rows.row(i);
        EXPECT_EQ(r.hintUsed(), g.hintUsed());
        EXPECT_EQ(r.helpUsed(), g.helpUsed());
        EXPECT_EQ(r.explanationRead(), g.explanationRead());
        EXPECT_EQ(r.hasArgument(), g.hasArgument);
        ++i;
    }
    EXPECT_EQ(i, given.size());
    // A copy is the same rows; clearing it leaves the first alone.
    QuestionRows copy = rows;
    copy.clear();
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(rows.at(4).argument, given[4].argument);
}
