/*
 * Shows the machines of one lab live in a table and hands on the result files they send.
 * LabView::open() reads the lab file, opens the database, replays the stored events into the
 * roster and only then starts the receiver, whose signals bring in each further event and contact.
 * These change the roster alone and ask for a refresh; refreshRows() then takes the rows from the
 * roster at one reading of the clock and passes them to the table's model, the summary and the
 * counters. A timer does the same each second, since ages grow without any message. The receiver
 * writes to the store, so it must be gone before the store is replaced or destroyed.
 */
#include "lab_view.h"

#include "labfile/lab_file.h"
#include "labreceive/receiver.h"
#include "labreceive/store.h"

#include <QAbstractTableModel>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace izpit::tally {

using lab::MachineRow;
using lab::MachineState;

namespace {

// Makes a QString of a UTF-16 literal, so that the texts below can go straight on to arg().
QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The order on the screen from left to right. kTitles follows the same order, and ColumnCount must
// stay last because it sizes that array and the model.
enum Column {
    MachineColumn,
    StudentColumn,
    ClassColumn,
    TestColumn,
    QuestionColumn,
    AnsweredColumn,
    TimeColumn,
    ContactColumn,
    StateColumn,
    ColumnCount
};

// A column added to the enum without a title here would still compile and leave a null entry at
// the end.
const char16_t* const kTitles[ColumnCount] = {u"Машина", u"Ученик",          u"Клас",
                                              u"Тест",   u"Въпрос",          u"Отговорени",
                                              u"Време",  u"Последна връзка", u"Състояние"};

// Hours appear only when there are some: 65 seconds read 1:05 and 3725 read 1:02:05. A negative
// time counts as 0:00.
QString clockText(int seconds) {
    seconds = std::max(0, seconds);
    const int h = seconds / 3600;
    const int m = seconds / 60 % 60;
    const QString ss = QString::number(seconds % 60).rightJustified(2, u'0');
    if (h > 0) return s(u"%1:%2:%3").arg(h).arg(QString::number(m).rightJustified(2, u'0'), ss);
    return s(u"%1:%2").arg(m).arg(ss);
}

// A remaining time below zero means a test without a limit, and the time since the start is shown
// instead. Zero still counts as a limit, with 0:00 left.
QString timeText(const MachineRow& r) {
    if (r.remainingSeconds >= 0) return s(u"остават %1").arg(clockText(r.remainingSeconds));
    return s(u"%1 от началото").arg(clockText(r.elapsedSeconds));
}

// The age is cut to whole seconds and then to whole minutes: 4 seconds is still now, 59 gives
// seconds, 3599 gives 59 minutes. From an hour on the time of day is shown, with the date if that
// was another day. A contact later than nowMs counts as now.
QString contactText(qint64 lastMs, qint64 nowMs) {
    const qint64 age = std::max<qint64>(0, nowMs - lastMs) / 1000;
    if (age < 5) return s(u"сега");
    if (age < 60) return s(u"преди %1 с").arg(age);
    if (age < 3600) return s(u"преди %1 мин").arg(age / 60);
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(lastMs);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs);
    return at.date() == now.date() ? at.toString(u"HH:mm") : at.toString(u"dd.MM HH:mm");
}

QString studentText(const MachineRow& r) {
    return r.student;
}

// Joins class and number, such as 10б, № 7, and leaves out whichever is empty. With both empty the
// cell is empty.
QString classText(const MachineRow& r) {
    if (r.number.isEmpty()) return r.className;
    if (r.className.isEmpty()) return s(u"№ %1").arg(r.number);
    return s(u"%1, № %2").arg(r.className, r.number);
}

QString testText(const MachineRow& r) {
    if (r.theme.isEmpty()) return r.testCode;
    // Both places are filled in one call, so a percent sign with a digit in the code is not taken
    // for the theme's place.
    return s(u"%1 — %2").arg(r.testCode, r.theme);
}

// Question 0 means none is open yet and shows as a dash, — от 21.
QString questionText(const MachineRow& r) {
    const QString k = r.question > 0 ? QString::number(r.question) : s(u"—");
    return s(u"%1 от %2").arg(k).arg(r.questions);
}

