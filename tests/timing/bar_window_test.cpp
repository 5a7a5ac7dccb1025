// The progress bars through a whole run in the window: each caller steps its bar on the shapes.
#include "support/gui_driver.h"
#include "support/window_harness.h"
#include "window/controls.h"
#include "window/progress_bars.h"
#include "window/run_clock.h"

#include <QAction>
#include <QLabel>
#include <QTimer>

using namespace izpit;
using namespace izpit::testing;

namespace {

constexpr double kTol = 0.05;

QRectF place(Test_Nach& w, int shape) {
    return twipsGeometry(control<QWidget>(w, QStringLiteral("Shape_Lenta(%1)").arg(shape)));
}

} // namespace

TEST(BarsInTheWindow, TimeQuestionAndSavingBarsFollowTheRun) {
    Harness h; // 6 questions of 4 options, mandatory count 5
    for (int i :
         {cfg::SingleChoiceButtons, cfg::ProgressBars, cfg::TimeBar, cfg::MinutesPerQuestion,
          cfg::ShowEvaluation, cfg::AllowBack, cfg::AllowSkip, cfg::ResultKind})
        h.settings.values[i] = 1;
    ASSERT_TRUE(h.start());
    Test_Nach& w = h.window();
    EXPECT_EQ(w.controls().Label1[2]->toolTip(),
              QStringLiteral("Показва съотношение междувъпроси/отговори: бяло - оставащи "
                             "въпроси, зелено - верни отговори, червено - неверни"));
    EXPECT_EQ(w.controls().Label1[3]->toolTip(),
              QStringLiteral(" Показва съотношение между изтекло и общо време отделени за "
                             "въпроса/теста "));
    enterDetails(w, QStringLiteral("Ана"), QStringLiteral(" 7"), QStringLiteral("10б"));
    w.runClock().stop();

    // One second of the 60 of the question: the time bar appears, one step of 4100 \ 60 = 68.
    w.runClock().Timer1_Timer();
    EXPECT_FALSE(w.progressBars().Shape_Lenta()[0]->isHidden());
    EXPECT_NEAR(place(w, 0).height(), 4100 - 68, kTol);
    EXPECT_NEAR(place(w, 1).top(), 4580 - 68, kTol);

    click(w, QStringLiteral("Otgowor_E(3)")); // right
    click(w, QStringLiteral("cmdTest(4)"));
    // The move steps the question bar (a right step of 6000 \ 6 = 1000), hidden before the
    // mandatory count, and starts the time bar again.
    EXPECT_TRUE(w.progressBars().Shape_Lenta()[3]->isHidden());
    EXPECT_NEAR(place(w, 3).top(), 5400, kTol);
    EXPECT_NEAR(place(w, 3).height(), 1020, kTol);
    w.runClock().Timer1_Timer();
    EXPECT_NEAR(place(w, 0).height(), 4100 - 68, kTol);

    // Questions 2 to 4 left unanswered: wrong steps.
    h.platform.expectMessage(27); // question 3 asks for an argument
    for (int i = 0; i < 3; ++i)
        click(w, QStringLiteral("cmdTest(4)"));
    EXPECT_EQ(w.state().Nav[nav::Position], 5);
    for (int i = 2; i <= 4; ++i)
        EXPECT_FALSE(w.progressBars().Shape_Lenta()[i]->isHidden()) << i;
    EXPECT_FALSE(w.controls().Label1[2]->isHidden());
    EXPECT_NEAR(place(w, 3).top(), 2400, kTol);
    EXPECT_NEAR(place(w, 3).height(), 1020, kTol);
    EXPECT_NEAR(place(w, 2).top(), 3400, kTol);
    EXPECT_NEAR(place(w, 2).height(), 3020, kTol);
    EXPECT_NEAR(place(w, 4).height(), 2000, kTol);

    // "Оцени" on a right answer steps once; a second press only clears the guard.
    click(w, QStringLiteral("Otgowor_E(3)"));
    click(w, QStringLiteral("cmdTest(1)"));
    EXPECT_NEAR(place(w, 3).top(), 1400, kTol);
    EXPECT_NEAR(place(w, 3).height(), 2020, kTol);
    EXPECT_NEAR(place(w, 4).height(), 1000, kTol);
    click(w, QStringLiteral("cmdTest(1)"));
    EXPECT_NEAR(place(w, 4).height(), 1000, kTol);
    EXPECT_EQ(w.progressBars().record().Bar_Metrics[bar::RefreshGuard], 0);

    // The final write steps the saving bar once per question row: full after the six rows.
    EXPECT_TRUE(w.progressBars().Shape_Lenta()[5]->isHidden());
    h.platform.expectMessage(2, MessageAnswer::Yes);
    w.controls().mnuKrajtest->trigger();
    ASSERT_EQ(h.platform.endCount, 1);
    EXPECT_FALSE(w.progressBars().Shape_Lenta()[5]->isHidden());
    EXPECT_FALSE(w.progressBars().Shape_Lenta()[6]->isHidden());
    EXPECT_NEAR(place(w, 5).left(), 3720 + 6600, kTol);
    EXPECT_NEAR(place(w, 5).width(), 0, kTol);
    EXPECT_NEAR(place(w, 6).width(), 20 + 6600, kTol);
}
