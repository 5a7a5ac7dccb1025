#include "window/test_nach.h"

namespace izpit {

Test_Nach::Test_Nach(Platform& platform, ContentStore& content, QWidget* parent)
    : QMainWindow(parent), platform(platform), store(content), runner(platform, content),
      st(runner.state()), views(runner.viewRecords()) {
    buildDesign();
}

Test_Nach::~Test_Nach() = default;

} // namespace izpit
