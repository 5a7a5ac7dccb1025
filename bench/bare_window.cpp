// The yardstick of the program's start-up: a bare main window of the same toolkit, maximised.
// With --label it shows one line of text, which costs the font set-up that any text needs.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    if (argc > 1 && QByteArray(argv[1]) == "--label")
        window.setCentralWidget(new QLabel(QStringLiteral("Въведете име, номер и клас")));
    // Sized as the program sizes its window: without a window manager nobody maximises it, and
    // a small window would paint a fraction of the screen.
    if (const QScreen* screen = window.screen()) window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return app.exec();
}
