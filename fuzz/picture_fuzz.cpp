// Picture bytes as the viewer receives them: the content store decodes them on first use, the
// panel works out its ranges and the enlarged view's size, and the visible part is drawn.
#include "content/store.h"
#include "lang/basic.h"
#include "pictures/picture_panel.h"

#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Headers that promise huge pictures decode as far as Qt's limit allows; under the
    // sanitizers a 128 MiB picture takes seconds, so the search looks at smaller ones.
    QImageReader::setAllocationLimit(16);
    // Qt's decoders warn about every broken picture; printing them would be most of the work.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    izpit::ContentStore store;
    store.setPictureData(izpit::PictureStore::Test_GraW, 1,
                         QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QImage& image = store.picture(izpit::PictureStore::Test_GraW, 1);
    if (image.isNull()) return 0;
    constexpr double dpi = 96;
    const QSizeF box(izpit::pixelsToTwips(image.width(), dpi),
                     izpit::pixelsToTwips(image.height(), dpi));
    const QSizeF panel(3400, 3350);
    const izpit::ScrollRange h = izpit::scrollRange(box.width(), panel.width());
    const izpit::ScrollRange v = izpit::scrollRange(box.height(), panel.height());
    izpit::pictureFitsPanel(panel, box);
    izpit::enlargedViewSize(box);
    // The panel's 1:1 copy at the bars' far end.
    QImage view(227, 223, QImage::Format_RGB32);
    QPainter p(&view);
    const double left = h.maximum * 10.0, top = v.maximum * 10.0;
    p.drawImage(QPointF(0, 0), image,
                QRectF(izpit::twipsToPixels(left, dpi), izpit::twipsToPixels(top, dpi), 227, 223));
    return 0;
}
