#pragma once
// Start-up work that needs no display, done on a second core while the display connection is
// made: the font configuration (the slowest step of the first text on Linux) and the test that
// is built into the program.

#include "content/loader.h"

#include <QThread>
#include <memory>
#include <optional>

namespace izpit {

class EarlyStart {
  public:
    // embedded: read the test built into the program too (a packed program reads its own file,
    // which needs the application's path).
    explicit EarlyStart(bool embedded);
    ~EarlyStart();
    EarlyStart(const EarlyStart&) = delete;
    EarlyStart& operator=(const EarlyStart&) = delete;

    // Waits for the work; the embedded test, when it was asked for.
    std::optional<LoadedContent> takeContent();

  private:
    std::unique_ptr<QThread> thread_;
    std::optional<LoadedContent> content_;
};

// Opens the session bus on a thread of its own, as soon as the application object exists: the
// toolkit's screen-reader bridge asks for that connection at the window's first text and would
// wait for it there (with no bus running, for an attempt to start one). Made after the
// application object, it is destroyed before it and waits for its thread. Only on X and Wayland,
// which have the bridge; elsewhere it does nothing.
class SessionBusStart {
  public:
    SessionBusStart();
    ~SessionBusStart();
    SessionBusStart(const SessionBusStart&) = delete;
    SessionBusStart& operator=(const SessionBusStart&) = delete;

  private:
    std::unique_ptr<QThread> thread_;
};

// Reads the font configuration now rather than at the first text; where the system has none of
// its own (Windows) it does nothing.
void prepareFonts();

} // namespace izpit
