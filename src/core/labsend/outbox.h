#pragma once
// A run's outbox: its events in order, kept until the receiver has acknowledged each of them.
// On a fixed drive it is also a file in TEST/LABOUT ("<run>.OUT": records of a 4-byte big-endian
// length and the encoded message), so that what a killed or cut-off program could not deliver
// goes with the next start; elsewhere it lives in memory only.

#include "lab/protocol.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace izpit::lab {

// The outbox folder's name in the TEST folder.
inline constexpr char16_t kOutboxFolder[] = u"LABOUT";
inline constexpr char16_t kOutboxSuffix[] = u".OUT";

class Outbox {
  public:
    struct Entry {
        qint64 seq = 0;
        QByteArray bytes; // the encoded message
        bool acked = false;
    };

    // A run's outbox; path empty keeps it in memory.
    Outbox(const QString& run, const QString& path);
    // An earlier run's outbox file; nothing when it holds no event of a run. A record cut short
    // (the program was killed while writing it) is left out.
    static std::optional<Outbox> read(const QString& path);
    // The outbox files in folder, the oldest first.
    static QStringList filesIn(const QString& folder);

    Outbox(Outbox&&) = default;
    Outbox& operator=(Outbox&&) = default;

    const QString& run() const { return run_; }
    const QString& path() const { return path_; }
    const std::vector<Entry>& entries() const { return entries_; }
    qint64 lastSeq() const { return entries_.empty() ? 0 : entries_.back().seq; }
    bool hasEnd() const { return hasEnd_; }

    // Keeps the event (and writes it to the file, when there is one); false when the file could
    // not take it, which leaves the event in memory.
    bool append(qint64 seq, const QByteArray& bytes, bool ends);
    // False when no event of that number waits.
    bool acknowledge(qint64 seq);
    bool unacknowledged() const;
    // Every event is acknowledged and the run's end is among them: the file may go.
    bool delivered() const { return hasEnd_ && !unacknowledged(); }
    // Deletes the file (nothing in memory changes).
    void remove();

  private:
    QString run_;
    QString path_;
    std::vector<Entry> entries_;
    bool hasEnd_ = false;
    bool fileFailed_ = false;
    // Read from a file: the length of its whole records, so that a record cut short by a kill
    // is cut off before anything is added after it.
    qint64 wholeBytes_ = -1;
};

// The record form of one message in the file.
QByteArray outboxRecord(const QByteArray& bytes);

} // namespace izpit::lab
