// izpit-results: the teacher's reader of result files, as a window or on the command line.

#include "command_line.h"
#include "results_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTextStream>
#include <QTranslator>
#include <cstring>

using namespace izpit::tally;

namespace {

bool wantsCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) return true;
    return argc > 1 && (!std::strcmp(argv[1], "summary") || !std::strcmp(argv[1], "questions"));
}

} // namespace

int main(int argc, char** argv) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (wantsCommandLine(argc, argv)) {
        QCoreApplication app(argc, argv);
        return *runCommand(app.arguments().mid(1), out, err);
    }
    // Wrong usage is told before a screen is needed.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const WindowRequest request = windowRequest(args);
    if (!request.problem.isEmpty()) {
        err << QStringLiteral("izpit-results: ") + request.problem + u'\n';
        return kWrongUsage;
    }
    QApplication app(argc, argv);
    QTranslator qtBg;
    if (qtBg.load(QLocale(QLocale::Bulgarian), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtBg);
    ResultsWindow window;
    window.show();
    if (!request.paths.isEmpty()) window.open(request.paths);
    window.showPage(request.page);
    return app.exec();
}
