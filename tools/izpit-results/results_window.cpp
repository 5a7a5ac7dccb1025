/*
 * Reads exam result files on a worker thread and shows them in a main window as two sortable
 * tables, a text of one run's answers and a pair of charts, with output to CSV, PDF and paper.
 * open() clears the old results and starts the thread, which hands its findings back as queued
 * calls: listed(), then received() for the batches, then finishReading(). Those calls run in the
 * window's thread, the one place where runs_ and the widgets change. The tables, charts and report
 * are all derived from runs_, and refresh() rebuilds what the screen shows of it.
 */
#include "results_window.h"

#include "charts.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSemaphore>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>

namespace izpit::tally {

namespace {

// The text must end in a zero, as a u"" literal does, because fromUtf16() is given no length.
QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

const QString kTitle = QStringLiteral("izpit-results");
// The order must match that of the addTab() calls in the constructor: showPage() uses a name's
// position here as the tab index.
const QStringList kPages = {QStringLiteral("runs"), QStringLiteral("questions"),
                            QStringLiteral("charts")};
// Zero-based positions in the columns of runsTable(). A column added before them there must move
// these numbers too, or the wrong cells are treated as paths and narrowed.
constexpr int kStateColumn = 14;
constexpr int kFileColumn = 12;
// The limit itself counts as wide: at 1200 the charts stand side by side, at 1199 one above the
// other.
constexpr int kChartsSideBySide = 1200; // window width in pixels

// An INI file on every system (not the registry), so that a test can keep it in a folder of its
// own.
struct LayoutSettings : QSettings {
    LayoutSettings()
        : QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("izpit"),
                    QStringLiteral("izpit-results")) {}
};

// A long path loses its middle: the folder it starts with and the file's name tell runs apart.
class PathDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideMiddle;
    }
};

} // namespace

// A table of the statistics for a view: the text to show, the value to sort by.
class TableModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // The reset also drops the selection in the attached views, so it suits a whole new table;
    // appendRows() leaves the selection alone.
    void setTable(const Table& t) {
        beginResetModel();
        table = t;
        endResetModel();
    }
    void appendRows(const QList<QList<QVariant>>& rows) {
        // Without rows the range announced below would end before it starts, which
        // beginInsertRows() does not allow.
        if (rows.isEmpty()) return;
        const int at = rowCount();
        // The last row is inclusive: with 10 rows present and 4 new ones the range is 10 to 13.
        beginInsertRows({}, at, at + static_cast<int>(rows.size()) - 1);
        table.rows.append(rows);
        endInsertRows();
    }
    // A valid parent means a cell is asked for its children; a flat table has none.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(table.rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(table.columns.size());
    }
    // A row with fewer cells than there are columns yields empty values, since value() tolerates a
    // position out of range. The columns list is indexed directly, so the index must name a real
    // column.
    QVariant data(const QModelIndex& index, int role) const override {
        const QVariant cell = table.rows.value(index.row()).value(index.column());
        const Column& column = table.columns[index.column()];
        // The cell shows the path shortened against shownFrom and the tooltip the whole of it.
        // Other roles fall through to the switch, so Qt::UserRole still gives the untouched path
        // that showDetails() searches for.
        if (index.column() == pathColumn && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
            return role == Qt::DisplayRole ? shownPath(cell.toString(), shownFrom)
                                           : QDir::toNativeSeparators(cell.toString());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return cellText(cell, column);
        // The raw value lets the proxy sort numbers as numbers: 9 comes before 10, where as text
        // it would come after.
        case Qt::UserRole:
            return cell;
        case Qt::TextAlignmentRole: {
            const bool number =
                cell.typeId() == QMetaType::Int || cell.typeId() == QMetaType::Double;
            return QVariant::fromValue(Qt::AlignVCenter |
                                       (number ? Qt::AlignRight : Qt::AlignLeft));
        }
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return table.columns.value(section).title;
        return QAbstractTableModel::headerData(section, o, role);
    }

    Table table;
    // The default -1 equals no column, so a model that leaves it alone, as the questions model
    // does, shows its cells without path handling.
    int pathColumn = -1; // whole paths, shown under shownFrom
    QString shownFrom;
};

