#pragma once
// The live view of a lab ("Клас на живо"): one row per machine as its events arrive, the store
// they are kept in, and what the receiver refused. It listens with the lab's receiver over the
// lab's store and hands each result file that arrives to the window as a run.

#include "labreceive/roster.h"
#include "results/result_reader.h"

#include <QByteArray>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QTableView;
class QTimer;

namespace izpit::lab {
class LabReceiver;
class LabStore;
} // namespace izpit::lab

namespace izpit::tally {

class LabRowsModel;

class LabView : public QWidget {
    Q_OBJECT
  public:
    explicit LabView(QWidget* parent = nullptr);
    ~LabView() override;

    // Reads the lab file, opens the database (made when missing; the default one in the user's
    // data folder when databasePath is empty), shows what it holds and listens on the lab's
    // port (or on port). Empty when listening; else why not, in Bulgarian: a view whose lab file
    // or database did not open shows nothing, one that cannot listen still shows the store.
    QString open(const QString& labPath, const QString& databasePath = {}, quint16 port = 0);
    bool listening() const;
    lab::LabReceiver* receiver() const { return receiver_.get(); }
    QString databasePath() const;
    QString labName() const { return labName_; }
    // The lab file's absolute path, once open.
    QString labFile() const { return labFile_; }
    // The SHA-256 of every result file the view has handed over.
    QSet<QByteArray> resultHashes() const { return resultHashes_; }
    // The rows as shown now.
    QList<lab::MachineRow> rows() const;
    // The receiver's clock (milliseconds since the epoch); tests set their own.
    void setClock(std::function<qint64()> now);

    // What the receiver tells: a stored event, any other word of a machine.
    void takeEvent(const QString& machine, const izpit::lab::Message& event, qint64 receivedMs);
    void takeContact(const QString& machine, const izpit::lab::Message& word, qint64 receivedMs);
    // The rows as they stand now (a machine falls silent without any event).
    void refreshRows();

  signals:
    // Another lab or database took the view over: the runs it handed over before are not its.
    void storeOpened();
    // Result files new to this view, read as runs.
    void runsArrived(const QList<izpit::tally::ResultRun>& runs);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The columns to their contents, within the table's width where it can be done.
    void fitColumns();
    void showCounters();
    void showSummary(const QList<lab::MachineRow>& rows);
    void scheduleRefresh();
    // A result file's run, unless the same bytes came before.
    bool takeResult(const QString& machine, const lab::Message& event, qint64 receivedMs,
                    ResultRun* run);

    std::unique_ptr<lab::LabStore> store_;
    std::unique_ptr<lab::LabReceiver> receiver_;
    lab::Roster roster_;
    QSet<QByteArray> resultHashes_; // sha256 of every result file shown, as the store counts them
    std::function<qint64()> now_;
    QString labName_;
    QString labFile_;
    bool refreshPending_ = false;
    bool scrolls_ = false; // the table has its vertical scroll bar

    QLabel* title_ = nullptr;
    QLabel* database_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* counters_ = nullptr;
    QTableView* table_ = nullptr;
    LabRowsModel* model_ = nullptr;
    QTimer* clock_ = nullptr;
};

} // namespace izpit::tally
