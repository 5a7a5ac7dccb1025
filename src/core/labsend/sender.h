#pragma once
// The lab's sender in two halves. LabSender listens to the run on the run's thread and only turns
// its events into encoded messages; SenderLink, on a thread of its own, keeps them in the outbox,
// holds the connection to the receiver (the handshake, frames, acknowledgements, a new attempt
// every few seconds) and sends each event until it is acknowledged.

#include "lab/protocol.h"
#include "labfile/lab_file.h"
#include "labsend/attach.h"
#include "labsend/outbox.h"
#include "run/run_controller.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <optional>
#include <vector>

class QTcpSocket;
class QTimer;

namespace izpit::lab {

inline constexpr int kReconnectMs = 3000;
// A receiver that takes no hello in this time is tried again.
inline constexpr int kHandshakeMs = 10000;
inline constexpr int kBeatSeconds = 5;
// How long an ending program waits for the last acknowledgements.
inline constexpr int kFinishMs = 1500;

struct LinkSettings {
    LabFile lab;
    QString machine;
    QString program;
    QString outboxFolder; // TEST/LABOUT on a fixed drive; empty keeps the outbox in memory
    QString run;          // this run's id
    qint64 startAt = 0;   // ms since the epoch, for the end of an earlier run that was lost
};

// What a program of many simulated machines sets; the student program leaves both as they are.
struct SenderOptions {
    QString machine; // empty: the computer's host name
    // Where the outboxes go; by default TEST/LABOUT on a fixed drive and memory elsewhere. An
    // empty folder keeps them in memory.
    std::optional<QString> outboxFolder;
};

class SenderLink : public QObject {
    Q_OBJECT
  public:
    explicit SenderLink(LinkSettings settings);
    ~SenderLink() override;

    // These run on the link's thread (the run's thread calls them queued).
    // Takes up the earlier runs' outboxes and connects.
    void start();
    void keep(qint64 seq, const QByteArray& bytes, bool ends);
    // The run's clocks as they now stand: the latest is sent every few seconds while connected.
    // A beat is neither numbered nor kept.
    void beat(const QByteArray& bytes);
    // Tells settled() once nothing sent waits for its acknowledgement, or at once when not
    // connected.
    void settle();
    // Lets go of the connection; what was not acknowledged stays in the outbox.
    void stop();

    // Read from any thread.
    bool connected() const { return connected_; }
    bool connectedWithPending() const { return connectedWithPending_; }

  signals:
    void settled();

  private:
    enum class Phase { Idle, Connecting, Hello, Ready };
    void takeUpEarlierRuns();
    void connectNow();
    void onConnected();
    void onReadable();
    void onLost();
    void sendBeat();
    void beginFrames(const QByteArray& receiverNonce);
    void readFrames(const QByteArray& bytes);
    void acknowledge(const QString& run, qint64 seq);
    void sendFrame(const QByteArray& plain);
    void resendAll();
    void update();
    Outbox& current();

    LinkSettings settings_;
    QTcpSocket* socket_ = nullptr;
    QTimer* retry_ = nullptr;
    QTimer* handshake_ = nullptr;
    QTimer* beats_ = nullptr;
    QByteArray lastBeat_;
    Phase phase_ = Phase::Idle;
    QByteArray nonce_;
    QByteArray incoming_;
    std::optional<Channel> channel_;
    FrameReader reader_;
    // Earlier runs first, then this run's.
    std::vector<Outbox> outboxes_;
    bool settling_ = false;
    bool stopped_ = false;
    std::atomic<bool> connected_{false};
    std::atomic<bool> connectedWithPending_{false};
};

class LabSender final : public LabSession, private RunListener {
  public:
    LabSender(RunController& run, Platform& platform, const LabFile& lab,
              const SenderOptions& options = {});
    ~LabSender() override;
    void finish() override;
    const QString& runId() const { return runId_; }

  private:
    void runStarted(const Candidate& candidate) override;
    void moved(const Move& move) override;
    void answerChanged(int question) override;
    void evaluated(const Evaluation& evaluation) override;
    void timeTicked(const TickOutcome& tick) override;
    void resultsReady(const FinalResults& results) override;
    void resultWritten(const QString& path) override;
    void resultFailed(const QString& path) override;
    void runEnded() override;

    void send(const QString& type, const QCborMap& fields);
    void sendResult(const QString& path);
    QCborMap startedFields(const Candidate& candidate) const;
    QCborMap progressFields() const;
    bool percentShown() const;
    qint64 at() const;

    RunController& run_;
    Platform& platform_;
    QString runId_;
    QString machine_;
    qint64 seq_ = 0;
    bool told_ = false; // the start is told
    bool ended_ = false;
    bool evaluatedShown_ = false; // a percentage was shown to the student
    QByteArray resultBytes_;      // the final file as it is written
    QThread thread_;
    SenderLink* link_ = nullptr;
};

// A fresh run id: 16 random bytes as 32 hex digits.
QString newRunId();

} // namespace izpit::lab
