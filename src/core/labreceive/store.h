#pragma once
// The receiver's store: every event and every result file a machine sent, stored before it is
// acknowledged, in a SQLite file on the teacher's machine or in a school's PostgreSQL (both
// through Qt SQL, the same tables). A result file counts once, whichever way, however often and
// through whichever lab's receiver it arrives.

#include "lab/protocol.h"
#include "results/result_reader.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace izpit::lab {

struct Incoming {
    QString machine;
    Message message; // an Event (a result file is an Event of type event::kResult)
    qint64 receivedMs = 0;
    QString lab = {}; // the lab file's name of the receiver that took it ("" when none)
};

struct StoredResult {
    QString machine;
    QString run;
    QString fileName; // as on the machine: <code><number>.CSV
    QByteArray bytes; // exactly as the machine wrote them
    qint64 receivedMs = 0;
    // What a teacher filters by, taken from the file (and the machine's clock) when stored.
    QString lab = {};
    QString className = {};
    QString testCode = {};
    QString day = {}; // yyyy-MM-dd of the run's end on the machine's clock
};

// What the store keeps in the database's meta table as schema_version. Version 1 had no lab,
// class, test or day; a version 1 database is brought to this one on its first writing.
inline constexpr int kLabSchemaVersion = 2;

// postgresql://USER@HOST[:PORT]/DB (or postgres://...): a server, not a file.
bool isServerLocation(const QString& location);

class LabStore {
  public:
    struct Opened {
        std::unique_ptr<LabStore> store;
        QString error; // Bulgarian, naming the file or the server (never a password)
        // The server wants a password (none was found, or the one given was wrong): the window
        // asks for it and opens again with it.
        bool passwordNeeded = false;
    };
    // Opens or makes the database: a file (its folder too), or a server's database named by a
    // postgresql:// location (the tables made there when missing). A password in the location
    // is refused; libpq finds one in PGPASSFILE, ~/.pgpass or PGPASSWORD, or the caller gives
    // it (it stays in memory only).
    static Opened open(const QString& location, const QString& password = {});
    // The same for reading what a receiver stored: a file that is not there, or a database
    // without the tables, is an error. Nothing is written (a version 1 database is read as it
    // is).
    static Opened openExisting(const QString& location, const QString& password = {});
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
    bool touch(const QString& machine, qint64 receivedMs, const QString& lab = {});
    // Closes the connection and opens it again (a server restarted, a network back): true once
    // the database answers again; lastError() says why not.
    bool reopen();
    // How long a write waits for another program that holds the database (5 s unless told).
    void setBusyTimeout(int milliseconds);
    // Why the last store, touch, reopening or reading failed (the database's words, with ours
    // where the connection is gone), for a log line and the live view; never a password.
    QString lastError() const { return lastError_; }
    // The schema version the database had when opened (1 only when read without writing).
    int schemaVersion() const { return version_; }
    bool isServer() const { return server_; }

    // Everything stored, in the order it arrived: for the live view after a restart.
    QList<Incoming> events() const;
    QList<StoredResult> results() const;
    // The SHA-256 of every result file stored.
    QSet<QByteArray> resultHashes() const;
    // The file's absolute path, or the server's location without any password.
    QString path() const;

  private:
    LabStore(const QString& connection, const QString& shown, bool server, bool writing,
             int version);
    static Opened openAt(const QString& location, const QString& password, bool writing);
    bool begin(QSqlDatabase& db);
    QString connection_;
    QString shown_;
    bool server_ = false;
    bool writing_ = true;
    int version_ = kLabSchemaVersion;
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
