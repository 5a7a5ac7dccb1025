/*
 * Checks the window as it stands before a run starts, then the routines that show messages. Each
 * test builds its own Harness and takes the window from it, so no state passes from one test to
 * the next. The design tests only read the controls through their names or through the window's
 * accessors, apart from one that switches two marking buttons. The message tests first tell the
 * harness platform which message to expect and how to answer it, then call into run() and look at
 * the result and at what the platform recorded.
 */
#include "support/gui_driver.h"
#include "support/window_harness.h"
#include "window/controls.h"
#include "window/picture_box.h"
#include "window/picture_viewer.h"
#include "window/progress_bars.h"
#include "window/run_clock.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

using namespace izpit;
using namespace izpit::testing;

TEST(Design, EveryControlIsFoundByItsName) {
    Harness h;
    Test_Nach& w = h.window();
    QStringList names = {QStringLiteral("Picture_T"), QStringLiteral("HScroll_T"),
                         QStringLiteral("VScroll_T")};
    // Both ends of a range count: {"Frame", 1, 2} stands for "Frame(1)" and "Frame(2)". Some
    // arrays start at 1, so a range that began at 0 would look for a control that is not expected.
    const struct {
        const char* name;
        int from, to;
    } arrays[] = {{"Text_otg", 0, 7},  {"cmdTest", 0, 5}, {"Otgowor_E", 1, 6},
                  {"Otgowor_M", 1, 6}, {"Frame", 1, 2},   {"Label1", 0, 3},
                  {"Text_Dru", 0, 4},  {"klas", 0, 1},    {"Shape_Lenta", 0, 6}};
    for (const auto& a : arrays)
        for (int i = a.from; i <= a.to; ++i)
            names << QStringLiteral("%1(%2)").arg(QString::fromLatin1(a.name)).arg(i);
    // EXPECT lets the loop go on, so one run reports every missing name. The timer is looked up
    // apart from these because a QTimer is not a QWidget and this search would not find it.
    for (const QString& n : names)
        EXPECT_NE(w.findChild<QWidget*>(n), nullptr) << n.toStdString();
    EXPECT_NE(w.findChild<QTimer*>(QStringLiteral("Timer1")), nullptr);
    EXPECT_EQ(w.objectName(), QStringLiteral("Test_Nach"));
    // The 31 trailing spaces belong to the expected title, as the comparison is exact.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Заглавие") + QString(31, u' '));
}

TEST(Design, AMissingControlFailsOnlyTheTestThatNeedsIt) {
    Harness h;
    Test_Nach& w = h.window();
    EXPECT_EQ(control<QLineEdit>(w, QStringLiteral("Text_Dru(0)")), w.controls().Text_Dru[0]);
    EXPECT_THROW(control<QLineEdit>(w, QStringLiteral("Text_Dru(9)")), MissingControl);
    // The name exists here but belongs to a line edit: a wrong type is reported in the same way as
    // a missing name.
    EXPECT_THROW(control<QComboBox>(w, QStringLiteral("Text_Dru(0)")), MissingControl);
}

