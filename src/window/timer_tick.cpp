// The one-second clock of the run.

#include "window/test_nach.h"

#include "messages/catalogue.h"

#include "timing/time_keeping.h"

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
    FlashCover(QWidget* parent, const std::function<float()>& random) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        points.reserve(30000);
        for (int i = 0; i < 30000; ++i) {
            const float x = random(), y = random();
            const int c = static_cast<int>(std::nearbyint(random() * 15.0f));
            points.push_back({QPointF(x, y), c});
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        for (const auto& [where, colour] : points) {
            p.setPen(QPen(kPalette16[colour], 15, Qt::SolidLine, Qt::RoundCap));
            p.drawPoint(QPointF(where.x() * width(), where.y() * height()));
        }
    }

  private:
    std::vector<std::pair<QPointF, int>> points;
};

} // namespace

void Test_Nach::Flash_Screen() {
    delete flash;
    flash = new FlashCover(centralWidget(), [this] { return platform.random(); });
    flash->setGeometry(centralWidget()->rect());
    flash->show();
    flash->raise();
    QTimer::singleShot(250, flash, [this] {
        flash->deleteLater();
        flash = nullptr;
    });
}

void Test_Nach::Timer1_Timer() {
    if (ended()) return;
    const TickOutcome tick = Timer1_Tick(st);
    if (tick.label) {
        Label1[0]->setFrameStyle(tick.label->countDown ? QFrame::Box | QFrame::Plain
                                                       : QFrame::NoFrame);
        Label1[0]->setText(tick.label->caption);
        // A fixed name would hide the changing value from a screen reader.
        Label1[0]->setAccessibleName(tick.label->spoken);
        if (tick.label->countDown) Label1[0]->adjustSize();
    }
    if (tick.stepTimeBar) Step_Time_Bar();
    if (tick.hold) {
        if (tick.hold->flash) Flash_Screen();
        Text_Dru[4]->setText(tick.hold->text);
        Text_Dru[4]->setEnabled(true);
        Text_Dru[4]->show();
        cmdTest[4]->setEnabled(false);
        Reset_Time_Bar();
    } else {
        Text_Dru[4]->hide();
        cmdTest[4]->setEnabled(true);
    }
    // The clock goes on while a box is open, but never puts a second question over it.
    if (tick.askMoveOn && !messageOpen()) {
        if (Greska_Otgowor1(kAskMoveOn) == MessageAnswer::Yes) {
            st.Limit_Clock = 0;
            Next_Question();
        }
    }
    if (tick.endTest) End_Test();
}

} // namespace izpit
