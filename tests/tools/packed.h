#pragma once
// Packs a test source with izpit-pack and reads the program back the way it reads itself.

#include "content/pack.h"
#include "support/process_run.h"

#include <QFile>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace izpit::testing {

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline ProcessOutput pack(const QString& folder, const QString& program,
                          const QString& izpit = QStringLiteral(IZPIT_EXE)) {
    return runProcess(QStringLiteral(IZPIT_PACK_EXE),
                      {folder, QStringLiteral("-o"), program, QStringLiteral("--izpit"), izpit});
}

// A program's file name: Windows starts only names that end in .exe.
inline QString programFile(const QString& base) {
#ifdef _WIN32
    return base + QStringLiteral(".exe");
#else
    return base;
#endif
}

// The test the program file carries, through the slot found in the file.
inline PackedContent unpack(const QString& program) {
    const std::optional<FoundSlot> found = findPackSlot(fileBytes(program));
    if (!found) return {std::nullopt, QStringLiteral("no slot in ") + program};
    return readPackedProgram(program, found->slot);
}

// The loaded content of a packed program; a failed expectation when it does not load.
inline LoadedContent loadPacked(const QString& program) {
    const PackedContent packed = unpack(program);
    EXPECT_TRUE(packed.files.has_value()) << packed.error.toStdString();
    if (!packed.files) return {};
    return loadSourceFiles(*packed.files);
}

} // namespace izpit::testing
