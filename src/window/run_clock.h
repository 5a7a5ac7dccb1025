#pragma once
// The run's one-second clock, Timer1: each tick advances the run's time in the state and tells
// the window what to show. The window listens; the clock touches no control.

#include "timing/time_keeping.h"

#include <QObject>

class QTimer;

namespace izpit {

class Platform;

class RunClock : public QObject {
    Q_OBJECT
  public:
    RunClock(RunState& st, const Platform& platform, QObject* parent);

    void start();
    void stop();
    bool isActive() const;
    int interval() const;

    // One tick, as the timer gives it; a tick after the program ended does nothing.
    void Timer1_Timer();

  signals:
    void ticked(const izpit::TickOutcome& tick);

  private:
    RunState& st;
    const Platform& platform;
    QTimer* Timer1;
};

} // namespace izpit
