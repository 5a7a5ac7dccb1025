#include "window/focus_mark.h"

#include <QApplication>
#include <QPainter>

namespace izpit {

FocusMark::FocusMark(QWidget* window) : QFocusFrame(window) {
    setObjectName(QStringLiteral("FocusMark"));
    hide(); // until a control has the focus
    connect(qApp, &QApplication::focusChanged, this, [this, window](QWidget*, QWidget* now) {
        // A message box or a menu has its own window and marks its own focus.
        setWidget(now && now != window && now->window() == window ? now : nullptr);
    });
}

void FocusMark::paintEvent(QPaintEvent*) {
    // The style's focus-frame margins give a ring around the control; both tones fit in it.
    QPainter p(this);
    p.setPen(QColor::fromRgba(kOuter));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(QColor::fromRgba(kInner));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}

} // namespace izpit
