// A real run in its own process, for the test that kills it: starts the small fixture test in
// the folder given, enters the candidate, shows the first question, says "running" and waits.
#include "content/loader.h"
#include "platform/system_platform.h"
#include "window/test_nach.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

using namespace izpit;

namespace {

class FolderPlatform : public SystemPlatform {
  public:
    explicit FolderPlatform(QString root) : root_(std::move(root)) {}
    DriveInfo drive() override {
        return DriveInfo{root_, root_, root_ + QStringLiteral("/TEST"), DriveType::Fixed,
                         QStringLiteral("C:\\TEST")};
    }
    MessageAnswer messageBox(const MessageRequest& r) override {
        std::fprintf(stderr, "message %d\n", r.code);
        return r.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }

  private:
    QString root_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) return 2;
    LoadedContent content = loadTestSource(QString::fromLocal8Bit(argv[2]));
    if (!content.ok()) return 3;
    FolderPlatform platform(QString::fromLocal8Bit(argv[1]));
    Test_Nach w(platform, content.store);
    if (!w.Form_Load()) return 4;
    w.controls().Text_Dru[0]->setText(QStringLiteral("Ана"));
    w.controls().klas[0]->setCurrentIndex(0);
    w.controls().klas[1]->setEditText(QStringLiteral("9а"));
    w.controls().cmdTest[0]->click();
    if (w.state().Nav[nav::Position] != 1) return 5;
    std::printf("running\n");
    std::fflush(stdout);
    return app.exec();
}
