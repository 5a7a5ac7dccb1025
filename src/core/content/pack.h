#pragma once
// A test built into a copy of the installed program without a compiler: the copy carries an
// enciphered content block at its end, and a slot inside it says where that block lies.

#include "content/loader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// A test source folder read for packing. Each file is read once and those bytes are both checked
// and packed, so a folder that changes meanwhile cannot give a program other than the one checked.
struct SourceFolder {
    SourceFiles files;     // test.toml and the JPEG and PNG files, as the build embeds them
    LoadedContent content; // the check of files, with the faults izpit-content gives the folder
    QString error; // a picture file that could not be read, though the check may have passed
};
SourceFolder readSourceFolder(const QString& dir, PictureCheck pictures);

// The content block: compressed, enciphered with key, with an integrity code.
QByteArray makeContentBlock(const SourceFiles& files, const QByteArray& key);

// The packed copy of program (the bytes of an ordinary izpit) with files built in, under a new key.
std::optional<QByteArray> packProgram(const QByteArray& program, const SourceFiles& files,
                                      QString* error);

// The ordinary izpit a test is packed into, for a tool running in toolFolder: the one installed
// under lib/izpit beside that folder, else the one in it, else built (relative to toolFolder
// unless absolute, for a build folder; empty: none). Where there is none, the path in the
// folder, which the packing then names as unreadable.
QString findBaseProgram(const QString& toolFolder, const QString& built = {});

// What packing a folder came to.
struct PackOutcome {
    QStringList faults; // the check's report, as izpit-content gives it, when the test is faulty
    QString error;      // why no program was written, when the test passed its check
    QString made;       // the one line that tells what was made, when it was
    bool ok() const { return !made.isEmpty(); }
    // The faults a line each, or the error.
    QString problem() const;
};

// The test source in folder checked and, when it passes, packed into a copy of base written as
// output (made executable). Nothing is written unless the whole program is.
PackOutcome packFolder(const QString& folder, const QString& output, const QString& base);

// The test a program file carries, read as the program reads its own file at start-up.
struct PackedContent {
    std::optional<SourceFiles> files;
    QString error; // a message for the user, naming the file, when files is empty
};
PackedContent readPackedProgram(const QString& path, const PackSlot& slot);

} // namespace izpit
