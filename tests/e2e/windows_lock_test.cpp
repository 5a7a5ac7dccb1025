// The lock file of the Windows program under Wine against other Windows processes: while a run
// holds it, another process can neither write nor delete it and a second start of the test is
// refused with its message; an orderly end removes it, a killed run leaves it empty, and every
// later start is refused until it is removed by hand.
#include "e2e/desktop.h"

#include "messages/catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace izpit;
using namespace izpit::e2e;

namespace {

constexpr int kRivalDone = 0;
constexpr int kRivalFailed = 1;
constexpr int kRivalRefused = 3;

// The second start's message as the student reads it, with LF line ends.
QString secondStartMessage() {
    return messagePrompt(kSecondStart, {}).remove(u'\r');
}

// The file as the Windows program names it.
QString windowsPath(const TestFolder& folder, const QString& file) {
    return folder.windowsRoot() + QStringLiteral("TEST\\") + QFileInfo(file).fileName();
}

// A start refused with the second start's message, leaving every file as it was.
void expectRefusedStart(const Station& station) {
    const QMap<QString, QByteArray> before = station.folder.snapshot();
    Program again(station.screen, station.folder.path());
    ASSERT_TRUE(messageOpen(again, 120)); // the refusal, and no start screen
    EXPECT_EQ(station.screen.windows(again.pid(), kAnyWindow).size(), 1)
        << again.describe().toStdString();
    const QString shown = copiedMessage(station.screen);
    EXPECT_TRUE(shown.contains(secondStartMessage())) << shown.toStdString();
    station.screen.keys({QStringLiteral("Return")});
    EXPECT_TRUE(again.waitForEnd(60)) << again.describe().toStdString();
    EXPECT_EQ(station.folder.snapshot(), before);
}

// The start screen, then the details typed and the first question: a first start under a Wine
// that has just begun may take a while.
::testing::AssertionResult startRun(const Station& station, Program& program) {
    if (program.waitForWindow(kStartScreen, 120).isEmpty())
        return ::testing::AssertionFailure()
               << "no start screen; " << program.describe().toStdString();
    return startTest(station, program);
}

class WindowsLock : public ::testing::Test {
  protected:
    void SetUp() override {
        if (windowsProgram().isEmpty())
            GTEST_SKIP() << "no izpit.exe named by IZPIT_E2E_WINDOWS_EXE (scripts/windows runs "
                            "these tests)";
    }
};

TEST_F(WindowsLock, AnotherProcessNeitherWritesNorDeletesItAndASecondStartIsRefused) {
    Station station(runSettings());
    ASSERT_TRUE(station.ready());
    const Screen& screen = station.screen;
    const TestFolder& folder = station.folder;
    // Beside it, a file no one holds: the rival may write and delete that one.
    const QString spare = folder.testDir() + QStringLiteral("/FREE.TXT");
    {
        QFile f(spare);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("spare\r\n") == 7);
    }
    Program first(screen, folder.path());
    ASSERT_TRUE(startRun(station, first));
    ASSERT_TRUE(QFileInfo::exists(folder.lockPath()));

    const QString lock = windowsPath(folder, folder.lockPath());
    const auto writeLock = runRival({QStringLiteral("write"), lock});
    EXPECT_EQ(writeLock.exitCode, kRivalRefused)
        << writeLock.out.toStdString() << writeLock.err.toStdString();
    const auto deleteLock = runRival({QStringLiteral("delete"), lock});
    EXPECT_EQ(deleteLock.exitCode, kRivalRefused)
        << deleteLock.out.toStdString() << deleteLock.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder.lockPath()));
    EXPECT_EQ(QFileInfo(folder.lockPath()).size(), 0);
    const auto writeFree = runRival({QStringLiteral("write"), windowsPath(folder, spare)});
    EXPECT_EQ(writeFree.exitCode, kRivalDone) << writeFree.out.toStdString();
    const auto removeFree = runRival({QStringLiteral("delete"), windowsPath(folder, spare)});
    EXPECT_EQ(removeFree.exitCode, kRivalDone) << removeFree.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(spare));

    expectRefusedStart(station);

    // The first goes on and ends through its menu: the lock goes with it.
    ASSERT_TRUE(keyboardOnTest(screen, first, true));
    screen.keys({QStringLiteral("space")}); // question 1, option 1
    ASSERT_TRUE(exitMenu(screen, first, true));
    ASSERT_TRUE(first.waitForEnd(60)) << first.describe().toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.lockPath()));
    const auto gone = runRival({QStringLiteral("delete"), lock});
    EXPECT_EQ(gone.exitCode, kRivalFailed) << gone.out.toStdString(); // no such file
    const tally::ResultRun run = tally::readResultFile(folder.resultPath());
    ASSERT_TRUE(completeRun(run));
    EXPECT_EQ(run.questions[0].given, firstOptionMarks());
}

TEST_F(WindowsLock, AKilledRunLeavesItEmptyAndEveryLaterStartIsRefused) {
    Station station(runSettings());
    ASSERT_TRUE(station.ready());
    {
        Program killed(station.screen, station.folder.path());
        ASSERT_TRUE(startRun(station, killed));
    } // killed here, as a machine that stops
    ASSERT_TRUE(QFileInfo::exists(station.folder.lockPath()));
    EXPECT_EQ(QFileInfo(station.folder.lockPath()).size(), 0);
    expectRefusedStart(station);
    expectRefusedStart(station);
    EXPECT_EQ(QFileInfo(station.folder.lockPath()).size(), 0);
}

} // namespace
