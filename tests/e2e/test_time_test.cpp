// The program in its own process ends a run by itself when the time for the whole test is over,
// also with a message box open.
// The shortest time the configuration can give is one minute, so this test takes that long.
#include "e2e/desktop.h"

#include <QFileInfo>

using namespace izpit;
using namespace izpit::e2e;

TEST(ProgramProcess, WholeTestTimeEndsTheRunByItself) {
    Settings settings = runSettings();
    settings.insert(QStringLiteral("minutes_per_test"), 1);
    Station station(settings);
    ASSERT_TRUE(station.ready());
    const Screen& screen = station.screen;
    const TestFolder& folder = station.folder;
    Program program(screen, folder.path());
    ASSERT_TRUE(startTest(station, program));
    screen.keys({QStringLiteral("space")}); // question 1, option 1
    // The student hesitates over the exit question; the time runs out with it open.
    ASSERT_TRUE(askToExit(screen, program));

    ASSERT_TRUE(program.waitForEnd(180)) << program.describe().toStdString();
    const tally::ResultRun run = tally::readResultFile(folder.resultPath());
    ASSERT_TRUE(completeRun(run));
    EXPECT_EQ(run.questions[0].given, firstOptionMarks());
    // The end comes on the tick on which the clock passes the minute, all on question 1.
    EXPECT_EQ(run.questions[0].seconds, 61);
    EXPECT_EQ(run.totalSeconds(), 61);
    // Closed by the end, not removed: the next start deletes it.
    EXPECT_EQ(folder.read(folder.lockPath()), QByteArray(" \r\n"));
}
