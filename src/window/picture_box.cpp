#include "window/picture_box.h"

#include <QPainter>
#include <QtMath>

namespace izpit {

PictureBox::PictureBox(QWidget* parent) : QAbstractButton(parent) {
    setAutoFillBackground(true);
    setCursor(Qt::ArrowCursor);
    resetDrawing();
}

void PictureBox::setPicture(const QImage& image) {
    picture_ = image;
    resetDrawing();
    update();
}

QSize PictureBox::drawingSize() const {
    // In the screen's pixels, so that a picture is copied onto it pixel for pixel also where a
    // logical pixel is more than one (large fonts).
    const QSizeF inner = QSizeF(innerRect().size()) * devicePixelRatioF();
    return QSize(qCeil(inner.width()), qCeil(inner.height())).expandedTo(QSize(1, 1));
}

void PictureBox::resetDrawing() {
    drawing_ = QImage(drawingSize(), QImage::Format_ARGB32_Premultiplied);
    drawing_.fill(Qt::transparent);
    if (picture_.isNull()) return;
    QPainter p(&drawing_);
    p.drawImage(0, 0, picture_);
}

void PictureBox::copyRect(const QImage& source, const QRect& from, const QPoint& to) {
    QPainter p(&drawing_);
    // Source mode replaces pixels with their alpha, so transparent parts of the new copy do not
    // let the earlier one show through.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Only the part that the source holds is copied.
    const QRect part = from & source.rect();
    // If from starts at x = -10, part starts at 0 and the target moves 10 pixels right, so the
    // pixels keep their places.
    p.drawImage(to + (part.topLeft() - from.topLeft()), source, part);
    update();
}

QImage PictureBox::shown() const {
    QImage out(drawing_.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(palette().color(backgroundRole()));
    QPainter p(&out);
    p.drawImage(0, 0, drawing_);
    return out;
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(QRectF(innerRect().topLeft(), QSizeF(drawing_.size()) / devicePixelRatioF()),
                drawing_);
    p.setPen(palette().color(QPalette::Shadow));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void PictureBox::resizeEvent(QResizeEvent*) {
    // The first showing delivers a resize of the same size: what was drawn stays.
    if (drawing_.size() != drawingSize()) resetDrawing();
}

} // namespace izpit
