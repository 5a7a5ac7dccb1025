// The window's lab: the live view of a lab, a lab's database opened as a folder, and the runs
// that arrive from either.
#include "results_window.h"

#include "lab_view.h"
#include "labreceive/store.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>

namespace izpit::tally {

namespace {

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

} // namespace

LabFileDialog standardLabFileDialog() {
    return [](QWidget* parent, const QString& title) {
        // A cancelled dialog gives a null string, which chooseLab() takes as no choice. The filter
        // lists both letter cases for file systems that tell them apart.
        return QFileDialog::getOpenFileName(
            parent, title, QString(),
            s(u"Файл на класа (LAB.TOML lab.toml *.toml *.TOML);;Всички файлове (*)"));
    };
}

DatabaseDialogs standardDatabaseDialogs() {
    DatabaseDialogs d;
    // The dialog lives on the stack and exec() blocks until it closes, so the lambdas below may
    // hold a reference to it. Cancelling and accepting an empty field both end as an empty string,
    // and chooseDatabase() then opens nothing.
    d.location = [](QWidget* parent, const QString& title) {
        QDialog dialog(parent);
        dialog.setWindowTitle(title);
        auto* layout = new QVBoxLayout(&dialog);
        auto* label = new QLabel(s(u"Файл на базата (.sqlite) или адрес на сървъра "
                                   u"postgresql://ПОТРЕБИТЕЛ@СЪРВЪР/БАЗА:"),
                                 &dialog);
        label->setWordWrap(true);
        auto* row = new QHBoxLayout;
        auto* address = new QLineEdit(&dialog);
        address->setObjectName(QStringLiteral("databaseLocation"));
        address->setMinimumWidth(420);
        address->setPlaceholderText(QStringLiteral("postgresql://teacher@school-server/izpit"));
        label->setBuddy(address);
        auto* browse = new QPushButton(s(u"Файл…"), &dialog);
        row->addWidget(address, 1);
        row->addWidget(browse);
        auto* buttons =
            new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, &dialog);
        layout->addWidget(label);
        layout->addLayout(row);
        layout->addWidget(buttons);
        QObject::connect(browse, &QPushButton::clicked, &dialog, [&dialog, address] {
            const QString file =
                QFileDialog::getOpenFileName(&dialog, s(u"База данни на класа"), QString(),
                                             s(u"База данни (*.sqlite *.db);;Всички файлове (*)"));
            // Cancelling the file dialog keeps whatever address was already typed.
            if (!file.isEmpty()) address->setText(QDir::toNativeSeparators(file));
        });
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        if (dialog.exec() != QDialog::Accepted) return QString();
        return address->text().trimmed();
    };
    d.password = [](QWidget* parent, const QString& text) -> std::optional<QString> {
        bool ok = false;
        const QString password = QInputDialog::getText(parent, s(u"Парола за базата данни"), text,
                                                       QLineEdit::Password, QString(), &ok);
        // An empty password is still an answer, so cancelling needs its own value, nullopt.
        if (!ok) return std::nullopt;
        return password;
    };
    return d;
}

void ResultsWindow::chooseLab() {
    const QString title = s(u"Файл на класа (LAB.TOML)");
    const QString file = labFileDialog_(this, title);
    if (!file.isEmpty()) openLab(file);
}

