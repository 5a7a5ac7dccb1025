#pragma once
// The window of izpit-results: the runs and the questions of the files read, two charts, and
// the exports. File dialogs and messages go through Dialogs, so tests can answer them.

#include "results/result_reader.h"
#include "results/statistics.h"
#include "results/table_io.h"

#include <QHash>
#include <QMainWindow>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QThread;

namespace izpit::tally {

class BarChart;
class LabView;
class RunsModel;
class TableModel;

struct Dialogs {
    std::function<QString(QWidget*, const QString& title)> folder;
    std::function<QStringList(QWidget*, const QString& title)> files;
    std::function<QString(QWidget*, const QString& title, const QString& suggested,
                          const QString& filter)>
        saveFile;
    std::function<void(QWidget*, const QString& text)> message;
};

// The lab file "Клас на живо" asks for.
using LabFileDialog = std::function<QString(QWidget*, const QString& title)>;
LabFileDialog standardLabFileDialog();

// Qt's own file dialogs and a warning box.
Dialogs standardDialogs();

// "Отвори база данни…": a SQLite file or a postgresql:// address, empty when cancelled; and the
// password a server asks for (nothing when cancelled). The password is kept nowhere.
struct DatabaseDialogs {
    std::function<QString(QWidget*, const QString& title)> location;
    std::function<std::optional<QString>(QWidget*, const QString& text)> password;
};
DatabaseDialogs standardDatabaseDialogs();

class ResultsWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit ResultsWindow(Dialogs dialogs = standardDialogs(), QWidget* parent = nullptr);
    ~ResultsWindow() override;

    // Starts reading the paths in the background, replacing what was shown; the tables fill as
    // the files are read, and readingFinished() comes at the end, also after a stop.
    void open(const QStringList& paths);
    bool reading() const { return reader_ != nullptr; }
    // Ends a reading early, keeping the runs read so far.
    void stopReading();
    // "runs", "questions" or "charts".
    void showPage(const QString& page);

    const QList<ResultRun>& runs() const { return runs_; }
    // The runs the filter row lets through (all of them unless the teacher chose): what the
    // tables, the charts and the report show.
    const QList<ResultRun>& shownRuns() const { return shown_; }

    // Opens the live view of a lab ("Клас на живо") on its page: the lab's machines, and each
    // result file that arrives as a run among the others. False after telling why; a view that
    // could not listen still shows what its database holds.
    bool openLab(const QString& labFile, const QString& database = {}, quint16 port = 0);
    // The database "Клас на живо" keeps the lab's runs in when none is named (--database);
    // empty: the default one in the user's data folder.
    void setLabDatabase(const QString& database) { labDatabase_ = database; }
    // Qt's file dialog unless a test answers it.
    void setLabFileDialog(LabFileDialog dialog) { labFileDialog_ = std::move(dialog); }
    LabView* labView() const { return labView_; }
    // Shows the runs a receiver stored in a database (a SQLite file or postgresql://...) as
    // those of a folder, asking for the server's password when it wants one. False after
    // telling why (or when the password was not given).
    bool openDatabase(const QString& location);
    void setDatabaseDialogs(DatabaseDialogs dialogs) { databaseDialogs_ = std::move(dialogs); }
    // Runs that came from the lab, not from a folder: they join the runs shown, and stay when a
    // folder is opened.
    void addRuns(const QList<ResultRun>& runs);

  signals:
    void readingFinished();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    static constexpr int kFileColumn = 12;
    void listed(qsizetype files, const QStringList& folders);
    void received(QList<ResultRun> batch);
    void finishReading();
    // Runs taken out of runs_ while it is read: the runs table shows them again.
    void runsChangedWhileReading();
    void endReader();
    // The tables and the charts from the runs read.
    void refresh();
    void fitColumns();
    // The filter row's choices from the runs read, keeping what was chosen.
    void fillFilters();
    bool passesFilter(const ResultRun& run) const;
    // The layout the teacher left, kept between runs of the program.
    void restoreLayout();
    void saveLayout();
    void openFolder();
    void openFiles();
    void chooseLab();
    void chooseDatabase();
    void dropLabRuns();
    void exportTable(const Table& table, const QString& title, const QString& name);
    void savePdf();
    void printReport();
    void showCharts();
    void showDetails();
    Report report() const;
    // A path the user chose to write to, or empty after telling why it cannot be used.
    QString writablePath(const QString& title, const QString& name, const QString& filter);
    bool writeFile(const QString& path, const QByteArray& bytes);

    Dialogs dialogs_;
    QList<ResultRun> runs_;
    QList<ResultRun> shown_;
    QHash<QString, QString> runLabs_; // a database's run by its path: its lab
    QStringList folders_;
    Table questionsTable_;

    QTabWidget* pages_ = nullptr;
    QTableView* runsView_ = nullptr;
    QTableView* questionsView_ = nullptr;
    QSplitter* runsSplitter_ = nullptr;
    RunsModel* runsModel_ = nullptr;
    TableModel* questionsModel_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
    QComboBox* testChoice_ = nullptr;
    QComboBox* labFilter_ = nullptr;
    QComboBox* classFilter_ = nullptr;
    QComboBox* testFilter_ = nullptr;
    QLineEdit* fromFilter_ = nullptr;
    QLineEdit* toFilter_ = nullptr;
    QBoxLayout* chartsRow_ = nullptr;
    BarChart* gradeView_ = nullptr;
    BarChart* questionView_ = nullptr;
    QLabel* summary_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QList<QAction*> reportActions_; // need the whole reading
    // Column widths are fitted to the first reading, after that they are the teacher's.
    bool runsWidthsKept_ = false;
    bool questionsWidthsKept_ = false;
    bool placed_ = false; // shown once, and kept on the screen

    // The reading in the background: its thread, what it shares with the window, and which
    // reading a batch that arrives belongs to (a new one may have started since it was sent).
    struct Reading;
    std::unique_ptr<QThread> reader_;
    std::shared_ptr<Reading> shared_;
    int generation_ = 0;
    qsizetype filesListed_ = 0;
    bool stopped_ = false;

    LabView* labView_ = nullptr;
    QString labDatabase_;
    LabFileDialog labFileDialog_ = standardLabFileDialog();
    DatabaseDialogs databaseDialogs_ = standardDatabaseDialogs();
    QList<ResultRun> labRuns_;
};

} // namespace izpit::tally
