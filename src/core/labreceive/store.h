#pragma once
// The receiver's store on the teacher's machine (SQLite through Qt SQL): every event and every
// result file a machine sent, stored before it is acknowledged. A result file counts once,
// whichever way and however often it arrives.

#include "lab/protocol.h"
#include "results/result_reader.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace izpit::lab {

struct Incoming {
    QString machine;
    Message message; // an Event (a result file is an Event of type event::kResult)
    qint64 receivedMs = 0;
};

struct StoredResult {
    QString machine;
    QString run;
    QString fileName; // as on the machine: <code><number>.CSV
    QByteArray bytes; // exactly as the machine wrote them
    qint64 receivedMs = 0;
};

class LabStore {
  public:
    struct Opened {
        std::unique_ptr<LabStore> store;
        QString error; // Bulgarian, naming the file
    };
    // Opens or makes the database file (its folder too).
    static Opened open(const QString& path);
    // The same for reading what a receiver stored: a file that is not there is an error.
    static Opened openExisting(const QString& path);
    ~LabStore();
    LabStore(const LabStore&) = delete;
    LabStore& operator=(const LabStore&) = delete;

    // Stores a batch in one transaction: true once committed, and only then may it be
    // acknowledged. An event stored before is taken as stored again.
    bool store(const QList<Incoming>& batch);
    struct BatchStored {
        QList<bool> fresh;  // per item: new to the store (false: stored before)
        int newResults = 0; // result files new to the store
    };
    // The same, telling what was new; nothing when it was not committed.
    std::optional<BatchStored> storeBatch(const QList<Incoming>& batch);
    // A machine was heard from (a beat or any frame): its last contact.
    bool touch(const QString& machine, qint64 receivedMs);
    // How long a write waits for another program that holds the database (5 s unless told).
    void setBusyTimeout(int milliseconds);
    // Why the last store, touch or reading failed (SQLite's words), for a log line.
    QString lastError() const { return lastError_; }

    // Everything stored, in the order it arrived: for the live view after a restart.
    QList<Incoming> events() const;
    QList<StoredResult> results() const;
    // The SHA-256 of every result file stored.
    QSet<QByteArray> resultHashes() const;
    QString path() const;

  private:
    explicit LabStore(const QString& connection);
    static Opened openAt(const QString& path, bool writing);
    QString connection_;
    mutable QString lastError_;
};

// The stored result files as runs, each read as from a file "<database>/<machine>/<file name>"
// received at its time, in the order a folder of the machines' folders would list them.
QList<tally::ResultRun> storedRuns(const LabStore& store);
// The path a stored result file has among storedRuns(): for a file that arrives live.
QString storedRunPath(const LabStore& store, const QString& machine, const QString& fileName);

// Leaves out of a folder's listing the files whose bytes the store holds (copied from a machine
// that also sent them), so that each run counts once whichever way it came.
void dropStoredFiles(tally::Listing& listing, const QSet<QByteArray>& storedHashes);

// The store's runs followed by those of the paths as izpit-results reads them, a file the store
// holds counted once.
tally::Collection collectRunsWithStore(const LabStore& store, const QStringList& paths);

// Where the window keeps its database by default: the user's data folder.
QString defaultDatabasePath();

} // namespace izpit::lab
