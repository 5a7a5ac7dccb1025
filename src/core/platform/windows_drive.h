#pragma once
// The drive of a path on Windows, as pure rules so that every case is tested on any system:
// the root of a path (a drive letter or a network share), the drive type that GetDriveType
// reports in the numbers the test's files use, and the TEST folder at the root.

#include "platform/platform.h"

#include <QString>

namespace izpit {

// GetDriveType's answer (DRIVE_UNKNOWN 0, DRIVE_NO_ROOT_DIR 1, DRIVE_REMOVABLE 2, DRIVE_FIXED 3,
// DRIVE_REMOTE 4, DRIVE_CDROM 5, DRIVE_RAMDISK 6) as a drive type 0..5.
DriveType driveTypeFromWindows(unsigned getDriveTypeAnswer);

// The root of an absolute path with either slash: "E:\" for "E:\Тестове\x" or "e:/x", and
// "\\server\share\" for a network share, with a long-path prefix ("\\?\") dropped. Empty when the
// path has neither.
QString windowsDriveRoot(const QString& path);

// The TEST folder at the root: "E:\TEST".
QString windowsTestFolder(const QString& root);

} // namespace izpit
