// The window on a small year: its two tables show, cell for cell, and export what izpit-results
// showed and printed before its rows were made compact.
#include "results_window.h"
#include "results_year.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCoreApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>

using namespace izpit;
using namespace izpit::tally;
using namespace izpit::testing;

namespace {

using Cells = QList<QStringList>;

// A table printed with TABs, the folder read written "YEAR".
Cells printedCells(const char* fixture) {
    // Empty lines are skipped so that the newline ending the table makes no extra row. Cells are
    // split without skipping, so an empty cell still holds its column.
    Cells cells;
    for (const QString& line : fixtureText(fixture).split(u'\n', Qt::SkipEmptyParts))
        cells << line.split(u'\t');
    return cells;
}

// A CSV file as the window writes it: a byte order mark, commas, quotes where needed, CR LF.
Cells csvCells(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The three bytes of the mark are cut before decoding; left in, they would stick to the first
    // header cell and make it differ from the printed one.
    const QString text = QString::fromUtf8(bytes.mid(3));
    Cells cells;
    QStringList row;
    QString cell;
    bool quoted = false;
    // One pass with a single state. Inside quotes a comma or a line break is plain text, outside
    // them it ends a cell or a row: "a, ""b""",c in the file gives the two cells a, "b" and c.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The doubled quote has to be tested before the closing one. It adds one quote to the
            // cell and steps over the second, which would otherwise end the quoting too early.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << cell;
            // Only CR and LF together end a row; either of them alone falls through to the last
            // branch and stays in the cell.
            cell.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << cell;
            cells << row;
            row.clear();
            cell.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    // A last line without CR LF would never reach cells, so what is left over here is checked.
    EXPECT_TRUE(row.isEmpty() && cell.isEmpty()) << "the last line ends in CR LF";
    return cells;
}

// A cell as the TAB-separated table prints it.
QString oneLine(QString text) {
    // Each character is replaced by one blank, so CR LF inside a cell becomes two blanks.
    for (QChar& c : text)
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    return text;
}

// The header goes in as the first row, where the printed table has it, so the two lists can be
// compared whole.
Cells shownCells(const QAbstractItemModel* m) {
    Cells cells;
    QStringList header;
    for (int c = 0; c < m->columnCount(); ++c)
        header << m->headerData(c, Qt::Horizontal).toString();
    cells << header;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c)
            row << oneLine(m->index(r, c).data().toString());
        cells << row;
    }
    return cells;
}

// Brings cells to the form of the fixtures. With whole false the folder goes too: "YEAR/a/b.txt"
// becomes "a/b.txt", while a cell that is just "YEAR" stays.
Cells withPaths(Cells cells, const QString& year, bool whole) {
    // The window shows a path as the system writes it; the fixtures were written with '/'.
    for (QStringList& row : cells)
        for (QString& cell : row) {
            // The separators are turned first, since year is written with '/' and the prefix would
            // not match a path with backslashes.
            cell = QDir::fromNativeSeparators(cell);
            if (cell.startsWith(year)) cell = QStringLiteral("YEAR") + cell.mid(year.size());
        }
    if (!whole)
        for (QStringList& row : cells)
            for (QString& cell : row)
                if (cell.startsWith(u"YEAR/")) cell = cell.mid(5); // below the folder opened
    return cells;
}

} // namespace

TEST(ResultsYearWindow, ShowsAndExportsTheTablesItShowedBefore) {
    const QTemporaryDir settings, dir, out;
    // Set before the window is built, because QSettings uses a changed path only for objects made
    // afterwards; the user's own settings stay out of the test.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    const QString year = preparedYear(dir);
    // The dialogs below hold references to these two, so each export gets the name assigned just
    // before it, and both must outlive the window.
    QString saveAnswer;
    QStringList messages;
    ResultsWindow w{Dialogs{
        [&year](QWidget*, const QString&) { return year; },
        [](QWidget*, const QString&) { return QStringList(); },
        [&saveAnswer](QWidget*, const QString&, const QString&, const QString&) {
            return saveAnswer;
        },
        [&messages](QWidget*, const QString& text) { messages << text; },
    }};
    w.show();
    QSignalSpy done(&w, &ResultsWindow::readingFinished);
    w.findChild<QAction*>(QStringLiteral("openFolder"))->trigger();
    // The wait counts only signals that arrive while it runs, so the reading has to finish from
    // the event loop and not within trigger().
    ASSERT_TRUE(done.wait(60000));

    const struct {
        const char* view;
        const char* action;
        const char* printed;
    } tables[] = {{"runsTable", "exportRuns", "year-summary.tsv"},
                  {"questionsTable", "exportQuestions", "year-questions.tsv"}};
    for (const auto& t : tables) {
        SCOPED_TRACE(t.view);
        const Cells expected = printedCells(t.printed);
        const auto* view = w.findChild<QTableView*>(QString::fromLatin1(t.view));
        ASSERT_TRUE(view);
        // Both sides lose "YEAR/", as the window shows paths below the opened folder.
        EXPECT_EQ(withPaths(shownCells(view->model()), year, false),
                  withPaths(expected, year, false));

        saveAnswer = out.path() + u'/' + QString::fromLatin1(t.action) + QStringLiteral(".csv");
        w.findChild<QAction*>(QString::fromLatin1(t.action))->trigger();
        // The export is compared with its folder kept. CSV can hold TABs and line breaks inside
        // quotes, so its cells are flattened before they are set against the printed ones.
        Cells exported = withPaths(csvCells(saveAnswer), year, true);
        for (QStringList& row : exported)
            for (QString& cell : row)
                cell = oneLine(cell);
        EXPECT_EQ(exported, expected);
    }
    EXPECT_EQ(messages, QStringList());
}

