#include "early_start.h"

#ifdef IZPIT_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#ifdef __linux__
#include <sched.h>
#endif
#ifdef IZPIT_DBUS
#include <QDBusConnection>
#include <QGuiApplication>
#endif

namespace izpit {

namespace {

// The core the calling thread runs on, -1 where that cannot be told.
int currentCore() {
#ifdef __linux__
    return sched_getcpu();
#else
    return -1;
#endif
}

// A new thread starts on the core of the thread that made it, and on a busy machine Linux leaves
// it there for milliseconds: the two take turns, and the display connection waits as long as the
// work takes. Kept off that core, the work moves to another one at once. A thread allowed on one
// core only stays where it is.
void keepOffCore(int core) {
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (core < 0 || core >= CPU_SETSIZE || sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    if (CPU_COUNT(&allowed) < 2 || !CPU_ISSET(core, &allowed)) return;
    CPU_CLR(core, &allowed);
    sched_setaffinity(0, sizeof allowed, &allowed);
#else
    (void)core;
#endif
}

} // namespace

EarlyStart::EarlyStart(bool embedded) {
    const int startCore = currentCore();
    thread_.reset(QThread::create([this, embedded, startCore] {
        keepOffCore(startCore);
        prepareFonts();
        if (embedded) content_ = loadTestSource(QStringLiteral(":/content"), PictureCheck::None);
    }));
    thread_->start();
}

EarlyStart::~EarlyStart() {
    thread_->wait();
}

std::optional<LoadedContent> EarlyStart::takeContent() {
    thread_->wait();
    return std::move(content_);
}

SessionBusStart::SessionBusStart() {
#ifdef IZPIT_DBUS
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland"))) return;
    const int startCore = currentCore();
    thread_.reset(QThread::create([startCore] {
        keepOffCore(startCore);
        QDBusConnection::sessionBus();
    }));
    thread_->start();
#endif
}

SessionBusStart::~SessionBusStart() {
    if (thread_) thread_->wait();
}

void prepareFonts() {
#ifdef IZPIT_FONTCONFIG
    // The toolkit finds the configuration read and goes on from there.
    FcInit();
#endif
}

} // namespace izpit
