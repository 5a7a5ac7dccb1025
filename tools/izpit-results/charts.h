#pragma once
// The two charts of a test: how many runs earned each grade, and the share right per question.

#include "result_reader.h"

#include <QImage>
#include <QList>
#include <QString>

class QChart;
class QChartView;

namespace izpit::tally {

QChart* gradeChart(const QList<ResultRun>& runs, const QString& testCode);
QChart* shareChart(const QList<ResultRun>& runs, const QString& testCode);

// The view's chart laid out at the given size, its labels fitted to the room they have.
void layOut(QChartView& view, QSize size);

// The chart drawn on an image of the given size; the chart is deleted.
QImage chartImage(QChart* chart, QSize size = QSize(1000, 420));

} // namespace izpit::tally
