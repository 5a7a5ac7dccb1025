#pragma once
// The command line of izpit-results: summary and questions print a table; anything else is for
// the window.

#include <QStringList>
#include <QTextStream>
#include <optional>

namespace izpit::tally {

constexpr int kReadFault = 1;  // a path or file could not be read; everything else is printed
constexpr int kWrongUsage = 2; // no such command or no path

QString helpText();

// The exit code, or nothing when the arguments ask for the window.
std::optional<int> runCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// What the window should open and which of its pages to show first.
struct WindowRequest {
    QStringList paths;
    QString page;    // "runs", "questions" or "charts"
    QString problem; // wrong usage, in words
};
WindowRequest windowRequest(const QStringList& args);

} // namespace izpit::tally
