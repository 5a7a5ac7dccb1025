#include "results_window.h"

#include "charts.h"
#include "lab_view.h"
#include "labreceive/store.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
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
#include <algorithm>

namespace izpit::tally {

namespace {

// The text must end in a zero, as a u"" literal does, because fromUtf16() is given no length.
QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

const QString kTitle = QStringLiteral("izpit-results");
const QStringList kPages = {QStringLiteral("runs"), QStringLiteral("questions"),
                            QStringLiteral("charts")};
constexpr int kStateColumn = 14;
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

namespace {

// A cell for a view: the text to show, the value to sort by.
QVariant cellData(const QVariant& cell, const Column& column, int role, bool path,
                  const QString& shownFrom) {
    if (path && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
        return role == Qt::DisplayRole ? shownPath(cell.toString(), shownFrom)
                                       : QDir::toNativeSeparators(cell.toString());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cellText(cell, column);
    case Qt::UserRole:
        return cell;
    case Qt::TextAlignmentRole: {
        const bool number = cell.typeId() == QMetaType::Int || cell.typeId() == QMetaType::Double;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
        return {};
    }
}

} // namespace

// A table of the statistics for a view.
class TableModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTable(const Table& t) {
        beginResetModel();
        table = t;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(table.rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(table.columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        return cellData(table.rows.value(index.row()).value(index.column()),
                        table.columns[index.column()], role, false, QString());
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return table.columns.value(section).title;
        return QAbstractTableModel::headerData(section, o, role);
    }

    Table table;
};

// The runs for their view: a cell is made from its run when the view asks for it, so that a
// year is held once, as the window's runs, and not again as a table. The window tells the model
// whenever the list it shows changes.
class RunsModel : public QAbstractTableModel {
  public:
    RunsModel(int pathColumn, QObject* parent)
        : QAbstractTableModel(parent), columns_(runsColumns()), pathColumn_(pathColumn) {}

    // In the table's order.
    void show(const QList<ResultRun>* runs) {
        beginResetModel();
        runs_ = runs;
        order_ = runsOrder(*runs_);
        seen_ = runs_->size();
        endResetModel();
    }
    // As they were read.
    void showAsRead(const QList<ResultRun>* runs) {
        beginResetModel();
        runs_ = runs;
        order_.clear();
        for (qsizetype i = 0; i < runs_->size(); ++i)
            order_ << i;
        seen_ = runs_->size();
        endResetModel();
    }
    bool showing(const QList<ResultRun>* runs) const { return runs_ == runs; }
    // Nothing: the list shown is about to go.
    void showNothing() {
        beginResetModel();
        runs_ = nullptr;
        order_.clear();
        seen_ = 0;
        endResetModel();
    }
    // The list shown has grown at its end: the new runs go below the others.
    void grown() {
        const qsizetype to = runs_ ? runs_->size() : 0;
        if (to <= seen_) return;
        const int at = rowCount();
        beginInsertRows({}, at, at + static_cast<int>(to - seen_) - 1);
        for (; seen_ < to; ++seen_)
            order_ << seen_;
        endInsertRows();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(order_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (index.row() < 0 || index.row() >= order_.size()) return {};
        const int column = index.column();
        return cellData(runCell((*runs_)[order_[index.row()]], column), columns_[column], role,
                        column == pathColumn_, shownFrom);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) return columns_.value(section).title;
        return QAbstractTableModel::headerData(section, o, role);
    }

    QString shownFrom; // whole paths are shown below it

