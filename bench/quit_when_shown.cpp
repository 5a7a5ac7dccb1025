// Linked into the start-up probes: the process ends as soon as its main window has been painted
// for the first time, so its whole life from start to exit is the start-up.
// With IZPIT_BENCH_CPU set it also writes to standard error how much CPU time the main thread
// had used when its main window was shown (just before the map) and when its first paint began:
// "main-thread-cpu show S paint P" in ms. Unlike the wall time it does not move with the load
// that other programs put on the machine.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#ifdef __linux__
#include <ctime>
#endif

namespace {

double mainThreadCpuMs() {
#ifdef __linux__
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
#else
    return -1;
#endif
}

class QuitWhenShown : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!qobject_cast<QMainWindow*>(watched)) return false;
        if (event->type() == QEvent::Show && shownCpu_ < 0) shownCpu_ = mainThreadCpuMs();
        if (event->type() == QEvent::Paint) {
            if (qEnvironmentVariableIsSet("IZPIT_BENCH_CPU"))
                std::fprintf(stderr, "main-thread-cpu show %.2f paint %.2f\n", shownCpu_,
                             mainThreadCpuMs());
            // Queued: the painted window is flushed to the screen before the loop sees it. Not
            // quit(): that closes the windows, and the test's window asks first.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            qApp->removeEventFilter(this);
        }
        return false;
    }

  private:
    double shownCpu_ = -1;
};

void installQuitWhenShown() {
    qApp->installEventFilter(new QuitWhenShown(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installQuitWhenShown)