// Moderate colours that keep the text readable: the rows to look at stand out, the others not.
QVariant stateBackground(MachineState state) {
    switch (state) {
    case MachineState::Silent:
        return QColor(0xd6, 0xd6, 0xd6);
    case MachineState::Interrupted:
        return QColor(0xf3, 0xc9, 0xc4);
    case MachineState::Finished:
        return QColor(0xcf, 0xe8, 0xc8);
    case MachineState::Started:
    case MachineState::Answering:
        break;
    }
    // An empty variant leaves the cell to the table's own colours, alternating rows included.
    return {};
}

// Says in a sentence what the state means. nowMs matters only for a silent machine, whose seconds
// without contact are counted up to it.
QString stateTip(const MachineRow& r, qint64 nowMs) {
    switch (r.state) {
    case MachineState::Started:
        return s(u"Опитът е започнал; още няма отговор.");
    case MachineState::Answering:
        return s(u"Ученикът отговаря.");
    case MachineState::Finished:
        return s(u"Файлът с резултатите %1 е получен.").arg(r.resultFile);
    case MachineState::Silent:
        return s(u"От машината няма вест от %1 с, а опитът ѝ не е приключил. Проверете мрежата "
                 u"и дали програмата още работи; когато машината се свърже отново, редът "
                 u"продължава.")
            .arg(std::max<qint64>(0, nowMs - r.lastContactMs) / 1000);
    case MachineState::Interrupted:
        return s(u"Опитът е приключил без файл с резултати.");
    }
    return {};
}

// Compares only names and their order. The rows' contents may differ, which setRows() then shows
// without inserting anything.
bool sameMachines(const QList<MachineRow>& a, const QList<MachineRow>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].machine != b[i].machine) return false;
    return true;
}

// Whether every machine of before is in after, in the same order (machines only come).
bool grownFrom(const QList<MachineRow>& before, const QList<MachineRow>& after) {
    // Walks after once, looking for each machine of before behind the previous match. PC1, PC3 is
    // found in PC1, PC2, PC3 but not in PC3, PC1. An empty before is always found.
    qsizetype j = 0;
    for (const MachineRow& r : before) {
        while (j < after.size() && after[j].machine != r.machine)
            ++j;
        if (j == after.size()) return false;
        ++j;
    }
    return true;
}

// Stands for a result file's contents in resultHashes_, so that the files themselves need not be
// kept there.
QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

