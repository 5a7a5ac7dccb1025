#pragma once
// Runs one of the project's tools as a teacher would and keeps what it printed.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace izpit::testing {

struct ProcessOutput {
    int exitCode = -1; // -1 when it crashed or did not end within a minute
    QString out, err;  // standard output and error, read as UTF-8
};

inline ProcessOutput runProcess(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    ProcessOutput r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace izpit::testing