  private:
    QList<Column> columns_;
    int pathColumn_;
    const QList<ResultRun>* runs_ = nullptr;
    QList<qsizetype> order_; // row to run
    qsizetype seen_ = 0;     // runs in order_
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

QTableView* tableView(const QString& name, QAbstractItemModel* model, QWidget* parent) {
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

// A day as a teacher writes it, or as the command line takes it.
QDate filterDate(const QString& text) {
    const QString day = text.trimmed();
    const QDate bulgarian = QDate::fromString(day, QStringLiteral("d.M.yyyy"));
    return bulgarian.isValid() ? bulgarian : QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

ResultsWindow::ResultsWindow(Dialogs d, QWidget* parent)
    : QMainWindow(parent), dialogs_(std::move(d)) {
    setObjectName(QStringLiteral("izpitResults"));
    setWindowTitle(s(u"Резултати от тестове — izpit-results"));

    auto* bar = addToolBar(s(u"Действия"));
    bar->setObjectName(QStringLiteral("actions"));
    bar->setMovable(false);
    connect(action(bar, QStringLiteral("openFolder"), s(u"Отвори папка…")), &QAction::triggered,
            this, &ResultsWindow::openFolder);
    connect(action(bar, QStringLiteral("openFiles"), s(u"Отвори файлове…")), &QAction::triggered,
            this, &ResultsWindow::openFiles);
    QAction* live = action(bar, QStringLiteral("openLab"), s(u"Клас на живо"));
    live->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    live->setToolTip(s(u"Показва машините на класа, докато учениците работят, и събира "
                       u"резултатите им; избира се файлът на класа LAB.TOML (Ctrl+L)"));
    connect(live, &QAction::triggered, this, &ResultsWindow::chooseLab);
    QAction* database = action(bar, QStringLiteral("openDatabase"), s(u"Отвори база данни…"));
    database->setToolTip(s(u"Показва опитите, които приемниците на класовете са записали в "
                           u"база данни: файл на SQLite или сървър на училището (PostgreSQL)"));
    connect(database, &QAction::triggered, this, &ResultsWindow::chooseDatabase);
    bar->addSeparator();
    reportActions_ << action(bar, QStringLiteral("exportRuns"), s(u"Опитите в CSV…"))
                   << action(bar, QStringLiteral("exportQuestions"), s(u"Въпросите в CSV…"))
                   << action(bar, QStringLiteral("savePdf"), s(u"Отчет в PDF…"))
                   << action(bar, QStringLiteral("print"), s(u"Печат…"));
    connect(reportActions_[0], &QAction::triggered, this,
            [this] { exportTable(runsTable(shown_), s(u"Запис на опитите"), s(u"опити.csv")); });
    connect(reportActions_[1], &QAction::triggered, this,
            [this] { exportTable(questionsTable_, s(u"Запис на въпросите"), s(u"въпроси.csv")); });
    connect(reportActions_[2], &QAction::triggered, this, &ResultsWindow::savePdf);
    connect(reportActions_[3], &QAction::triggered, this, &ResultsWindow::printReport);

    // Above every page: which runs the tables, the charts and the report take.
    auto* central = new QWidget(this);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(6, 4, 6, 0);
    const auto addFilter = [&](QWidget* control, const QString& name, const QString& label) {
        control->setObjectName(name);
        auto* l = new QLabel(label, central);
        l->setBuddy(control);
        filterRow->addWidget(l);
        filterRow->addWidget(control);
    };
    labFilter_ = new QComboBox(central);
    classFilter_ = new QComboBox(central);
    testFilter_ = new QComboBox(central);
    fromFilter_ = new QLineEdit(central);
    toFilter_ = new QLineEdit(central);
    addFilter(labFilter_, QStringLiteral("labFilter"), s(u"Ла&боратория:"));
    addFilter(classFilter_, QStringLiteral("classFilter"), s(u"К&лас:"));
    addFilter(testFilter_, QStringLiteral("testFilter"), s(u"Т&ест:"));
    for (QLineEdit* e : {fromFilter_, toFilter_}) {
        e->setPlaceholderText(s(u"ДД.ММ.ГГГГ"));
        e->setMaximumWidth(110);
        e->setClearButtonEnabled(true);
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            if (!e->text().trimmed().isEmpty() && !filterDate(e->text()).isValid()) {
                dialogs_.message(this, s(u"Датата „%1“ не става: пишете я като 14.03.2025 "
                                         u"или 2025-03-14, или оставете полето празно.")
                                           .arg(e->text()));
                e->clear();
            }
            refresh();
        });
    }
    addFilter(fromFilter_, QStringLiteral("fromFilter"), s(u"&От:"));
    addFilter(toFilter_, QStringLiteral("toFilter"), s(u"&До:"));
    filterRow->addStretch();
    for (QComboBox* c : {labFilter_, classFilter_, testFilter_}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        connect(c, &QComboBox::activated, this, &ResultsWindow::refresh);
    }
    centralLayout->addLayout(filterRow);
    pages_ = new QTabWidget(central);
    pages_->setObjectName(QStringLiteral("pages"));
    centralLayout->addWidget(pages_, 1);
    setCentralWidget(central);

    // The columns stand from the start, so that their widths and order can be restored.
    runsModel_ = new RunsModel(kFileColumn, this);
    questionsModel_ = new TableModel(this);
    questionsModel_->setTable(questionsTable({}));

    runsSplitter_ = new QSplitter(Qt::Vertical, pages_);
    runsSplitter_->setObjectName(QStringLiteral("runsSplitter"));
    runsView_ = tableView(QStringLiteral("runsTable"), runsModel_, runsSplitter_);
    runsView_->setItemDelegateForColumn(kFileColumn, new PathDelegate(runsView_));
    details_ = new QPlainTextEdit(runsSplitter_);
    details_->setObjectName(QStringLiteral("runDetails"));
    details_->setReadOnly(true);
    details_->setPlaceholderText(s(u"Изберете опит, за да видите отговорите му."));
    runsSplitter_->addWidget(runsView_);
    runsSplitter_->addWidget(details_);
    runsSplitter_->setStretchFactor(0, 3);
    runsSplitter_->setStretchFactor(1, 1);
    pages_->addTab(runsSplitter_, s(u"Опити"));
    connect(runsView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ResultsWindow::showDetails);

    questionsView_ = tableView(QStringLiteral("questionsTable"), questionsModel_, pages_);
    pages_->addTab(questionsView_, s(u"Въпроси"));

    auto* chartsPage = new QWidget(pages_);
    auto* chartsLayout = new QVBoxLayout(chartsPage);
    auto* choiceRow = new QHBoxLayout;
    auto* choiceLabel = new QLabel(s(u"Тест:"), chartsPage);
    testChoice_ = new QComboBox(chartsPage);
    testChoice_->setObjectName(QStringLiteral("testChoice"));
    choiceLabel->setBuddy(testChoice_);
    choiceRow->addWidget(choiceLabel);
    choiceRow->addWidget(testChoice_);
    choiceRow->addStretch();
    chartsLayout->addLayout(choiceRow);
    chartsRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
    gradeView_ = new BarChart(chartsPage);
    gradeView_->setObjectName(QStringLiteral("gradeChart"));
    questionView_ = new BarChart(chartsPage);
    questionView_->setObjectName(QStringLiteral("questionChart"));
    chartsRow_->addWidget(gradeView_, 2);
    chartsRow_->addWidget(questionView_, 3);
    chartsLayout->addLayout(chartsRow_, 1);
    pages_->addTab(chartsPage, s(u"Графики"));
    connect(testChoice_, &QComboBox::currentIndexChanged, this, &ResultsWindow::showCharts);

    summary_ = new QLabel(s(u"Отворете папка или файлове с резултати."), this);
    summary_->setObjectName(QStringLiteral("readingSummary"));
    statusBar()->addWidget(summary_, 1);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("readingProgress"));
    progress_->setAccessibleName(s(u"Четене на файловете"));
    progress_->setFormat(s(u"%v от %m"));
    progress_->setMinimumWidth(240);
    progress_->hide();
    statusBar()->addPermanentWidget(progress_);
    stopButton_ = new QPushButton(s(u"Спри четенето"), this);
    stopButton_->setObjectName(QStringLiteral("stopReading"));
    stopButton_->setToolTip(s(u"Спира четенето; прочетеното дотук остава (Esc)"));
    stopButton_->setShortcut(QKeySequence(Qt::Key_Escape));
    stopButton_->hide();
    statusBar()->addPermanentWidget(stopButton_);
    // On the press: Esc and a screen reader's press click the button only 100 ms later, long
    // enough for a fast disk to read a whole year meanwhile.
    connect(stopButton_, &QPushButton::pressed, this, &ResultsWindow::stopReading);
    restoreLayout();
}

void ResultsWindow::restoreLayout() {
    LayoutSettings settings;
    if (!restoreGeometry(settings.value(QStringLiteral("window/geometry")).toByteArray())) {
        // The first time the whole free area of the screen, also where no window manager
        // maximises windows.
        if (const QScreen* sc = screen()) setGeometry(sc->availableGeometry());
        setWindowState(Qt::WindowMaximized);
    }
    runsSplitter_->restoreState(
        settings.value(QStringLiteral("window/runsSplitter")).toByteArray());
    // A header's state is taken only for the columns it was saved with: another version's
    // columns would get widths, order and sorting meant for others.
    const std::pair<QTableView*, bool*> tables[] = {{runsView_, &runsWidthsKept_},
                                                    {questionsView_, &questionsWidthsKept_}};
    for (const auto& [view, kept] : tables) {
        const QString name = view->objectName();
        *kept =
            settings.value(name + u"/columns").toStringList() == columnTitles(view) &&
            view->horizontalHeader()->restoreState(settings.value(name + u"/header").toByteArray());
    }
}

void ResultsWindow::saveLayout() {
    LayoutSettings settings;
    settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
    settings.setValue(QStringLiteral("window/runsSplitter"), runsSplitter_->saveState());
    for (const QTableView* view : {runsView_, questionsView_}) {
        const QString name = view->objectName();
        settings.setValue(name + u"/columns", columnTitles(view));
        settings.setValue(name + u"/header", view->horizontalHeader()->saveState());
    }
}

void ResultsWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (placed_) return;
    placed_ = true;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    // A size or a place kept from a larger screen, or from one no longer there, would leave
    // part of the window out of reach: it is moved and shrunk onto the screen it is shown on.
    const QScreen* sc = QGuiApplication::screenAt(geometry().center());
    if (!sc) sc = screen();
    if (!sc) return;
    const QRect room = sc->availableGeometry();
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    QRect fitted(frame.topLeft(), frame.size().boundedTo(room.size()));
    fitted.moveLeft(std::clamp(fitted.left(), room.left(), room.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), room.top(), room.bottom() + 1 - fitted.height()));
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

ResultsWindow::~ResultsWindow() {
    endReader();
    runsModel_->showNothing(); // its view outlives the runs
}

void ResultsWindow::endReader() {
    if (!reader_) return;
    shared_->stop = true;
    shared_->room.release(1 << 20); // a thread waiting for room must not wait for this window
    reader_->wait();
    reader_.reset();
}

void ResultsWindow::open(const QStringList& paths) {
    endReader();
    const int reading = ++generation_;
    runs_.clear();
    runLabs_.clear();
    folders_.clear();
    filesListed_ = 0;
    stopped_ = false;
    runsModel_->shownFrom = commonFolder(paths);
    // Rows that arrive go below the others until the end: sorting each batch in would take the
    // window from the teacher.
    sorter(runsView_)->setDynamicSortFilter(false);
    refresh();
    runsModel_->showAsRead(&runs_);
    summary_->setText(s(u"Търсят се файловете с резултати…"));
    progress_->setRange(0, 0); // busy until the files are listed
    progress_->show();
    stopButton_->show();
    for (QAction* a : std::as_const(reportActions_))
        a->setEnabled(false);

    shared_ = std::make_shared<Reading>();
    // The thread only reads; every runs_ and widget change happens here, queued to this window
    // (events for a window that has gone are dropped with it; it waits for the thread first).
    // A file the lab already brought counts once, as the lab's.
    const QSet<QByteArray> labFiles = labView_ ? labView_->resultHashes() : QSet<QByteArray>();
    reader_.reset(QThread::create([this, paths, reading, state = shared_, labFiles] {
        Listing listing = listRuns(paths, &state->stop);
        lab::dropStoredFiles(listing, labFiles);
        QMetaObject::invokeMethod(
            this,
            [this, reading, n = listing.entries.size(), f = listing.folders] {
                if (reading == generation_) listed(n, f);
            },
            Qt::QueuedConnection);
        readRuns(
            listing,
            [this, reading, &state](QList<ResultRun> batch) {
                state->room.acquire();
                QMetaObject::invokeMethod(
                    this,
                    [this, reading, b = std::move(batch)]() mutable {
                        if (reading == generation_) received(std::move(b));
                    },
                    Qt::QueuedConnection);
            },
            &state->stop);
        QMetaObject::invokeMethod(
            this,
            [this, reading] {
                if (reading == generation_) finishReading();
            },
            Qt::QueuedConnection);
    }));
    reader_->start();
}

void ResultsWindow::stopReading() {
    if (!reader_) return;
    shared_->stop = true;
    stopped_ = true;
    summary_->setText(s(u"Четенето спира…"));
}

void ResultsWindow::listed(qsizetype files, const QStringList& f) {
    filesListed_ = files;
    folders_ = f;
    runs_.reserve(files);
    progress_->setRange(0, static_cast<int>(files));
    progress_->setValue(0);
}

void ResultsWindow::received(QList<ResultRun> batch) {
    shared_->room.release();
    // While reading, the runs table only grows by the new rows: sorting the whole year and the
    // question statistics wait for the end, so that the window stays free for the teacher.
    const bool first = runsModel_->rowCount() == 0;
    // A filter chosen while reading shows its own list: the runs it lets through join it.
    if (!runsModel_->showing(&runs_))
        for (const ResultRun& r : std::as_const(batch))
            if (passesFilter(r)) shown_ << r;
    runs_.append(std::move(batch));
    runsModel_->grown();
    if (first) fitColumns();
    progress_->setValue(static_cast<int>(runs_.size()));
    if (!stopped_)
        summary_->setText(s(u"Прочетени файлове: %1 от %2…").arg(runs_.size()).arg(filesListed_));
}

void ResultsWindow::runsChangedWhileReading() {
    if (runsModel_->showing(&runs_)) runsModel_->showAsRead(&runs_);
}

void ResultsWindow::finishReading() {
    reader_->wait();
    reader_.reset();
    // The lab's runs stay whatever folder is read, and those that came meanwhile join here.
    runs_.append(labRuns_);
    nameInterruptedRuns(runs_);
    refresh();
    sorter(runsView_)->setDynamicSortFilter(true);
    if (!runs_.isEmpty()) runsWidthsKept_ = questionsWidthsKept_ = true;
    progress_->hide();
    stopButton_->hide();
    for (QAction* a : std::as_const(reportActions_))
        a->setEnabled(true);
    QString text = readingSummary(runs_);
    if (stopped_)
        text += s(u" (четенето е спряно: прочетени %1 от %2 файла)")
                    .arg(runs_.size())
                    .arg(filesListed_);
    summary_->setText(text);
    emit readingFinished();
}

void ResultsWindow::fitColumns() {
    if (!questionsWidthsKept_) questionsView_->resizeColumnsToContents();
    if (runsWidthsKept_) return;
    runsView_->resizeColumnsToContents();
    // The state and argument columns can be long; their text is in the tooltip anyway.
    runsView_->setColumnWidth(kFileColumn, std::min(runsView_->columnWidth(kFileColumn), 260));
    runsView_->setColumnWidth(kStateColumn, std::min(runsView_->columnWidth(kStateColumn), 260));
}

void ResultsWindow::fillFilters() {
    QStringList labs, classes, tests;
    for (const ResultRun& r : std::as_const(runs_)) {
        if (const QString lab = runLabs_.value(r.path); !lab.isEmpty()) labs << lab;
        if (!r.className.isEmpty()) classes << r.className;
        if (!r.testCode.isEmpty()) tests << r.testCode;
    }
    const auto fill = [](QComboBox* c, QStringList items) {
        items.removeDuplicates();
        items.sort(Qt::CaseInsensitive);
        const QString chosen = c->currentIndex() > 0 ? c->currentText() : QString();
        const QSignalBlocker block(c);
        c->clear();
        c->addItem(s(u"всички"));
        c->addItems(items);
        // A choice the runs no longer have stays, with nothing to show, until changed.
        if (!chosen.isEmpty() && c->findText(chosen) < 0) c->addItem(chosen);
        c->setCurrentIndex(chosen.isEmpty() ? 0 : c->findText(chosen));
    };
    fill(labFilter_, labs);
    fill(classFilter_, classes);
    fill(testFilter_, tests);
    // Only a database's runs know their lab.
    labFilter_->setEnabled(labFilter_->count() > 1);
}

bool ResultsWindow::passesFilter(const ResultRun& r) const {
    // A file that cannot be read is shown whatever is chosen: it might be one of them.
    if (r.kind == RunKind::Unreadable) return true;
    const auto chosen = [](const QComboBox* c) {
        return c->currentIndex() > 0 ? c->currentText() : QString();
    };
    if (const QString lab = chosen(labFilter_); !lab.isEmpty() && runLabs_.value(r.path) != lab)
        return false;
    if (const QString k = chosen(classFilter_); !k.isEmpty() && r.className != k) return false;
    if (const QString t = chosen(testFilter_); !t.isEmpty() && r.testCode != t) return false;
    const QDate from = filterDate(fromFilter_->text());
    const QDate to = filterDate(toFilter_->text());
    if (from.isValid() || to.isValid()) {
        if (!r.fileTime.isValid()) return false;
        const QDate day = r.fileTime.date();
        if ((from.isValid() && day < from) || (to.isValid() && day > to)) return false;
    }
    return true;
}

void ResultsWindow::refresh() {
    fillFilters();
    // Unfiltered, the runs shown are the runs read, shared and not copied.
    if (std::all_of(runs_.cbegin(), runs_.cend(),
                    [this](const ResultRun& r) { return passesFilter(r); })) {
        shown_ = runs_;
    } else {
        shown_.clear();
        for (const ResultRun& r : std::as_const(runs_))
            if (passesFilter(r)) shown_ << r;
    }
    questionsTable_ = questionsTable(shown_);
    runsModel_->show(&shown_);
    questionsModel_->setTable(questionsTable_);
    fitColumns();
    details_->clear();
    const QString shown = testChoice_->currentText();
    {
        const QSignalBlocker block(testChoice_);
        testChoice_->clear();
        testChoice_->addItems(testCodes(shown_));
        testChoice_->setCurrentIndex(std::max(0, testChoice_->findText(shown)));
    }
    showCharts();
}

void ResultsWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Side by side the charts would cut the grade names and the question numbers of a
    // 1024-pixel screen: there they go one above the other, each as wide as the window.
    chartsRow_->setDirection(width() >= kChartsSideBySide ? QBoxLayout::LeftToRight
                                                          : QBoxLayout::TopToBottom);
}

void ResultsWindow::showPage(const QString& page) {
    pages_->setCurrentIndex(std::max(0, static_cast<int>(kPages.indexOf(page))));
}

void ResultsWindow::openFolder() {
    const QString dir = dialogs_.folder(this, s(u"Папка с резултати"));
    if (!dir.isEmpty()) open({dir});
}

bool ResultsWindow::openDatabase(const QString& location) {
    lab::LabStore::Opened opened = lab::LabStore::openExisting(location);
    // The password stays in this function: asked again each time the server wants it.
    while (!opened.store && opened.passwordNeeded) {
        const std::optional<QString> password = databaseDialogs_.password(
            this, s(u"Сървърът иска парола за %1.\n%2").arg(location, opened.error));
        if (!password) return false;
        opened = lab::LabStore::openExisting(location, *password);
    }
    if (!opened.store) {
        dialogs_.message(this, opened.error);
        return false;
    }
    QList<ResultRun> stored = lab::storedRuns(*opened.store);
    QHash<QString, QString> labs;
    for (const lab::StoredResult& r : opened.store->results())
        labs.insert(lab::storedRunPath(*opened.store, r.machine, r.fileName), r.lab);
    if (!opened.store->lastError().isEmpty()) {
        dialogs_.message(this, s(u"Опитите от базата %1 не се четат: %2")
                                   .arg(opened.store->path(), opened.store->lastError()));
        return false;
    }
    // As a folder opened: in place of what was shown, the lab's live runs staying.
    endReader();
    ++generation_;
    stopped_ = false;
    folders_.clear();
    progress_->hide();
    stopButton_->hide();
    runsModel_->shownFrom = commonFolder({opened.store->path()});
    runs_ = std::move(stored);
    runLabs_ = std::move(labs);
    runs_.append(labRuns_);
    nameInterruptedRuns(runs_);
    refresh();
    sorter(runsView_)->setDynamicSortFilter(true);
    if (!runs_.isEmpty()) runsWidthsKept_ = questionsWidthsKept_ = true;
    for (QAction* a : std::as_const(reportActions_))
        a->setEnabled(true);
    summary_->setText(opened.store->path() + u": " + readingSummary(runs_));
    pages_->setCurrentIndex(0);
    return true;
}

void ResultsWindow::openFiles() {
    const QStringList files = dialogs_.files(this, s(u"Файлове с резултати"));
    if (!files.isEmpty()) open(files);
}

void ResultsWindow::showCharts() {
    const QString code = testChoice_->currentText();
    gradeView_->setChart(gradeChart(shown_, code));
    questionView_->setChart(shareChart(shown_, code));
}

void ResultsWindow::showDetails() {
    const QModelIndexList rows = runsView_->selectionModel()->selectedRows(kFileColumn);
    if (rows.isEmpty()) return;
    const QString path = rows.first().data(Qt::UserRole).toString();
    for (const ResultRun& r : runs_) {
        if (r.path != path) continue;
        QStringList lines = {QDir::toNativeSeparators(r.path), kindText(r)};
        for (const QuestionRecord& q : r.questions)
            lines << questionLine(q);
        details_->setPlainText(lines.join(u'\n'));
        return;
    }
}

QString ResultsWindow::writablePath(const QString& title, const QString& name,
                                    const QString& filter) {
    QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (start.isEmpty() || insideFolders(start + u"/x", folders_)) start = QDir::homePath();
    const QString path = dialogs_.saveFile(this, title, start + u'/' + name, filter);
    if (path.isEmpty()) return path;
    if (insideFolders(path, folders_)) {
        dialogs_.message(this, s(u"Файлът %1 не е записан: той е в папка, от която се четат "
                                 u"резултати, а в тях програмата не записва нищо. Изберете "
                                 u"друга папка.")
                                   .arg(QDir::toNativeSeparators(path)));
        return QString();
    }
    return path;
}

bool ResultsWindow::writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit()) return true;
    dialogs_.message(this, s(u"Файлът %1 не може да бъде записан: %2")
                               .arg(QDir::toNativeSeparators(path), f.errorString()));
    return false;
}

