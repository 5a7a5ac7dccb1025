#pragma once
// One line of a tool's output, in UTF-8 whatever the locale, as the tests read it.

#include <QByteArray>
#include <QString>
#include <cstdio>

namespace izpit {

inline void printLine(FILE* to, const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
}

} // namespace izpit