// The window reaches these dialogs through the Dialogs members, so a caller can pass other
// functions to its constructor. The three that choose something return an empty result when the
// user cancels, and the callers rely on that.
Dialogs standardDialogs() {
    Dialogs d;
    d.folder = [](QWidget* parent, const QString& title) {
        return QFileDialog::getExistingDirectory(parent, title);
    };
    d.files = [](QWidget* parent, const QString& title) {
        return QFileDialog::getOpenFileNames(parent, title, QString(),
                                             s(u"Файлове с резултати (*.CSV *.csv *.TXT *.txt);;"
                                               u"Всички файлове (*)"));
    };
    d.saveFile = [](QWidget* parent, const QString& title, const QString& suggested,
                    const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, suggested, filter);
    };
    d.message = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, kTitle, text);
    };
    return d;
}

namespace {

// The model sits behind a sorting proxy, so row numbers in the view are not row numbers in the
// model. The proxy and the view belong to parent; the model keeps its own owner.
QTableView* tableView(const QString& name, TableModel* model, QWidget* parent) {
    auto* proxy = new QSortFilterProxyModel(parent);
    proxy->setSourceModel(model);
    proxy->setSortRole(Qt::UserRole);
    proxy->setSortLocaleAware(true);
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(proxy);
    view->setSortingEnabled(true);
    view->sortByColumn(-1, Qt::AscendingOrder); // the tables' own order until a header is clicked
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

// The titles come in the model's column order, not the order on the screen, so dragging a column
// does not make a saved layout look foreign to restoreLayout().
QStringList columnTitles(const QTableView* view) {
    QStringList titles;
    const QAbstractItemModel* m = view->model();
    for (int c = 0; c < m->columnCount(); ++c)
        titles << m->headerData(c, Qt::Horizontal).toString();
    return titles;
}

// The unchecked cast holds for views made by tableView(), which gives them this kind of proxy.
QSortFilterProxyModel* sorter(const QTableView* view) {
    return static_cast<QSortFilterProxyModel*>(view->model());
}

QAction* action(QToolBar* bar, const QString& name, const QString& text) {
    QAction* a = bar->addAction(text);
    a->setObjectName(name);
    return a;
}

// The sign of validity decides the verdict: above zero is right, below zero wrong, zero
// unanswered. A right answer to question 7 with "B" given in 12 seconds and no help reads "Въпрос
// 7: верен, отбелязано B, вярно B, 12 с".
QString questionLine(const QuestionRecord& q) {
    const QString verdict = q.validity > 0   ? s(u"верен")
                            : q.validity < 0 ? s(u"грешен")
                                             : s(u"без отговор");
    QStringList used;
    if (q.hintUsed()) used << s(u"подсказка");
    if (q.helpUsed()) used << s(u"помощ");
    if (q.explanationRead()) used << s(u"обяснение");
    // An arg() call fills the lowest-numbered markers still left: first %1, then %2 to %4
    // together, then %5. The calls must keep this order.
    QString line = s(u"Въпрос %1: %2, отбелязано %3, вярно %4, %5 с")
                       .arg(q.number)
                       .arg(verdict, q.given.trimmed(), q.key.trimmed())
                       .arg(q.seconds);
    if (!used.isEmpty()) line += u", " + used.join(u", ");
    if (q.hasArgument) line += s(u"\n    аргумент: ") + q.argument.join(u"\n    ");
    return line;
}

} // namespace

ResultsWindow::ResultsWindow(Dialogs d, QWidget* parent)
    : QMainWindow(parent), dialogs(std::move(d)) {
    setObjectName(QStringLiteral("izpitResults"));
    setWindowTitle(s(u"Резултати от тестове — izpit-results"));

    auto* bar = addToolBar(s(u"Действия"));
    bar->setObjectName(QStringLiteral("actions"));
    bar->setMovable(false);
    connect(action(bar, QStringLiteral("openFolder"), s(u"Отвори папка…")), &QAction::triggered,
            this, &ResultsWindow::openFolder);
    connect(action(bar, QStringLiteral("openFiles"), s(u"Отвори файлове…")), &QAction::triggered,
            this, &ResultsWindow::openFiles);
    bar->addSeparator();
    // The connections below pick the actions by position, so a new one in the middle shifts them.
    // open() disables the whole list and finishReading() enables it again.
    reportActions << action(bar, QStringLiteral("exportRuns"), s(u"Опитите в CSV…"))
                  << action(bar, QStringLiteral("exportQuestions"), s(u"Въпросите в CSV…"))
                  << action(bar, QStringLiteral("savePdf"), s(u"Отчет в PDF…"))
                  << action(bar, QStringLiteral("print"), s(u"Печат…"));
    connect(reportActions[0], &QAction::triggered, this,
            [this] { exportTable(runsTable_, s(u"Запис на опитите"), s(u"опити.csv")); });
    connect(reportActions[1], &QAction::triggered, this,
            [this] { exportTable(questionsTable_, s(u"Запис на въпросите"), s(u"въпроси.csv")); });
    connect(reportActions[2], &QAction::triggered, this, &ResultsWindow::savePdf);
    connect(reportActions[3], &QAction::triggered, this, &ResultsWindow::printReport);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    setCentralWidget(pages);

    // The columns stand from the start, so that their widths and order can be restored.
    runsModel = new TableModel(this);
    runsModel->pathColumn = kFileColumn;
    runsModel->setTable(runsTable({}));
    questionsModel = new TableModel(this);
    questionsModel->setTable(questionsTable({}));

    runsSplitter = new QSplitter(Qt::Vertical, pages);
    runsSplitter->setObjectName(QStringLiteral("runsSplitter"));
    runsView = tableView(QStringLiteral("runsTable"), runsModel, runsSplitter);
    runsView->setItemDelegateForColumn(kFileColumn, new PathDelegate(runsView));
    details = new QPlainTextEdit(runsSplitter);
    details->setObjectName(QStringLiteral("runDetails"));
    details->setReadOnly(true);
    details->setPlaceholderText(s(u"Изберете опит, за да видите отговорите му."));
    runsSplitter->addWidget(runsView);
    runsSplitter->addWidget(details);
    runsSplitter->setStretchFactor(0, 3);
    runsSplitter->setStretchFactor(1, 1);
    pages->addTab(runsSplitter, s(u"Опити"));
    // The selection model belongs to the model the view has now. A later setModel() on the view
    // would bring a new one, and this connection would have to be made again.
    connect(runsView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ResultsWindow::showDetails);

    questionsView = tableView(QStringLiteral("questionsTable"), questionsModel, pages);
    pages->addTab(questionsView, s(u"Въпроси"));

    auto* chartsPage = new QWidget(pages);
    auto* chartsLayout = new QVBoxLayout(chartsPage);
    auto* choiceRow = new QHBoxLayout;
    auto* choiceLabel = new QLabel(s(u"Тест:"), chartsPage);
    testChoice = new QComboBox(chartsPage);
    testChoice->setObjectName(QStringLiteral("testChoice"));
    choiceLabel->setBuddy(testChoice);
    choiceRow->addWidget(choiceLabel);
    choiceRow->addWidget(testChoice);
    choiceRow->addStretch();
    chartsLayout->addLayout(choiceRow);
    chartsRow = new QBoxLayout(QBoxLayout::LeftToRight);
    gradeView = new BarChart(chartsPage);
    gradeView->setObjectName(QStringLiteral("gradeChart"));
    questionView = new BarChart(chartsPage);
    questionView->setObjectName(QStringLiteral("questionChart"));
    chartsRow->addWidget(gradeView, 2);
    chartsRow->addWidget(questionView, 3);
    chartsLayout->addLayout(chartsRow, 1);
    pages->addTab(chartsPage, s(u"Графики"));
    connect(testChoice, &QComboBox::currentIndexChanged, this, &ResultsWindow::showCharts);

    summary = new QLabel(s(u"Отворете папка или файлове с резултати."), this);
    summary->setObjectName(QStringLiteral("readingSummary"));
    statusBar()->addWidget(summary, 1);
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("readingProgress"));
    progress->setAccessibleName(s(u"Четене на файловете"));
    progress->setFormat(s(u"%v от %m"));
    progress->setMinimumWidth(240);
    progress->hide();
    statusBar()->addPermanentWidget(progress);
    stopButton = new QPushButton(s(u"Спри четенето"), this);
    stopButton->setObjectName(QStringLiteral("stopReading"));
    stopButton->setToolTip(s(u"Спира четенето; прочетеното дотук остава (Esc)"));
    // Qt does not fire the shortcut of a hidden button, so Esc stops a reading only while the
    // button is shown.
    stopButton->setShortcut(QKeySequence(Qt::Key_Escape));
    stopButton->hide();
    statusBar()->addPermanentWidget(stopButton);
    connect(stopButton, &QPushButton::clicked, this, &ResultsWindow::stopReading);
    // This comes last because it needs the splitter and both views, with their columns in place.
    restoreLayout();
}

