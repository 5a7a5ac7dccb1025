#pragma once
// The two tables of izpit-results and the figures behind its charts, from the runs read.

#include "results/result_reader.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace izpit::tally {

struct Column {
    QString title;
    int decimals = -1; // for numbers with a fraction; -1 for whole numbers and texts
};

// Cells hold int, double, QString or QDateTime; an invalid QVariant is an empty cell.
struct Table {
    QList<Column> columns;
    QList<QList<QVariant>> rows;
};

// A cell as the tables show and export it.
QString cellText(const QVariant& cell, const Column& column);

// One row per file: finished runs first by test, class, number in class and name; then
// interrupted and unreadable ones by file.
Table runsTable(const QList<ResultRun>& runs);
// The same table a piece at a time, for a year that is not to be held twice: its columns, the
// order of its rows (indexes into runs) and the cells of one run's row.
QList<Column> runsColumns();
QList<qsizetype> runsOrder(const QList<ResultRun>& runs);
QList<QVariant> runCells(const ResultRun& run);
QVariant runCell(const ResultRun& run, int column);

// One row per test and content number, over the finished runs of that test.
Table questionsTable(const QList<ResultRun>& runs);

// The test codes of the finished runs, in order.
QStringList testCodes(const QList<ResultRun>& runs);

// The upper group's share right less the lower group's, the groups being the best and the
// worst 27% of the runs by percentage. Runs tied at a group's edge share its last places
// equally, so the order of tied runs never decides. Nothing with fewer than two runs.
// Each element: the run's percentage and whether it got the question right.
struct Answer {
    int percent = 0;
    bool right = false;
};
std::optional<double> discriminationIndex(const QList<Answer>& answers);

struct GradeCount {
    QString grade;
    int count = 0;
};
// Grades of the finished runs of one test, from the lowest to the highest (by the lowest
// percentage that earned each).
QList<GradeCount> gradeDistribution(const QList<ResultRun>& runs, const QString& testCode);

struct QuestionShare {
    int number = 0;
    double rightPercent = 0;
};
QList<QuestionShare> shareRight(const QList<ResultRun>& runs, const QString& testCode);

// "Прочетени 12 файла: 10 завършени, 1 прекъснат, 1 не се чете".
QString readingSummary(const QList<ResultRun>& runs);

} // namespace izpit::tally
