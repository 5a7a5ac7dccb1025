// The window's side of the run's message boxes.

#include "window/test_nach.h"

#include "messages/catalogue.h"

#include <QMenu>

namespace izpit {

void Test_Nach::messageOpening(int code) {
    // The help menu waits until the argument asked for is written.
    if (code == kArgumentAsked) ui_.mnu_help->setEnabled(false);
}

void Test_Nach::messageClosed() {
    // The keyboard comes back to the window, also where no window manager gives it back.
    if (isVisible()) activateWindow();
}

} // namespace izpit