// The machines' rows for the table, with the clock they were taken at.
class LabRowsModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // New machines come in as inserted rows, so that the teacher's place in the table stays.
    void setRows(const QList<MachineRow>& rows, qint64 nowMs) {
        // Set before any signal goes out, because the table answers with calls to data(), which
        // counts ages from now_.
        now_ = nowMs;
        if (sameMachines(rows_, rows)) {
            rows_ = rows;
            // All cells are announced, even with equal rows, since the contact column changes with
            // the clock alone. An empty table has no last row to name.
            if (!rows_.isEmpty())
                emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
            return;
        }
        // A machine is missing or has changed places, as when another lab is opened. The reset
        // costs the selection and the place in the table, which is why it is kept for this case.
        if (!grownFrom(rows_, rows)) {
            beginResetModel();
            rows_ = rows;
            endResetModel();
            return;
        }
        // Before step i the first i rows of both lists are the same. With PC1, PC3 shown and PC1,
        // PC2, PC3 given, step 1 inserts PC2 and step 2 finds PC3 already in its place.
        // grownFrom() has made sure that this ends with equal lists.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (i < rows_.size() && rows_[i].machine == rows[i].machine) {
                rows_[i] = rows[i];
                continue;
            }
            // The insertion has to stand between the begin and end calls, or the table's selection
            // and row count go wrong.
            beginInsertRows({}, int(i), int(i));
            rows_.insert(i, rows[i]);
            endInsertRows();
        }
        // The loop overwrote the rows that were already there without a signal, so they are
        // announced here. The table cannot be empty at this point: two empty lists count as the
        // same machines, and rows that all vanish lead to the reset.
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    }
    const QList<MachineRow>& rows() const { return rows_; }

    // Zero below a valid parent, as a table's cells have no children.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows_.size()) return {};
        const MachineRow& r = rows_[index.row()];
        const int c = index.column();
        switch (role) {
        case Qt::DisplayRole:
            return text(r, c);
        case Qt::ToolTipRole:
            if (c == StateColumn) return stateTip(r, now_);
            // The cell gives only an age, so the tooltip has the full date and time.
            if (c == ContactColumn)
                return QDateTime::fromMSecsSinceEpoch(r.lastContactMs)
                    .toString(u"dd.MM.yyyy HH:mm:ss");
            // Repeats the cell's text for columns that fitColumns() has made too narrow for it.
            return text(r, c);
        case Qt::BackgroundRole:
            return c == StateColumn ? stateBackground(r.state) : QVariant();
        case Qt::ForegroundRole:
            // A machine gone quiet is greyed as a whole: what it shows may be old.
            return r.state == MachineState::Silent ? QVariant(QColor(0x55, 0x55, 0x55))
                                                   : QVariant();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                Qt::AlignVCenter | (c == AnsweredColumn || c == QuestionColumn ? Qt::AlignHCenter
                                    : c == TimeColumn                          ? Qt::AlignRight
                                                                               : Qt::AlignLeft));
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
            return s(kTitles[section]);
        return QAbstractTableModel::headerData(section, o, role);
    }

  private:
    // The words of a cell, used both for display and for most tooltips so that the two cannot
    // differ.
    QString text(const MachineRow& r, int c) const {
        switch (c) {
        case MachineColumn:
            return r.machine;
        case StudentColumn:
            return studentText(r);
        case ClassColumn:
            return classText(r);
        case TestColumn:
            return testText(r);
        case QuestionColumn:
            return questionText(r);
        case AnsweredColumn:
            return QString::number(r.answered);
        case TimeColumn:
            return timeText(r);
        case ContactColumn:
            return contactText(r.lastContactMs, now_);
        case StateColumn:
            return lab::stateText(r.state);
        default:
            return {};
        }
    }

    QList<MachineRow> rows_;
    // The clock of the last setRows(). Cells painted between two refreshes therefore all count
    // from the same moment.
    qint64 now_ = 0;
};

// The view works before open() too: with no store and no receiver the table, summary and counters
// simply stay empty while the timer runs. setClock() can replace the system clock set here.
LabView::LabView(QWidget* parent)
    : QWidget(parent), now_([] { return QDateTime::currentMSecsSinceEpoch(); }) {
    setObjectName(QStringLiteral("labView"));
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("labTitle"));
    title_->setWordWrap(true);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    database_ = new QLabel(this);
    database_->setObjectName(QStringLiteral("labDatabase"));
    // Lets the user copy the path.
    database_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    database_->setWordWrap(true);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("labSummary"));

    model_ = new LabRowsModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("labTable"));
    table_->setAccessibleName(s(u"Машините в класа"));
    table_->setAccessibleDescription(
        s(u"По един ред за всяка машина: ученик, клас, тест, въпрос, отговорени, време, "
          u"последна връзка и състояние"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control instead of going from cell to cell.
    table_->setTabKeyNavigation(false);
    table_->setWordWrap(false);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    // All rows share the one height that fitColumns() measures.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = table_->horizontalHeader();
    header->setStretchLastSection(false);
    // Leaves the widths to fitColumns(). A column dragged by hand keeps its width until the next
    // fit.
    header->setSectionResizeMode(QHeaderView::Interactive);

    counters_ = new QLabel(this);
    counters_->setObjectName(QStringLiteral("labCounters"));
    counters_->setWordWrap(true);
    QFont small = counters_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    counters_->setFont(small);

    layout->addWidget(title_);
    layout->addWidget(database_);
    layout->addWidget(summary_);
    layout->addWidget(table_, 1);
    layout->addWidget(counters_);
    setFocusProxy(table_);

    // The scroll bar coming or going changes the room for the columns.
    connect(table_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int most) {
        // Acts only when the bar comes or goes. The range also changes whenever rows are added,
        // and refitting then would undo widths set by hand.
        if ((most > 0) != scrolls_) {
            scrolls_ = most > 0;
            // Put off until the event loop runs again, when the table has finished its own layout.
            QTimer::singleShot(0, this, &LabView::fitColumns);
        }
    });

    // Ages, and with them silence, change with time alone, so the rows are refreshed even when no
    // message comes.
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &LabView::refreshRows);
    clock_->start();
}