// A date chosen while the year is still being read: the rows read after it are only those it
// lets through, as are the rows at the end.
TEST(ResultsYearWindow, AFilterChosenWhileReadingKeepsToItsRuns) {
    const QTemporaryDir settings, dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    // 60 copies of the year, the files of copy k dated k days after 1 May 2026: batches enough
    // that the reading is under way when the date is typed.
    constexpr int kCopies = 60;
    const QString from = yearFixture("year");
    QStringList files;
    for (QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files << QDir(from).relativeFilePath(it.next());
    for (int k = 0; k < kCopies; ++k)
        for (const QString& file : std::as_const(files)) {
            const QString target =
                dir.path() + QStringLiteral("/%1/").arg(k, 2, 10, QChar(u'0')) + file;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
            ASSERT_TRUE(QFile::copy(from + u'/' + file, target));
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 5, 1).addDays(k), QTime(12, 0)),
                                      QFileDevice::FileModificationTime));
        }
    // Copy 29 is dated 30 May and falls out, copy 30 is dated 31 May and stays: the filter keeps
    // copies 30 to 59, half of the year's files.
    const QDate firstDay(2026, 5, 31);
    // A row whose state says it cannot be read passes whatever its date. The date is taken from
    // the user role as a value, not from the text shown.
    const auto passes = [&firstDay](const QAbstractItemModel* m, int row) {
        constexpr int kDate = 13, kState = 14;
        return m->index(row, kDate).data(Qt::UserRole).toDateTime().date() >= firstDay ||
               m->index(row, kState).data().toString().startsWith(QString::fromUtf8("не се чете"));
    };

    ResultsWindow w{Dialogs{
        [&dir](QWidget*, const QString&) { return dir.path(); },
        [](QWidget*, const QString&) { return QStringList(); },
        [](QWidget*, const QString&, const QString&, const QString&) { return QString(); },
        [](QWidget*, const QString&) {},
    }};
    w.show();
    QSignalSpy done(&w, &ResultsWindow::readingFinished);
    w.findChild<QAction*>(QStringLiteral("openFolder"))->trigger();
    const auto* bar = w.findChild<QProgressBar*>(QStringLiteral("readingProgress"));
    const QAbstractItemModel* m = w.findChild<QTableView*>(QStringLiteral("runsTable"))->model();
    // The reading moves on only while events are processed, so the loop turns them by hand and
    // stops at the first rows, early enough to set the filter.
    while (w.reading() && m->rowCount() == 0)
        QCoreApplication::processEvents();
    ASSERT_TRUE(w.reading()) << "read to the end before the first batch was shown";

    auto* fromDay = w.findChild<QLineEdit*>(QStringLiteral("fromFilter"));
    fromDay->setText(firstDay.toString(QStringLiteral("dd.MM.yyyy")));
    // setText() does not emit editingFinished, so the test sends what leaving the field would.
    emit fromDay->editingFinished();
    // Both are noted after the filter is set, so the growth checked below comes from rows added
    // under it.
    const int filteredAt = bar->value();
    const int rowsAt = m->rowCount();
    while (w.reading() && bar->value() < filteredAt + 512)
        QCoreApplication::processEvents();
    ASSERT_TRUE(w.reading()) << "read to the end before two more batches were shown";
    EXPECT_GT(m->rowCount(), rowsAt);
    for (int r = 0; r < m->rowCount(); ++r)
        ASSERT_TRUE(passes(m, r)) << r << " " << m->index(r, 12).data().toString().toStdString();
    EXPECT_EQ(m->rowCount(), w.shownRuns().size());

    // No events are processed between the last check of reading() and this wait, so the final
    // signal cannot slip by unseen.
    ASSERT_TRUE(done.wait(60000));
    ASSERT_EQ(w.runs().size(), kCopies * files.size());
    // runs() holds every file whatever the filter, so the expected count is worked out from it by
    // the same rule as passes, without asking the table.
    int passing = 0;
    for (const ResultRun& r : w.runs())
        passing += r.kind == RunKind::Unreadable || r.fileTime.date() >= firstDay;
    EXPECT_EQ(m->rowCount(), passing);
    for (int r = 0; r < m->rowCount(); ++r)
        ASSERT_TRUE(passes(m, r)) << r;
}
