#include "content/loader.h"
#include "content/pack.h"
#include "labfile/lab_file.h"
#include "labsend/attach.h"
#include "lang/qt_bulgarian.h"
#include "window/desktop_platform.h"
#include "window/early_start.h"
#include "window/program_style.h"
#include "window/test_nach.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMessageBox>
#include <QTimer>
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

// The lab's sender, only when the TEST folder holds a lab file: without one nothing of the
// network is loaded. A sender that cannot be had leaves the run as it is, as does a broken file.
std::unique_ptr<izpit::lab::LabSession> startLab(izpit::RunController& run,
                                                 izpit::Platform& platform) {
    const QString folder = run.testFolder();
    if (folder.isEmpty() || !platform.fileExists(platform.findFile(
                                folder, QString::fromUtf16(izpit::lab::kLabFileName))))
        return nullptr;
#ifdef _WIN32
    return izpit::lab::attachLab(run, platform);
#else
    using Attach = izpit::lab::LabSession* (*)(izpit::RunController*, izpit::Platform*);
    // Beside the program (the build, a copied program), then the package's folders, then the
    // tools' folder, where a program packed into /usr/local/bin finds it too.
    const QString here = QCoreApplication::applicationDirPath();
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QStringList folders = {
        here, here + QStringLiteral("/../lib/") + own, here + QStringLiteral("/../lib/izpit"),
        QStringLiteral(IZPIT_INSTALLED_LAB_DIR), QStringLiteral("/usr/lib/izpit")};
    for (const QString& dir : folders) {
        QLibrary module(QDir(dir).filePath(QStringLiteral("izpit-lab")));
        if (!module.load()) continue;
        const auto attach = reinterpret_cast<Attach>(module.resolve("izpit_lab_attach"));
        if (attach) return std::unique_ptr<izpit::lab::LabSession>(attach(&run, &platform));
    }
    std::fputs("izpit: izpit-lab is not installed; the run is not reported to the lab\n", stderr);
    return nullptr;
#endif
}

} // namespace

int main(int argc, char** argv) {
    const izpit::PackSlot slot = izpit::ownPackSlot();
    izpit::EarlyStart early(!slot.packed());
    QApplication app(argc, argv);
    const izpit::SessionBusStart bus;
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
    // Looked for once the window is up, so that the start-up stays as it is.
    std::unique_ptr<izpit::lab::LabSession> lab;
    QTimer::singleShot(0, &window, [&] { lab = startLab(window.run(), platform); });
    const int code = app.exec();
    if (lab) lab->finish();
    return code;
}
