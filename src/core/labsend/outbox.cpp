/*
 * Holds a run's events in memory and, when a path is given, adds each one to a file of
 * length-prefixed records. read() rebuilds the list from such a file and notes where its last
 * whole record ends; the next append() cuts the file there first. Acknowledgements are kept in
 * memory only, so a file read again offers its events as unacknowledged until remove() deletes it.
 */
#include "labsend/outbox.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>

namespace izpit::lab {

QByteArray outboxRecord(const QByteArray& bytes) {
    QByteArray record(4, '\0');
    qToBigEndian(static_cast<quint32>(bytes.size()), record.data());
    return record + bytes;
}

Outbox::Outbox(const QString& run, const QString& path) : run_(run), path_(path) {}

// Records of 10 and 20 bytes followed by 3 stray bytes end at 14 + 24 = 38: the loop stops with 3
// bytes left and wholeBytes_ becomes 38.
std::optional<Outbox> Outbox::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray data = file.readAll();
    std::optional<Outbox> out;
    qsizetype at = 0;
    while (data.size() - at >= 4) {
        const quint32 length = qFromBigEndian<quint32>(data.constData() + at);
        // After an impossible length the start of the next record is unknown, so reading ends here
        // and keeps what came before.
        if (length > kMaxFrameBody || data.size() - at - 4 < static_cast<qsizetype>(length)) break;
        const QByteArray bytes = data.mid(at + 4, length);
        at += 4 + static_cast<qsizetype>(length);
        const std::optional<Message> message = decodeMessage(bytes);
        // The position has already moved on: a whole record that is no event is skipped but stays
        // in the file.
        if (!message || message->kind != MessageKind::Event) continue;
        if (!out) out.emplace(message->run, path);
        // Only one run's events belong here, each once, in order.
        if (message->run != out->run_ || message->seq <= out->lastSeq()) continue;
        out->entries_.push_back({message->seq, bytes, false});
        if (message->type == QStringView(event::kEnded)) out->hasEnd_ = true;
    }
    if (out) out->wholeBytes_ = at;
    return out;
}

QStringList Outbox::filesIn(const QString& folder) {
    QStringList out;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed)) {
        if (name.endsWith(QStringView(kOutboxSuffix), Qt::CaseInsensitive))
            out << dir.filePath(name);
    }
    return out;
}

bool Outbox::append(qint64 seq, const QByteArray& bytes, bool ends) {
    entries_.push_back({seq, bytes, false});
    if (ends) hasEnd_ = true;
    if (path_.isEmpty()) return true;
    // After one failed write the file misses an event: later ones would only mislead the next
    // start, which would resend a run with a gap. The events stay in memory.
    if (fileFailed_) return false;
    QDir().mkpath(QFileInfo(path_).path());
    QFile file(path_);
    if (wholeBytes_ >= 0) {
        if (file.size() > wholeBytes_ && !file.resize(wholeBytes_)) {
            fileFailed_ = true;
            return false;
        }
        wholeBytes_ = -1;
    }
    const QByteArray record = outboxRecord(bytes);
    // flush() hands the record to the system, so it outlasts a kill of the program.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append) &&
        file.write(record) == record.size() && file.flush())
        return true;
    fileFailed_ = true;
    return false;
}

// Marks the entry and leaves it in the list, so lastSeq() still gives the last number used.
bool Outbox::acknowledge(qint64 seq) {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [seq](const Entry& e) { return e.seq == seq; });
    if (it == entries_.end()) return false;
    it->acked = true;
    return true;
}

bool Outbox::unacknowledged() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.acked; });
}

void Outbox::remove() {
    if (!path_.isEmpty()) QFile::remove(path_);
}

} // namespace izpit::lab
