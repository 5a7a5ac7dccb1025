// The program in its own process offers the next question when a question's time is over, and
// "Yes" brings it. The shortest time the configuration can give is one minute a question, so
// this test takes that long.
#include "e2e/desktop.h"

using namespace izpit;
using namespace izpit::e2e;

TEST(ProgramProcess, QuestionTimeOffersTheNextQuestion) {
    Settings settings = runSettings();
    settings.insert(QStringLiteral("minutes_per_question"), 1);
    Station station(settings);
    ASSERT_TRUE(station.ready());
    const Screen& screen = station.screen;
    const TestFolder& folder = station.folder;
    Program program(screen, folder.path());
    ASSERT_TRUE(startTest(station, program));

    // Question 1 stays unanswered until its minute is over and the question comes.
    ASSERT_TRUE(messageOpen(program, 180));
    answerYes(screen);
    ASSERT_TRUE(program.waitForNoWindow(kMessageBox, 30)) << program.describe().toStdString();
    ASSERT_TRUE(keyboardOnTest(screen, program));
    screen.keys({QStringLiteral("space")}); // the first option of the question now on screen

    ASSERT_TRUE(exitMenu(screen, program, true));
    ASSERT_TRUE(program.waitForEnd(30)) << program.describe().toStdString();
    const tally::ResultRun run = tally::readResultFile(folder.resultPath());
    ASSERT_TRUE(completeRun(run));
    EXPECT_EQ(run.questions[0].validity, 0);
    EXPECT_GE(run.questions[0].seconds, 60); // the question came at its 60th second
    EXPECT_EQ(run.questions[1].given, firstOptionMarks());
}
