#include "charts.h"

#include "statistics.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHorizontalBarSeries>
#include <QValueAxis>

namespace izpit::tally {

namespace {

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

QBarSet* barSet(const QString& name, const QList<qreal>& values) {
    auto* set = new QBarSet(name);
    set->append(values);
    set->setLabelColor(Qt::black); // past the end of the bar, on the chart's white
    return set;
}

// Bars with their numbers past their ends, where a short bar has room for them too, and a value
// axis with whole-number ticks and room past the longest bar.
QChart* barChart(const QString& title, QAbstractBarSeries* series, QAbstractAxis* categories,
                 qreal top, qreal tickInterval, bool horizontal) {
    series->setBarWidth(0.7);
    series->setLabelsVisible(true);
    series->setLabelsFormat(QStringLiteral("@value"));
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(title);
    chart->legend()->hide();
    chart->addAxis(categories, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    series->attachAxis(categories);
    auto* values = new QValueAxis;
    values->setRange(0, top * 1.12);
    values->setTickType(QValueAxis::TicksDynamic);
    values->setTickAnchor(0);
    values->setTickInterval(tickInterval);
    values->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(values);
    return chart;
}

// Question numbers under the bars: every one where they fit, else every 2nd, 5th or 10th
// (and the first), so that none is cut short however many questions a test has.
void numberQuestions(QCategoryAxis* axis, const QList<int>& numbers, qreal room) {
    const QFontMetricsF m(axis->labelsFont());
    const qreal widest =
        m.horizontalAdvance(QString::number(numbers.isEmpty() ? 0 : numbers.back()));
    int step = 1;
    for (const int s : {1, 2, 5, 10, 20}) {
        step = s;
        if (room * s >= widest + 12) break;
    }
    for (const QString& label : axis->categoriesLabels())
        axis->remove(label);
    for (qsizetype i = 0; i < numbers.size(); ++i)
        if (i == 0 || numbers[i] % step == 0) axis->append(QString::number(numbers[i]), qreal(i));
}

// The bars' own numbers, turned where they are wider than a bar's room and left out where even
// turned they would run into each other (the questions' table holds every number).
void fitBarNumbers(QAbstractBarSeries* series, qreal room) {
    const QFontMetricsF m(series->barSets().constFirst()->labelFont());
    series->setLabelsAngle(room >= m.horizontalAdvance(QStringLiteral("100")) + 4 ? 0 : -90);
    series->setLabelsVisible(room >= m.height());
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
    // Horizontal bars leave room for long grade names beside them.
    auto* series = new QHorizontalBarSeries;
    series->append(barSet(s(u"Брой ученици"), counts));
    auto* names = new QBarCategoryAxis;
    names->append(grades);
    // Whole numbers of students only.
    return barChart(s(u"Оценки: %1").arg(testCode), series, names, most,
                    most <= 10 ? 1 : std::ceil(most / 5.0), true);
}

QChart* shareChart(const QList<ResultRun>& runs, const QString& testCode) {
    QList<int> numbers;
    QList<qreal> shares;
    for (const QuestionShare& q : shareRight(runs, testCode)) {
        numbers << q.number;
        shares << std::round(q.rightPercent);
    }
    auto* series = new QBarSeries;
    series->append(barSet(s(u"Верни %"), shares));
    // A numbered value axis, not a category axis, which would cut every label short once the
    // questions are many.
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(-0.5, std::max<qsizetype>(numbers.size(), 1) - 0.5);
    axis->setGridLineVisible(false);
    QChart* chart = barChart(s(u"Дял верни отговори по въпроси, %: %1").arg(testCode), series, axis,
                             100, 25, false);
    const auto fit = [=] {
        const qreal room = chart->plotArea().width() / std::max<qsizetype>(numbers.size(), 1);
        numberQuestions(axis, numbers, room);
        fitBarNumbers(series, room);
    };
    fit();
    // Queued: a change made inside the chart's layout pass would not be drawn until the next.
    QObject::connect(chart, &QChart::plotAreaChanged, chart, fit, Qt::QueuedConnection);
    return chart;
}

void layOut(QChartView& view, QSize size) {
    view.resize(size);
    // Each layout may queue a fitting of the labels, which may change the layout again: until
    // the plot area stays where it is, as the event loop of a shown window would.
    QRectF plot;
    for (int round = 0; round < 5; ++round) {
        view.grab();
        QCoreApplication::sendPostedEvents();
        if (round > 0 && view.chart()->plotArea() == plot) break;
        plot = view.chart()->plotArea();
    }
}

QImage chartImage(QChart* chart, QSize size) {
    QChartView view(chart); // owns the chart from here on
    view.setRenderHint(QPainter::Antialiasing);
    layOut(view, size);
    return view.grab().toImage();
}

} // namespace izpit::tally
