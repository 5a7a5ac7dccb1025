#pragma once
// The live view's rows: one per machine of the lab, made from the events the receiver stored
// and its clock, so a machine that comes back continues its row.

#include "lab/protocol.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace izpit::lab {

enum class MachineState {
    Started,     // "започнал": the run began, no question answered yet
    Answering,   // "отговаря"
    Finished,    // "приключил": the result file arrived
    Silent,      // "без връзка": no word for kSilentAfterMs while the run was going
    Interrupted, // "прекъснат": the run ended without results
};
QString stateText(MachineState state);

// No word from a running machine for this long: "без връзка".
inline constexpr qint64 kSilentAfterMs = 30'000;

struct MachineRow {
    QString machine;
    QString run;
    QString student; // the candidate's name
    QString number;  // number in class
    QString className;
    QString testCode;
    QString theme;
    int question = 0;  // running position on screen, 0 before the first
    int questions = 0; // of how many
    int answered = 0;
    int elapsedSeconds = 0;
    int remainingSeconds = -1; // -1 when the test has no time limit
    int percent = -1;          // -1 when the settings do not show it to the student
    qint64 lastContactMs = 0;  // the receiver's clock, milliseconds since the epoch
    MachineState state = MachineState::Started;
    QString resultFile; // the result file's name once it arrived
};

class Roster {
  public:
    // A stored event of a machine's run, in the order the run sent them; receivedMs by the
    // receiver's clock.
    void apply(const QString& machine, const Message& event, qint64 receivedMs);
    // A beat or any other word of a machine.
    void contact(const QString& machine, const Message& beat, qint64 receivedMs);
    // The rows as they stand at nowMs, ordered by machine name.
    QList<MachineRow> rows(qint64 nowMs) const;

  private:
    // A row and what decides which events still change it.
    struct Entry {
        MachineRow row;
        qint64 runStartedAt = 0; // the machine's clock at the row's run's start
        qint64 lastSeq = 0;      // the row's run's last event applied
    };
    QList<Entry> entries_;
    Entry& entryOf(const QString& machine);
    Entry* findEntry(const QString& machine);
};

} // namespace izpit::lab