void ResultsWindow::restoreLayout() {
    LayoutSettings settings;
    // With nothing saved the byte array is empty and restoreGeometry() returns false, which leads
    // to the first-start layout.
    if (!restoreGeometry(settings.value(QStringLiteral("window/geometry")).toByteArray())) {
        // The first time the whole free area of the screen, also where no window manager
        // maximises windows.
        if (const QScreen* sc = screen()) setGeometry(sc->availableGeometry());
        setWindowState(Qt::WindowMaximized);
    }
    runsSplitter->restoreState(settings.value(QStringLiteral("window/runsSplitter")).toByteArray());
    // A header's state is taken only for the columns it was saved with: another version's
    // columns would get widths, order and sorting meant for others.
    const std::pair<QTableView*, bool*> tables[] = {{runsView, &runsWidthsKept},
                                                    {questionsView, &questionsWidthsKept}};
    for (const auto& [view, kept] : tables) {
        // The titles are compared first, and the header is touched only when they match. A false
        // result, as on the first start when no titles are stored, tells fitColumns() that it may
        // set the widths itself.
        const QString name = view->objectName();
        *kept =
            settings.value(name + u"/columns").toStringList() == columnTitles(view) &&
            view->horizontalHeader()->restoreState(settings.value(name + u"/header").toByteArray());
    }
}

