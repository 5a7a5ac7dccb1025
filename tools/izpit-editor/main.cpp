// izpit-editor: the teacher's editor of a test source folder.

#include "../print_line.h"
#include "editor_window.h"
#include "lang/qt_bulgarian.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QThread>
#include <QTranslator>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("izpit-editor"));
    QTranslator qtBg;
    if (izpit::loadQtBulgarian(qtBg)) app.installTranslator(&qtBg);
    const QStringList args = izpit::commandArguments(argc, argv);
    izpit::EditorWindow window;
    // For the end-to-end tests: a save into the test's folder stops for good at this step of
    // test.toml ("written": whole in its temporary file; "replaced": in the old one's place), so
    // that the editor can be killed there.
    if (const QByteArray stop = qgetenv("IZPIT_EDITOR_STOP_SAVE"); !stop.isEmpty()) {
        izpit::setWriteHook([&window, stop](const QString& path, izpit::WriteStep step) {
            const bool at = (stop == "written" && step == izpit::WriteStep::Written) ||
                            (stop == "replaced" && step == izpit::WriteStep::Replaced);
            if (at && QFileInfo(path).fileName() == QStringLiteral("test.toml") &&
                !path.startsWith(window.document().autosaveFolder())) {
                std::fputs("izpit-editor: the save stopped\n", stderr);
                std::fflush(stderr);
                for (;;)
                    QThread::sleep(60);
            }
            return QFileDevice::NoError;
        });
    }
    // A lab's small screen gets the whole screen.
    const QSize room = window.screen()->availableGeometry().size();
    window.resize(window.size().boundedTo(room));
    if (room.width() < 1280 || room.height() < 800)
        window.showMaximized();
    else
        window.show();
    if (!args.isEmpty()) {
        window.openFolder(args.first());
    } else if (const auto copy = window.document().autosaved()) {
        // A new test that was never saved, left by an editor that did not close.
        if (window.ask(QStringLiteral("Има автоматично запазено копие на нов тест, който не е "
                                      "бил записан. Да бъде ли възстановено?"),
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            window.document().restore(*copy);
    }
    return app.exec();
}
