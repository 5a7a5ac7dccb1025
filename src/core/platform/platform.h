#pragma once
// Everything outside the program goes through this interface: the drive and its TEST folder,
// files, the clock, the random source, message boxes, screen fonts, the clipboard and ending the
// program. The program gets the real one; tests get one with a temporary TEST folder.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

namespace izpit {

// Drive types as the test's files know them.
enum class DriveType : std::uint8_t {
    Unknown = 0,
    Removable = 1,
    Fixed = 2,
    Network = 3,
    CdRom = 4,
    RamDisk = 5
};

struct DriveInfo {
    QString currentDir; // absolute path of the current directory
    QString driveRoot;  // the mount point that holds it
    QString testDir;    // the TEST folder of that drive (it may not exist)
    DriveType type = DriveType::Unknown;
    QString shownTestDir; // the TEST folder as the message about a missing configuration names it
};

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Stop };

struct MessageRequest {
    int code = 0; // catalogue code; 0 for the boxes outside the catalogue
    QString title;
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    bool secondButtonDefault = false;
};

enum class MessageAnswer { Yes, No, Ok };

// A lock file held open for the whole run; zero bytes on disk until it is closed.
class LockFile {
  public:
    virtual ~LockFile() = default;
    // Writes the closing line and closes the file, leaving it on disk.
    virtual bool close() = 0;
    // Closes the file and deletes it.
    virtual bool closeAndDelete() = 0;
};

class Platform {
  public:
    virtual ~Platform() = default;

    // The drive of the current directory, its type and TEST folder.
    virtual DriveInfo drive() = 0;

    // Files. A "file" is a regular file: hidden ones (a leading dot) are not considered.
    // The path of the file named name in folder dir as the drive compares names (ignoring
    // letter case), or dir/name when there is none.
    virtual QString findFile(const QString& dir, const QString& name) = 0;
    virtual bool fileExists(const QString& path) = 0;
    virtual std::optional<qint64> fileLength(const QString& path) = 0;
    virtual bool deleteFile(const QString& path) = 0;
    virtual bool isReadOnly(const QString& path) = 0;
    virtual bool resetAttributes(const QString& path) = 0; // makes the file writable again
    // Appends lines in Windows-1251, each ending in CR LF; creates the file when missing.
    virtual bool appendLines(const QString& path, const QStringList& lines) = 0;
    // Replaces the whole file in one step: a reader sees the old or the new content, never half.
    virtual bool replaceFile(const QString& path, const QByteArray& content) = 0;
    virtual std::optional<QDateTime> lastWriteTime(const QString& path) = 0;
    // Reads a whole file while holding it exclusively; nothing when it cannot be opened.
    virtual std::optional<QByteArray> readFileExclusive(const QString& path) = 0;
    // Creates or truncates a lock file and holds it; nullptr when that is not possible.
    virtual std::unique_ptr<LockFile> createLockFile(const QString& path) = 0;

    // Local date and time.
    virtual QDateTime now() = 0;
    // Uniform single-precision value, 0 <= r < 1, from a source seeded from the clock.
    virtual float random() = 0;

    // Shows a modal box and waits for the answer.
    virtual MessageAnswer messageBox(const MessageRequest& request) = 0;
    virtual QStringList screenFonts() = 0;
    // True when the screen has the font and it has Cyrillic letters.
    virtual bool fontWritesCyrillic(const QString& family) = 0;
    virtual void clearClipboard() = 0;

    // Ends the program: nothing of the run executes after the calling routine returns.
    virtual void endProgram() = 0;
    virtual bool ended() const = 0;
};

} // namespace izpit
