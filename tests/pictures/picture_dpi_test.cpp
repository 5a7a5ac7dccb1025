// The picture panel with large fonts: at a device pixel ratio of 1.5 (Windows at 150 %, Wine at
// 144 dpi) a pixel of the picture is still one pixel of the screen, so a picture that fits the
// panel of a screen at 100 % fits it whole at 150 % as well, and the enlarged view is as large
// as the picture.
#include "lang/basic.h"
#include "pictures/picture_panel.h"
#include "pictures/picture_support.h"
#include "support/gui_driver.h"
#include "window/enlarged_view.h"
#include "window/picture_viewer.h"

#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QtMath>

using namespace izpit;
using namespace izpit::testing;

namespace {

// Before the application starts: every window of this test is drawn at 150 %.
[[maybe_unused]] const bool kScaled = qputenv("QT_SCALE_FACTOR", "1.5");
constexpr double kRatio = 1.5;

// The drawing area of a 1366x768 screen at 150 % with the task bar taken, in logical pixels.
constexpr int kAreaWidth = 910, kAreaHeight = 480;

// The panel's inner area in the screen's pixels, and where the picture's corner lies in it
// (right of the vertical bar, below the horizontal one).
QSize innerPixels(const PictureViewer& v) {
    const QSize logical = v.Picture_T()->innerRect().size();
    return {qCeil(logical.width() * kRatio), qCeil(logical.height() * kRatio)};
}
QPoint cornerPixels(const PictureViewer& v) {
    return {qRound(v.VScroll_T()->width() * kRatio), qRound(v.HScroll_T()->height() * kRatio)};
}

struct Scaled : Started {
    Scaled() {
        Test_Nach& w = window();
        w.show();
        w.resize(kAreaWidth, kAreaHeight + w.menuBar()->height());
        EXPECT_EQ(w.centralWidget()->size(), QSize(kAreaWidth, kAreaHeight));
    }
    PictureViewer& viewer() { return window().pictureViewer(); }
    void show(const QImage& picture) {
        givePicture(content.store, PictureStore::Test_GraW, 1, picture);
        viewer().Show_Question_Picture();
    }
};

} // namespace

TEST(PictureAtLargeFonts, APictureThatFitsTheScreenIsShownWholePixelForPixel) {
    Scaled s;
    PictureViewer& v = s.viewer();
    ASSERT_DOUBLE_EQ(v.Picture_T()->devicePixelRatioF(), kRatio);
    const QSize inner = innerPixels(v);
    const QPoint corner = cornerPixels(v);
    // Wider and taller than the panel in logical pixels, well inside it in the screen's.
    const QSize size(inner.width() - corner.x() - 20, inner.height() - corner.y() - 20);
    ASSERT_GT(size.width(), (inner.width() - corner.x()) / kRatio);
    ASSERT_GT(size.height(), (inner.height() - corner.y()) / kRatio);
    const QImage picture = gradient(size.width(), size.height(), 3);
    s.show(picture);

    // The bars keep the range of a picture that needs no scrolling.
    EXPECT_EQ(v.HScroll_T()->maximum(), ScrollRange{}.maximum);
    EXPECT_EQ(v.VScroll_T()->maximum(), ScrollRange{}.maximum);
    const QImage shown = v.Picture_T()->shown();
    // The panel's surface has the screen's pixels, not logical ones stretched.
    EXPECT_EQ(shown.size(), inner);
    for (const QPoint p : {QPoint(0, 0), QPoint(size.width() / 2, size.height() / 3),
                           QPoint(size.width() - 1, size.height() - 1)})
        EXPECT_EQ(shown.pixel(corner + p) | 0xff000000, picture.pixel(p) | 0xff000000)
            << p.x() << "," << p.y();
    // Clicking a picture that fits opens nothing.
    v.Open_Enlarged_Picture();
    EXPECT_EQ(v.Test_GraO(), nullptr);
}

TEST(PictureAtLargeFonts, ABiggerPictureScrollsAndEnlargesInTheScreensPixels) {
    Scaled s;
    PictureViewer& v = s.viewer();
    const QImage big = gradient(900, 700, 5);
    s.show(big);
    QScrollBar* h = v.HScroll_T();
    QScrollBar* vb = v.VScroll_T();
    ASSERT_GT(h->maximum(), ScrollRange{}.maximum);
    ASSERT_GT(vb->maximum(), ScrollRange{}.maximum);
    // The bars count twips; the screen's pixel under the corner follows them at 1.5 per pixel.
    h->setValue(h->maximum());
    vb->setValue(vb->maximum() / 2);
    const double dpi = v.Picture_T()->logicalDpiX() * kRatio;
    const QPoint from(twipsToPixels(h->value(), dpi), twipsToPixels(vb->value(), dpi));
    const QPoint corner = cornerPixels(v);
    EXPECT_EQ(v.Picture_T()->shown().pixel(corner + QPoint(2, 2)) | 0xff000000,
              big.pixel(from + QPoint(2, 2)) | 0xff000000);
    // The last column of the picture reaches the panel's right edge and no further.
    EXPECT_LE(twipsToPixels(h->maximum(), dpi) + innerPixels(v).width() - corner.x(),
              big.width() + 1);

    v.Open_Enlarged_Picture();
    ASSERT_NE(v.Test_GraO(), nullptr);
    auto* label = v.Test_GraO()->findChild<QLabel*>(QStringLiteral("Grafika(0)"));
    ASSERT_NE(label, nullptr);
    EXPECT_DOUBLE_EQ(label->pixmap().devicePixelRatio(), kRatio);
    EXPECT_NEAR(label->width() * kRatio, big.width(), kRatio);
    EXPECT_NEAR(label->height() * kRatio, big.height(), kRatio);
    EXPECT_EQ(label->pixmap().toImage().pixel(321, 123), big.pixel(321, 123));
}
