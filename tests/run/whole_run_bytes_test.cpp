// Two whole runs through the window, an evaluating one and a training one, and the result files
// they leave, byte for byte. The clock is fixed and the random source seeded, so a run that
// changes nothing a student does must leave the very same file.
#include "support/gui_driver.h"
#include "support/whole_runs.h"
#include "support/window_harness.h"

#include <QAction>
#include <QPlainTextEdit>

using namespace izpit;
using namespace izpit::testing;

namespace {

QString s(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The file the run left and the one recorded, both read; a missing file never matches.
void expectRecorded(const Harness& h, const char* name) {
    const QString written = h.platform.testFile(QString::fromLatin1(name));
    const QString kept = fixturePath(QStringLiteral("runs/") + QString::fromLatin1(name));
    ASSERT_TRUE(QFile::exists(written)) << name;
    ASSERT_TRUE(QFile::exists(kept)) << name;
    EXPECT_EQ(Harness::readBytes(written), Harness::readBytes(kept)) << name;
}

void argument(Test_Nach& w, const QString& text) {
    w.controls().Text_otg[7]->selectAll();
    typeText(w.controls().Text_otg[7], text);
}

} // namespace

TEST(WholeRunBytes, AnEvaluatingRunEndedByTheExitMenu) {
    Harness h;
    evaluatingRunSettings(h.settings); // questions 2, 3, 4, 5, 6, 1
    ASSERT_TRUE(h.start());
    Test_Nach& w = h.window();
    enterDetails(w, s("Мария Петрова"), QStringLiteral(" 3"), s("11в"));
    holdClock(w);

    // Question 2: two boxes ticked, one cleared, another ticked.
    for (const char* box : {"Otgowor_M(1)", "Otgowor_M(2)", "Otgowor_M(2)", "Otgowor_M(3)"})
        click(w, QString::fromLatin1(box));
    tick(w, 5);
    h.platform.expectMessage(27); // question 3 asks for an argument
    click(w, QStringLiteral("cmdTest(4)"));
    argument(w, s("Празното множество е навсякъде"));
    click(w, QStringLiteral("Otgowor_E(2)"));
    tick(w, 3);
    h.platform.expectMessage(25); // evaluated before the mandatory five
    click(w, QStringLiteral("cmdTest(1)"));
    click(w, QStringLiteral("cmdTest(4)"));

    // Question 4: the hint, then an answer.
    h.platform.expectMessage(22, MessageAnswer::Yes);
    click(w, QStringLiteral("cmdTest(5)"));
    click(w, QStringLiteral("Otgowor_E(2)"));
    tick(w, 2);
    // Back to question 3, whose argument comes back, then forward again.
    h.platform.expectMessage(27);
    click(w, QStringLiteral("cmdTest(3)"));
    tick(w, 1);
    click(w, QStringLiteral("cmdTest(4)"));
    click(w, QStringLiteral("cmdTest(4)"));
    click(w, QStringLiteral("Otgowor_E(1)")); // question 5
    tick(w, 7);
    click(w, QStringLiteral("cmdTest(4)"));
    click(w, QStringLiteral("Otgowor_E(3)")); // question 6
    tick(w, 4);
    click(w, QStringLiteral("cmdTest(1)")); // the grade over five positions
    click(w, QStringLiteral("cmdTest(4)")); // question 1, left unanswered

    h.platform.expectMessage(2, MessageAnswer::Yes);
    w.controls().mnuKrajtest->trigger();
    EXPECT_EQ(h.platform.endCount, 1);
    EXPECT_TRUE(h.platform.allExpectedShown());
    expectRecorded(h, "PROBA03.CSV");
}

TEST(WholeRunBytes, ATrainingRunEndedByTheWholeTestTime) {
    Harness h;
    trainingRunSettings(h.settings);
    h.platform.seed(2026);
    ASSERT_TRUE(h.start());
    Test_Nach& w = h.window();
    enterDetails(w, s("Петър Иванов"), QStringLiteral("14"), s("10а"));
    holdClock(w);

    // This seeded source shows questions 4, 3, 2, 1, 6, 5; the option rows show the stored
    // options 3, 2, 4, 1.
    click(w, QStringLiteral("Otgowor_E(1)")); // wrong
    tick(w, 6);
    click(w, QStringLiteral("cmdTest(2)")); // the explanation, read before moving on
    h.platform.expectMessage(27);           // question 3 asks for an argument
    click(w, QStringLiteral("cmdTest(4)"));
    argument(w, s("Защото няма елемент, който да липсва"));
    click(w, QStringLiteral("Otgowor_E(4)")); // right
    tick(w, 4);
    h.platform.expectMessage(26, MessageAnswer::Yes); // the explanation left unread
    click(w, QStringLiteral("cmdTest(4)"));
    // Question 2: the hint, then both right boxes.
    h.platform.expectMessage(22, MessageAnswer::Yes);
    click(w, QStringLiteral("cmdTest(5)"));
    click(w, QStringLiteral("Otgowor_M(1)"));
    click(w, QStringLiteral("Otgowor_M(4)"));
    tick(w, 9);
    click(w, QStringLiteral("cmdTest(2)"));
    // Back to question 3, then on past its explanation.
    h.platform.expectMessage(27);
    click(w, QStringLiteral("cmdTest(3)"));
    tick(w, 2);
    h.platform.expectMessage(26, MessageAnswer::Yes);
    click(w, QStringLiteral("cmdTest(4)"));
    click(w, QStringLiteral("cmdTest(4)"));
    click(w, QStringLiteral("Otgowor_E(4)")); // question 1: wrong
    tick(w, 10);
    h.platform.expectMessage(26, MessageAnswer::Yes);
    click(w, QStringLiteral("cmdTest(4)"));
    tick(w, 40); // the minute is over on this question
    EXPECT_EQ(h.platform.endCount, 1);
    EXPECT_TRUE(h.platform.allExpectedShown());
    expectRecorded(h, "PROBA012.TXT");
    EXPECT_EQ(Harness::readBytes(h.lockPath()), QByteArray(" \r\n"));
}
