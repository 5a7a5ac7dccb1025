#include "content/loader.h"
#include "platform/desktop_platform.h"
#include "run/test_nach.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTranslator>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("izpit"));
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QTranslator qtBulgarian;
    if (qtBulgarian.load(QLocale(QLocale::Bulgarian), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtBulgarian);

    izpit::LoadedContent content = izpit::loadTestSource(QStringLiteral(":/content"));
    if (!content.ok()) { // the build checks the test, so this means a damaged program file
        QMessageBox::critical(nullptr, izpit::Test_Nach::applicationTitle(),
                              QStringLiteral("Съдържанието на теста е повредено:\n") +
                                  content.faults.first().toString());
        return 1;
    }
    izpit::DesktopPlatform platform;
    izpit::Test_Nach window(platform, content.store);
    if (!window.Form_Load()) return 0;
    window.Show_Maximised();
    // The keyboard comes to the test at once, also where no window manager hands it over.
    window.activateWindow();
    if (platform.ended()) return 0;
    return app.exec();
}
