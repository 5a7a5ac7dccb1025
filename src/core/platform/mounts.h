#pragma once
// The drive of a path on a system without drive letters: the mount that holds it, read from the
// mount table text (/proc/self/mountinfo). Pure functions, so every case can be tested.

#include "platform/platform.h"

#include <QString>
#include <functional>

namespace izpit {

struct MountEntry {
    QString mountPoint;
    QString fsType;
    unsigned major = 0;
    unsigned minor = 0;
};

// The entry of the mount that holds path (the longest mount point containing it; the later
// entry wins for the same mount point). Nothing when the table has no such entry.
std::optional<MountEntry> mountOf(const QString& mountInfo, const QString& path);

// removable(major, minor) answers whether the block device is removable.
using RemovableQuery = std::function<bool(unsigned, unsigned)>;
DriveType driveTypeOf(const MountEntry& mount, const RemovableQuery& removable);

// The TEST folder: the first folder named TEST in path or one of its parents up to the mount
// root; TEST at the mount root when there is none.
QString findTestFolder(const QString& path, const QString& mountRoot,
                       const std::function<bool(const QString&)>& isDir);

} // namespace izpit
