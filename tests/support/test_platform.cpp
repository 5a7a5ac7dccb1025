#include "support/test_platform.h"

#include <QDir>
#include <gtest/gtest.h>

namespace izpit::testing {

TestPlatform::TestPlatform(DriveType type) : driveType(type) {
    QDir(dir_.path()).mkpath(QStringLiteral("TEST"));
}

void TestPlatform::expectMessage(int code, MessageAnswer answer) {
    expected_.emplace_back(code, answer);
}

DriveInfo TestPlatform::drive() {
    return DriveInfo{root(), root(), testDir(), driveType};
}

float TestPlatform::random() {
    return unitFloat(seeded_());
}

MessageAnswer TestPlatform::messageBox(const MessageRequest& request) {
    shown.push_back(request);
    if (whileShown) whileShown(request);
    if (expected_.empty()) {
        ADD_FAILURE() << "unexpected message " << request.code << ": "
                      << request.text.toStdString();
        return request.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
    const auto [code, answer] = expected_.front();
    expected_.pop_front();
    EXPECT_EQ(request.code, code) << request.text.toStdString();
    return answer;
}

void TestPlatform::endProgram() {
    ++endCount;
}

} // namespace izpit::testing