// The view's object name is part of the keys, so renaming a view loses its saved columns. The
// header state holds widths, order and sorting; the titles go with it for the check in
// restoreLayout().
void ResultsWindow::saveLayout() {
    LayoutSettings settings;
    settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
    settings.setValue(QStringLiteral("window/runsSplitter"), runsSplitter->saveState());
    for (const QTableView* view : {runsView, questionsView}) {
        const QString name = view->objectName();
        settings.setValue(name + u"/columns", columnTitles(view));
        settings.setValue(name + u"/header", view->horizontalHeader()->saveState());
    }
}

void ResultsWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first showing corrects the place; hiding and showing the window again leaves it
    // where the user put it.
    if (placed) return;
    placed = true;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    // A size or a place kept from a larger screen, or from one no longer there, would leave
    // part of the window out of reach: it is moved and shrunk onto the screen it is shown on.
    const QScreen* sc = QGuiApplication::screenAt(geometry().center());
    // screenAt() gives null when the window's centre lies on no screen, for instance after a
    // monitor was unplugged.
    if (!sc) sc = screen();
    if (!sc) return;
    const QRect room = sc->availableGeometry();
    // The frame includes the title bar and borders, the inner rectangle does not. The frame is
    // what has to fit on the screen.
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    QRect fitted(frame.topLeft(), frame.size().boundedTo(room.size()));
    // QRect::right() is the last pixel inside, hence the + 1. With a screen from 0 to 1919 and a
    // frame 1000 wide at 1500, the greatest left edge is 920 and the window moves there.
    // std::clamp needs its lower bound not above the upper one, which the size limit above
    // ensures.
    fitted.moveLeft(std::clamp(fitted.left(), room.left(), room.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), room.top(), room.bottom() + 1 - fitted.height()));
    // setGeometry() takes the inner rectangle, so the widths of the title bar and borders are
    // taken off the fitted frame again. Without that the window would come out too large by its
    // frame.
    if (fitted != frame)
        setGeometry(fitted.marginsRemoved(
            QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                     frame.right() - inner.right(), frame.bottom() - inner.bottom())));
}

void ResultsWindow::closeEvent(QCloseEvent* event) {
    saveLayout();
    QMainWindow::closeEvent(event);
}

// The flag that stops a reading, and the room for batches that wait for the window: the
// thread reads at most two batches ahead, so the window is never flooded and a stop takes
// effect at once.
struct ResultsWindow::Reading {
    // Atomic because the window's thread sets it while the reading thread looks at it.
    std::atomic<bool> stop = false;
    // The thread takes one place before it queues a batch, and received() gives it back.
    QSemaphore room{2};
};

