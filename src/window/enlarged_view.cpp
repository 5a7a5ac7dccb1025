#include "window/enlarged_view.h"

#include "lang/basic.h"
#include "window/controls.h"

#include <QKeyEvent>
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
    setTwipsGeometry(Grafika0, 0, 0, 3495, 3495);
    resize(twipsToPixels(6540, logicalDpiX()), twipsToPixels(6870, logicalDpiY()));
}

void EnlargedView::showPicture(const QImage& image, QSizeF boxTwips, QSizeF windowTwips) {
    // Pixel for pixel on the screen, as in the panel, also with large fonts.
    QPixmap picture = QPixmap::fromImage(image);
    picture.setDevicePixelRatio(Grafika0->devicePixelRatioF());
    Grafika0->setPixmap(picture);
    setTwipsGeometry(Grafika0, 0, 0, boxTwips.width(), boxTwips.height());
    setFixedSize(twipsToPixels(windowTwips.width(), logicalDpiX()),
                 twipsToPixels(windowTwips.height(), logicalDpiY()));
    if (!shownBefore) {
        // The first opening is centred on the owner; later ones stay where the student left it.
        const QWidget* owner = parentWidget();
        move(owner->geometry().center() - rect().center());
        shownBefore = true;
    }
    show();
    raise();
    activateWindow();
}

void EnlargedView::keyPressEvent(QKeyEvent* event) {
    // Without a mouse the window would stay open: Escape closes it, as it closes a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EnlargedView::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The keyboard goes back to the test, also where no window manager gives it back.
    if (QWidget* owner = parentWidget(); owner && owner->isVisible()) owner->activateWindow();
}

} // namespace izpit
