/*
 * Turns the result tables into tab-separated text, CSV and an HTML report that is printed or saved
 * as PDF. Cells pass through cellsOf and cellText on the way to each of these, so a number is
 * rounded alike everywhere; the escaping a format needs is done afterwards, on the finished text.
 * writePdfReport is printReport with a PDF writer as the device.
 */
#include "results/table_io.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextStream>
#include <QUrl>

namespace izpit::tally {

namespace {

QStringList headerOf(const Table& table) {
    QStringList titles;
    for (const Column& c : table.columns)
        titles << c.title;
    return titles;
}

// value(i) gives an invalid QVariant past the end of a short row, so a line gets as many cells as
// there are columns.
QStringList cellsOf(const Table& table, const QList<QVariant>& row) {
    QStringList cells;
    for (int i = 0; i < table.columns.size(); ++i)
        cells << cellText(row.value(i), table.columns[i]);
    return cells;
}

QString oneLine(QString text) {
    for (QChar& c : text)
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    return text;
}

// Quotes only where a reader would split the field wrongly: a,b becomes "a,b" and a"b becomes
// "a""b"; other text passes unchanged.
QString csvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    return u'"' + quoted.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

QString htmlTable(const Table& table) {
    QString html = QStringLiteral(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><tr>");
    for (const QString& title : headerOf(table))
        html += u"<th>" + title.toHtmlEscaped() + u"</th>";
    html += u"</tr>";
    for (const QList<QVariant>& row : table.rows) {
        html += u"<tr>";
        for (const QString& cell : cellsOf(table, row))
            html += u"<td>" + cell.toHtmlEscaped() + u"</td>";
        html += u"</tr>";
    }
    return html + u"</table>";
}

} // namespace

namespace {

// Cells are cleaned before they are joined, so the only tabs in a line are those between columns.
QString tabLine(const Table& table, const QList<QVariant>& row) {
    QStringList cells = cellsOf(table, row);
    for (QString& c : cells)
        c = oneLine(c);
    return cells.join(u'\t') + u'\n';
}

} // namespace

QString tabSeparated(const Table& table) {
    QString out = headerOf(table).join(u'\t') + u'\n';
    for (const QList<QVariant>& row : table.rows)
        out += tabLine(table, row);
    return out;
}

void writeRunsTabSeparated(const QList<ResultRun>& runs, QTextStream& out) {
    // This table has no rows: headerOf and tabLine use it only for its columns.
    Table header;
    header.columns = runsColumns();
    out << headerOf(header).join(u'\t') << u'\n';
    for (const qsizetype i : runsOrder(runs))
        out << tabLine(header, runCells(runs[i]));
}

QByteArray csvUtf8(const Table& table) {
    const auto line = [](const QStringList& cells) -> QByteArray {
        QStringList quoted;
        for (const QString& c : cells)
            quoted << csvField(c);
        return quoted.join(u',').toUtf8() + "\r\n";
    };
    QByteArray out("\xEF\xBB\xBF");
    out += line(headerOf(table));
    for (const QList<QVariant>& row : table.rows)
        out += line(cellsOf(table, row));
    return out;
}

void printReport(const Report& report, QPagedPaintDevice& device) {
    QTextDocument doc;
    QString html = u"<h2>" + report.title.toHtmlEscaped() + u"</h2><p>" +
                   report.summary.toHtmlEscaped() + u"</p>";
    for (int i = 0; i < report.charts.size(); ++i) {
        // The name is a key into the document's own resources, not a file on disk; the img tag
        // must use the same one.
        const QUrl name(QStringLiteral("chart%1.png").arg(i));
        doc.addResource(QTextDocument::ImageResource, name, report.charts[i]);
        // A chart 1200 pixels wide is laid out at 900; one of 600 keeps its width.
        html += QStringLiteral("<p><img src=\"%1\" width=\"%2\"></p>")
                    .arg(name.toString())
                    .arg(std::min(report.charts[i].width(), 900));
    }
    html += QString::fromUtf16(u"<h3>Резултати</h3>") + htmlTable(report.runs);
    html += QString::fromUtf16(u"<h3>Въпроси</h3>") + htmlTable(report.questions);
    // The default style sheet counts only for HTML set after it, so it must precede setHtml.
    doc.setDefaultStyleSheet(QStringLiteral("body{font-size:7pt} th{background:#ddd}"));
    doc.setHtml(html);
    doc.print(&device);
}

bool writePdfReport(const Report& report, const QString& path, QString* error) {
    // The whole PDF is made in memory first, so a failed write leaves no half file.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer is destroyed at the end of this block, before the buffer's bytes are used.
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setResolution(150);
        pdf.setTitle(report.title);
        pdf.setCreator(QStringLiteral("izpit-results"));
        printReport(report, pdf);
    }
    // QSaveFile puts the new file in place only at commit(), so an earlier report survives a
    // failed open, a short write or a failed commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.size() ||
        !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace izpit::tally