LabView::~LabView() {
    // The receiver goes before the store it writes to.
    receiver_.reset();
}

// Returns an empty string on success, otherwise the problem in words. If the lab file or the
// database cannot be opened, the lab shown so far stays as it is. If only listening fails, the new
// lab has already taken over and its stored rows are shown.
QString LabView::open(const QString& labPath, const QString& databasePath, quint16 port) {
    const QString shownLab = QDir::toNativeSeparators(labPath);
    QFile file(labPath);
    if (!file.open(QIODevice::ReadOnly))
        return s(u"Файлът на класа %1 не може да бъде прочетен: %2. Изберете файла LAB.TOML, "
                 u"който izpit-setup lab е записал в папката TEST на машините.")
            .arg(shownLab, file.errorString());
    const lab::LabFileRead read = lab::parseLabFile(file.readAll(), labPath);
    if (!read.lab) return read.error;
    // Opened into a local first, so that a failure does not touch the store in use.
    lab::LabStore::Opened opened =
        lab::LabStore::open(databasePath.isEmpty() ? lab::defaultDatabasePath() : databasePath);
    if (!opened.store) return opened.error;

    // Another lab opened in the same window takes the view over.
    receiver_.reset();
    // Only now may the old store go, as no receiver refers to it any more.
    store_ = std::move(opened.store);
    roster_ = lab::Roster();
    // The hashes belong to the old database; kept, they would hold back equal files of the new
    // one.
    resultHashes_.clear();
    labName_ = read.lab->name;
    labFile_ = QFileInfo(labPath).absoluteFilePath();
    // Comes before any runsArrived of this store, so a listener can drop the runs of the previous
    // one first.
    emit storeOpened();

    // What was stored before (a window closed and opened again) continues the rows.
    for (const lab::Incoming& in : store_->events())
        roster_.apply(in.machine, in.message, in.receivedMs);
    // The files already stored go out together below. With their hashes known, takeResult() does
    // not report one again if a machine sends it once more.
    for (const lab::StoredResult& r : store_->results())
        resultHashes_.insert(sha256(r.bytes));
    database_->setText(s(u"База данни: %1").arg(QDir::toNativeSeparators(store_->path())));
    refreshRows();
    const QList<ResultRun> stored = lab::storedRuns(*store_);
    if (!stored.isEmpty()) emit runsArrived(stored);

    // Created after the replay, so that live events continue the stored ones, and connected before
    // it listens, so that none is missed.
    receiver_ = std::make_unique<lab::LabReceiver>(*read.lab, *store_);
    connect(receiver_.get(), &lab::LabReceiver::eventStored, this, &LabView::takeEvent);
    connect(receiver_.get(), &lab::LabReceiver::contact, this, &LabView::takeContact);
    connect(receiver_.get(), &lab::LabReceiver::countersChanged, this, &LabView::showCounters);
    // A database that went away is said at the database's line until it is back.
    const QString databaseLine = database_->text();
    connect(receiver_.get(), &lab::LabReceiver::databaseReachableChanged, this,
            [this, databaseLine](bool reachable, const QString& problem) {
                // The line was captured whole, so the path stays in view above the problem and
                // comes back unchanged when the database does.
                database_->setText(
                    reachable ? databaseLine
                              : databaseLine + u'\n' +
                                    s(u"Базата данни не е достъпна: %1. Машините пазят всичко, "
                                      u"което не е записано, и ще го изпратят, щом базата се "
                                      u"върне; приемникът опитва отново на всеки няколко "
                                      u"секунди.")
                                        .arg(problem));
                showCounters();
            });
    const QString name = labName_.isEmpty() ? s(u"Класът") : labName_;
    QString error;
    if (receiver_->listen(QHostAddress::Any, port)) {
        title_->setText(s(u"%1 — на живо, приема на порт %2 (файл на класа %3)")
                            .arg(name)
                            .arg(receiver_->port())
                            .arg(shownLab));
    } else {
        // The receiver is kept although it does not listen, so the counters can still be shown.
        error = receiver_->error();
        title_->setText(s(u"%1 — не приема: %2").arg(name, error));
    }
    showCounters();
    return error;
}

