// The parts of the real platform that differ by system: the drive of the current directory, the
// lock file and the exclusive read. Here for Windows: GetDriveType and share modes.

#include "platform/system_platform.h"

#include "platform/windows_drive.h"

#include <QDir>
#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace izpit {

namespace {

std::wstring nativePath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// Held for the whole run: others may read the file but not write it or delete it.
class WindowsLockFile : public LockFile {
  public:
    WindowsLockFile(HANDLE handle, QString path) : handle_(handle), path_(std::move(path)) {}
    ~WindowsLockFile() override { close(); }

    bool close() override {
        if (handle_ == INVALID_HANDLE_VALUE) return true;
        const char line[] = " \r\n";
        DWORD written = 0;
        const bool ok = WriteFile(handle_, line, 3, &written, nullptr) && written == 3;
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return ok;
    }
    bool closeAndDelete() override {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return DeleteFileW(nativePath(path_).c_str()) != 0;
    }

  private:
    HANDLE handle_;
    QString path_;
};

} // namespace

DriveInfo SystemPlatform::drive() {
    DriveInfo info;
    info.currentDir = QDir::currentPath();
    const QString root = windowsDriveRoot(QDir::toNativeSeparators(info.currentDir));
    info.driveRoot = QDir::fromNativeSeparators(root);
    info.type = root.isEmpty() ? DriveType::Unknown
                               : driveTypeFromWindows(GetDriveTypeW(nativePath(root).c_str()));
    info.testDir = QDir::fromNativeSeparators(windowsTestFolder(root));
    info.shownTestDir = root.isEmpty() ? QStringLiteral("C:\\TEST") : windowsTestFolder(root);
    return info;
}

std::optional<QByteArray> SystemPlatform::readFileExclusive(const QString& path) {
    // No sharing: a writer holding the file makes the open fail, and none can start meanwhile.
    const HANDLE h = CreateFileW(nativePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    QByteArray out;
    char buffer[65536];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(h, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0)
        out.append(buffer, static_cast<qsizetype>(got));
    CloseHandle(h);
    if (!ok) return std::nullopt;
    return out;
}

std::unique_ptr<LockFile> SystemPlatform::createLockFile(const QString& path) {
    const HANDLE h = CreateFileW(nativePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<WindowsLockFile>(h, path);
}

} // namespace izpit
