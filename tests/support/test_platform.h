#pragma once
// The platform the tests inject: real files in a temporary folder with its own TEST folder, a
// chosen drive type, a settable clock, a seeded random source, scripted message answers (an
// unexpected message fails the test) and an end of the program that is only recorded.

#include "platform/system_platform.h"

#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <vector>

namespace izpit::testing {

class TestPlatform : public SystemPlatform {
  public:
    explicit TestPlatform(DriveType type = DriveType::Fixed);
    // Fails the test when a scripted message never appeared.
    ~TestPlatform() override;

    // The folder that stands for the drive, and its TEST folder (created).
    QString root() const { return dir_.path(); }
    QString testDir() const { return dir_.path() + QStringLiteral("/TEST"); }
    QString testFile(const QString& name) const { return testDir() + u'/' + name; }

    DriveType driveType = DriveType::Fixed;
    QDateTime clock = QDateTime(QDate(2026, 12, 16), QTime(9, 30, 0));
    QStringList fonts;

    // Scripts the answer to the next message with this code (0: the drive warning).
    void expectMessage(int code, MessageAnswer answer = MessageAnswer::Ok);
    // Every message shown, in order.
    std::vector<MessageRequest> shown;
    // True when every scripted message has been shown.
    bool allExpectedShown() const { return expected_.empty(); }
    int endCount = 0;

    // Another run of the random source, as another clock at the start would give.
    void seed(std::uint32_t value) { seeded_.seed(value); }

    DriveInfo drive() override;
    QDateTime now() override { return clock; }
    float random() override;
    MessageAnswer messageBox(const MessageRequest& request) override;
    QStringList screenFonts() override { return fonts; }
    // Counted, and done: on X the test can see both clipboards emptied.
    void clearClipboard() override {
        ++clipboardClears;
        SystemPlatform::clearClipboard();
    }
    void endProgram() override;
    bool ended() const override { return endCount > 0; }

    // Faults the machine cannot make while the tests run as the superuser: a write (lock file,
    // appended lines, a replaced file, a deletion) to a path for which writeFails says so
    // fails as on a read-only folder or a full disk.
    std::function<bool(const QString& path)> writeFails;
    // Runs just before a file is read whole (to change it between a check and the read).
    std::function<void(const QString& path)> beforeRead;

    bool deleteFile(const QString& path) override;
    bool appendLines(const QString& path, const QStringList& lines) override;
    bool replaceFile(const QString& path, const QByteArray& content) override;
    std::unique_ptr<LockFile> createLockFile(const QString& path) override;
    std::optional<QByteArray> readFileExclusive(const QString& path) override;

    int clipboardClears = 0;
    // A hook run while a message box is "open", before it answers (to tick timers inside it).
    std::function<void(const MessageRequest&)> whileShown;

  private:
    QTemporaryDir dir_;
    std::deque<std::pair<int, MessageAnswer>> expected_;
    std::mt19937 seeded_{12345};
};

} // namespace izpit::testing