// The thread posts calls to this object, so it must have ended before the members are destroyed.
ResultsWindow::~ResultsWindow() {
    endReader();
}

// Blocks until the thread has ended. Calls it has already queued stay in the event queue; the
// generation check in their lambdas drops them once open() has raised the number.
void ResultsWindow::endReader() {
    if (!reader) return;
    // The flag goes up before the places are released, so that a thread woken from acquire() finds
    // it set.
    shared->stop = true;
    shared->room.release(1 << 20); // a thread waiting for room must not wait for this window
    // While this waits, the window handles no queued batches and received() frees no place;
    // without the release above both threads could wait for each other. A QThread must also have
    // finished before it is deleted.
    reader->wait();
    reader.reset();
}

void ResultsWindow::open(const QStringList& paths) {
    endReader();
    // Calls queued by an earlier reading carry its number. If reading 2 starts while a batch of
    // reading 1 is still in the queue, 1 differs from 2 and the batch is ignored, instead of
    // mixing old rows into the new table.
    const int reading = ++generation;
    runs_.clear();
    folders.clear();
    filesListed = 0;
    stopped = false;
    runsModel->shownFrom = commonFolder(paths);
    // Rows that arrive go below the others until the end: sorting each batch in would take the
    // window from the teacher.
    sorter(runsView)->setDynamicSortFilter(false);
    // With runs_ empty this clears both tables, the details and the charts before the new files
    // arrive.
    refresh();
    summary->setText(s(u"Търсят се файловете с резултати…"));
    progress->setRange(0, 0); // busy until the files are listed
    progress->show();
    stopButton->show();
    // runsTable_ and questionsTable_ are rebuilt only by refresh(), so until finishReading() they
    // hold no rows, and an export in between would write empty tables.
    for (QAction* a : std::as_const(reportActions))
        a->setEnabled(false);

    // A new object for this reading: the many places that endReader() released and its raised flag
    // stay with the old one. The thread holds its own reference to it.
    shared = std::make_shared<Reading>();
    // The thread only reads; every runs_ and widget change happens here, queued to this window
    // (events for a window that has gone are dropped with it; it waits for the thread first).
    reader.reset(QThread::create([this, paths, reading, state = shared] {
        const Listing listing = listRuns(paths, &state->stop);
        // Queued calls to one object run in the order they were posted, so listed() comes before
        // the batches and finishReading() after them.
        QMetaObject::invokeMethod(
            this,
            [this, reading, n = listing.entries.size(), f = listing.folders] {
                if (reading == generation) listed(n, f);
            },
            Qt::QueuedConnection);
        readRuns(
            listing,
            [this, reading, &state](QList<ResultRun> batch) {
                // Two batches may be on their way at once: the third waits here until received()
                // has taken the first.
                state->room.acquire();
                QMetaObject::invokeMethod(
                    this,
                    [this, reading, b = std::move(batch)]() mutable {
                        if (reading == generation) received(std::move(b));
                    },
                    Qt::QueuedConnection);
            },
            &state->stop);
        // Posted after a stop as well, so a stopped reading is tidied up by the same path as a
        // complete one.
        QMetaObject::invokeMethod(
            this,
            [this, reading] {
                if (reading == generation) finishReading();
            },
            Qt::QueuedConnection);
    }));
    reader->start();
}

// Only asks the thread to stop and does not wait for it. The generation stays the same, so batches
// already queued are still added, and finishReading() closes the reading.
void ResultsWindow::stopReading() {
    if (!reader) return;
    shared->stop = true;
    stopped = true;
    summary->setText(s(u"Четенето спира…"));
}

void ResultsWindow::listed(qsizetype files, const QStringList& f) {
    filesListed = files;
    folders = f;
    // With no files the range stays 0 to 0, which Qt shows as busy, until finishReading() hides
    // the bar.
    progress->setRange(0, static_cast<int>(files));
    progress->setValue(0);
}

