// The tile reveal of an explanation picture, driven by calling the timer's tick.
#include "lang/basic.h"
#include "pictures/picture_support.h"
#include "pictures/reveal.h"
#include "support/gui_driver.h"
#include "window/controls.h"
#include "window/picture_viewer.h"
#include "window/run_clock.h"

#include <QPushButton>
#include <QSet>
#include <QTimer>

using namespace izpit;
using namespace izpit::testing;

namespace {

// Training with moving back, skipping and the reveal all switched on; tests fill the content's
// picture store after the start, so a picture has to be given before the click that shows it.
struct RevealRun : Started {
    RevealRun()
        : Started([](ConfigSettings& s) {
              s.values[cfg::TrainingMode] = 1;
              s.values[cfg::AllowBack] = 1;
              s.values[cfg::AllowSkip] = 1;
              s.values[cfg::RevealPictures] = 1;
          }) {}
    Test_Nach& w() { return window(); }
    // Puts question k on screen (the questions come in their stored order) and answers it.
    void toQuestion(int k) {
        // The loop only moves forward, so k must be the question on screen or a later one. Both
        // messages are announced before Next_Question because they come up during that call.
        while (st().Nav[nav::OnScreen] != k) {
            platform.expectMessage(26, MessageAnswer::Yes); // explanations left unread
            if (st().Nav[nav::OnScreen] == 2) platform.expectMessage(27); // 3 asks for an argument
            w().run().Next_Question();
        }
        click(w(), QStringLiteral("Otgowor_E(1)"));
    }
};

// The grid cells whose middle lies on the panel, and those of them that show the picture.
struct Tiles {
    QSet<int> onPanel, drawn;
};
// Cell i lies in column i % 10 and row i / 10, and its middle pixel stands for the whole cell.
// With tiles 180 twips wide at 96 dots per inch, cell 23 is sampled at 180 * 3 + 90 = 630 twips,
// which is pixel 42 across.
Tiles tilesShown(Test_Nach& w, const QImage& picture, int tileW, int tileH) {
    Tiles t;
    const QSize inner = w.pictureViewer().Picture_T()->innerRect().size();
    const double dx = w.logicalDpiX(), dy = w.logicalDpiY();
    for (int i = 0; i < kRevealTiles; ++i) {
        const int x = twipsToPixels(tileW * (i % 10) + tileW / 2, dx);
        const int y = twipsToPixels(tileH * (i / 10) + tileH / 2, dy);
        // x and y count from the picture's corner, which the scroll bars push right and down
        // inside the panel. Their thickness is therefore added before the test against the inner
        // size, and cells cut off there are left out of both sets.
        if (w.pictureViewer().VScroll_T()->width() + x >= inner.width() ||
            w.pictureViewer().HScroll_T()->height() + y >= inner.height())
            continue;
        t.onPanel.insert(i);
        // The alpha bits are forced on so that the comparison rests on colour alone.
        if (shownAt(w, x, y) == (picture.pixel(x, y) | 0xff000000)) t.drawn.insert(i);
    }
    return t;
}

} // namespace

TEST(Reveal, AWholeRevealTileByTileWithTheClockStopped) {
    RevealRun r;
    Test_Nach& w = r.w();
    r.toQuestion(4);
    ASSERT_EQ(twipsPerPixelY(&w), 15);             // the figures below are for 96 dots per inch
    const QImage picture = gradient(120, 500, 60); // narrower, taller than the panel
    givePicture(r.content.store, PictureStore::Test_GraO, 4, picture);
    ASSERT_TRUE(w.runClock().isActive());

    click(w, QStringLiteral("cmdTest(2)"));
    const RunState& st = r.st();
    const PictureRecord& pic = w.pictureViewer().record();
    EXPECT_EQ(pic.Picture_Mode, 2);
    // The effect follows from the run's order values and the question number, which is why a
    // second showing can be expected to repeat it.
    EXPECT_EQ(pic.Reveal_Effect, revealEffect(st.order.Order_Step, 4, st.order.Order_Offset, 30));
    EXPECT_EQ(pic.Reveal_Step, 1);
    EXPECT_TRUE(w.pictureViewer().Timer2()->isActive());
    EXPECT_EQ(w.pictureViewer().Timer2()->interval(), 2);
    EXPECT_FALSE(w.runClock().isActive());
    EXPECT_FALSE(w.pictureViewer().Picture_T()->isHidden());
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.controls().cmdTest[4], w.pictureViewer().HScroll_T(), w.pictureViewer().VScroll_T(),
             w.pictureViewer().Picture_T()})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();

    // Tiles: a tenth of the picture across (1800 twips), a tenth of the panel down (3350).
    const int tileW = 180, tileH = 335;
    EXPECT_TRUE(
        tilesShown(w, picture, tileW, tileH).drawn.isEmpty()); // the direct call drew nothing
    const EffectOrder& order = effectOrder(pic.Reveal_Effect);
    // One tick short of the end, so that the state just before the last step can be checked. The
    // ticks are called directly, and none of them may move the test's seconds.
    for (int tick = 1; tick <= 99; ++tick) {
        const int seconds = st.clocks.Test_Clock;
        w.pictureViewer().Reveal_Tick();
        EXPECT_EQ(st.clocks.Test_Clock, seconds);
        if (tick == 50) {
            const Tiles half = tilesShown(w, picture, tileW, tileH);
            QSet<int> expected;
            // The effect's order gives each cell the step at which it appears, so after 50 ticks
            // exactly the cells with a value up to 50 must show the picture.
            for (int i : half.onPanel)
                if (order[static_cast<std::size_t>(i)] <= 50) expected.insert(i);
            // Without this, two empty sets would compare equal and prove nothing.
            EXPECT_FALSE(expected.isEmpty());
            EXPECT_EQ(half.drawn, expected);
            // The interval has grown from 2 to 102 over 50 ticks, so the reveal slows down as it
            // goes.
            EXPECT_EQ(w.pictureViewer().Timer2()->interval(), 102);
        }
    }
    EXPECT_TRUE(w.pictureViewer().Timer2()->isActive());
    EXPECT_FALSE(w.pictureViewer().Picture_T()->isEnabled());

    w.pictureViewer().Reveal_Tick(); // step 100: the ordinary view
    EXPECT_FALSE(w.pictureViewer().Timer2()->isActive());
    EXPECT_TRUE(w.runClock().isActive());
    for (QWidget* c : std::initializer_list<QWidget*>{w.pictureViewer().HScroll_T(),
                                                      w.pictureViewer().VScroll_T(),
                                                      w.pictureViewer().Picture_T()})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(w.controls().cmdTest[4]->isEnabled()); // until the clock's next second
    // Called by hand in place of waiting a second; this tick is what gives the button back.
    w.runClock().Timer1_Timer();
    EXPECT_TRUE(w.controls().cmdTest[4]->isEnabled());
    EXPECT_EQ(shownAt(w, 50, 150), picture.pixel(50, 150));
    // The scroll range is in twips: 500 pixels of 15 twips make 7500, less the 3320 in view,
    // leaving 4180.
    EXPECT_EQ(w.pictureViewer().VScroll_T()->maximum(), 7500 - 3320);

    // The same question later: the same effect, from the designed pace again.
    const int effect = pic.Reveal_Effect;
    click(w, QStringLiteral("cmdTest(2)"));
    EXPECT_EQ(pic.Reveal_Effect, effect);
    EXPECT_EQ(w.pictureViewer().Timer2()->interval(), 2);
    for (int tick = 1; tick <= 100; ++tick)
        w.pictureViewer().Reveal_Tick();
    EXPECT_FALSE(w.pictureViewer().Timer2()->isActive());
}

