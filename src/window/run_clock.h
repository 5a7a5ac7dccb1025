#pragma once
// The run's one-second clock, Timer1: each tick goes to the run, which tells what it brought.

#include <QObject>

class QTimer;

namespace izpit {

class RunController;

class RunClock : public QObject {
    Q_OBJECT
  public:
    RunClock(RunController& run, QObject* parent);

    void start();
    void stop();
    bool isActive() const;
    int interval() const;

    // One tick, as the timer gives it; a tick after the program ended does nothing.
    void Timer1_Timer();

  private:
    RunController& run;
    QTimer* Timer1;
};

} // namespace izpit
