// The yardstick of the program's start-up: a bare main window of the same toolkit, maximised.
// With --label it shows one line of text, which costs the font set-up that any text needs.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    if (argc > 1 && QByteArray(argv[1]) == "--label")
        window.setCentralWidget(new QLabel(QStringLiteral("Въведете име, номер и клас")));
    window.showMaximized();
    return app.exec();
}
