#pragma once
// izpit-setup check: gathers what this computer gives a run (the drive, the TEST folder, the
// lock, the screen, the fonts, the clipboard) and reports it through the core's verdicts.

#include <QString>

namespace izpit::setup {

// Prints the report and saves the same text to outPath (or to izpit-check-<machine>-<date>.txt
// in the current folder); 0 when no line is a problem, 1 otherwise.
int runCheck(const QString& folder, const QString& outPath);

// The second process of the lock trial: 0 when the lock file at lockPath stops it.
int playSecondStart(const QString& lockPath);

} // namespace izpit::setup
