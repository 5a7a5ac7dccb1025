#pragma once
// The two charts of a test: how many runs earned each grade, and the share right per question.
// Drawn with QPainter alone, so that izpit-results needs no chart library.

#include "results/result_reader.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPaintDevice;
class QPainter;

namespace izpit::tally {

// A bar chart's figures. Horizontal bars grow rightwards from their names on the left, the first
// at the bottom; vertical bars grow upwards above their names.
struct Chart {
    QString title;
    QString valueTitle; // what the bars count
    Qt::Orientation bars = Qt::Vertical;
    QStringList names;
    QList<qreal> values;
    qreal top = 1;  // the value axis reaches at least this far
    qreal tick = 1; // between the value axis' numbers
};

Chart gradeChart(const QList<ResultRun>& runs, const QString& testCode);
Chart shareChart(const QList<ResultRun>& runs, const QString& testCode);

// "Брой ученици — Слаб (2.00): 3, Добър (4.00): 2", for a screen reader.
QString chartDescription(const Chart& chart);

struct ChartText {
    QString text;
    QRectF box;          // as it shows, turned or not
    bool turned = false; // reads upwards
};

// Where everything of a chart goes in a given size: texts are never cut short, and those that
// would run into each other are left out.
struct ChartLayout {
    QFont font;
    QFont titleFont;
    ChartText title;
    ChartText valueTitle;
    QRectF plot;
    QList<QRectF> bars;       // one per value
    QList<ChartText> names;   // those shown
    QList<ChartText> numbers; // the bars' own, those shown
    QList<ChartText> ticks;   // the value axis' numbers, those shown
    QList<qreal> gridLines;   // x of vertical lines or y of horizontal ones
    QList<qreal> nameMarks;   // where a shown name's bar stands on the axis
};

// Font sizes as the device measures them; without one, as the screen does.
ChartLayout layOutChart(const Chart& chart, QSizeF size, const QFont& font,
                        const QPaintDevice* device = nullptr);
void paintChart(QPainter& painter, const Chart& chart, const ChartLayout& layout);

// A chart as a widget, laid out afresh at each paint; a screen reader gets its title and figures.
class BarChart : public QWidget {
    Q_OBJECT
  public:
    explicit BarChart(QWidget* parent = nullptr);

    void setChart(const Chart& chart);
    const Chart& chart() const { return chart_; }
    ChartLayout chartLayout() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Chart chart_;
};

// The chart drawn on an image of the given size, for the report.
QImage chartImage(const Chart& chart, QSize size = QSize(1000, 420));

} // namespace izpit::tally
