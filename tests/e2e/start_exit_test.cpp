// The program in its own process: a second start of a running test is refused and changes
// nothing, and the exit menu ends a run with its results written and its lock removed.
#include "e2e/desktop.h"

#include <QDir>
#include <QFileInfo>

using namespace izpit;
using namespace izpit::e2e;

TEST(ProgramProcess, SecondStartIsRefusedAndTheFirstGoesOn) {
    Station station(runSettings());
    ASSERT_TRUE(station.ready());
    const Screen& screen = station.screen;
    const TestFolder& folder = station.folder;
    Program first(screen, folder.path());
    ASSERT_TRUE(startTest(station, first));
    ASSERT_TRUE(QFileInfo::exists(folder.lockPath()));
    // With the run's header line in the folder: a start that cleared old results first would
    // take it.
    const QMap<QString, QByteArray> before = folder.snapshot();
    {
        Program second(screen, folder.path());
        ASSERT_TRUE(messageOpen(second, 30)); // the refusal, and no start screen
        EXPECT_EQ(screen.windows(second.pid(), kAnyWindow).size(), 1)
            << second.describe().toStdString();
        screen.keys({QStringLiteral("Return")});
        EXPECT_TRUE(second.waitForEnd(30)) << second.describe().toStdString();
    }
    EXPECT_EQ(folder.snapshot(), before);

    // The first takes an answer and ends through its menu.
    ASSERT_TRUE(keyboardOnTest(screen, first, true));
    screen.keys({QStringLiteral("space")}); // the first option of the first question
    ASSERT_TRUE(exitMenu(screen, first, true));
    ASSERT_TRUE(first.waitForEnd(30)) << first.describe().toStdString();
    const tally::ResultRun run = tally::readResultFile(folder.resultPath());
    ASSERT_TRUE(completeRun(run));
    EXPECT_EQ(run.questions[0].given, firstOptionMarks());
}

TEST(ProgramProcess, ExitMenuWritesTheResultsAndRemovesTheLock) {
    Station station(runSettings());
    ASSERT_TRUE(station.ready());
    const Screen& screen = station.screen;
    const TestFolder& folder = station.folder;
    Program program(screen, folder.path());
    ASSERT_TRUE(startTest(station, program));
    screen.keys({QStringLiteral("space")}); // question 1, option 1

    // "No" to the exit question: the run goes on, holding its lock.
    ASSERT_TRUE(exitMenu(screen, program, false));
    ASSERT_TRUE(keyboardOnTest(screen, program));
    ASSERT_TRUE(QFileInfo::exists(folder.lockPath()));
    EXPECT_EQ(QFileInfo(folder.lockPath()).size(), 0);
    screen.keys({QStringLiteral("Next"), QStringLiteral("space")}); // question 2, option 1

    ASSERT_TRUE(exitMenu(screen, program, true));
    ASSERT_TRUE(program.waitForEnd(30)) << program.describe().toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.lockPath()));
    const tally::ResultRun run = tally::readResultFile(folder.resultPath());
    ASSERT_TRUE(completeRun(run));
    const QString unanswered = QString(embeddedTest().options, u'0').leftJustified(6, u' ');
    for (const tally::QuestionRecord& q : run.questions)
        EXPECT_EQ(q.given, q.number <= 2 ? firstOptionMarks() : unanswered) << q.number;
    EXPECT_EQ(QDir(folder.testDir()).entryList(QDir::Files).size(), 2); // configuration, results
}