TEST(Design, DesignedTextsStatesAndFonts) {
    Harness h;
    Test_Nach& w = h.window();
    EXPECT_EQ(w.controls().Text_otg[0]->toPlainText(),
              QStringLiteral("Тук се изписва текстът на задавания въпрос\n"));
    EXPECT_EQ(w.controls().Text_otg[2]->toPlainText(),
              QStringLiteral("Тук се изписва текстът на 2-рия възможен отговор\n"));
    EXPECT_TRUE(w.controls().Text_otg[0]->isReadOnly());
    EXPECT_TRUE(w.controls().Text_otg[0]->font().bold());
    EXPECT_TRUE(w.controls().Text_otg[5]->isReadOnly());
    EXPECT_FALSE(w.controls().Text_otg[6]->isReadOnly());
    EXPECT_FALSE(w.controls().Text_otg[7]->isReadOnly());
    EXPECT_TRUE(w.controls().Text_otg[7]->font().italic());
    EXPECT_EQ(w.controls().Text_otg[7]->toolTip(),
              QStringLiteral(" Използвайте менюто Помощ за допълнителна информация "));

    // Before the details are entered only cmdTest(0) can be pressed. The sixth button is checked
    // for being hidden instead.
    const bool enabled[] = {true, false, false, false, false};
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(w.controls().cmdTest[i]->isEnabled(), enabled[i]) << i;
    EXPECT_TRUE(w.controls().cmdTest[5]->isHidden());
    EXPECT_EQ(w.controls().cmdTest[5]->font().pointSizeF(), 24);
    EXPECT_EQ(w.controls().cmdTest[0]->text(), QStringLiteral("Въведи"));
    EXPECT_EQ(w.controls().cmdTest[5]->toolTip(),
              QStringLiteral(" Маха грешен отговор, но намалява оценката "));
    for (int i = 1; i <= 6; ++i) {
        EXPECT_FALSE(w.controls().Otgowor_E[i]->isEnabled());
        EXPECT_FALSE(w.controls().Otgowor_M[i]->isEnabled());
        // The parent matters beyond layout: Qt makes radio buttons exclusive among those with the
        // same parent, so an option placed outside its frame would not clear the others.
        EXPECT_EQ(w.controls().Otgowor_E[i]->parentWidget(), w.controls().Frame[1]);
        EXPECT_EQ(w.controls().Otgowor_M[i]->parentWidget(), w.controls().Frame[2]);
    }
    EXPECT_EQ(w.controls().Text_Dru[0]->maxLength(), 40);
    EXPECT_EQ(w.controls().Text_Dru[0]->font().pointSizeF(), 11.25);
    EXPECT_EQ(w.controls().Text_Dru[4]->text(),
              QStringLiteral("/Трябва да се въведат Име, презиме, фамилия;    №;    клас/"));
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(w.controls().Text_Dru[i]->isReadOnly());
    EXPECT_TRUE(w.controls().Label1[0]->isHidden());
    EXPECT_FALSE(w.controls().Label1[1]->isEnabled());
    for (int i = 0; i <= 6; ++i)
        EXPECT_TRUE(w.progressBars().Shape_Lenta()[i]->isHidden());
    // isHidden() reads the control's own hide state, so these checks do not depend on whether the
    // window itself is on the screen.
    EXPECT_FALSE(w.pictureViewer().Picture_T()->isHidden());
    EXPECT_FALSE(w.runClock().isActive());
    EXPECT_EQ(w.runClock().interval(), 1000);
    EXPECT_EQ(w.appearanceList().size(), 19);
}

TEST(Design, GeometryInTwipsAndColours) {
    Harness h;
    Test_Nach& w = h.window();
    // Pixels are whole, so twips come back within one pixel.
    const double tol = twipsPerPixelX(&w);
    // At 96 dots per inch a pixel is 15 twips. A designed top of 20 twips then falls on pixel 1
    // and reads back as 15, which is within the tolerance of 15.
    const QRectF q = twipsGeometry(w.controls().Text_otg[0]);
    EXPECT_NEAR(q.left(), 1260, tol);
    EXPECT_NEAR(q.top(), 20, tol);
    EXPECT_NEAR(q.width(), 10155, tol);
    EXPECT_NEAR(twipsGeometry(w.controls().cmdTest[0]).top(), 7050, tol);
    EXPECT_NEAR(twipsGeometry(w.progressBars().Shape_Lenta()[5]).width(), 6600, tol);
    // Colours go through no pixel rounding, so they are compared exactly.
    EXPECT_EQ(backColour(w.controls().Text_otg[3]), 1984018u);
    EXPECT_EQ(foreColour(w.controls().Text_otg[3]), 13553353u);
    EXPECT_EQ(backColour(w.controls().cmdTest[2]), 32833u);
    EXPECT_EQ(backColour(w.controls().Frame[2]), 65u);
    EXPECT_EQ(backColour(w.pictureViewer().Picture_T()), 65u);
}

