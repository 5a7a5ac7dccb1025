#pragma once
// A test built into a copy of the installed program without a compiler: the copy carries an
// enciphered content block at its end, and a slot inside it says where that block lies.

#include "content/loader.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace izpit {

// Where a packed program's content block lies; both zero in a program built the ordinary way.
struct PackSlot {
    quint64 blockLength = 0;
    quint64 fileLength = 0;
    bool packed() const { return blockLength != 0; }
};

// This program's own slot, as the packer left it.
PackSlot ownPackSlot();

// The slot inside a program file's bytes, with its offset; none when the file has no single slot.
struct FoundSlot {
    qsizetype offset = -1;
    PackSlot slot;
};
std::optional<FoundSlot> findPackSlot(const QByteArray& program);

// The test source files in dir, as the build embeds them: test.toml and the JPEG and PNG files.
std::optional<SourceFiles> readSourceFolder(const QString& dir, QString* error);

// The content block: compressed, enciphered with key, with an integrity code.
QByteArray makeContentBlock(const SourceFiles& files, const QByteArray& key);

// The packed copy of program (the bytes of an ordinary izpit) with files built in, under a new key.
std::optional<QByteArray> packProgram(const QByteArray& program, const SourceFiles& files,
                                      QString* error);

// The test a program file carries, read as the program reads its own file at start-up.
struct PackedContent {
    std::optional<SourceFiles> files;
    QString error; // a message for the user, naming the file, when files is empty
};
PackedContent readPackedProgram(const QString& path, const PackSlot& slot);

} // namespace izpit
