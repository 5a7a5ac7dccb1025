/*
 * Turns a list of runs into what is shown and counted: a table with a row for each run, a table
 * with a row for each question of each test, the spread of grades, shares of right answers and a
 * one-line summary. Question figures and grades rest on finished runs alone, picked by test code
 * through finished(), which hands out pointers into the caller's list. appendQuestionRows() does
 * the counting for both questionsTable() and shareRight(), so the two agree. Cells stay typed
 * QVariants until cellText() turns them into text with the decimals of their column.
 */
#include "results/statistics.h"

#include "lang/basic.h"

#include <QMap>
#include <algorithm>

namespace izpit::tally {

namespace {

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Part of the answers that forms the top group, and likewise the bottom one: of 10 answers 2.7,
// rounded to 3.
constexpr double kGroupShare = 0.27;

// The columns of the runs table, in order.
enum RunColumn : int {
    // The order ties three places together: the titles in runsColumns(), the loop in runCells()
    // and the cases of runCell(). A new column goes before RunColumnCount, with its title at the
    // same position.
    Name,
    Class,
    Number,
    Test,
    Percent,
    Grade,
    Seconds,
    Answered,
    Right,
    Wrong,
    Hints,
    Explanations,
    File,
    Date,
    State,
    Arguments,
    RunColumnCount
};

// A whole number becomes an int cell; other text, the empty one included, stays as written.
QVariant numberInClass(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? QVariant(n) : QVariant(text);
}

// Gives text such as "3: a / b; 7: c". The argument is looked up by the row's position, while the
// label is the question's own number.
QString arguments(const ResultRun& run) {
    QStringList parts;
    for (qsizetype i = 0; i < run.questions.size(); ++i)
        if (const QuestionRow& q = run.questions.row(i); q.hasArgument())
            parts << QString::number(q.number()) + u": " + run.questions.argument(i).join(u" / ");
    return parts.join(u"; ");
}

// Finished runs by test, class, number and name; the others after them by file.
bool runBefore(const ResultRun& a, const ResultRun& b) {
    const bool ca = a.kind == RunKind::Complete, cb = b.kind == RunKind::Complete;
    if (ca != cb) return ca;
    if (!ca) return a.path < b.path;
    if (a.testCode != b.testCode) return a.testCode < b.testCode;
    if (a.className != b.className) return a.className.localeAwareCompare(b.className) < 0;
    // Compared as numbers, so 2 comes before 10. Text that is no number counts as 0 and comes
    // before the positive ones.
    const int na = a.number.toInt(), nb = b.number.toInt();
    if (na != nb) return na < nb;
    if (a.name != b.name) return a.name.localeAwareCompare(b.name) < 0;
    return a.path < b.path;
}

// Pointers, not copies: a year's runs are many.
QList<const ResultRun*> finished(const QList<ResultRun>& runs, const QString& testCode) {
    // The pointers lead into runs, which must outlive them and stay unchanged meanwhile.
    QList<const ResultRun*> out;
    for (const ResultRun& r : runs)
        if (r.kind == RunKind::Complete && r.testCode == testCode) out << &r;
    return out;
}

const QuestionRow* questionOf(const ResultRun& run, int number) {
    // Rows come numbered from 1 in order; the search is for a list built otherwise.
    const QList<QuestionRow>& rows = run.questions.rows();
    if (number >= 1 && number <= rows.size() && rows[number - 1].number() == number)
        return &rows[number - 1];
    for (const QuestionRow& q : rows)
        if (q.number() == number) return &q;
    // The run has no such question; appendQuestionRows() then leaves it out of that question's
    // count.
    return nullptr;
}

// Share right in the n first answers of a sorted list; ties at the edge share the last places.
double groupShare(const QList<Answer>& sorted, int n) {
    // Needs n from 1 to the size of the list. Sorting may run either way, as only equality with
    // the edge percentage is tested.
    const int cut = sorted[n - 1].percent;
    double inside = 0, atEdge = 0;
    int above = 0, tied = 0;
    for (const Answer& a : sorted) {
        if (a.percent == cut) {
            ++tied;
            atEdge += a.right ? 1 : 0;
        } else if (tied == 0) { // still before the edge
            // Equal percentages stand together, so an answer that differs from the edge before any
            // tie was met lies inside the group, and one after the ties lies outside.
            ++above;
            inside += a.right ? 1 : 0;
        }
    }
    // With n = 3 and percentages 90, 80, 70, 70, 60, the edge is 70, two answers are above and two
    // tied for one place. If both above and one of the tied are right, the share is (2 + 1 * 1 /
    // 2) / 3 = 0.83. tied is at least 1, as the edge is taken from the list.
    return (inside + atEdge * (n - above) / tied) / n;
}

} // namespace

QString cellText(const QVariant& cell, const Column& column) {
    switch (cell.typeId()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::Double:
        // A negative number of decimals counts as 0.
        return QString::number(cell.toDouble(), 'f', std::max(column.decimals, 0));
    case QMetaType::QDateTime:
        return cell.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss");
    default:
        return cell.toString();
    }
}

QList<Column> runsColumns() {
    static constexpr const char16_t* kTitles[RunColumnCount] = {
        u"Име",     u"Клас",       u"№ в клас",  u"Тест",     u"%",         u"Оценка",
        u"Секунди", u"Отговорени", u"Верни",     u"Грешни",   u"Подсказки", u"Обяснения",
        u"Файл",    u"Дата",       u"Състояние", u"Аргументи"};
    QList<Column> columns;
    for (const char16_t* title : kTitles)
        columns << Column{s(title)};
    return columns;
}

QList<qsizetype> runsOrder(const QList<ResultRun>& runs) {
    // Holds positions in runs, so the runs themselves are not moved.
    QList<qsizetype> order(runs.size());
    for (qsizetype i = 0; i < runs.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&runs](qsizetype a, qsizetype b) { return runBefore(runs[a], runs[b]); });
    return order;
}

