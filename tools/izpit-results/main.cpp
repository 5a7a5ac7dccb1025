// izpit-results: the teacher's reader of result files, as a window or on the command line.

#include "../print_line.h"
#include "labreceive/lab_command_line.h"
#include "lang/qt_bulgarian.h"
#include "results/command_line.h"
#include "results_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <QTranslator>

using namespace izpit::tally;

namespace {

// The window's live view: --lab FILE [--database FILE] [--port N]. Taken out before the rest is
// read, and only for the window: the commands read options of their own.
struct LiveOptions {
    QString lab;
    QString database;
    quint16 port = 0;
    QString problem;
};

// Removes the options it knows from args, so the caller's later parsing sees only the rest, in
// their old order. An empty problem in the result means success; the first problem ends the loop.
LiveOptions takeLiveOptions(QStringList& args) {
    LiveOptions o;
    const QString first = args.value(0);
    if (first == u"receive" || first == u"summary" || first == u"questions") return o;
    bool portGiven = false;
    // No increment here: removing an option moves the next argument into position i, and only an
    // argument left in place advances i.
    for (qsizetype i = 0; i < args.size() && o.problem.isEmpty();) {
        const QString name = args[i].section(u'=', 0, 0);
        QString* into = name == u"--lab" || name == u"-lab"             ? &o.lab
                        : name == u"--database" || name == u"-database" ? &o.database
                                                                        : nullptr;
        const bool port = name == u"--port" || name == u"-port";
        if (!into && !port) {
            ++i;
            continue;
        }
        const bool joined = args[i].contains(u'=');
        if (!joined && i + 1 >= args.size()) {
            o.problem = QString::fromUtf16(u"след %1 се очаква стойност").arg(name);
            break;
        }
        // Everything after the first equals sign is the value, so --lab=a=b.toml gives a=b.toml,
        // while --lab a=b.toml takes two arguments and gives the same.
        const QString value = joined ? args[i].section(u'=', 1) : args[i + 1];
        args.remove(i, joined ? 1 : 2);
        if (into) {
            *into = value;
            continue;
        }
        bool ok = false;
        const uint n = value.toUInt(&ok);
        // A failed conversion leaves n at 0. The range is checked before the narrowing to 16 bits,
        // which would turn 65537 into port 1.
        if (!ok || n == 0 || n > 65535)
            o.problem = QString::fromUtf16(u"след %1 се очаква порт от 1 до 65535, а не %2")
                            .arg(name, value);
        o.port = quint16(n);
        portGiven = true;
    }
    if (o.problem.isEmpty() && o.lab.isEmpty() && (portGiven || !o.database.isEmpty()))
        o.problem = QString::fromUtf16(u"--database и --port на прозореца се използват с --lab "
                                       u"ФАЙЛ_НА_КЛАСА");
    return o;
}

} // namespace

int main(int argc, char** argv) {
    izpit::prepareConsole();
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Wrong usage is told before a screen is needed.
    QStringList args = izpit::commandArguments(argc, argv);
    if (izpit::lab::isLabCommand(args)) {
        QCoreApplication app(argc, argv);
        return izpit::lab::runLabCommand(args, out, err);
    }
    // Must run before parseArguments, which gets the list already shortened.
    const LiveOptions live = takeLiveOptions(args);
    if (!live.problem.isEmpty()) {
        err << QStringLiteral("izpit-results: ") << live.problem << u'\n';
        return kWrongUsage;
    }
    const Request request = parseArguments(args);
    switch (request.kind) {
    case Request::Kind::Help:
        out << helpText() << izpit::lab::labHelpText();
        return 0;
    case Request::Kind::WrongUsage:
        err << request.problem;
        return kWrongUsage;
    case Request::Kind::Summary:
    case Request::Kind::Questions: {
        // A core application is enough for printing a table, so this works without a display.
        QCoreApplication app(argc, argv);
        return printTable(request, out, err);
    }
    case Request::Kind::Window:
        break;
    }
#ifdef _WIN32
    // Started from the Start menu the console is the window's alone: it goes.
    DWORD processes[2];
    // A count of 1 means no other process shares the console. Started from a shell, the shell is
    // counted too, so its console stays attached.
    if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();
#endif
    // Declared before the window so that it is destroyed after it: widgets may not outlive the
    // application object.
    QApplication app(argc, argv);
    QTranslator qtBg;
    if (izpit::loadQtBulgarian(qtBg)) app.installTranslator(&qtBg);
    ResultsWindow window;
    window.show();
    // Returns while a thread still reads; the batches are queued to the window and appear once
    // app.exec runs the event loop.
    if (!request.paths.isEmpty()) window.open(request.paths);
    // A page name that is not in kPages falls back to the first page, the runs.
    window.showPage(request.page);
    window.setLabDatabase(live.database);
    if (!live.lab.isEmpty()) window.openLab(live.lab, live.database, live.port);
    return app.exec();
}
