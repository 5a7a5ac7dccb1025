#include "content/loader.h"
#include "content/pack.h"
#include "lang/qt_bulgarian.h"
#include "window/desktop_platform.h"
#include "window/early_start.h"
#include "window/program_style.h"
#include "window/test_nach.h"

#include <QApplication>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>

namespace {

// On standard error as well, so that a script or a test can read why the program ended.
int refuse(const QString& message) {
    const QByteArray bytes = message.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
    QMessageBox::critical(nullptr, izpit::RunController::applicationTitle(), message);
    return 1;
}

// A packed program runs only its own test: a damaged one must not fall back to the embedded test.
// Its pictures were checked when it was built or packed; start-up leaves them unread.
std::optional<izpit::LoadedContent> loadPackedContent(const izpit::PackSlot& slot) {
    const izpit::PackedContent packed =
        izpit::readPackedProgram(QCoreApplication::applicationFilePath(), slot);
    if (!packed.files) {
        refuse(packed.error);
        return std::nullopt;
    }
    return izpit::loadSourceFiles(*packed.files, izpit::PictureCheck::None);
}

} // namespace

int main(int argc, char** argv) {
    const izpit::PackSlot slot = izpit::ownPackSlot();
    izpit::EarlyStart early(!slot.packed());
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("izpit"));
    app.setStyle(izpit::programStyle());
    QTranslator qtBulgarian;
    if (izpit::loadQtBulgarian(qtBulgarian)) app.installTranslator(&qtBulgarian);

    // Waited for also by a packed program, whose font configuration is read there too.
    std::optional<izpit::LoadedContent> builtIn = early.takeContent();
    std::optional<izpit::LoadedContent> content =
        slot.packed() ? loadPackedContent(slot) : std::move(builtIn);
    if (!content) return 1;
    // The build and the packer check the test, so this means a damaged program file.
    if (!content->ok())
        return refuse(QStringLiteral("Съдържанието на теста е повредено:\n") +
                      content->faults.first().toString());
    izpit::DesktopPlatform platform;
    izpit::Test_Nach window(platform, content->store);
    if (!window.Form_Load()) return 0;
    window.Show_Maximised();
    // The keyboard comes to the test at once, also where no window manager hands it over.
    window.activateWindow();
    if (platform.ended()) return 0;
    return app.exec();
}
