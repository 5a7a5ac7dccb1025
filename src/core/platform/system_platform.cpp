#include "platform/system_platform.h"

#include "lang/cp1251.h"
#include "platform/mounts.h"
#include "platform/names.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSaveFile>

#include <cerrno>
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

bool isRegularVisible(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile() && !fi.fileName().startsWith(u'.');
}

} // namespace

float unitFloat(std::uint32_t bits) {
    return static_cast<float>(bits >> 8) * (1.0f / 16777216.0f);
}

SystemPlatform::SystemPlatform()
    : random_(static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch())) {}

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
    return info;
}

QString SystemPlatform::findFile(const QString& dir, const QString& name) {
    return fileIgnoringCase(dir, name);
}

bool SystemPlatform::fileExists(const QString& path) {
    return isRegularVisible(path);
}

std::optional<qint64> SystemPlatform::fileLength(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.isFile()) return std::nullopt;
    return fi.size();
}

bool SystemPlatform::deleteFile(const QString& path) {
    return QFile::remove(path);
}

bool SystemPlatform::isReadOnly(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() && !fi.isWritable();
}

bool SystemPlatform::resetAttributes(const QString& path) {
    QFile f(path);
    return f.setPermissions(f.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
}

bool SystemPlatform::appendLines(const QString& path, const QStringList& lines) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += encode1251(line) + "\r\n";
    return f.write(bytes) == bytes.size() && f.flush();
}

bool SystemPlatform::replaceFile(const QString& path, const QByteArray& content) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(content) != content.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

std::optional<QDateTime> SystemPlatform::lastWriteTime(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists()) return std::nullopt;
    return fi.lastModified();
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

QDateTime SystemPlatform::now() {
    return QDateTime::currentDateTime();
}

float SystemPlatform::random() {
    return unitFloat(random_());
}

QStringList SystemPlatform::screenFonts() {
    return QFontDatabase::families();
}

bool SystemPlatform::fontWritesCyrillic(const QString& family) {
    return QFontDatabase::families(QFontDatabase::Cyrillic).contains(family);
}

void SystemPlatform::clearClipboard() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    QClipboard* board = app->clipboard();
    board->clear(QClipboard::Clipboard);
    // On X a selection alone is a copy too, which a middle click pastes elsewhere.
    if (board->supportsSelection()) board->clear(QClipboard::Selection);
}

void SystemPlatform::endProgram() {
    ended_ = true;
    QCoreApplication::exit(0);
}

} // namespace izpit