// The first switch fills the cells that make sense for every kind of run, the second those of
// finished runs only.
QVariant runCell(const ResultRun& r, int column) {
    switch (column) {
    case Test:
        return r.testCode;
    case File:
        return r.path;
    case Date:
        return r.fileTime.isValid() ? QVariant(r.fileTime) : QVariant();
    case State:
        return kindText(r);
    default:
        break;
    }
    // Without this an interrupted or unreadable run would show its default 0 percent as if it were
    // a result.
    if (r.kind != RunKind::Complete) return {};
    switch (column) {
    case Name:
        return r.name;
    case Class:
        return r.className;
    case Number:
        return numberInClass(r.number);
    case Percent:
        return r.percent;
    case Grade:
        return r.grade;
    case Seconds:
        return r.totalSeconds();
    case Answered:
        return r.answered();
    case Right:
        return r.right();
    case Wrong:
        return r.wrong();
    case Hints:
        return r.hintsUsed();
    case Explanations:
        return r.explanationsRead();
    case Arguments:
        return arguments(r);
    default:
        return {};
    }
}

QList<QVariant> runCells(const ResultRun& r) {
    QList<QVariant> cells;
    cells.reserve(RunColumnCount);
    for (int c = 0; c < RunColumnCount; ++c)
        cells << runCell(r, c);
    return cells;
}

// Row k shows runs[runsOrder(runs)[k]], which leads from a row back to its run.
Table runsTable(const QList<ResultRun>& runs) {
    Table t;
    t.columns = runsColumns();
    t.rows.reserve(runs.size());
    for (const qsizetype i : runsOrder(runs))
        t.rows << runCells(runs[i]);
    return t;
}

QStringList testCodes(const QList<ResultRun>& runs) {
    QStringList codes;
    for (const ResultRun& r : runs)
        if (r.kind == RunKind::Complete && !codes.contains(r.testCode)) codes << r.testCode;
    codes.sort();
    return codes;
}

std::optional<double> discriminationIndex(const QList<Answer>& answers) {
    if (answers.size() < 2) return std::nullopt;
    // Four answers give 1.08, so groups of 1; ten give 2.7, so groups of 3.
    const int n = std::max(1, static_cast<int>(roundHalfEven(kGroupShare * answers.size())));
    QList<Answer> high = answers;
    // The order among equal percentages does not matter, since groupShare() splits the places at
    // the edge evenly.
    std::sort(high.begin(), high.end(),
              [](const Answer& a, const Answer& b) { return a.percent > b.percent; });
    // Reversed, so that the first n are the weakest runs.
    QList<Answer> low(high.rbegin(), high.rend());
    // Lies between -1 and 1; positive when the runs with the higher percentages got the question
    // right more often.
    return groupShare(high, n) - groupShare(low, n);
}

