// The parts of the real platform that differ by system: the drive of the current directory, the
// lock file and the exclusive read. Here for POSIX systems: the mount table and flock.

#include "platform/system_platform.h"

#include "platform/mounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace izpit {

namespace {

QString readWholeText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

bool blockDeviceRemovable(unsigned major, unsigned minor) {
    const QString dev = QStringLiteral("/sys/dev/block/%1:%2").arg(major).arg(minor);
    // A partition carries no flag of its own: its parent device does.
    for (const QString& p : {QString(dev + QStringLiteral("/removable")),
                             QString(dev + QStringLiteral("/../removable"))}) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly)) return f.readAll().trimmed() == "1";
    }
    return false;
}

class PosixLockFile : public LockFile {
  public:
    PosixLockFile(int fd, QString path) : fd_(fd), path_(std::move(path)) {}
    ~PosixLockFile() override { close(); }

    bool close() override {
        if (fd_ < 0) return true;
        const char line[] = " \r\n";
        const bool ok = ::write(fd_, line, 3) == 3;
        ::close(fd_); // releases the lock as well
        fd_ = -1;
        return ok;
    }
    bool closeAndDelete() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return QFile::remove(path_);
    }

  private:
    int fd_;
    QString path_;
};

} // namespace

DriveInfo SystemPlatform::drive() {
    DriveInfo info;
    info.currentDir = QDir::currentPath();
    const QString canonical = QFileInfo(info.currentDir).canonicalFilePath();
    const QString mountInfo = readWholeText(QStringLiteral("/proc/self/mountinfo"));
    const auto mount = mountOf(mountInfo, canonical.isEmpty() ? info.currentDir : canonical);
    if (!mount) {
        info.driveRoot = QStringLiteral("/");
        info.type = DriveType::Unknown;
    } else {
        info.driveRoot = mount->mountPoint;
        info.type = driveTypeOf(*mount, blockDeviceRemovable);
    }
    info.testDir = findTestFolder(canonical.isEmpty() ? info.currentDir : canonical, info.driveRoot,
                                  [](const QString& p) { return QFileInfo(p).isDir(); });
    // Teachers copy a test into C:\TEST on the lab's Windows machines; the message keeps saying so.
    info.shownTestDir = QStringLiteral("C:\\TEST");
    return info;
}

std::optional<QByteArray> SystemPlatform::readFileExclusive(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Other readers and writers that take the same lock wait for us; a holder makes us fail.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    QFile f;
    std::optional<QByteArray> out;
    if (f.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) out = f.readAll();
    f.close();
    ::close(fd);
    return out;
}

std::unique_ptr<LockFile> SystemPlatform::createLockFile(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixLockFile>(fd, path);
}

} // namespace izpit