void ResultsWindow::received(QList<ResultRun> batch) {
    // Given back first, so the thread can fetch its next batch while this one is put into the
    // table.
    shared->room.release();
    // While reading, the runs table only grows by the new rows: sorting the whole year and the
    // question statistics wait for the end, so that the window stays free for the teacher.
    const bool first = runsModel->rowCount() == 0;
    // The rows must be made before the batch is moved into runs_ below.
    runsModel->appendRows(runsTable(batch).rows);
    // Once, when there are first rows to measure; fitting at every batch would make the columns
    // jump while someone reads them.
    if (first) fitColumns();
    runs_.append(std::move(batch));
    progress->setValue(static_cast<int>(runs_.size()));
    // After a stop, the message from stopReading() stays, even though late batches still arrive.
    if (!stopped)
        summary->setText(s(u"Прочетени файлове: %1 от %2…").arg(runs_.size()).arg(filesListed));
}

void ResultsWindow::finishReading() {
    // This call was the last thing the thread posted, so the wait is short, but the thread may not
    // have returned yet.
    reader->wait();
    reader.reset();
    // Has to come before refresh(), which copies the runs into the tables.
    nameInterruptedRuns(runs_);
    refresh();
    // Turned on after the full table is in place, so the rows are sorted once by the chosen header
    // instead of batch by batch.
    sorter(runsView)->setDynamicSortFilter(true);
    // Set after refresh() has fitted the columns to all rows; from then on later readings keep the
    // widths, including those the user drags. A reading without runs had nothing to measure, so it
    // leaves the flags as they were.
    if (!runs_.isEmpty()) runsWidthsKept = questionsWidthsKept = true;
    progress->hide();
    stopButton->hide();
    for (QAction* a : std::as_const(reportActions))
        a->setEnabled(true);
    QString text = readingSummary(runs_);
    if (stopped)
        text +=
            s(u" (четенето е спряно: прочетени %1 от %2 файла)").arg(runs_.size()).arg(filesListed);
    summary->setText(text);
    // Last, so that receivers find the tables filled, the actions enabled and the reader gone.
    emit readingFinished();
}

// The two views are judged separately: one can have a restored layout while the other still needs
// fitting.
void ResultsWindow::fitColumns() {
    if (!questionsWidthsKept) questionsView->resizeColumnsToContents();
    if (runsWidthsKept) return;
    runsView->resizeColumnsToContents();
    // The state and argument columns can be long; their text is in the tooltip anyway.
    runsView->setColumnWidth(kFileColumn, std::min(runsView->columnWidth(kFileColumn), 260));
    // The limit only narrows: a fitted width of 410 becomes 260, one of 180 stays.
    runsView->setColumnWidth(kStateColumn, std::min(runsView->columnWidth(kStateColumn), 260));
}

void ResultsWindow::refresh() {
    runsTable_ = runsTable(runs_);
    questionsTable_ = questionsTable(runs_);
    runsModel->setTable(runsTable_);
    questionsModel->setTable(questionsTable_);
    fitColumns();
    // A model reset clears the selection without a selectionChanged signal, so showDetails() is
    // not called and the old run's text would remain.
    details->clear();
    // The chosen test is remembered by its text because its position can change with the new list.
    // If it is gone, findText() gives -1 and the first test is taken.
    const QString shown = testChoice->currentText();
    {
        // Clearing and refilling the box would send index changes and redraw the charts on the
        // way. They are drawn once below, which also covers the case where the index stays the
        // same but the runs differ.
        const QSignalBlocker block(testChoice);
        testChoice->clear();
        testChoice->addItems(testCodes(runs_));
        testChoice->setCurrentIndex(std::max(0, testChoice->findText(shown)));
    }
    showCharts();
}

void ResultsWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Side by side the charts would cut the grade names and the question numbers of a
    // 1024-pixel screen: there they go one above the other, each as wide as the window.
    chartsRow->setDirection(width() >= kChartsSideBySide ? QBoxLayout::LeftToRight
                                                         : QBoxLayout::TopToBottom);
}

// "charts" gives tab 2; for an unknown name indexOf() gives -1, which becomes 0, the runs page.
void ResultsWindow::showPage(const QString& page) {
    pages->setCurrentIndex(std::max(0, static_cast<int>(kPages.indexOf(page))));
}

void ResultsWindow::openFolder() {
    const QString dir = dialogs.folder(this, s(u"Папка с резултати"));
    // Cancelling leaves the results on the screen, and a reading under way, untouched.
    if (!dir.isEmpty()) open({dir});
}

void ResultsWindow::openFiles() {
    const QStringList files = dialogs.files(this, s(u"Файлове с резултати"));
    if (!files.isEmpty()) open(files);
}

