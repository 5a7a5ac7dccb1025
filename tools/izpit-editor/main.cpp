// izpit-editor: the teacher's editor of a test source folder.

#include "../print_line.h"
#include "editor_window.h"
#include "lang/qt_bulgarian.h"

#include <QApplication>
#include <QScreen>
#include <QTranslator>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("izpit-editor"));
    QTranslator qtBg;
    if (izpit::loadQtBulgarian(qtBg)) app.installTranslator(&qtBg);
    const QStringList args = izpit::commandArguments(argc, argv);
    izpit::EditorWindow window;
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