TEST(Reveal, AQuestionChangeEndsTheReveal) {
    RevealRun r;
    Test_Nach& w = r.w();
    const QImage questionPicture = gradient(300, 300, 170);
    // Question 1's own picture is stored while that question is still on screen, ready for the
    // return to it.
    givePicture(r.content.store, PictureStore::Test_GraW, 1, questionPicture);
    r.toQuestion(2);
    givePicture(r.content.store, PictureStore::Test_GraO, 2, gradient(300, 300, 30));
    click(w, QStringLiteral("cmdTest(2)"));
    for (int tick = 1; tick <= 30; ++tick)
        w.pictureViewer().Reveal_Tick();
    // Thirty ticks must leave the reveal unfinished, otherwise the question change below would
    // have nothing to end.
    ASSERT_TRUE(w.pictureViewer().Timer2()->isActive());

    // Back to question 1: the reveal ends and question 1's panel is drawn as usual.
    click(w, QStringLiteral("cmdTest(3)"));
    ASSERT_EQ(r.st().Nav[nav::OnScreen], 1);
    EXPECT_FALSE(w.pictureViewer().Timer2()->isActive());
    EXPECT_TRUE(w.runClock().isActive());
    EXPECT_TRUE(w.pictureViewer().Picture_T()->isEnabled());
    EXPECT_TRUE(w.pictureViewer().HScroll_T()->isEnabled());
    EXPECT_EQ(r.w().pictureViewer().record().Picture_Mode, 1);
    EXPECT_EQ(shownAt(w, 3, 3), questionPicture.pixel(3, 3));
    // The step count is kept from before the late tick, so that a tick which advances the record
    // without drawing is noticed too.
    const int steps = r.w().pictureViewer().record().Reveal_Step;
    w.pictureViewer().Reveal_Tick(); // a late tick does nothing
    EXPECT_EQ(r.w().pictureViewer().record().Reveal_Step, steps);
    EXPECT_EQ(shownAt(w, 3, 3), questionPicture.pixel(3, 3));
}

TEST(Reveal, OffTheExplanationPictureAppearsAtOnce) {
    // Only 0 and -1 are tried: a negative value must count as off like zero, so a plain test for
    // nonzero would fail here.
    for (const int reveal : {0, -1}) {
        Started r([reveal](ConfigSettings& s) {
            s.values[cfg::TrainingMode] = 1;
            s.values[cfg::RevealPictures] = static_cast<std::int16_t>(reveal);
        });
        Test_Nach& w = r.window();
        const QImage picture = gradient(200, 200, 80);
        givePicture(r.content.store, PictureStore::Test_GraO, 1, picture);
        click(w, QStringLiteral("Otgowor_E(3)"));
        click(w, QStringLiteral("cmdTest(2)"));
        EXPECT_FALSE(w.pictureViewer().Timer2()->isActive());
        EXPECT_TRUE(w.runClock().isActive());
        // No Reveal_Tick has been called, so the pixel can match only if the click itself drew the
        // picture.
        EXPECT_EQ(shownAt(w, 77, 88), picture.pixel(77, 88));
    }
}
