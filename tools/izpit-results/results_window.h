#pragma once
// The window of izpit-results: the runs and the questions of the files read, two charts, and
// the exports. File dialogs and messages go through Dialogs, so tests can answer them.

#include "results/result_reader.h"
#include "results/statistics.h"
#include "results/table_io.h"

#include <QMainWindow>
#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QBoxLayout;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QThread;

namespace izpit::tally {

class BarChart;
class TableModel;

struct Dialogs {
    std::function<QString(QWidget*, const QString& title)> folder;
    std::function<QStringList(QWidget*, const QString& title)> files;
    std::function<QString(QWidget*, const QString& title, const QString& suggested,
                          const QString& filter)>
        saveFile;
    std::function<void(QWidget*, const QString& text)> message;
};

// Qt's own file dialogs and a warning box.
Dialogs standardDialogs();

class ResultsWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit ResultsWindow(Dialogs dialogs = standardDialogs(), QWidget* parent = nullptr);
    ~ResultsWindow() override;

    // Starts reading the paths in the background, replacing what was shown; the tables fill as
    // the files are read, and readingFinished() comes at the end, also after a stop.
    void open(const QStringList& paths);
    bool reading() const { return reader != nullptr; }
    // Ends a reading early, keeping the runs read so far.
    void stopReading();
    // "runs", "questions" or "charts".
    void showPage(const QString& page);

    const QList<ResultRun>& runs() const { return runs_; }

  signals:
    void readingFinished();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void listed(qsizetype files, const QStringList& folders);
    void received(QList<ResultRun> batch);
    void finishReading();
    void endReader();
    // The tables and the charts from the runs read.
    void refresh();
    void fitColumns();
    // The layout the teacher left, kept between runs of the program.
    void restoreLayout();
    void saveLayout();
    void openFolder();
    void openFiles();
    void exportTable(const Table& table, const QString& title, const QString& name);
    void savePdf();
    void printReport();
    void showCharts();
    void showDetails();
    Report report() const;
    // A path the user chose to write to, or empty after telling why it cannot be used.
    QString writablePath(const QString& title, const QString& name, const QString& filter);
    bool writeFile(const QString& path, const QByteArray& bytes);

    Dialogs dialogs;
    QList<ResultRun> runs_;
    QStringList folders;
    Table runsTable_;
    Table questionsTable_;

    QTabWidget* pages = nullptr;
    QTableView* runsView = nullptr;
    QTableView* questionsView = nullptr;
    QSplitter* runsSplitter = nullptr;
    TableModel* runsModel = nullptr;
    TableModel* questionsModel = nullptr;
    QPlainTextEdit* details = nullptr;
    QComboBox* testChoice = nullptr;
    QBoxLayout* chartsRow = nullptr;
    BarChart* gradeView = nullptr;
    BarChart* questionView = nullptr;
    QLabel* summary = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* stopButton = nullptr;
    QList<QAction*> reportActions; // need the whole reading
    // Column widths are fitted to the first reading, after that they are the teacher's.
    bool runsWidthsKept = false;
    bool questionsWidthsKept = false;
    bool placed = false; // shown once, and kept on the screen

    // The reading in the background: its thread, what it shares with the window, and which
    // reading a batch that arrives belongs to (a new one may have started since it was sent).
    struct Reading;
    std::unique_ptr<QThread> reader;
    std::shared_ptr<Reading> shared;
    int generation = 0;
    qsizetype filesListed = 0;
    bool stopped = false;
};

} // namespace izpit::tally
