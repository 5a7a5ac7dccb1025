/*
 * Answers message boxes from a queue and puts test hooks in front of SystemPlatform's real file
 * operations. expectMessage fills the queue, messageBox takes one entry per call, and the
 * destructor reports what is left, so both surplus and missing messages fail the test. Writes ask
 * writeFails first; reads run beforeRead first.
 */
#include "support/test_platform.h"

#include <QDir>
#include <gtest/gtest.h>

namespace izpit::testing {

TestPlatform::TestPlatform(DriveType type) : driveType(type) {
    QDir(dir_.path()).mkpath(QStringLiteral("TEST"));
}

TestPlatform::~TestPlatform() {
    // A scripted answer nobody asked for means the test did not see what it meant to test.
    for (const auto& [code, answer] : expected_)
        ADD_FAILURE() << "message " << code << " was scripted but never appeared";
}

void TestPlatform::expectMessage(int code, MessageAnswer answer) {
    expected_.emplace_back(code, answer);
}

DriveInfo TestPlatform::drive() {
    return DriveInfo{root(), root(), testDir(), driveType, QStringLiteral("C:\\TEST")};
}

float TestPlatform::random() {
    return unitFloat(seeded_());
}

MessageAnswer TestPlatform::messageBox(const MessageRequest& request) {
    shown.push_back(request);
    // Runs before the queue is looked at, so a message box opened inside the hook takes the front
    // answer and this one takes the next.
    if (whileShown) whileShown(request);
    if (expected_.empty()) {
        ADD_FAILURE() << "unexpected message " << request.code << ": "
                      << request.text.toStdString();
        return request.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
    // The entry is used up even when the codes differ: the mismatch is reported and the test goes
    // on with the scripted answer.
    const auto [code, answer] = expected_.front();
    expected_.pop_front();
    EXPECT_EQ(request.code, code) << request.text.toStdString();
    return answer;
}

bool TestPlatform::deleteFile(const QString& path) {
    // When the hook returns true the real deletion is not tried, so the file stays as it was.
    return !(writeFails && writeFails(path)) && SystemPlatform::deleteFile(path);
}

bool TestPlatform::appendLines(const QString& path, const QStringList& lines) {
    return !(writeFails && writeFails(path)) && SystemPlatform::appendLines(path, lines);
}

bool TestPlatform::replaceFile(const QString& path, const QByteArray& content) {
    return !(writeFails && writeFails(path)) && SystemPlatform::replaceFile(path, content);
}

std::unique_ptr<LockFile> TestPlatform::createLockFile(const QString& path) {
    if (writeFails && writeFails(path)) return nullptr;
    return SystemPlatform::createLockFile(path);
}

std::optional<QByteArray> TestPlatform::readFileExclusive(const QString& path) {
    if (beforeRead) beforeRead(path);
    return SystemPlatform::readFileExclusive(path);
}

void TestPlatform::endProgram() {
    ++endCount;
}

} // namespace izpit::testing
