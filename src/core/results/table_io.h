#pragma once
// The tables as text: TAB-separated for the command line, CSV for a spreadsheet, and the
// printable report.

#include "results/statistics.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

class QPagedPaintDevice;
class QTextStream;

namespace izpit::tally {

// Header row and one line per row; a TAB or line break inside a cell becomes a blank.
QString tabSeparated(const Table& table);
// tabSeparated(runsTable(runs)) a line at a time: a year's table is never held whole.
void writeRunsTabSeparated(const QList<ResultRun>& runs, QTextStream& out);

// UTF-8 with a byte order mark (so that a spreadsheet takes it for UTF-8), a header row, commas,
// CR LF; a cell with a comma, quote or line break is quoted.
QByteArray csvUtf8(const Table& table);

struct Report {
    QString title;
    QString summary; // what was read
    Table runs;
    Table questions;
    QList<QImage> charts;
};

// Lays the report out on the device, page after page.
void printReport(const Report& report, QPagedPaintDevice& device);

// The report as a PDF file; false with *error set when the file cannot be written.
bool writePdfReport(const Report& report, const QString& path, QString* error);

} // namespace izpit::tally
