#pragma once
// The real platform, all but the message box (which needs the widgets and lives in the window
// layer). The drive, the lock file and the exclusive read differ by system: one file each.

#include "platform/platform.h"

#include <random>

namespace izpit {

class SystemPlatform : public Platform {
  public:
    SystemPlatform();

    DriveInfo drive() override;
    QString findFile(const QString& dir, const QString& name) override;
    bool fileExists(const QString& path) override;
    std::optional<qint64> fileLength(const QString& path) override;
    bool deleteFile(const QString& path) override;
    bool isReadOnly(const QString& path) override;
    bool resetAttributes(const QString& path) override;
    bool appendLines(const QString& path, const QStringList& lines) override;
    bool replaceFile(const QString& path, const QByteArray& content) override;
    std::optional<QDateTime> lastWriteTime(const QString& path) override;
    std::optional<QByteArray> readFileExclusive(const QString& path) override;
    std::unique_ptr<LockFile> createLockFile(const QString& path) override;
    QDateTime now() override;
    float random() override;
    QStringList screenFonts() override;
    bool fontWritesCyrillic(const QString& family) override;
    void clearClipboard() override;
    void endProgram() override;
    bool ended() const override { return ended_; }

  private:
    std::mt19937 random_;
    bool ended_ = false;
};

// A uniform value in [0, 1) from 24 random bits: exact in single precision, never 1.
float unitFloat(std::uint32_t bits);

} // namespace izpit
