#include "window/test_nach.h"

#include <QPlainTextEdit>

namespace izpit {

Test_Nach::Test_Nach(Platform& platform, ContentStore& content, QWidget* parent)
    : QMainWindow(parent), platform_(platform), store_(content), runner_(platform, content),
      st_(runner_.state()) {
    buildDesign();
}

Test_Nach::~Test_Nach() {
    // The controls go after the run: the panel must not hand it their last changes.
    ui_.Text_otg[7]->disconnect(this);
}

} // namespace izpit
