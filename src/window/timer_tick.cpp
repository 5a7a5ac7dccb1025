// What the window shows of each tick of the run's clock, and the question bar's label.

#include "window/test_nach.h"

#include "timing/time_keeping.h"
#include "window/progress_bars.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace izpit {

namespace {

// The 16 colours of the standard palette.
const QColor kPalette16[16] = {Qt::black,   Qt::darkBlue,    Qt::darkGreen,  Qt::darkCyan,
                               Qt::darkRed, Qt::darkMagenta, Qt::darkYellow, Qt::lightGray,
                               Qt::gray,    Qt::blue,        Qt::green,      Qt::cyan,
                               Qt::red,     Qt::magenta,     Qt::yellow,     Qt::white};

// Covers the window for a moment with random points; the controls underneath stay as they were.
class FlashCover : public QWidget {
  public:
    // The points are drawn by lot here, not while painting, so each repaint shows the same
    // pattern. One cover takes 90000 numbers from random.
    FlashCover(QWidget* parent, const std::function<float()>& random) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        points_.reserve(30000);
        for (int i = 0; i < 30000; ++i) {
            const float x = random(), y = random();
            // For numbers from 0 to 1 the index stays within 0 to 15: 0.5 gives 7.5, rounded to 8.
            // The two end colours come up about half as often as the others.
            const int c = static_cast<int>(std::nearbyint(random() * 15.0f));
            points_.push_back({QPointF(x, y), c});
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        for (const auto& [where, colour] : points_) {
            p.setPen(QPen(kPalette16[colour], 15, Qt::SolidLine, Qt::RoundCap));
            // Points are kept as fractions of the size, which is set only after construction: 0.25
            // on a width of 800 is 200.
            p.drawPoint(QPointF(where.x() * width(), where.y() * height()));
        }
    }

  private:
    std::vector<std::pair<QPointF, int>> points_;
};

} // namespace

void Test_Nach::Flash_Screen() {
    // A flash still on show is removed at once. Its timer has the old cover as context, so it goes
    // too and cannot clear the new pointer.
    delete flash_;
    flash_ = new FlashCover(centralWidget(), [this] { return platform_.random(); });
    flash_->setGeometry(centralWidget()->rect());
    flash_->show();
    flash_->raise();
    QTimer::singleShot(250, flash_, [this] {
        flash_->deleteLater();
        // Cleared at once, so that the next flash does not delete this cover a second time.
        flash_ = nullptr;
    });
}

void Test_Nach::timeTicked(const TickOutcome& tick) {
    if (tick.label) {
        ui_.Label1[0]->setFrameStyle(tick.label->countDown ? QFrame::Box | QFrame::Plain
                                                           : QFrame::NoFrame);
        ui_.Label1[0]->setText(tick.label->caption);
        // A fixed name would hide the changing value from a screen reader.
        ui_.Label1[0]->setAccessibleName(tick.label->spoken);
        if (tick.label->countDown) ui_.Label1[0]->adjustSize();
    }
    // Steps before the hold's reset below, so the reset measures first show at a later step.
    if (tick.stepTimeBar) bars_->Step_Time_Bar();
    if (tick.hold) {
        if (tick.hold->flash) Flash_Screen();
        ui_.Text_Dru[4]->setText(tick.hold->text);
        ui_.Text_Dru[4]->setEnabled(true);
        ui_.Text_Dru[4]->show();
        ui_.cmdTest[4]->setEnabled(false);
        bars_->Reset_Time_Bar(layout_, scaleWidth(), scaleHeight());
    } else {
        // A tick without a hold is what ends one: the text goes and the button works again.
        ui_.Text_Dru[4]->hide();
        ui_.cmdTest[4]->setEnabled(true);
    }
}

void Test_Nach::Refresh_Answer_Bars() {
    // On false the label is left as it was, not hidden.
    if (bars_->Refresh_Answer_Bars()) ui_.Label1[2]->show();
}

} // namespace izpit
