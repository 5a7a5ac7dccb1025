/*
 * Shows a picture in a separate tool window that is reused from one picture to the next. The owner
 * is its Qt parent and must exist when a picture is first shown, because the window is centred on
 * it.
 */
#include "pictures/enlarged_view.h"

#include "lang/basic.h"
#include "ui/controls.h"

#include <QLabel>
#include <QPixmap>

namespace izpit {

namespace {
constexpr std::uint32_t kViewColour = 134; // &H00000086&
}

EnlargedView::EnlargedView(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Test_GraO"));
    setWindowTitle(QStringLiteral("Максимален размер на графиката"));
    setBackColour(this, kViewColour);
    Grafika0 = new QLabel(this);
    Grafika0->setObjectName(QStringLiteral("Grafika(0)"));
    Grafika0->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Sizes are given in twips, 1440 to the inch, so 3495 is 233 pixels at 96 dpi.
    setTwipsGeometry(Grafika0, 0, 0, 3495, 3495);
    resize(twipsToPixels(6540, logicalDpiX()), twipsToPixels(6870, logicalDpiY()));
}

void EnlargedView::showPicture(const QImage& image, QSizeF boxTwips, QSizeF windowTwips) {
    Grafika0->setPixmap(QPixmap::fromImage(image));
    setTwipsGeometry(Grafika0, 0, 0, boxTwips.width(), boxTwips.height());
    // The size must be set before the centring below, which uses rect().
    setFixedSize(twipsToPixels(windowTwips.width(), logicalDpiX()),
                 twipsToPixels(windowTwips.height(), logicalDpiY()));
    if (!shownBefore) {
        // The first opening is centred on the owner; later ones stay where the student left it.
        const QWidget* owner = parentWidget();
        move(owner->geometry().center() - rect().center());
        shownBefore = true;
    }
    show();
    // show() does nothing for a window already visible, so it is also raised and activated.
    raise();
    activateWindow();
}

} // namespace izpit
