// Whole runs through the run's controller alone, with no window: the same student's actions as
// the window's whole runs, the same result files byte for byte, and the events that tell them.
#include "messages/catalogue.h"
#include "session/marks.h"
#include "support/run_harness.h"
#include "support/whole_runs.h"

using namespace izpit;
using namespace izpit::testing;

namespace {

QString s(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QStringList lines(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* text : texts)
        out << QString::fromUtf8(text);
    return out;
}

QByteArray recorded(const char* name) {
    QFile f(runFixturePath(QStringLiteral("runs/") + QString::fromLatin1(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

} // namespace

TEST(WholeRun, AnEvaluatingRunEndedByTheExitMenu) {
    RunHarness h;
    evaluatingRunSettings(h.settings); // questions 2, 3, 4, 5, 6, 1
    ASSERT_TRUE(h.load());
    RunController& run = *h.run;
    ASSERT_TRUE(run.Start_Test({s("Мария Петрова"), QStringLiteral(" 3"), s("11в")}));
    // Right after the start the file holds the header line alone.
    EXPECT_EQ(h.file(QStringLiteral("PROBA03.CSV")).count('\n'), 1);

    // Question 2: two boxes ticked, one cleared, another ticked.
    run.Mark_Option(1, true);
    run.Mark_Option(2, true);
    run.Mark_Option(2, false);
    run.Mark_Option(3, true);
    h.ticks(5);
    h.platform.expectMessage(kArgumentAsked);
    run.Next_Question();
    EXPECT_TRUE(run.panelOpen());
    run.Panel_Edited(s("Празното множество е навсякъде"));
    run.Select_Option(2);
    h.ticks(3);
    h.platform.expectMessage(kMandatoryNotReached);
    run.evaluate();
    EXPECT_FALSE(run.panelOpen()); // evaluated marks are final, the argument with them
    run.Next_Question();

    // Question 4: the hint, then an answer.
    h.platform.expectMessage(kAskHint, MessageAnswer::Yes);
    run.Use_Hint();
    EXPECT_EQ(run.state().help.Hints_Used[4], 1);
    run.Select_Option(2);
    h.ticks(2);
    // Back to question 3, whose argument comes back, then forward again.
    h.platform.expectMessage(kArgumentAsked);
    run.Previous_Question();
    EXPECT_EQ(run.panelText(), s("Празното множество е навсякъде"));
    h.ticks(1);
    run.Next_Question();
    run.Next_Question();
    run.Select_Option(1); // question 5
    h.ticks(7);
    run.Next_Question();
    run.Select_Option(3); // question 6
    h.ticks(4);
    run.evaluate();      // the grade over five positions
    run.Next_Question(); // question 1, left unanswered

    h.platform.expectMessage(kAskExit, MessageAnswer::Yes);
    run.mnuKrajtest_Click();
    EXPECT_EQ(h.platform.endCount, 1);
    EXPECT_TRUE(h.platform.allExpectedShown());
    EXPECT_EQ(h.file(QStringLiteral("PROBA03.CSV")), recorded("PROBA03.CSV"));
    EXPECT_FALSE(run.holdsLock());
    EXPECT_FALSE(QFile::exists(h.platform.testFile(QStringLiteral("PROBA.0AS"))));

    // What a listener heard: the start, each question shown, the evaluations, one file, the end.
    const QStringList& log = h.log->lines;
    EXPECT_EQ(log.first(), s("started Мария Петрова"));
    EXPECT_EQ(log.filter(QStringLiteral("shown")),
              lines({"shown 2", "shown 3", "shown 4", "shown 3", "shown 4", "shown 5", "shown 6",
                     "shown 1"}));
    EXPECT_EQ(log.filter(QStringLiteral("evaluated")), lines({"evaluated", "evaluated 58%"}));
    EXPECT_EQ(log.filter(QStringLiteral("hint")).size(), 1);
    EXPECT_EQ(log.mid(log.size() - 2), lines({"written PROBA03.CSV", "ended"}));
    EXPECT_EQ(h.log->ticks, 22);
}

TEST(WholeRun, ATrainingRunEndedByTheWholeTestTime) {
    RunHarness h;
    trainingRunSettings(h.settings);
    h.platform.seed(2026);
    ASSERT_TRUE(h.load());
    RunController& run = *h.run;
    ASSERT_TRUE(run.Start_Test({s("Петър Иванов"), QStringLiteral("14"), s("10а")}));

    // Questions 4, 3, 2, 1, 6, 5; the option rows show the stored options 3, 2, 4, 1.
    run.Select_Option(1);
    h.ticks(6);
    run.Show_Explanation();
    EXPECT_FALSE(run.panelOpen());
    EXPECT_TRUE(run.panelText().endsWith(QStringLiteral("\r\n3 + 4 - 2 = 5")));
    h.platform.expectMessage(kArgumentAsked);
    run.Next_Question();
    run.Panel_Edited(s("Защото няма елемент, който да липсва"));
    run.Select_Option(4);
    h.ticks(4);
    h.platform.expectMessage(kAskSkipExplanation, MessageAnswer::Yes);
    run.Next_Question();
    h.platform.expectMessage(kAskHint, MessageAnswer::Yes);
    run.Use_Hint();
    run.Mark_Option(1, true);
    run.Mark_Option(4, true);
    h.ticks(9);
    run.Show_Explanation();
    h.platform.expectMessage(kArgumentAsked);
    run.Previous_Question();
    h.ticks(2);
    h.platform.expectMessage(kAskSkipExplanation, MessageAnswer::Yes);
    run.Next_Question();
    run.Next_Question();
    run.Select_Option(4);
    h.ticks(10);
    h.platform.expectMessage(kAskSkipExplanation, MessageAnswer::Yes);
    run.Next_Question();
    h.ticks(40); // the minute is over on this question
    EXPECT_EQ(h.platform.endCount, 1);
    EXPECT_TRUE(h.platform.allExpectedShown());
    EXPECT_EQ(h.file(QStringLiteral("PROBA012.TXT")), recorded("PROBA012.TXT"));
    EXPECT_EQ(h.file(QStringLiteral("PROBA.0AS")), QByteArray(" \r\n"));
    // Ticks after the end do nothing.
    EXPECT_EQ(h.log->lines.filter(QStringLiteral("ended")).size(), 1);
    EXPECT_EQ(h.log->lines.filter(QStringLiteral("explained")).size(), 2);
}

TEST(WholeRun, NothingIsTakenBeforeTheStartOrAfterTheEnd) {
    RunHarness h;
    h.settings.values[cfg::RequireDetails] = 1;
    h.settings.values[cfg::ResultKind] = 1;
    ASSERT_TRUE(h.load());
    RunController& run = *h.run;
    run.Select_Option(1);
    run.Next_Question(); // before the start: the window's buttons are closed, and so is the run
    h.platform.expectMessage(kDetailsMissing);
    EXPECT_FALSE(run.Start_Test({s("Ана"), QString(), s("9а")}));
    EXPECT_FALSE(run.started());
    EXPECT_EQ(run.state().answers.Attempts[1], 0);
    EXPECT_FALSE(QFile::exists(h.platform.testFile(QStringLiteral("PROBA00.CSV"))));

    ASSERT_TRUE(run.Start_Test({s("Ана, Петрова"), QStringLiteral(" 1"), s("9а")}));
    EXPECT_EQ(run.candidate().name, s("Ана  Петрова")); // a comma would split the file's fields
    run.End_Test();
    EXPECT_EQ(h.platform.endCount, 1);
    const QByteArray written = h.file(QStringLiteral("PROBA00.CSV"));
    run.Select_Option(2);
    run.Next_Question();
    h.ticks(3);
    EXPECT_FALSE(run.Start_Test({s("Ана"), QStringLiteral(" 1"), s("9а")}));
    EXPECT_EQ(h.file(QStringLiteral("PROBA00.CSV")), written);
    EXPECT_EQ(h.log->lines.filter(QStringLiteral("written")).size(), 1);
}

TEST(WholeRun, AResultFileTheDiskRefusesIsToldAsAFailure) {
    RunHarness h;
    h.settings.values[cfg::ResultKind] = 1;
    ASSERT_TRUE(h.load());
    RunController& run = *h.run;
    ASSERT_TRUE(run.Start_Test({s("Ана"), QStringLiteral(" 1"), s("9а")}));
    run.Select_Option(3);
    h.platform.writeFails = [](const QString& path) {
        return path.endsWith(QStringLiteral(".CSV"));
    };
    h.platform.expectMessage(kResultsNotSaved);
    run.End_Test();
    EXPECT_TRUE(h.platform.shown.back().text.contains(QStringLiteral("НЕ са записани")));
    EXPECT_EQ(h.log->lines.mid(h.log->lines.size() - 2), lines({"failed PROBA00.CSV", "ended"}));
}

TEST(Hint, TakesAWrongRowFromTheQuestionsOwnPlace) {
    const struct {
        int q;
        const char* key;
        int removed;
    } cases[] = {
        {3, "100000", 3}, // 3 mod 4 = 3, a wrong row
        {5, "100000", 2}, // 5 mod 4 = 1 is correct: the next row
        {4, "000100", 1}, // 4 is correct: wraps to row 1
        {5, "110100", 3}, // rows 1 and 2 correct: steps on to 3
        {8, "100100", 2}, // 8 mod 4 = 0 -> 4 correct -> 1 correct -> 2
        {5, "111100", 0}, // every row correct: nothing removed
        {7, "000000", 1}, // 7 mod 6 = 1 with six options
    };
    for (const auto& c : cases)
        EXPECT_EQ(hintRow(c.q, Marks(QString::fromLatin1(c.key)), c.q == 7 ? 6 : 4), c.removed)
            << c.q << " " << c.key;
}