bool ResultsWindow::openLab(const QString& labFile, const QString& database, quint16 port) {
    // The first name that is not empty wins: the argument, then the one from setLabDatabase(),
    // then the default path.
    const QString wanted = !database.isEmpty()       ? database
                           : !labDatabase_.isEmpty() ? labDatabase_
                                                     : lab::defaultDatabasePath();
    // All three must hold: a view that is not listening, another lab file or another database goes
    // through open() again.
    if (labView_ && labView_->listening() &&
        labView_->labFile() == QFileInfo(labFile).absoluteFilePath() &&
        QFileInfo(labView_->databasePath()) == QFileInfo(wanted)) {
        // The same lab again: its page, not a second reading of its database.
        pages_->setCurrentWidget(labView_);
        return true;
    }
    // One view serves every lab opened later. The signals are connected only when it is created,
    // since a second connection would make addRuns() append each run twice, and before open(), so
    // that nothing it emits is missed.
    if (!labView_) {
        labView_ = new LabView(pages_);
        connect(labView_, &LabView::runsArrived, this, &ResultsWindow::addRuns);
        connect(labView_, &LabView::storeOpened, this, &ResultsWindow::dropLabRuns);
    }
    const QString error = labView_->open(labFile, wanted, port);
    // An error alone does not mean there is no page: with a database path set, the view stays and
    // the message still follows below.
    if (labView_->databasePath().isEmpty()) {
        // Neither the lab file nor its database opened: no page to show.
        delete labView_;
        // openLab() tests this pointer on the next call, so it must not outlive the view.
        labView_ = nullptr;
    } else {
        if (pages_->indexOf(labView_) < 0) pages_->addTab(labView_, s(u"Клас на живо"));
        pages_->setCurrentWidget(labView_);
        labView_->setFocus();
    }
    if (error.isEmpty()) return true;
    dialogs_.message(this, error);
    return false;
}

void ResultsWindow::chooseDatabase() {
    const QString location = databaseDialogs_.location(this, s(u"Отвори база данни"));
    if (!location.isEmpty()) openDatabase(location);
}

// Takes the lab's runs out of both lists when the view opens a store, leaving those read from a
// folder or files.
void ResultsWindow::dropLabRuns() {
    if (labRuns_.isEmpty()) return;
    // A run counts as the lab's only if path and file time both match, so a run with the same path
    // but another time stays.
    const auto isLabRun = [this](const ResultRun& r) {
        return std::any_of(labRuns_.begin(), labRuns_.end(), [&](const ResultRun& l) {
            return l.path == r.path && l.fileTime == r.fileTime;
        });
    };
    const auto kept = std::remove_if(runs_.begin(), runs_.end(), isLabRun);
    // Compared before erase(), which invalidates the iterator. With 5 runs of which 2 are the
    // lab's, kept points at index 3 and dropped is true.
    const bool dropped = kept != runs_.end();
    runs_.erase(kept, runs_.end());
    // Cleared only now, because isLabRun searches this list.
    labRuns_.clear();
    if (!reader_)
        refresh();
    else if (dropped)
        runsChangedWhileReading();
}

void ResultsWindow::addRuns(const QList<ResultRun>& runs) {
    if (runs.isEmpty()) return;
    // Remembered even during a reading, which replaces runs_ and takes these in when it ends.
    labRuns_.append(runs);
    if (reader_) return; // they join at the reading's end
    // The teacher's selected run stays selected while the table takes the new ones in.
    QString selected;
    // The selection is remembered by the file column's UserRole text, not by row number, because
    // refresh() may move rows.
    if (const QModelIndexList rows = runsView_->selectionModel()->selectedRows(kFileColumn);
        !rows.isEmpty())
        selected = rows.first().data(Qt::UserRole).toString();
    runs_.append(runs);
    // Goes over the whole list, not just the arrivals.
    nameInterruptedRuns(runs_);
    refresh();
    // Set after refresh(), so later arrivals leave the column widths to the teacher.
    runsWidthsKept_ = questionsWidthsKept_ = true;
    if (!selected.isEmpty()) {
        const QAbstractItemModel* m = runsView_->model();
        // Searches the model the view shows, so r is a row of the view. If the filter hides the
        // run, nothing is selected again.
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, kFileColumn).data(Qt::UserRole).toString() == selected) {
                runsView_->selectRow(r);
                break;
            }
    }
    for (QAction* a : std::as_const(reportActions_))
        a->setEnabled(true);
    // Sums up all the runs, including those the filter row hides.
    summary_->setText(readingSummary(runs_));
}

} // namespace izpit::tally
