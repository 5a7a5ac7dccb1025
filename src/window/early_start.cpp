#include "early_start.h"

#ifdef IZPIT_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace izpit {

EarlyStart::EarlyStart(bool embedded) {
    thread.reset(QThread::create([this, embedded] {
        prepareFonts();
        if (embedded) content = loadTestSource(QStringLiteral(":/content"), PictureCheck::None);
    }));
    thread->start();
}

EarlyStart::~EarlyStart() {
    thread->wait();
}

std::optional<LoadedContent> EarlyStart::takeContent() {
    thread->wait();
    return std::move(content);
}

void prepareFonts() {
#ifdef IZPIT_FONTCONFIG
    // The toolkit finds the configuration read and goes on from there.
    FcInit();
#endif
}

} // namespace izpit
