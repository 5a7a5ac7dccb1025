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
    std::unique_ptr<QThread> thread;
    std::optional<LoadedContent> content;
};

// Reads the font configuration now rather than at the first text; where the system has none of
// its own (Windows) it does nothing.
void prepareFonts();

} // namespace izpit