void ResultsWindow::exportTable(const Table& table, const QString& title, const QString& name) {
    const QString path = writablePath(title, name, s(u"Таблица CSV (*.csv)"));
    if (!path.isEmpty()) writeFile(path, csvUtf8(table));
}

Report ResultsWindow::report() const {
    Report r;
    r.title = s(u"Резултати от тестове: %1").arg(testCodes(shown_).join(u", "));
    r.summary = readingSummary(shown_) +
                s(u". Отчетът е съставен на %1.").arg(QDate::currentDate().toString(u"dd.MM.yyyy"));
    // On paper as on the screen: the paths below the folder opened.
    r.runs = runsTable(shown_);
    for (QList<QVariant>& row : r.runs.rows)
        row[kFileColumn] = shownPath(row[kFileColumn].toString(), runsModel_->shownFrom);
    r.questions = questionsTable_;
    for (const QString& code : testCodes(shown_)) {
        r.charts << chartImage(gradeChart(shown_, code));
        r.charts << chartImage(shareChart(shown_, code));
    }
    return r;
}

void ResultsWindow::savePdf() {
    const QString path = writablePath(s(u"Запис на отчета"), s(u"отчет.pdf"), s(u"PDF (*.pdf)"));
    if (path.isEmpty()) return;
    QString error;
    if (!writePdfReport(report(), path, &error))
        dialogs_.message(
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
