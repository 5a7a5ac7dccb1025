#pragma once
// One line of a tool's output, in UTF-8 whatever the locale, as the tests read it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>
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

// The arguments after the program's name, read before any QCoreApplication exists. Windows hands
// main() its arguments in the ANSI code page, where a Cyrillic folder name may become "?": there
// they are read from the wide command line.
inline QStringList commandArguments(int argc, char** argv) {
    QStringList args;
#ifdef _WIN32
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            args << QString::fromWCharArray(wide[i]);
        LocalFree(wide);
        return args;
    }
#endif
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

inline void printLine(FILE* to, const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
}

} // namespace izpit
