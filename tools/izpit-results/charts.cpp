#include "charts.h"

#include "statistics.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHorizontalBarSeries>
#include <QValueAxis>

namespace izpit::tally {

namespace {

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Horizontal bars leave room for long category names (grade names) beside them.
QChart* barChart(const QString& title, const QString& setName, const QStringList& categories,
                 const QList<qreal>& values, qreal top, const QString& valueFormat,
                 bool horizontal) {
    auto* set = new QBarSet(setName);
    set->append(values);
    QAbstractBarSeries* series = horizontal
                                     ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                     : static_cast<QAbstractBarSeries*>(new QBarSeries);
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsFormat(QStringLiteral("@value"));
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(title);
    chart->legend()->hide();
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    chart->addAxis(x, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    y->setRange(0, top);
    y->setLabelFormat(valueFormat);
    chart->addAxis(y, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(y);
    return chart;
}

} // namespace

QChart* gradeChart(const QList<ResultRun>& runs, const QString& testCode) {
    QStringList grades;
    QList<qreal> counts;
    int most = 1;
    for (const GradeCount& g : gradeDistribution(runs, testCode)) {
        grades << g.grade;
        counts << g.count;
        most = std::max(most, g.count);
    }
    QChart* chart = barChart(s(u"Оценки: %1").arg(testCode), s(u"Брой ученици"), grades, counts,
                             most + 1, QStringLiteral("%d"), true);
    // Whole numbers of students only.
    auto* y = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).value(0));
    if (y) y->setTickInterval(most + 1 <= 10 ? 1 : (most + 1) / 5);
    if (y) y->setTickType(QValueAxis::TicksDynamic);
    return chart;
}

QChart* shareChart(const QList<ResultRun>& runs, const QString& testCode) {
    QStringList numbers;
    QList<qreal> shares;
    for (const QuestionShare& q : shareRight(runs, testCode)) {
        numbers << QString::number(q.number);
        shares << std::round(q.rightPercent);
    }
    return barChart(s(u"Дял верни отговори по въпроси, %: %1").arg(testCode), s(u"Верни %"),
                    numbers, shares, 100, QStringLiteral("%d"), false);
}

QImage chartImage(QChart* chart, QSize size) {
    QChartView view(chart); // owns the chart from here on
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(size);
    return view.grab().toImage();
}

} // namespace izpit::tally
