#pragma once
// The receiver's store on the teacher's machine (SQLite through Qt SQL): every event and every
// result file a machine sent, stored before it is acknowledged. A result file counts once,
// whichever way and however often it arrives.

#include "lab/protocol.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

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
    ~LabStore();
    LabStore(const LabStore&) = delete;
    LabStore& operator=(const LabStore&) = delete;

    // Stores a batch in one transaction: true once committed, and only then may it be
    // acknowledged. An event stored before is taken as stored again.
    bool store(const QList<Incoming>& batch);
    // A machine was heard from (a beat or any frame): its last contact.
    bool touch(const QString& machine, qint64 receivedMs);

    // Everything stored, in the order it arrived: for the live view after a restart.
    QList<Incoming> events() const;
    QList<StoredResult> results() const;
    QString path() const;

  private:
    explicit LabStore(const QString& connection);
    QString connection_;
};

// Where the window keeps its database by default: the user's data folder.
QString defaultDatabasePath();

} // namespace izpit::lab
