/*
 * Turns the list of read runs into the tables, the figures for the charts and the summary line.
 * Finished runs are picked out by test code, and their questions are matched across runs by
 * content number rather than by row. questionsTable does the counting and hands the answers to one
 * question to discriminationIndex; shareRight takes its figures from the rows of that table
 * instead of counting again. The functions share no state and work only from the list passed in.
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

// The part of the runs that makes up each of the two groups in discriminationIndex.
constexpr double kGroupShare = 0.27;

// Text that parses is stored as an int, so the cell keeps a numeric type. Other text, such as
// "12a" or an empty string, stays as it was.
QVariant numberInClass(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? QVariant(n) : QVariant(text);
}

QString arguments(const ResultRun& run) {
    // Gives "3: first line / second line; 7: one line", with content numbers. Questions without a
    // typed argument are left out, so a run with none gives an empty string.
    QStringList parts;
    for (const QuestionRecord& q : run.questions)
        if (q.hasArgument) parts << QString::number(q.number) + u": " + q.argument.join(u" / ");
    return parts.join(u"; ");
}

// Finished runs by test, class, number and name; the others after them by file.
bool runBefore(const ResultRun& a, const ResultRun& b) {
    const bool ca = a.kind == RunKind::Complete, cb = b.kind == RunKind::Complete;
    if (ca != cb) return ca;
    if (!ca) return a.path < b.path;
    if (a.testCode != b.testCode) return a.testCode < b.testCode;
    if (a.className != b.className) return a.className.localeAwareCompare(b.className) < 0;
    // Compared as numbers, so 9 comes before 10. Text that is no number counts as 0 here; two such
    // runs are then decided by name and at last by path.
    const int na = a.number.toInt(), nb = b.number.toInt();
    if (na != nb) return na < nb;
    if (a.name != b.name) return a.name.localeAwareCompare(b.name) < 0;
    return a.path < b.path;
}

QList<ResultRun> finished(const QList<ResultRun>& runs, const QString& testCode) {
    QList<ResultRun> out;
    for (const ResultRun& r : runs)
        if (r.kind == RunKind::Complete && r.testCode == testCode) out << r;
    return out;
}

// The pointer leads into run.questions, so it holds only while that run lives and its list is
// unchanged. Null means the run has no row with this number.
const QuestionRecord* questionOf(const ResultRun& run, int number) {
    // Rows come numbered from 1 in order; the search is for a list built otherwise.
    if (number >= 1 && number <= run.questions.size() && run.questions[number - 1].number == number)
        return &run.questions[number - 1];
    for (const QuestionRecord& q : run.questions)
        if (q.number == number) return &q;
    return nullptr;
}

// Share right in the n first answers of a sorted list; ties at the edge share the last places.
double groupShare(const QList<Answer>& sorted, int n) {
    // n must lie between 1 and the size of the list. Only equality with the edge is tested, so the
    // list may be sorted down or up. Take 90, 80, 80, 80, 50 with n = 2: the edge is 80, above is
    // 1 and tied is 3, so three runs share one place. With the 90 and two of the 80s right, the
    // share is (1 + 2 * 1 / 3) / 2, about 0.83.
    const int cut = sorted[n - 1].percent;
    double inside = 0, atEdge = 0;
    int above = 0, tied = 0;
    for (const Answer& a : sorted) {
        if (a.percent == cut) {
            ++tied;
            atEdge += a.right ? 1 : 0;
        } else if (tied == 0) { // still before the edge
            ++above;
            inside += a.right ? 1 : 0;
        }
    }
    // The run that set the edge is itself counted in tied, so the divisor is at least 1.
    return (inside + atEdge * (n - above) / tied) / n;
}

} // namespace

QString cellText(const QVariant& cell, const Column& column) {
    switch (cell.typeId()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::Double:
        // A column that sets no decimals has -1, raised to 0 here: 12.4 then shows as 12.
        return QString::number(cell.toDouble(), 'f', std::max(column.decimals, 0));
    case QMetaType::QDateTime:
        return cell.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss");
    default:
        return cell.toString();
    }
}

Table runsTable(const QList<ResultRun>& runs) {
    Table t;
    // The titles stand in the same order as the cells of both kinds of row below. A column added
    // or moved here must be added or moved in both lists.
    for (const char16_t* title : {u"Име", u"Клас", u"№ в клас", u"Тест", u"%", u"Оценка",
                                  u"Секунди", u"Отговорени", u"Верни", u"Грешни", u"Подсказки",
                                  u"Обяснения", u"Файл", u"Дата", u"Състояние", u"Аргументи"})
        t.columns << Column{s(title)};
    QList<ResultRun> sorted = runs;
    std::stable_sort(sorted.begin(), sorted.end(), runBefore);
    for (const ResultRun& r : sorted) {
        const QVariant date = r.fileTime.isValid() ? QVariant(r.fileTime) : QVariant();
        if (r.kind != RunKind::Complete) {
            // Only the code, file, date and state are filled in. The other cells stay invalid and
            // not 0, so a run without a result is not taken for one that scored nothing.
            t.rows << QList<QVariant>{QVariant(), QVariant(), QVariant(),  r.testCode,
                                      QVariant(), QVariant(), QVariant(),  QVariant(),
                                      QVariant(), QVariant(), QVariant(),  QVariant(),
                                      r.path,     date,       kindText(r), QVariant()};
            continue;
        }
        t.rows << QList<QVariant>{r.name,           r.className,   numberInClass(r.number),
                                  r.testCode,       r.percent,     r.grade,
                                  r.totalSeconds(), r.answered(),  r.right(),
                                  r.wrong(),        r.hintsUsed(), r.explanationsRead(),
                                  r.path,           date,          kindText(r),
                                  arguments(r)};
    }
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
    // Ten answers give 2.7 and so groups of 3; two give 0.54 and so groups of 1. groupShare needs
    // at least 1.
    const int n = std::max(1, static_cast<int>(roundHalfEven(kGroupShare * answers.size())));
    QList<Answer> high = answers;
    // The sort need not be stable, because groupShare spreads tied runs evenly over the places at
    // the edge. The reversed copy puts the lowest percentages first for the other group.
    std::sort(high.begin(), high.end(),
              [](const Answer& a, const Answer& b) { return a.percent > b.percent; });
    QList<Answer> low(high.rbegin(), high.rend());
    return groupShare(high, n) - groupShare(low, n);
}

Table questionsTable(const QList<ResultRun>& runs) {
    Table t;
    t.columns = {{s(u"Тест")},           {s(u"Въпрос")},          {s(u"Отговаряли")},
                 {s(u"Верни %"), 1},     {s(u"Грешни %"), 1},     {s(u"Без отговор %"), 1},
                 {s(u"Ср. секунди"), 1}, {s(u"Подсказка")},       {s(u"Помощ")},
                 {s(u"Обяснение")},      {s(u"Дискриминация"), 2}};
    for (const QString& code : testCodes(runs)) {
        const QList<ResultRun> group = finished(runs, code);
        QList<int> numbers;
        // The numbers are gathered over all runs of the test, since one run may lack a question
        // that another has.
        for (const ResultRun& r : group)
            for (const QuestionRecord& q : r.questions)
                if (!numbers.contains(q.number)) numbers << q.number;
        std::sort(numbers.begin(), numbers.end());
        for (const int number : numbers) {
            int count = 0, right = 0, wrong = 0, seconds = 0, hints = 0, help = 0, expl = 0;
            QList<Answer> answers;
            for (const ResultRun& r : group) {
                const QuestionRecord* q = questionOf(r, number);
                // A run without this question is left out of every figure of the row and does not
                // count as unanswered. count is still at least 1, because the number came from one
                // of these runs, so the divisions below hold.
                if (!q) continue;
                ++count;
                right += q->validity > 0;
                wrong += q->validity < 0;
                seconds += q->seconds;
                hints += q->hintUsed();
                help += q->helpUsed();
                expl += q->explanationRead();
                answers << Answer{r.percent, q->validity > 0};
            }
            const auto share = [count](int k) { return 100.0 * k / count; };
            const std::optional<double> d = discriminationIndex(answers);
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
    return t;
}

QList<GradeCount> gradeDistribution(const QList<ResultRun>& runs, const QString& testCode) {
    QMap<QString, std::pair<int, int>> byGrade; // grade -> lowest percentage, count
    for (const ResultRun& r : finished(runs, testCode)) {
        auto it = byGrade.find(r.grade);
        if (it == byGrade.end())
            byGrade.insert(r.grade, {r.percent, 1});
        else
            *it = {std::min(it->first, r.percent), it->second + 1};
    }
    // The map is ordered by the grade's text, so its entries are sorted again by lowest
    // percentage. A grade earned with 75 and 82 is placed by 75; grades with equal lowest
    // percentages stay in text order.
    QList<std::pair<int, GradeCount>> ordered;
    for (auto it = byGrade.begin(); it != byGrade.end(); ++it)
        ordered.append({it->first, GradeCount{it.key(), it->second}});
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<GradeCount> out;
    for (const auto& [lowest, g] : ordered)
        out << g;
    return out;
}

QList<QuestionShare> shareRight(const QList<ResultRun>& runs, const QString& testCode) {
    QList<QuestionShare> out;
    // With only one test's runs passed in, the table has only that test's rows. Cells 1 and 3
    // below are the question number and the share right, so this relies on the column order in
    // questionsTable.
    const Table t = questionsTable(finished(runs, testCode));
    for (const QList<QVariant>& row : t.rows)
        out << QuestionShare{row[1].toInt(), row[3].toDouble()};
    return out;
}

QString readingSummary(const QList<ResultRun>& runs) {
    // A run has one of the three kinds, so these counts add up to the number of files.
    int complete = 0, interrupted = 0, unreadable = 0;
    for (const ResultRun& r : runs) {
        complete += r.kind == RunKind::Complete;
        interrupted += r.kind == RunKind::Interrupted;
        unreadable += r.kind == RunKind::Unreadable;
    }
    return s(u"Прочетени файлове: %1 — завършени: %2, прекъснати: %3, не се четат: %4")
        .arg(runs.size())
        .arg(complete)
        .arg(interrupted)
        .arg(unreadable);
}

} // namespace izpit::tally
