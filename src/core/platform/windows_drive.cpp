/*
 * Finds the root of a path from its text alone and builds the TEST folder from that root. A root
 * that is not empty ends in a backslash, so the folder name is appended directly; an empty root
 * gives an empty folder.
 */
#include "platform/windows_drive.h"

namespace izpit {

DriveType driveTypeFromWindows(unsigned getDriveTypeAnswer) {
    switch (getDriveTypeAnswer) {
    case 2:
        return DriveType::Removable;
    case 3:
        return DriveType::Fixed;
    case 4:
        return DriveType::Network;
    case 5:
        return DriveType::CdRom;
    case 6:
        return DriveType::RamDisk;
    default: // unknown, or a root that does not exist
        return DriveType::Unknown;
    }
}

QString windowsDriveRoot(const QString& path) {
    QString p = path;
    p.replace(u'/', u'\\');
    // Tested before the shorter prefix, which it also begins with: \\?\UNC\srv\data\x becomes
    // \\srv\data\x.
    if (p.startsWith(QStringLiteral("\\\\?\\UNC\\"), Qt::CaseInsensitive))
        p = QStringLiteral("\\\\") + p.mid(8);
    else if (p.startsWith(QStringLiteral("\\\\?\\")))
        p = p.mid(4);
    if (p.size() >= 2 && p[1] == u':' && p[0].isLetter() && p[0].unicode() < 128)
        return p[0].toUpper() + QStringLiteral(":\\");
    if (p.startsWith(QStringLiteral("\\\\"))) {
        const int server = p.indexOf(u'\\', 2);
        // Refuses both a missing backslash after the server (-1) and an empty server name (2).
        if (server <= 2) return {};
        const int share = p.indexOf(u'\\', server + 1);
        const QString root = share < 0 ? p : p.left(share);
        if (root.size() <= server + 1) return {};
        return root + u'\\';
    }
    return {};
}

QString windowsTestFolder(const QString& root) {
    if (root.isEmpty()) return {};
    return root + QStringLiteral("TEST");
}

} // namespace izpit