// False before the first successful open() and also when the receiver exists but has no port.
bool LabView::listening() const {
    return receiver_ && receiver_->port() != 0;
}

QString LabView::databasePath() const {
    return store_ ? store_->path() : QString();
}

// The rows of the last refresh. An event that has just come in shows here only after the pending
// refresh has run.
QList<lab::MachineRow> LabView::rows() const {
    return model_->rows();
}

// now gives milliseconds since the epoch. The refresh applies it at once to ages and states.
void LabView::setClock(std::function<qint64()> now) {
    now_ = std::move(now);
    refreshRows();
}

// Parses a result file unless the same contents were seen before. It returns false for a repeat
// and then leaves *run untouched.
bool LabView::takeResult(const QString& machine, const lab::Message& event, qint64 receivedMs,
                         ResultRun* run) {
    const QByteArray bytes = event.fields.value(QStringLiteral("bytes")).toByteArray();
    // Only the contents count, not the machine or the file name, so a file sent again after a lost
    // connection gives one run.
    if (resultHashes_.contains(sha256(bytes))) return false;
    resultHashes_.insert(sha256(bytes));
    // Named as storedRuns() names it, so that a window opened again reads the same runs.
    *run = parseResultFile(
        bytes,
        lab::storedRunPath(*store_, machine, event.fields.value(QStringLiteral("file")).toString()),
        QDateTime::fromMSecsSinceEpoch(receivedMs));
    return true;
}

// Every event goes to the roster, results too, since the roster also decides the state shown. Only
// a result that is new goes on to the listeners as a run.
void LabView::takeEvent(const QString& machine, const lab::Message& event, qint64 receivedMs) {
    roster_.apply(machine, event, receivedMs);
    scheduleRefresh();
    if (event.type != QStringView(lab::event::kResult)) return;
    ResultRun run;
    if (takeResult(machine, event, receivedMs, &run)) emit runsArrived({run});
}

// A sign of life that is not a stored event goes to the roster by its own call and never yields a
// run.
void LabView::takeContact(const QString& machine, const lab::Message& word, qint64 receivedMs) {
    roster_.contact(machine, word, receivedMs);
    scheduleRefresh();
}

void LabView::scheduleRefresh() {
    // Many machines' events in one pass make one refresh.
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so that a request made during it queues another one instead
        // of being lost.
        refreshPending_ = false;
        refreshRows();
    });
}

void LabView::refreshRows() {
    // Read once, so that the states from the roster and the ages in the model agree.
    const qint64 now = now_();
    const QList<MachineRow> rows = roster_.rows(now);
    // Must be asked before setRows() fills the model. The columns are fitted for the first rows
    // only; doing it each second would undo widths set by hand.
    const bool first = model_->rowCount() == 0 && !rows.isEmpty();
    model_->setRows(rows, now);
    if (first) fitColumns();
    showSummary(rows);
    showCounters();
}

void LabView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // After the table took its new size.
    QTimer::singleShot(0, this, &LabView::fitColumns);
}

