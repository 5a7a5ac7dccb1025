#pragma once
// The lab's commands of izpit-results: receive (the receiver on the command line, until the
// program is told to end), summary / questions of a receiver's database (a lab's, a class's,
// a test's or some days' runs), and export of its result files into folders.

#include <QStringList>
#include <QTextStream>

namespace izpit::lab {

// Whether the arguments (without the program's name) ask for a lab command: receive, export,
// or summary or questions with --database.
bool isLabCommand(const QStringList& args);

// The lab's part of izpit-results --help.
QString labHelpText();

// Runs a lab command; a QCoreApplication must exist. The exit code: 0, 1 when a file could not
// be read or the receiver could not start, 2 on wrong usage.
int runLabCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace izpit::lab
