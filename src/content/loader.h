#pragma once
// Loads a test source folder (test.toml and its pictures) into the content store, reporting
// every fault it finds with file, line and column.

#include "content/store.h"

#include <QList>
#include <QString>

namespace izpit {

struct ContentFault {
    QString file;
    int line = 0; // 0 when the fault concerns the whole file
    int column = 0;
    QString message;
    QString toString() const;
};

struct LoadedContent {
    ContentStore store;
    QList<ContentFault> faults;
    bool ok() const { return faults.isEmpty(); }
};

// How far pictures are read at loading: their headers only (the program, which decodes a
// picture when it is first shown), or decoded whole (the check of a test source).
enum class PictureCheck { Header, Decode };

// dir is a folder on disk or in the program's resources (":/content").
LoadedContent loadTestSource(const QString& dir, PictureCheck pictures = PictureCheck::Header);

// The same for test.toml text already read; pictures are looked for in dir.
LoadedContent loadTestSourceText(const QByteArray& toml, const QString& dir,
                                 PictureCheck pictures = PictureCheck::Header);

// A test source larger than this is refused outright.
constexpr qint64 kMaxSourceBytes = 16 * 1024 * 1024;

} // namespace izpit
