#pragma once
// The two charts of a test: how many runs earned each grade, and the share right per question.

#include "result_reader.h"

#include <QImage>
#include <QList>
#include <QString>

class QChart;

namespace izpit::tally {

QChart* gradeChart(const QList<ResultRun>& runs, const QString& testCode);
QChart* shareChart(const QList<ResultRun>& runs, const QString& testCode);

// The chart drawn on an image of the given size; the chart is deleted.
QImage chartImage(QChart* chart, QSize size = QSize(1000, 420));

} // namespace izpit::tally
