/*
 * Carries out the platform interface with Qt calls wherever one call serves each system. The file
 * methods hold nothing between calls and ask the disk anew, so an answer may be outdated when the
 * caller acts on it. The object's own state is the random generator, which random() advances, and
 * the flag that endProgram() sets and ended() reports.
 */
#include "platform/system_platform.h"

#include "lang/cp1251.h"
#include "platform/names.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSaveFile>

namespace izpit {

namespace {

bool isRegularVisible(const QString& path) {
    const QFileInfo fi(path);
    // Just the last part of the path is tested for the dot: a/.b/c.txt passes, a/.c.txt does not.
    return fi.exists() && fi.isFile() && !fi.fileName().startsWith(u'.');
}

} // namespace

float unitFloat(std::uint32_t bits) {
    // Dropping 8 bits leaves as many as a float holds, so nothing rounds up: 0xFFFFFFFF gives
    // 16777215/16777216, and 0x80000000 gives 0.5.
    return static_cast<float>(bits >> 8) * (1.0f / 16777216.0f);
}

SystemPlatform::SystemPlatform()
    : random_(static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch())) {}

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
    // Adds to the present permissions, so those of group and others stay as they were.
    return f.setPermissions(f.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
}

bool SystemPlatform::appendLines(const QString& path, const QStringList& lines) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += encode1251(line) + "\r\n";
    // The flush hands Qt's buffer to the system here, while a failed write can still be reported.
    return f.write(bytes) == bytes.size() && f.flush();
}

bool SystemPlatform::replaceFile(const QString& path, const QByteArray& content) {
    // The content goes to a temporary file that commit() renames over the target; until then the
    // old file stays whole.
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
    // Null without a GUI application, and the clipboard needs one.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    QClipboard* board = app->clipboard();
    board->clear(QClipboard::Clipboard);
    // On X a selection alone is a copy too, which a middle click pastes elsewhere.
    if (board->supportsSelection()) board->clear(QClipboard::Selection);
}

void SystemPlatform::endProgram() {
    // exit() only asks the event loop to stop and then returns, so code still running has to look
    // at this flag.
    ended_ = true;
    QCoreApplication::exit(0);
}

} // namespace izpit
