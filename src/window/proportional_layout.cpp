// Every control of the working area follows the window's inner size in proportion.

#include "window/picture_viewer.h"
#include "window/progress_bars.h"
#include "window/test_nach.h"

#include "appearance/layout.h"
#include "window/controls.h"
#include "window/picture_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

namespace izpit {

namespace {

Placement placementOf(const QWidget* w) {
    const QRectF g = twipsGeometry(w);
    return {static_cast<float>(g.left()), static_cast<float>(g.top()),
            static_cast<float>(g.width()), static_cast<float>(g.height())};
}

template <typename T, std::size_t N>
void appendRange(std::vector<QWidget*>& out, const std::array<T*, N>& controls, int from) {
    for (std::size_t i = std::size_t(from); i < N; ++i)
        out.push_back(controls[i]);
}

} // namespace

QWidget* Test_Nach::innerArea() const {
    // A window not shown yet has not laid out its central area for its size.
    if (!isVisible() && layout()) {
        layout()->invalidate();
        layout()->activate();
    }
    return centralWidget();
}

float Test_Nach::scaleWidth() const {
    const QWidget* area = innerArea();
    return static_cast<float>(area->width() * twipsPerPixelX(area));
}

float Test_Nach::scaleHeight() const {
    const QWidget* area = innerArea();
    return static_cast<float>(area->height() * twipsPerPixelY(area));
}

std::vector<QWidget*> Test_Nach::managedControls() const {
    std::vector<QWidget*> rows;
    appendRange(rows, ui_.Text_otg, 0);
    appendRange(rows, ui_.cmdTest, 0);
    appendRange(rows, ui_.Otgowor_E, 1);
    appendRange(rows, ui_.Otgowor_M, 1);
    appendRange(rows, ui_.Label1, 0);
    appendRange(rows, ui_.Text_Dru, 0);
    appendRange(rows, ui_.klas, 0);
    appendRange(rows, ui_.Frame, 1);
    rows.push_back(viewer_->Picture_T());
    rows.push_back(viewer_->HScroll_T());
    rows.push_back(viewer_->VScroll_T());
    appendRange(rows, bars_->Shape_Lenta(), 0);
    return rows;
}

void Test_Nach::Capture_Layout() {
    const float sw = scaleWidth(), sh = scaleHeight();
    const std::vector<QWidget*> rows = managedControls();
    for (std::size_t j = 0; j < rows.size() && j < layout_.Layout_Ratios.size(); ++j)
        layout_.Layout_Ratios[j] = layoutRatios(sw, sh, placementOf(rows[j]));
    // Each question shows the frame it needs; the start screen shows the configured one.
    if (st_.settings.on(cfg::SingleChoiceButtons))
        ui_.Frame[2]->hide();
    else
        ui_.Frame[1]->hide();
    overrideExplanationRow(layout_.Layout_Ratios[7], sh, st_.settings.Option_Count,
                           placementOf(ui_.Text_otg[5]), placementOf(ui_.Text_otg[6]),
                           placementOf(ui_.Text_otg[7]));
    layout_.Bar_Ratio_Row = static_cast<std::uint8_t>(rows.size() - bars_->Shape_Lenta().size());
    bars_->Init_Bar_Metrics(layout_, scaleWidth(), scaleHeight());
}

void Test_Nach::Apply_Layout() {
    if (layout_.Bar_Ratio_Row == 0) return; // the ratios are still empty
    const float sw = scaleWidth(), sh = scaleHeight();
    const std::vector<QWidget*> rows = managedControls();
    for (std::size_t j = 0; j < rows.size() && j < layout_.Layout_Ratios.size(); ++j) {
        QWidget* w = rows[j];
        const Placement p = placeFromRatios(sw, sh, layout_.Layout_Ratios[j]);
        // A combo box is as tall as its font needs.
        const bool combo = qobject_cast<QComboBox*>(w) != nullptr;
        setTwipsGeometry(w, p.left, p.top, p.width,
                         combo ? twipsGeometry(w).height() : static_cast<double>(p.height));
    }
}

void Test_Nach::Show_Maximised() {
    // Without a window manager nobody maximises the window: it takes the screen's free area.
    if (const QScreen* s = screen()) setGeometry(s->availableGeometry());
    showMaximized();
}

void Test_Nach::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The window stays maximised: a window manager that restores or minimises it is overruled.
    if (event->type() == QEvent::WindowStateChange && isVisible() &&
        !(windowState() & Qt::WindowMaximized))
        QTimer::singleShot(0, this, [this] {
            if (!ended()) showMaximized();
        });
}

} // namespace izpit
