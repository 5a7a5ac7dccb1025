/*
 * Finds which mount holds a path, classifies that mount as a kind of drive, and looks for a TEST
 * folder between a path and a mount's root. It works on text and callbacks passed in, so it reads
 * no system file itself. mountOf parses the mount list, and its entry is what driveTypeOf judges.
 */
#include "platform/mounts.h"

#include <QSet>
#include <QStringList>

namespace izpit {

namespace {

// Mount points escape blanks, tabs, new lines and backslashes as octal.
QString unescapeOctal(const QString& s) {
    // One pass over the text, so decoded characters are not decoded again: "USB\040DISK" becomes
    // "USB DISK", and "\134040" becomes the literal "\040".
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 3 < s.size() && s[i + 1].isDigit() && s[i + 2].isDigit() &&
            s[i + 3].isDigit()) {
            out.append(QChar(static_cast<char16_t>(s.mid(i + 1, 3).toUInt(nullptr, 8))));
            i += 3;
        } else {
            out.append(s[i]);
        }
    }
    return out;
}

bool contains(const QString& mountPoint, const QString& path) {
    // The root needs its own case, because appending a slash to it would look for paths starting
    // with "//".
    if (mountPoint == u"/") return path.startsWith(u'/');
    // The added slash keeps "/home" from claiming "/home2/x".
    return path == mountPoint || path.startsWith(mountPoint + u'/');
}

} // namespace

std::optional<MountEntry> mountOf(const QString& mountInfo, const QString& path) {
    std::optional<MountEntry> best;
    const QStringList lines = mountInfo.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        const qsizetype sep = f.indexOf(QStringLiteral("-"));
        // Six fixed fields come before the optional ones, whose number varies, so the file system
        // type can only be found relative to the lone "-". Lines that do not fit are skipped.
        if (f.size() < 5 || sep < 6 || sep + 1 >= f.size()) continue;
        const QStringList dev = f[2].split(u':');
        if (dev.size() != 2) continue;
        MountEntry e{unescapeOctal(f[4]), f[sep + 1], dev[0].toUInt(), dev[1].toUInt()};
        if (!contains(e.mountPoint, path)) continue;
        // The longest mount point containing the path is the closest one. On equal length the
        // later line wins, since a later mount on the same point covers the earlier one.
        if (!best || e.mountPoint.size() >= best->mountPoint.size()) best = e;
    }
    return best;
}

DriveType driveTypeOf(const MountEntry& mount, const RemovableQuery& removable) {
    static const QSet<QString> network = {QStringLiteral("nfs"),
                                          QStringLiteral("nfs4"),
                                          QStringLiteral("cifs"),
                                          QStringLiteral("smb3"),
                                          QStringLiteral("smbfs"),
                                          QStringLiteral("ncpfs"),
                                          QStringLiteral("sshfs"),
                                          QStringLiteral("fuse.sshfs"),
                                          QStringLiteral("9p"),
                                          QStringLiteral("afs"),
                                          QStringLiteral("ceph"),
                                          QStringLiteral("glusterfs"),
                                          QStringLiteral("fuse.glusterfs"),
                                          QStringLiteral("davfs"),
                                          QStringLiteral("fuse.davfs2"),
                                          QStringLiteral("fuse.rclone"),
                                          QStringLiteral("lustre"),
                                          QStringLiteral("gfs2")};
    const QString& t = mount.fsType;
    // The type is compared whole and before the device is asked about, so a disc image format on a
    // removable device still counts as CdRom.
    if (network.contains(t)) return DriveType::Network;
    if (t == u"iso9660" || t == u"udf") return DriveType::CdRom;
    if (t == u"tmpfs" || t == u"ramfs") return DriveType::RamDisk;
    // Major number 0 marks a mount without a block device of its own, so there is nothing to
    // query. An empty callback is skipped as well, and both cases end as Fixed.
    if (mount.major != 0 && removable && removable(mount.major, mount.minor))
        return DriveType::Removable;
    return DriveType::Fixed;
}

QString findTestFolder(const QString& path, const QString& mountRoot,
                       const std::function<bool(const QString&)>& isDir) {
    auto join = [](const QString& dir, const QString& name) {
        return dir.endsWith(u'/') ? QString(dir + name) : QString(dir + u'/' + name);
    };
    // With path "/m/usb/a" and mountRoot "/m/usb" this tries "/m/usb/a/TEST", then "/m/usb/TEST",
    // and stops.
    QString dir = path;
    while (true) {
        const QString candidate = join(dir, QStringLiteral("TEST"));
        if (isDir(candidate)) return candidate;
        // Tested after the candidate, so the mount root itself is still searched but nothing above
        // it.
        if (dir == mountRoot || !contains(mountRoot, dir) || dir == u"/") break;
        const qsizetype slash = dir.lastIndexOf(u'/');
        dir = slash <= 0 ? QStringLiteral("/") : dir.left(slash);
    }
    // This fallback was not confirmed by isDir; the caller gets the place where the folder would
    // belong, not proof that it exists.
    return join(mountRoot, QStringLiteral("TEST"));
}

} // namespace izpit
