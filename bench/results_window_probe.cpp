// Linked into izpit-results for scripts/bench-results: once the window has read what it was
// given and painted it, the process prints its memory (peak and now, from /proc/self/status) on
// standard error and ends, so that the real window on a year can be set beside it on an empty
// folder.
#include "results_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTableView>
#include <QTimer>

#include <cstdio>

namespace {

QByteArray statusLine(const QByteArray& status, const char* name) {
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(name)) return line.simplified();
    return name + QByteArray(" ?");
}

// IZPIT_PROBE_SORT=all: the time the runs table takes to sort by each of its columns, as a
// click on its header does.
void timeSorting(izpit::tally::ResultsWindow* window) {
    auto* view = window->findChild<QTableView*>(QStringLiteral("runsTable"));
    if (!view) return;
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        QElapsedTimer t;
        t.start();
        view->sortByColumn(c, Qt::AscendingOrder);
        window->repaint();
        std::fprintf(stderr, "sort %d %lld ms\n", c, static_cast<long long>(t.elapsed()));
    }
}

void report(izpit::tally::ResultsWindow* window) {
    if (qEnvironmentVariable("IZPIT_PROBE_SORT") == u"all") timeSorting(window);
    window->repaint();
    QFile f(QStringLiteral("/proc/self/status"));
    const QByteArray status = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    std::fprintf(stderr, "window runs %lld %s %s\n", static_cast<long long>(window->runs().size()),
                 statusLine(status, "VmHWM:").constData(),
                 statusLine(status, "VmRSS:").constData());
    QCoreApplication::exit(0);
}

class ReportWhenRead : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<izpit::tally::ResultsWindow*>(watched);
        if (event->type() == QEvent::Show && window) {
            // Queued twice: the tables the last batch filled are laid out and painted first.
            connect(window, &izpit::tally::ResultsWindow::readingFinished, window, [window] {
                QTimer::singleShot(0, window, [window] {
                    QTimer::singleShot(0, window, [window] { report(window); });
                });
            });
            qApp->removeEventFilter(this);
        }
        return false;
    }
};

void installReportWhenRead() {
    qApp->installEventFilter(new ReportWhenRead(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installReportWhenRead)
