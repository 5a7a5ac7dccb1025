#pragma once
// Small copies of the test's pictures for the question list and the picture fields. A
// photograph of a few megapixels takes tens of milliseconds to decode and a test has up to 81
// pictures, so they are made on worker threads once per picture and kept while the test (or
// its undo) holds that picture.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>

#include <atomic>
#include <future>
#include <memory>
#include <optional>

namespace izpit {

// The picture fields' preview, in pixels: the small copy fits it, keeping the picture's shape.
constexpr QSize kPreviewSize{200, 150};

struct SmallPicture {
    QSize size;   // the picture's own size; invalid when the bytes are no picture that reads
    QImage image; // fits kPreviewSize; null when the picture does not read
    bool readable() const { return !image.isNull(); }
};

class PictureCache : public QObject {
    Q_OBJECT
  public:
    explicit PictureCache(QObject* parent = nullptr);
    // Waits for the pictures being decoded; those not yet begun are dropped.
    ~PictureCache() override;

    // The small copy when it is made; otherwise none, and it is made in the background (made()
    // tells when). Empty bytes have none.
    std::optional<SmallPicture> find(const QByteArray& bytes);
    // The small copy, made here and now when it is not made yet: for the picture on screen.
    SmallPicture get(const QByteArray& bytes);
    // Pictures handed to the workers and not made yet, for tests and benchmarks.
    int pending() const { return pending_; }

    // The small copy decoded from bytes.
    static SmallPicture make(const QByteArray& bytes);

  signals:
    // One or more small copies asked for by find() are ready.
    void made();

  private:
    // A picture handed to the workers: whoever claims it first makes it, a worker or the window
    // that needs it on screen before a worker came to it.
    struct Job {
        std::atomic<bool> claimed{false};
        std::promise<SmallPicture> made;
        std::shared_future<SmallPicture> result = made.get_future().share();
    };
    struct Entry {
        QByteArray bytes; // held, so that its data, the key, stays the picture's
        SmallPicture small;
        bool ready = false;
        std::shared_ptr<Job> job; // while the workers have it
    };
    // The entry of these bytes, or of equal bytes held under another copy; null when none.
    Entry* entryOf(const QByteArray& bytes);
    Entry& insert(const QByteArray& bytes);
    void done(const QByteArray& bytes, const SmallPicture& small);
    // Drops the copies of pictures that nothing but this cache holds any more.
    void prune();

    QHash<const char*, Entry> entries_;
    int pending_ = 0;
    qsizetype prunedAt_ = 0;
    QThreadPool pool_;
};

} // namespace izpit
