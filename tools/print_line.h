#pragma once
// One line of a tool's output, in UTF-8 whatever the locale, as the tests read it.

#include <QByteArray>
#include <QString>
#include <cstdio>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace izpit {

// On Windows the tools write the same bytes as on Linux, no CR before each LF, and a console
// shows them as UTF-8, whatever its code page: Cyrillic stays readable. Nothing elsewhere.
inline void prepareConsole() {
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

inline void printLine(FILE* to, const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
}

} // namespace izpit
