#include "picture_cache.h"

#include <QBuffer>
#include <QImageReader>
#include <QThread>

#include <algorithm>

namespace izpit {

PictureCache::PictureCache(QObject* parent) : QObject(parent) {
    // A few cores: the window keeps its own, and the teacher's other programs theirs.
    pool_.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
}

PictureCache::~PictureCache() {
    pool_.clear();
    pool_.waitForDone();
}

SmallPicture PictureCache::make(const QByteArray& bytes) {
    QByteArray copy = bytes; // shares the bytes; QBuffer wants them writable
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    SmallPicture small;
    const QSize size = reader.size();
    const auto fitted = [](QSize s) {
        return s.scaled(kPreviewSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    };
    if (size.isValid() && reader.format() == "jpeg") {
        // The JPEG decoder then skips the detail the preview cannot show.
        reader.setScaledSize(fitted(size));
        small.image = reader.read();
        if (!small.image.isNull()) small.size = size;
        return small;
    }
    // Other formats are decoded whole (asked for a smaller size, the PNG reader is slower).
    const QImage whole = reader.read();
    if (whole.isNull()) return small;
    small.size = whole.size();
    small.image =
        whole.scaled(fitted(whole.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return small;
}

PictureCache::Entry* PictureCache::entryOf(const QByteArray& bytes) {
    // The entry holds its bytes, so bytes at the same address are the same bytes.
    const auto it = entries_.find(bytes.constData());
    if (it != entries_.end() && it->bytes.isSharedWith(bytes)) return &*it;
    // The same picture in another copy of its bytes (read again from a file, chosen twice).
    for (Entry& e : entries_)
        if (e.bytes.size() == bytes.size() && e.bytes == bytes) return &e;
    return nullptr;
}

PictureCache::Entry& PictureCache::insert(const QByteArray& bytes) {
    if (entries_.size() >= 2 * prunedAt_ + 16) prune();
    Entry& e = entries_[bytes.constData()];
    e.bytes = bytes;
    return e;
}

void PictureCache::prune() {
    entries_.removeIf(
        [](const auto& it) { return it.value().ready && it.value().bytes.isDetached(); });
    prunedAt_ = entries_.size();
}

std::optional<SmallPicture> PictureCache::find(const QByteArray& bytes) {
    if (bytes.isEmpty()) return std::nullopt;
    if (Entry* e = entryOf(bytes)) {
        if (!e->ready) return std::nullopt;
        // Known under other bytes: these get their own entry, found at once the next time.
        if (!e->bytes.isSharedWith(bytes)) {
            const SmallPicture small = e->small;
            Entry& alias = insert(bytes);
            alias.small = small;
            alias.ready = true;
            return small;
        }
        return e->small;
    }
    auto job = std::make_shared<Job>();
    insert(bytes).job = job;
    ++pending_;
    pool_.start([this, bytes, job] {
        if (job->claimed.exchange(true)) return; // the window made it itself
        const SmallPicture small = make(bytes);
        job->made.set_value(small);
        QMetaObject::invokeMethod(
            this, [this, bytes, small] { done(bytes, small); }, Qt::QueuedConnection);
    });
    return std::nullopt;
}

SmallPicture PictureCache::get(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    Entry* e = entryOf(bytes);
    if (e && e->ready) return e->small;
    SmallPicture small;
    if (e && e->job && e->job->claimed.exchange(true)) {
        // A worker is making it: waiting for it is sooner than starting again.
        small = e->job->result.get();
    } else {
        // Not begun: the picture on screen does not wait for the others in the queue.
        if (e && e->job) {
            --pending_;
            // Its row in the list is told as if a worker had made it.
            QMetaObject::invokeMethod(this, &PictureCache::made, Qt::QueuedConnection);
        }
        small = make(bytes);
    }
    Entry& made = e ? *e : insert(bytes);
    made.small = small;
    made.ready = true;
    made.job.reset();
    return small;
}

void PictureCache::done(const QByteArray& bytes, const SmallPicture& small) {
    --pending_;
    const auto it = entries_.find(bytes.constData());
    if (it != entries_.end() && it->bytes.isSharedWith(bytes)) {
        it->small = small;
        it->ready = true;
        it->job.reset();
    }
    emit made();
}

} // namespace izpit