namespace {

// The rows of one test's questions, over its finished runs.
void appendQuestionRows(Table& t, const QString& code, const QList<const ResultRun*>& group) {
    // The union over all runs of the group, so a question that only some runs hold still gets a
    // row, counted over those runs.
    QList<int> numbers;
    for (const ResultRun* r : group)
        for (const QuestionRow& q : r->questions.rows())
            if (!numbers.contains(q.number())) numbers << q.number();
    std::sort(numbers.begin(), numbers.end());
    for (const int number : numbers) {
        int count = 0, right = 0, wrong = 0, seconds = 0, hints = 0, help = 0, expl = 0;
        QList<Answer> answers;
        answers.reserve(group.size());
        for (const ResultRun* r : group) {
            const QuestionRow* q = questionOf(*r, number);
            if (!q) continue;
            ++count;
            // The sign of validity decides: above 0 right, below 0 wrong, and 0 falls into the
            // share without an answer.
            right += q->validity() > 0;
            wrong += q->validity() < 0;
            seconds += q->seconds();
            hints += q->hintUsed();
            help += q->helpUsed();
            expl += q->explanationRead();
            answers << Answer{r->percent, q->validity() > 0};
        }
        // Of 8 runs with 5 right and 2 wrong the shares are 62.5, 25 and 12.5. count is never 0,
        // as each number came from a run of this group.
        const auto share = [count](int k) { return 100.0 * k / count; };
        const std::optional<double> d = discriminationIndex(answers);
        // The cells follow the order of questionsColumns(), and shareRight() reads cells 1 and 3
        // by position. The last cell stays empty when fewer than two runs have the question.
        t.rows << QList<QVariant>{code,
                                  number,
                                  count,
                                  share(right),
                                  share(wrong),
                                  share(count - right - wrong),
                                  double(seconds) / count,
                                  hints,
                                  help,
                                  expl,
                                  d ? QVariant(*d) : QVariant()};
    }
}

QList<Column> questionsColumns() {
    return {{s(u"Тест")},           {s(u"Въпрос")},          {s(u"Отговаряли")},
            {s(u"Верни %"), 1},     {s(u"Грешни %"), 1},     {s(u"Без отговор %"), 1},
            {s(u"Ср. секунди"), 1}, {s(u"Подсказка")},       {s(u"Помощ")},
            {s(u"Обяснение")},      {s(u"Дискриминация"), 2}};
}

} // namespace

Table questionsTable(const QList<ResultRun>& runs) {
    Table t;
    t.columns = questionsColumns();
    // One test at a time, so questions with the same number in different tests are not mixed.
    for (const QString& code : testCodes(runs))
        appendQuestionRows(t, code, finished(runs, code));
    return t;
}

QList<GradeCount> gradeDistribution(const QList<ResultRun>& runs, const QString& testCode) {
    QMap<QString, std::pair<int, int>> byGrade; // grade -> lowest percentage, count
    for (const ResultRun* r : finished(runs, testCode)) {
        auto it = byGrade.find(r->grade);
        if (it == byGrade.end())
            byGrade.insert(r->grade, {r->percent, 1});
        else
            *it = {std::min(it->first, r->percent), it->second + 1};
    }
    QList<std::pair<int, GradeCount>> ordered;
    for (auto it = byGrade.begin(); it != byGrade.end(); ++it)
        ordered.append({it->first, GradeCount{it.key(), it->second}});
    // Grades go from the lowest percentage that earned them upwards: one given at 55 and 62 comes
    // after one given at 40. Equal lowest percentages keep the map's order, by grade text.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<GradeCount> out;
    for (const auto& [lowest, g] : ordered)
        out << g;
    return out;
}

QList<QuestionShare> shareRight(const QList<ResultRun>& runs, const QString& testCode) {
    QList<QuestionShare> out;
    Table t;
    appendQuestionRows(t, testCode, finished(runs, testCode));
    // Cell 1 is the question's number, cell 3 its share right in percent, from 0 to 100.
    for (const QList<QVariant>& row : t.rows)
        out << QuestionShare{row[1].toInt(), row[3].toDouble()};
    return out;
}

QString readingSummary(const QList<ResultRun>& runs) {
    int complete = 0, interrupted = 0, unreadable = 0;
    for (const ResultRun& r : runs) {
        complete += r.kind == RunKind::Complete;
        interrupted += r.kind == RunKind::Interrupted;
        unreadable += r.kind == RunKind::Unreadable;
    }
    // Each arg() fills the lowest marker left, so the calls must keep the order of the text.
    return s(u"Прочетени файлове: %1 — завършени: %2, прекъснати: %3, не се четат: %4")
        .arg(runs.size())
        .arg(complete)
        .arg(interrupted)
        .arg(unreadable);
}

} // namespace izpit::tally
