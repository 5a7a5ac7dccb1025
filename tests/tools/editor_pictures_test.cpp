// The editor's small copies of pictures: made once in the background, the same as decoding the
// whole picture and scaling it, and shown in the question list once made.

#include "editor_window.h"
#include "picture_cache.h"
#include "support/eventually.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace izpit;
using izpit::testing::eventually;
using namespace Qt::Literals::StringLiterals;

namespace {

// A picture with a colour of its own in each quarter, so that a copy turned, mirrored or of the
// wrong colours differs from the original.
QByteArray picture(QSize size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    p.fillRect(0, 0, w, h, QColor(220, 30, 30));
    p.fillRect(w, 0, size.width() - w, h, QColor(30, 200, 30));
    p.fillRect(0, h, w, size.height() - h, QColor(30, 30, 220));
    p.fillRect(w, h, size.width() - w, size.height() - h, QColor(240, 240, 40));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

// The colour at a fraction of the way across and down.
QColor at(const QImage& image, double x, double y) {
    return image.pixelColor(int(x * (image.width() - 1)), int(y * (image.height() - 1)));
}

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

// Whether an icon has a drawn (not transparent) pixel.
bool drawn(const QIcon& icon, QSize size) {
    const QImage image = icon.pixmap(size).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
}

} // namespace

// Each kind of picture a teacher brings: the small copy has the size and the look that decoding
// the whole picture and scaling it to the preview gives, and the picture's own size.
TEST(EditorPictures, ASmallCopyLooksAsTheWholePictureScaledDown) {
    const struct {
        const char* what;
        QSize size;
        const char* format;
    } cases[] = {
        {"a photograph", {1600, 1200}, "JPEG"},
        {"an odd-sized JPEG", {1001, 333}, "JPEG"},
        {"a screenshot", {1024, 768}, "PNG"},
        {"a tall PNG", {300, 900}, "PNG"},
        {"a picture smaller than the preview", {40, 20}, "PNG"},
        {"a line", {2000, 3}, "PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = picture(c.size, c.format);
        const QImage whole = QImage::fromData(bytes);
        ASSERT_FALSE(whole.isNull());
        const QImage expected =
            whole.scaled(kPreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const SmallPicture small = PictureCache::make(bytes);
        ASSERT_TRUE(small.readable());
        EXPECT_EQ(small.size, c.size);
        EXPECT_EQ(small.image.size(), expected.size().expandedTo(QSize(1, 1)));
        for (const auto& [x, y] : {std::pair{0.2, 0.2}, {0.8, 0.2}, {0.2, 0.8}, {0.8, 0.8}})
            EXPECT_TRUE(near(at(small.image, x, y), at(expected, x, y)))
                << "at " << x << ", " << y << ": " << at(small.image, x, y).name().toStdString()
                << " for " << at(expected, x, y).name().toStdString();
    }
}

TEST(EditorPictures, BytesThatAreNoPictureHaveNoSmallCopy) {
    const QByteArray png = picture({64, 48}, "PNG");
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("not a picture at all"), png.left(png.size() / 3)}) {
        SCOPED_TRACE(bytes.left(20).toStdString());
        PictureCache cache;
        EXPECT_FALSE(cache.get(bytes).readable());
        EXPECT_FALSE(PictureCache::make(bytes).readable());
    }
}

// Asked for by the list, a picture is made on a worker and told by made(); asked again, by the
// same bytes or equal ones read anew, it is there at once and not made again.
TEST(EditorPictures, EachPictureIsMadeOnceInTheBackgroundAndFoundAgainByItsBytes) {
    PictureCache cache;
    QSignalSpy made(&cache, &PictureCache::made);
    const QByteArray bytes = picture({800, 600}, "JPEG");
    EXPECT_FALSE(cache.find(bytes));
    EXPECT_EQ(cache.pending(), 1);
    EXPECT_FALSE(cache.find(bytes)); // asked again while it is made: still one job
    EXPECT_EQ(cache.pending(), 1);
    ASSERT_TRUE(eventually([&] { return cache.pending() == 0; }));
    EXPECT_GE(made.count(), 1);
    const std::optional<SmallPicture> small = cache.find(bytes);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size, QSize(800, 600));
    EXPECT_EQ(small->image.size(), QSize(200, 150));

    const QByteArray again(bytes.constData(), bytes.size()); // the same file read again
    ASSERT_FALSE(again.isSharedWith(bytes));
    const std::optional<SmallPicture> found = cache.find(again);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->image, small->image);
    EXPECT_EQ(cache.pending(), 0);
}

// The picture on screen is made at once, whether its job waits behind others in the queue or
// a worker has it in hand; every job ends once, and each picture gets its own copy.
TEST(EditorPictures, ThePictureOnScreenDoesNotWaitForTheQueue) {
    PictureCache cache;
    QList<QByteArray> pictures;
    for (int i = 0; i < 24; ++i)
        pictures.append(picture({640 + 16 * i, 480}, i % 2 ? "PNG" : "JPEG"));
    for (const QByteArray& p : pictures)
        cache.find(p);
    EXPECT_EQ(cache.pending(), pictures.size());
    // The last is surely still queued, the first maybe in hand.
    for (int i : {23, 0, 12}) {
        const SmallPicture small = cache.get(pictures[i]);
        EXPECT_EQ(small.size, QSize(640 + 16 * i, 480)) << i;
    }
    ASSERT_TRUE(eventually([&] { return cache.pending() == 0; }, 20000));
    QTest::qWait(50); // a job ended twice would show here as a count below zero
    EXPECT_EQ(cache.pending(), 0);
    for (int i = 0; i < pictures.size(); ++i) {
        const std::optional<SmallPicture> small = cache.find(pictures[i]);
        ASSERT_TRUE(small) << i;
        EXPECT_EQ(small->size, QSize(640 + 16 * i, 480)) << i;
    }
}

// The list's small pictures come after opening, without holding the window up; a question
// without a picture keeps its blank.
TEST(EditorPictures, TheQuestionListShowsEachPictureOnceItIsMade) {
    QTemporaryDir dir;
    for (const QString& name : QDir(QStringLiteral(IZPIT_FIXTURES "/small")).entryList(QDir::Files))
        QFile::copy(QStringLiteral(IZPIT_FIXTURES "/small/") + name, dir.filePath(name));
    QTemporaryDir autosave;
    EditorWindow w(autosave.path());
    w.show();
    ASSERT_TRUE(w.openFolder(dir.path()));
    auto* list = w.findChild<QListWidget*>(u"questionList"_s);
    ASSERT_NE(list, nullptr);
    int withPicture = -1;
    for (int i = 0; i < w.document().source().questions.size(); ++i)
        if (!w.document().source().questions[i].picture.isEmpty()) withPicture = i;
    ASSERT_GE(withPicture, 0);
    EXPECT_TRUE(
        eventually([&] { return drawn(list->item(withPicture)->icon(), list->iconSize()); }));
    for (int i = 0; i < list->count(); ++i) {
        if (i != withPicture) {
            EXPECT_FALSE(drawn(list->item(i)->icon(), list->iconSize())) << i;
        }
    }
}