void ResultsWindow::showCharts() {
    const QString code = testChoice->currentText();
    gradeView->setChart(gradeChart(runs_, code));
    questionView->setChart(shareChart(runs_, code));
}

void ResultsWindow::showDetails() {
    // The indexes come from the sorted view, so the run is found by its path and not by row
    // number, which sorting changes.
    const QModelIndexList rows = runsView->selectionModel()->selectedRows(kFileColumn);
    if (rows.isEmpty()) return;
    // The display text may be shortened; Qt::UserRole gives the path as it stands in runs_.
    const QString path = rows.first().data(Qt::UserRole).toString();
    for (const ResultRun& r : runs_) {
        if (r.path != path) continue;
        QStringList lines = {QDir::toNativeSeparators(r.path), kindText(r)};
        for (const QuestionRecord& q : r.questions)
            lines << questionLine(q);
        details->setPlainText(lines.join(u'\n'));
        return;
    }
}

// Asks for a file name and returns it only if it lies outside the folders results were read from.
// Cancelling and refusal both return an empty path, so callers need a single test.
QString ResultsWindow::writablePath(const QString& title, const QString& name,
                                    const QString& filter) {
    QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // insideFolders() is asked about a path below the folder, as it will be for the chosen file.
    // The home folder is merely a starting point here; the check after the dialog decides.
    if (start.isEmpty() || insideFolders(start + u"/x", folders)) start = QDir::homePath();
    const QString path = dialogs.saveFile(this, title, start + u'/' + name, filter);
    if (path.isEmpty()) return path;
    if (insideFolders(path, folders)) {
        dialogs.message(this, s(u"Файлът %1 не е записан: той е в папка, от която се четат "
                                u"резултати, а в тях програмата не записва нищо. Изберете "
                                u"друга папка.")
                                  .arg(QDir::toNativeSeparators(path)));
        return QString();
    }
    return path;
}

bool ResultsWindow::writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target at commit(). If a step fails,
    // the later ones are skipped and an existing file keeps its old contents.
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit()) return true;
    dialogs.message(this, s(u"Файлът %1 не може да бъде записан: %2")
                              .arg(QDir::toNativeSeparators(path), f.errorString()));
    return false;
}

void ResultsWindow::exportTable(const Table& table, const QString& title, const QString& name) {
    const QString path = writablePath(title, name, s(u"Таблица CSV (*.csv)"));
    if (!path.isEmpty()) writeFile(path, csvUtf8(table));
}

// Built from what the last refresh() left, so it is meant for the time after a reading, when the
// report actions are enabled.
Report ResultsWindow::report() const {
    Report r;
    r.title = s(u"Резултати от тестове: %1").arg(testCodes(runs_).join(u", "));
    r.summary = readingSummary(runs_) +
                s(u". Отчетът е съставен на %1.").arg(QDate::currentDate().toString(u"dd.MM.yyyy"));
    // On paper as on the screen: the paths below the folder opened.
    r.runs = runsTable_;
    // Only the report's copy is shortened; runsTable_ keeps whole paths, which the CSV export
    // writes.
    for (QList<QVariant>& row : r.runs.rows)
        row[kFileColumn] = shownPath(row[kFileColumn].toString(), runsModel->shownFrom);
    r.questions = questionsTable_;
    // Two images per test, grades first and questions second: three tests give six.
    for (const QString& code : testCodes(runs_)) {
        r.charts << chartImage(gradeChart(runs_, code));
        r.charts << chartImage(shareChart(runs_, code));
    }
    return r;
}

void ResultsWindow::savePdf() {
    const QString path = writablePath(s(u"Запис на отчета"), s(u"отчет.pdf"), s(u"PDF (*.pdf)"));
    if (path.isEmpty()) return;
    QString error;
    // The report, with all its chart images, is made only once a path has been chosen.
    if (!writePdfReport(report(), path, &error))
        dialogs.message(
            this,
            s(u"Файлът %1 не може да бъде записан: %2").arg(QDir::toNativeSeparators(path), error));
}

void ResultsWindow::printReport() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // The namespace is needed: inside the class the plain name would find this method, which takes
    // no arguments.
    if (dialog.exec() == QDialog::Accepted) tally::printReport(report(), printer);
}

} // namespace izpit::tally