void LabView::fitColumns() {
    // Row 0 is measured below, so there has to be one.
    if (model_->rowCount() == 0) return;
    // Rows as tight as their text: a lab of 30 machines on one screen.
    table_->resizeRowToContents(0);
    // The first row's height serves for all, including rows that come later.
    table_->verticalHeader()->setDefaultSectionSize(table_->rowHeight(0));
    table_->resizeColumnsToContents();
    QList<int> widths;
    int total = 0;
    for (int c = 0; c < ColumnCount; ++c) {
        // Room for a later state or a longer time than the first rows show.
        widths << table_->columnWidth(c) + 8;
        total += widths.last();
    }
    // The viewport's width already leaves out a scroll bar that is showing.
    int room = table_->viewport()->width();
    // Rows that do not fit bring the scroll bar, which takes its width from the columns.
    if (!table_->verticalScrollBar()->isVisible() &&
        table_->verticalHeader()->length() > table_->viewport()->height())
        room -= table_->verticalScrollBar()->sizeHint().width();
    if (total < room) {
        // What is left spread over the columns, so that the rows read as one table.
        const int slack = room - total;
        // The remainder goes to the first columns, a pixel each: a slack of 20 over 9 columns
        // gives 2 to each and one more to the first two.
        for (int c = 0; c < ColumnCount; ++c)
            widths[c] += slack / ColumnCount + (c < slack % ColumnCount ? 1 : 0);
    } else {
        // A narrow screen: the test's theme and long names give way (whole in their tooltips),
        // so that the state stays in sight.
        int excess = total - room;
        // The test column gives way first, down to 90, then the student column, down to 130. With
        // 60 too many, a test column of 130 gives 40 and a student column of 200 the other 20. A
        // column already below its least width gives nothing. What is still over makes the table
        // scroll sideways.
        for (const auto& [column, least] :
             {std::pair{TestColumn, 90}, std::pair{StudentColumn, 130}}) {
            const int cut = std::clamp(widths[column] - least, 0, excess);
            widths[column] -= cut;
            excess -= cut;
        }
    }
    for (int c = 0; c < ColumnCount; ++c)
        table_->setColumnWidth(c, widths[c]);
}

void LabView::showSummary(const QList<MachineRow>& rows) {
    // One place for each of the five states named below, indexed by the state's value; a further
    // state needs a larger array.
    int counts[5] = {};
    for (const MachineRow& r : rows)
        ++counts[int(r.state)];
    if (rows.isEmpty()) {
        // With a store open the line explains why the table is empty; with none there is nothing
        // to say.
        summary_->setText(store_ ? s(u"Още няма машина с опит. Машините се появяват, когато "
                                     u"ученик започне тест.")
                                 : QString());
        return;
    }
    QStringList parts;
    // Adds a state only if some machine is in it, with the wording for one or for several. Three
    // started and one interrupted machine give 3 започнали, 1 прекъснат.
    const auto part = [&](MachineState state, const char16_t* one, const char16_t* many) {
        const int n = counts[int(state)];
        if (n > 0) parts << s(n == 1 ? one : many).arg(n);
    };
    part(MachineState::Started, u"%1 започнал", u"%1 започнали");
    part(MachineState::Answering, u"%1 отговаря", u"%1 отговарят");
    part(MachineState::Finished, u"%1 приключил", u"%1 приключили");
    part(MachineState::Silent, u"%1 без връзка", u"%1 без връзка");
    part(MachineState::Interrupted, u"%1 прекъснат", u"%1 прекъснати");
    summary_->setText(s(rows.size() == 1 ? u"%1 машина: %2" : u"%1 машини: %2")
                          .arg(rows.size())
                          .arg(parts.join(u", ")));
}

// Called from refreshRows() as well as from the receiver's signal, so the number of connections is
// up to date within a second.
void LabView::showCounters() {
    if (!receiver_) {
        counters_->clear();
        return;
    }
    const lab::ReceiverCounters c = receiver_->counters();
    QString text = s(u"Връзки сега: %1 · приети събития: %2 · файлове с резултати: %3 · "
                     u"отказани кадри: повредени %4, твърде големи %5, без ключа на класа %6")
                       .arg(receiver_->connectionCount())
                       .arg(c.eventsStored)
                       .arg(c.resultsStored)
                       .arg(c.malformed)
                       .arg(c.oversized)
                       .arg(c.unauthenticated);
    // Failures and outages are mentioned only once there has been one, which keeps the usual line
    // short.
    if (c.storeFailures > 0)
        text += s(u" · незаписани в базата пакети: %1 (машините ще ги изпратят отново)")
                    .arg(c.storeFailures);
    if (c.databaseOutages > 0)
        text += s(u" · базата данни е спирала да приема: %1 пъти").arg(c.databaseOutages);
    counters_->setText(text);
}

} // namespace izpit::tally
