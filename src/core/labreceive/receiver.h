#pragma once
// The lab's receiver: listens for the lab's machines, opens their frames with the lab's key,
// stores each event and result file and only then acknowledges it. Anything malformed,
// oversized or unauthenticated is dropped and counted, and the others are served on.

#include "labfile/lab_file.h"
#include "labreceive/store.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

namespace izpit::lab {

struct ReceiverCounters {
    qint64 connections = 0;
    qint64 framesOpened = 0;
    qint64 eventsStored = 0;
    qint64 resultsStored = 0;   // result files new to the store
    qint64 malformed = 0;       // bad hello, bad version, undecodable message
    qint64 oversized = 0;       // a frame over the length limit
    qint64 unauthenticated = 0; // a frame that did not open with the lab's key
    qint64 storeFailures = 0;   // a batch the store could not commit (nothing acknowledged)
    qint64 refused = 0;         // connections over the limit, closed as they came
    qint64 timedOut = 0;        // connections closed for no hello or no frame in time
    qint64 databaseOutages = 0; // times the database stopped taking batches (see reachable)
};

// What one connection may take; the defaults are the lab's, tests shorten them.
struct ReceiverLimits {
    int helloMs = 10'000;   // from connecting to the machine's hello frame
    int idleMs = 120'000;   // between two frames
    int connections = 1024; // at once; one more is closed as it comes
    int reopenMs = 3'000;   // between two tries to open a database that went away
};

class LabReceiver : public QObject {
    Q_OBJECT
  public:
    LabReceiver(const LabFile& lab, LabStore& store, QObject* parent = nullptr);
    ~LabReceiver() override;
    // Listens on the lab file's port (on every address unless told); false with error() set.
    bool listen(const QHostAddress& address = QHostAddress::Any, quint16 port = 0);
    quint16 port() const;
    void setLimits(const ReceiverLimits& limits);
    // Connections open now.
    int connectionCount() const;
    QString error() const { return error_; }
    // Whether the last batch was committed (or the database came back since); while not, the
    // receiver acknowledges nothing, lets the machines go (their outboxes keep everything) and
    // opens the database again every reopenMs. The reason is the store's, for the live view's
    // "Базата данни не е достъпна".
    bool databaseReachable() const { return databaseReachable_; }
    QString databaseProblem() const { return databaseProblem_; }
    ReceiverCounters counters() const { return counters_; }

  signals:
    // After the event was stored (and before its acknowledgement is sent).
    void eventStored(const QString& machine, const izpit::lab::Message& event, qint64 receivedMs);
    // A beat or any other word from a machine.
    void contact(const QString& machine, const izpit::lab::Message& beat, qint64 receivedMs);
    void countersChanged();
    // The database stopped taking batches (reachable false, with the reason) or took them again.
    void databaseReachableChanged(bool reachable, const QString& problem);

  private:
    class Impl;
    friend class Impl;
    Impl* impl_;
    QString error_;
    ReceiverCounters counters_;
    bool databaseReachable_ = true;
    QString databaseProblem_;
};

} // namespace izpit::lab