// On the dark form an option the hint took away (a disabled marking button) must look unlike one
// that can still be marked.
TEST(Design, ADisabledMarkingButtonLooksDisabled) {
    Harness h;
    Test_Nach& w = h.window();
    // The casts give the list one element type, which a radio button and a check box pointer do
    // not have in common by themselves.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(w.controls().Otgowor_E[1]),
                               static_cast<QAbstractButton*>(w.controls().Otgowor_M[1])}) {
        QStyleOptionButton option;
        option.initFrom(b);
        // The place of the mark depends on the style and on the kind of button, so the style is
        // asked for it instead of a fixed point being used.
        const QRect mark = b->style()->subElementRect(qobject_cast<QRadioButton*>(b)
                                                          ? QStyle::SE_RadioButtonIndicator
                                                          : QStyle::SE_CheckBoxIndicator,
                                                      &option, b);
        // Sets the state before drawing the button, then reads the one pixel in the middle of the
        // mark. lightness() runs from 0 to 255.
        const auto middle = [b, mark](bool enabled) {
            b->setEnabled(enabled);
            return b->grab().toImage().pixelColor(mark.center()).lightness();
        };
        // Each call sets the state it needs, so the order in which the two are evaluated does not
        // matter. The enabled mark must be the lighter one: 200 against 140 passes, 140 against
        // 200 does not.
        EXPECT_GE(middle(true) - middle(false), 60) << b->objectName().toStdString();
    }
}

TEST(Design, MenuBarInItsOrder) {
    Harness h;
    Test_Nach& w = h.window();
    const QList<QAction*> bar = w.menuBar()->actions();
    // ASSERT, not EXPECT, because the lines below index the list and must not run on a shorter
    // one.
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0]->objectName(), QStringLiteral("mnuKrajtest"));
    EXPECT_EQ(bar[0]->text(), QStringLiteral("Изход"));
    EXPECT_EQ(bar[1]->text(), QStringLiteral("Цвят/шрифт"));
    EXPECT_EQ(bar[2]->menu(), w.controls().mnu_help);
    const QStringList items = {QStringLiteral("Общи положения"),
                               QStringLiteral("Описание режима на теста"),
                               QStringLiteral("Използвана литература"),
                               QStringLiteral("Въведение/Очаквани резултати"),
                               QStringLiteral("Информация за материала на теста"),
                               QStringLiteral("Помощен  материал уточняващ въпроса"),
                               QStringLiteral("Помощен  материал уточняващ  отговорите"),
                               QStringLiteral("Друга допълнителна информация")};
    const QList<QAction*> help = w.controls().mnu_help->actions();
    ASSERT_EQ(help.size(), items.size());
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_EQ(help[i]->text(), items[i]);
        // The first five entries are visible from the start; the last three, at indexes 5 to 7,
        // exist but stay hidden.
        EXPECT_EQ(help[i]->isVisible(), i < 5) << i;
    }
}

TEST(Messages, AnswersYesOnlyForYes) {
    Harness h;
    Test_Nach& w = h.window();
    h.platform.expectMessage(2, MessageAnswer::Yes);
    EXPECT_EQ(w.run().Greska_Otgowor1(2), MessageAnswer::Yes);
    h.platform.expectMessage(2, MessageAnswer::No);
    EXPECT_EQ(w.run().Greska_Otgowor1(2), MessageAnswer::No);
    // A box answered with Ok also comes back as No, so a caller that tests for Yes never takes a
    // plain notice for consent.
    h.platform.expectMessage(4, MessageAnswer::Ok);
    EXPECT_EQ(w.run().Greska_Otgowor1(4), MessageAnswer::No);
    EXPECT_EQ(h.platform.shown.back().title, QStringLiteral("Мирадел"));
    EXPECT_EQ(h.platform.endCount, 0);
}

TEST(Messages, Message27LeavesTheHelpMenuDisabled) {
    Harness h;
    Test_Nach& w = h.window();
    h.platform.expectMessage(27);
    // Looks at the menu while the message is up; the check after the call shows that closing the
    // message does not enable it again.
    h.platform.whileShown = [&](const MessageRequest&) {
        EXPECT_FALSE(w.controls().mnu_help->isEnabled());
    };
    w.run().Greska_Otgowor1(27);
    EXPECT_FALSE(w.controls().mnu_help->isEnabled());
}

TEST(Messages, FatalMessageEndsTheProgram) {
    Harness h;
    h.platform.expectMessage(20);
    // The harness platform counts the request to end instead of leaving the process, which is why
    // the check below can still run.
    h.window().run().Fatal_Message(20);
    EXPECT_EQ(h.platform.endCount, 1);
}
