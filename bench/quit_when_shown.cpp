// Linked into the start-up probes: the process ends as soon as its main window has been painted
// for the first time, so its whole life from start to exit is the start-up.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

namespace {

class QuitWhenShown : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<QMainWindow*>(watched)) {
            // Queued: the painted window is flushed to the screen before the loop sees it. Not
            // quit(): that closes the windows, and the test's window asks first.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            qApp->removeEventFilter(this);
        }
        return false;
    }
};

void installQuitWhenShown() {
    qApp->installEventFilter(new QuitWhenShown(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installQuitWhenShown)
