// izpit-results: the teacher's reader of result files, as a window or on the command line.

#include "../print_line.h"
#include "lang/qt_bulgarian.h"
#include "results/command_line.h"
#include "results_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <QTranslator>

using namespace izpit::tally;

int main(int argc, char** argv) {
    izpit::prepareConsole();
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Wrong usage is told before a screen is needed.
    const Request request = parseArguments(izpit::commandArguments(argc, argv));
    switch (request.kind) {
    case Request::Kind::Help:
        out << helpText();
        return 0;
    case Request::Kind::WrongUsage:
        err << request.problem;
        return kWrongUsage;
    case Request::Kind::Summary:
    case Request::Kind::Questions: {
        QCoreApplication app(argc, argv);
        return printTable(request, out, err);
    }
    case Request::Kind::Window:
        break;
    }
#ifdef _WIN32
    // Started from the Start menu the console is the window's alone: it goes.
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();
#endif
    QApplication app(argc, argv);
    QTranslator qtBg;
    if (izpit::loadQtBulgarian(qtBg)) app.installTranslator(&qtBg);
    ResultsWindow window;
    window.show();
    if (!request.paths.isEmpty()) window.open(request.paths);
    window.showPage(request.page);
    return app.exec();
}
