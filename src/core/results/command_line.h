#pragma once
// The command line of izpit-results: summary and questions print a table; anything else is for
// the window.

#include <QStringList>
#include <QTextStream>

namespace izpit::tally {

constexpr int kReadFault = 1;  // a path or file could not be read; everything else is printed
constexpr int kWrongUsage = 2; // no such command or option, or no path

QString helpText();

// What the arguments (without the program's name) ask for; told before a screen is needed.
struct Request {
    enum class Kind { Help, Summary, Questions, Window, WrongUsage };
    Kind kind = Kind::Window;
    QStringList paths;
    QString page;    // the window's first page: "runs", "questions" or "charts"
    QString problem; // wrong usage: the whole text for standard error
};
Request parseArguments(const QStringList& args);

// Prints the table of a summary or questions request; the exit code.
int printTable(const Request& request, QTextStream& out, QTextStream& err);

} // namespace izpit::tally
