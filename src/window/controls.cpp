/*
 * Converts between the twips the window is laid out in and Qt's whole pixels, and handles colours,
 * box text and simple shapes in the form the window's code uses. Placing a widget stores its twips
 * and the pixels they became as properties on the widget itself; reading the place back uses the
 * stored twips while the pixels still match. Colours are set and read through the same choice of
 * role, so a text box answers with the colour of its inside.
 */
#include "window/controls.h"

#include "lang/basic.h"

#include <QAbstractScrollArea>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

namespace izpit {

// At 1440 twips to the inch, a logical resolution of 96 gives 15 twips per pixel.
double twipsPerPixelX(const QWidget* w) {
    return kTwipsPerInch / w->logicalDpiX();
}
double twipsPerPixelY(const QWidget* w) {
    return kTwipsPerInch / w->logicalDpiY();
}

// The twips a control was placed at are kept beside it, so that reading them back gives the
// exact values rather than whole pixels converted back.
constexpr char kTwips[] = "izpitTwips";
constexpr char kTwipsPixels[] = "izpitTwipsPixels";

void setTwipsGeometry(QWidget* w, double left, double top, double width, double height) {
    const double dx = w->logicalDpiX(), dy = w->logicalDpiY();
    w->setGeometry(twipsToPixels(left, dx), twipsToPixels(top, dy), twipsToPixels(width, dx),
                   twipsToPixels(height, dy));
    w->setProperty(kTwips, QRectF(left, top, width, height));
    // Read back from the widget, since size limits can alter what setGeometry was given;
    // twipsGeometry later compares with the real pixels.
    w->setProperty(kTwipsPixels, w->geometry());
}

void place(QWidget* w, const Geometry& g) {
    setTwipsGeometry(w, g.left, g.top, g.width, g.height);
}

QString indexedName(const char* name, int i) {
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(name)).arg(i);
}

QRectF twipsGeometry(const QWidget* w) {
    const QRect g = w->geometry();
    // A mismatch means something else moved or resized the widget: the stored twips are stale and
    // the pixels are converted, in steps of 15 twips at 96 dpi.
    if (w->property(kTwipsPixels).toRect() == g) return w->property(kTwips).toRectF();
    const double tx = twipsPerPixelX(w), ty = twipsPerPixelY(w);
    return QRectF(g.x() * tx, g.y() * ty, g.width() * tx, g.height() * ty);
}

namespace {

// Text boxes paint their inside with Base and Text; everything else with its own roles.
bool isTextBox(const QWidget* w) {
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QLineEdit*>(w);
}
QPalette::ColorRole backRole(const QWidget* w) {
    return isTextBox(w) ? QPalette::Base : w->backgroundRole();
}
QPalette::ColorRole foreRole(const QWidget* w) {
    return isTextBox(w) ? QPalette::Text : w->foregroundRole();
}

} // namespace

void setBackColour(QWidget* w, std::uint32_t colour) {
    QPalette p = w->palette();
    p.setColor(backRole(w), colourFromNumber(colour));
    w->setPalette(p);
    // A plain widget does not paint its background role unless told to; text boxes fill themselves
    // with Base.
    if (!isTextBox(w)) w->setAutoFillBackground(true);
}

void setForeColour(QWidget* w, std::uint32_t colour) {
    QPalette p = w->palette();
    p.setColor(foreRole(w), colourFromNumber(colour));
    w->setPalette(p);
}

std::uint32_t backColour(const QWidget* w) {
    return colourNumber(w->palette().color(backRole(w)));
}
std::uint32_t foreColour(const QWidget* w) {
    return colourNumber(w->palette().color(foreRole(w)));
}

void setBoxText(QPlainTextEdit* box, const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box->setPlainText(shown);
}

// The reverse of setBoxText: a CR LF shown as a bare LF comes back as CR LF. A bare LF in the
// original text comes back as CR LF too.
QString boxText(const QPlainTextEdit* box) {
    QString text = box->toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

void setBoxStyle(QWidget* box, bool bold, bool underline) {
    QFont f = box->font();
    f.setBold(bold);
    f.setUnderline(underline);
    box->setFont(f);
}

Shape::Shape(Form form, std::uint32_t fill, Border border, QWidget* parent)
    : QWidget(parent), form_(form), fill_(fill), border_(border) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::setFillColour(std::uint32_t colour) {
    fill_ = colour;
    update();
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colourFromNumber(fill_));
    switch (border_) {
    case Border::None:
        p.setPen(Qt::NoPen);
        break;
    case Border::Solid:
        p.setPen(QPen(Qt::black, 1));
        break;
    case Border::Dotted:
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        break;
    }
    // Half a pixel in, a pen of width 1 covers whole pixels: in a width of 10 the outline runs
    // from 0.5 to 9.5, and no half of the line is cut off.
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (form_ == Form::Rectangle) {
        p.drawRect(r);
    } else {
        if (form_ == Form::Circle) {
            // The shorter side rules: 99 by 39 gives a circle of 39, centred in the rectangle.
            const double d = std::min(r.width(), r.height());
            r = QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d);
        }
        p.drawEllipse(r);
    }
}

QIcon arrowIcon(bool forward) {
    constexpr int kSide = 32;
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x9a));
    // A shaft and a head, pointing right; mirrored for "previous".
    const QPointF arrow[] = {{3, 12}, {16, 12}, {16, 4}, {29, 16}, {16, 28}, {16, 20}, {3, 20}};
    if (!forward) {
        // Together these two calls map x to 32 - x, so the tip at 29 lands at 3.
        p.translate(kSide, 0);
        p.scale(-1, 1);
    }
    p.drawPolygon(arrow, static_cast<int>(std::size(arrow)));
    p.end();
    return QIcon(pixmap);
}

} // namespace izpit
