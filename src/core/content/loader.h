#pragma once
// Loads a test source folder (test.toml and its pictures) into the content store, reporting
// every fault it finds with file, line and column.

#include "content/store.h"

#include <QList>
#include <QMap>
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

// How far pictures are read at loading: not at all (the program's own test, checked when it was
// built or packed), their headers only, or decoded whole (the check of a test source). The
// program decodes a picture when it is first shown.
enum class PictureCheck { None, Header, Decode };

// dir is a folder on disk or in the program's resources (":/content").
LoadedContent loadTestSource(const QString& dir, PictureCheck pictures = PictureCheck::Header);

// The same for test.toml text already read; pictures are looked for in dir.
LoadedContent loadTestSourceText(const QByteArray& toml, const QString& dir,
                                 PictureCheck pictures = PictureCheck::Header);

// A test source held in memory (a packed program's): test.toml and the picture files by name.
struct SourceFiles {
    QString origin; // what faults name as the file
    QByteArray toml;
    QMap<QString, QByteArray> pictures;
    // By name ignoring letter case, the exact name first, as on the test's drives; null if none.
    const QByteArray* picture(const QString& name) const;
};

LoadedContent loadSourceFiles(const SourceFiles& files,
                              PictureCheck pictures = PictureCheck::Header);

// What izpit-content prints for a faulty source in dir: each fault, then the count.
QStringList faultReport(const LoadedContent& content, const QString& dir);

// A test source larger than this is refused outright.
constexpr qint64 kMaxSourceBytes = 16 * 1024 * 1024;

// test.toml read whole, or why it could not be (missing, unreadable, too large): the one reading
// that the check and the packer share, so that both refuse a file alike.
struct SourceText {
    QByteArray bytes;
    QString fault; // empty when read
};
SourceText readSourceText(const QString& path);

} // namespace izpit
