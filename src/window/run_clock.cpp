/*
 * Passes each timeout of a one-second timer to the run controller. The timer is created stopped,
 * so no tick comes before start(). The controller is held by reference and must outlive the clock.
 */
#include "window/run_clock.h"

#include "run/run_controller.h"

#include <QTimer>

namespace izpit {

RunClock::RunClock(RunController& run, QObject* parent)
    : QObject(parent), run(run), Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("runClock"));
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &RunClock::Timer1_Timer);
}

void RunClock::start() {
    Timer1->start();
}

void RunClock::stop() {
    Timer1->stop();
}

bool RunClock::isActive() const {
    return Timer1->isActive();
}

int RunClock::interval() const {
    return Timer1->interval();
}

void RunClock::Timer1_Timer() {
    run.Timer1_Timer();
}

} // namespace izpit
