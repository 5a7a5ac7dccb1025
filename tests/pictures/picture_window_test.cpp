// The picture panel, its bars and the enlarged view, driven through the window.
#include "lang/basic.h"
#include "pictures/picture_support.h"
#include "support/gui_driver.h"
#include "window/controls.h"
#include "window/enlarged_view.h"
#include "window/picture_viewer.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

using namespace izpit;
using namespace izpit::testing;

namespace {

int px(const Test_Nach& w, int twips) {
    return twipsToPixels(twips, w.logicalDpiX());
}

} // namespace

TEST(PictureViewer, DecodedWhenFirstShownNotAtStartUp) {
    Harness h;
    ContentStore& store = h.content.store;
    // Question 4 gets the bytes of the picture file, as the embedded test keeps them.
    QFile file(fixturePath(QStringLiteral("small/pic.png")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    store.setPictureData(PictureStore::Test_GraW, 4, file.readAll());
    setFlag(store, ListName::GraW_Flags, 4, QStringLiteral("1"));
    h.settings.values[cfg::AllowSkip] = 1;
    ASSERT_TRUE(h.start());
    Test_Nach& w = h.window();
    EXPECT_TRUE(w.pictureViewer().Picture_T()->isHidden());
    EXPECT_EQ(w.pictureViewer().record().Picture_Mode, 0);
    EXPECT_EQ(w.pictureViewer().record().Effect_Count, 30);
    EXPECT_FALSE(store.isDecoded(PictureStore::Test_GraW, 1));
    EXPECT_FALSE(store.isDecoded(PictureStore::Test_GraW, 4));

    enterDetails(w, QStringLiteral("Ана Иванова"), QStringLiteral(" 7"), QStringLiteral("10б"));
    EXPECT_FALSE(w.pictureViewer().Picture_T()->isHidden());
    EXPECT_EQ(w.pictureViewer().record().Picture_Mode, 1);
    EXPECT_TRUE(store.isDecoded(PictureStore::Test_GraW, 1));
    EXPECT_FALSE(store.isDecoded(PictureStore::Test_GraW, 4));
    const QImage& one = store.picture(PictureStore::Test_GraW, 1);
    for (const QPoint p : {QPoint(0, 0), QPoint(30, 7), QPoint(100, 120)})
        EXPECT_EQ(shownAt(w, p.x(), p.y()), one.pixel(p) | 0xff000000) << p.x() << "," << p.y();

    // Question 2 is flagged but its slot holds nothing: no panel.
    setFlag(store, ListName::GraW_Flags, 2, QStringLiteral("2"));
    h.platform.expectMessage(18, MessageAnswer::Yes);
    w.run().Next_Question();
    EXPECT_EQ(w.state().Nav[nav::OnScreen], 2);
    EXPECT_TRUE(w.pictureViewer().Picture_T()->isHidden());
    EXPECT_EQ(w.pictureViewer().record().Picture_Mode, 0);

    // Bytes that do not decode count as no picture as well.
    store.setPictureData(PictureStore::Test_GraW, 3, QByteArray("\x89PNG\r\n\x1a\n broken", 16));
    setFlag(store, ListName::GraW_Flags, 3, QStringLiteral("1"));
    h.platform.expectMessage(18, MessageAnswer::Yes);
    h.platform.expectMessage(27); // question 3 asks for an argument
    w.run().Next_Question();
    EXPECT_EQ(w.state().Nav[nav::OnScreen], 3);
    EXPECT_TRUE(w.pictureViewer().Picture_T()->isHidden());
    EXPECT_TRUE(h.platform.allExpectedShown());
}

TEST(PictureViewer, NextPicturesAreDecodedWhileAQuestionIsRead) {
    Harness h;
    ContentStore& store = h.content.store;
    QFile file(fixturePath(QStringLiteral("small/pic.png")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (int k : {2, 3}) {
        store.setPictureData(PictureStore::Test_GraW, k, bytes);
        setFlag(store, ListName::GraW_Flags, k, QStringLiteral("1"));
    }
    store.setPictureData(PictureStore::Test_GraO, 1, bytes);
    setFlag(store, ListName::GraO_Flags, 1, QStringLiteral("1"));
    ASSERT_TRUE(h.start());
    QApplication::processEvents();
    EXPECT_FALSE(store.isDecoded(PictureStore::Test_GraW, 2)) << "not on the start screen";

    enterDetails(h.window(), QStringLiteral("Ана Иванова"), QStringLiteral(" 7"),
                 QStringLiteral("10б"));
    QApplication::processEvents();
    EXPECT_TRUE(store.isDecoded(PictureStore::Test_GraO, 1));  // this question's explanation
    EXPECT_TRUE(store.isDecoded(PictureStore::Test_GraW, 2));  // the next question's
    EXPECT_FALSE(store.isDecoded(PictureStore::Test_GraW, 3)); // not further ahead
}

TEST(PictureViewer, BarsRangeOverThePicture) {
    Started r;
    Test_Nach& w = r.window();
    ASSERT_EQ(twipsPerPixelX(&w), 15); // the figures below are for 96 dots per inch
    // The panel's inner area is 3370 x 3320 twips (a pixel of border on each side).
    const struct {
        int width, height; // pixels
        int hMax, hStep, vMax, vStep;
    } cases[] = {
        {200, 200, 10, 1, 10, 1},         // fits
        {225, 222, 10, 1, 10, 1},         // 5 and 10 twips over
        {226, 223, 20, 2, 25, 2},         // 20 and 25 over: steps of a tenth
        {292, 290, 1010, 101, 1030, 103}, // about 1000 over
        {3000, 100, 32767, 3276, 10, 1},  // beyond the 16-bit range: clipped
    };
    for (const auto& c : cases) {
        givePicture(r.content.store, PictureStore::Test_GraW, 1, gradient(c.width, c.height));
        w.pictureViewer().Show_Question_Picture();
        EXPECT_EQ(w.pictureViewer().HScroll_T()->maximum(), c.hMax) << c.width;
        EXPECT_EQ(w.pictureViewer().HScroll_T()->singleStep(), c.hStep) << c.width;
        EXPECT_EQ(w.pictureViewer().HScroll_T()->pageStep(), c.hStep) << c.width;
        EXPECT_EQ(w.pictureViewer().VScroll_T()->maximum(), c.vMax) << c.height;
        EXPECT_EQ(w.pictureViewer().VScroll_T()->singleStep(), c.vStep) << c.height;
        EXPECT_EQ(w.pictureViewer().VScroll_T()->pageStep(), c.vStep) << c.height;
        EXPECT_EQ(w.pictureViewer().HScroll_T()->minimum(), 0);
    }
    // The oversized picture is seen through the panel like any other.
    w.pictureViewer().HScroll_T()->setValue(30000);
    EXPECT_EQ(shownAt(w, 5, 5), gradient(3000, 100).pixel(px(w, 30000) + 5, 5));

    // Positions are kept; one beyond a new maximum goes to the maximum.
    givePicture(r.content.store, PictureStore::Test_GraW, 1, gradient(292, 290));
    w.pictureViewer().Show_Question_Picture();
    EXPECT_EQ(w.pictureViewer().HScroll_T()->value(), 1010);
    w.pictureViewer().VScroll_T()->setValue(600);
    givePicture(r.content.store, PictureStore::Test_GraW, 1, gradient(600, 600));
    w.pictureViewer().Show_Question_Picture();
    EXPECT_EQ(w.pictureViewer().VScroll_T()->value(), 600);
}

TEST(PictureViewer, MovingABarRedrawsTheView) {
    Started r;
    Test_Nach& w = r.window();
    const QImage big = gradient(600, 500, 7);
    givePicture(r.content.store, PictureStore::Test_GraW, 1, big);
    w.pictureViewer().Show_Question_Picture();
    w.show(); // the view drawn before the window first shows stays
    QCoreApplication::processEvents();
    EXPECT_EQ(shownAt(w, 4, 4), big.pixel(4, 4));

    // A click on the bar's track pages by a tenth of the range.
    QScrollBar* h = w.pictureViewer().HScroll_T();
    QTest::mouseClick(h, Qt::LeftButton, {}, QPoint(h->width() - h->height() - 4, h->height() / 2));
    ASSERT_EQ(h->value(), h->pageStep());
    EXPECT_EQ(shownAt(w, 4, 4), big.pixel(px(w, h->value()) + 4, 4));
    // A click on the arrow moves by the small step; the view follows at once.
    QScrollBar* v = w.pictureViewer().VScroll_T();
    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(v->width() / 2, v->height() - 3));
    ASSERT_EQ(v->value(), v->singleStep());
    EXPECT_EQ(shownAt(w, 4, 4), big.pixel(px(w, h->value()) + 4, px(w, v->value()) + 4));

    // A repaint shows the same view.
    w.pictureViewer().Picture_T()->repaint();
    EXPECT_EQ(shownAt(w, 9, 9), big.pixel(px(w, h->value()) + 9, px(w, v->value()) + 9));
}

TEST(PictureViewer, EnlargedViewOpensOverAPictureThatDoesNotFit) {
    Started r;
    Test_Nach& w = r.window();
    givePicture(r.content.store, PictureStore::Test_GraW, 1, gradient(150, 120));
    w.pictureViewer().Show_Question_Picture();
    QTest::mouseClick(w.pictureViewer().Picture_T(), Qt::LeftButton, {}, QPoint(120, 150));
    EXPECT_EQ(w.pictureViewer().Test_GraO(), nullptr); // the whole picture is in the panel

    const QImage big = gradient(500, 400);
    givePicture(r.content.store, PictureStore::Test_GraW, 1, big);
    w.pictureViewer().Show_Question_Picture();
    QTest::mouseClick(w.pictureViewer().Picture_T(), Qt::LeftButton, {}, QPoint(120, 150));
    ASSERT_NE(w.pictureViewer().Test_GraO(), nullptr);
    EnlargedView* view = w.pictureViewer().Test_GraO();
    EXPECT_EQ(view->objectName(), QStringLiteral("Test_GraO"));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Максимален размер на графиката"));
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(view->isModal());
    EXPECT_EQ(backColour(view), 134u);
    auto* picture = view->findChild<QLabel*>(QStringLiteral("Grafika(0)"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pos(), QPoint(0, 0));
    EXPECT_EQ(picture->size(), QSize(500, 400));
    EXPECT_EQ(picture->pixmap().toImage().pixel(321, 123), big.pixel(321, 123));
    EXPECT_EQ(view->size(), QSize(500 + px(w, 150), 400 + px(w, 350)));

    // Closed by the student and opened again from the keyboard and from the accessibility
    // interface: the same window, refilled with the picture shown now.
    view->close();
    givePicture(r.content.store, PictureStore::Test_GraW, 1, gradient(300, 700, 99));
    w.pictureViewer().Show_Question_Picture();
    w.pictureViewer().Picture_T()->setFocus();
    QTest::keyClick(w.pictureViewer().Picture_T(), Qt::Key_Space);
    EXPECT_EQ(w.pictureViewer().Test_GraO(), view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(picture->size(), QSize(300, 700));
    view->close();
    QAccessibleInterface* panel =
        QAccessible::queryAccessibleInterface(w.pictureViewer().Picture_T());
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->actionInterface(), nullptr);
    panel->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    for (int i = 0; i < 100 && !view->isVisible(); ++i) // the press is shown for a moment
        QTest::qWait(10);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(w.findChildren<EnlargedView*>().size(), 1);
}

// A student on the keyboard alone closes the view with Escape and is back in the test.
TEST(PictureViewer, EscapeClosesTheEnlargedView) {
    Started r;
    Test_Nach& w = r.window();
    showActive(w);
    givePicture(r.content.store, PictureStore::Test_GraW, 1, gradient(500, 400));
    w.pictureViewer().Show_Question_Picture();
    w.pictureViewer().Picture_T()->setFocus();
    QTest::keyClick(w.pictureViewer().Picture_T(), Qt::Key_Space);
    ASSERT_NE(w.pictureViewer().Test_GraO(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.pictureViewer().Test_GraO()));
    QTest::keyClick(w.pictureViewer().Test_GraO(), Qt::Key_Escape);
    EXPECT_FALSE(w.pictureViewer().Test_GraO()->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(focusName(), QStringLiteral("Picture_T"));
}

TEST(PictureViewer, ExplanationPictureReplacesTheQuestionPicture) {
    Started r([](ConfigSettings& s) {
        s.values[cfg::TrainingMode] = 1;
        s.values[cfg::AllowBack] = 1;
    });
    Test_Nach& w = r.window();
    ContentStore& store = r.content.store;
    const QImage question = gradient(400, 400, 10), explanation = gradient(400, 400, 200);
    givePicture(store, PictureStore::Test_GraW, 1, question);
    w.pictureViewer().Show_Question_Picture();
    w.pictureViewer().HScroll_T()->setValue(300);
    click(w, QStringLiteral("Otgowor_E(3)"));

    // Without an explanation picture (or with its flag but no picture) the panel stays as it was.
    setFlag(store, ListName::GraO_Flags, 1, QStringLiteral("1"));
    click(w, QStringLiteral("cmdTest(2)"));
    EXPECT_EQ(w.pictureViewer().record().Picture_Mode, 1);
    EXPECT_FALSE(w.pictureViewer().Picture_T()->isHidden());
    EXPECT_EQ(w.pictureViewer().HScroll_T()->value(), 300);
    EXPECT_EQ(shownAt(w, 2, 2), question.pixel(px(w, 300) + 2, 2));

    givePicture(store, PictureStore::Test_GraO, 1, explanation);
    click(w, QStringLiteral("cmdTest(2)"));
    EXPECT_EQ(w.pictureViewer().record().Picture_Mode, 2);
    EXPECT_FALSE(w.pictureViewer().Timer2()->isActive()); // no reveal asked for
    EXPECT_EQ(shownAt(w, 2, 2), explanation.pixel(px(w, 300) + 2, 2));

    // Away and back: the question picture again.
    w.run().Next_Question();
    EXPECT_EQ(w.state().Nav[nav::OnScreen], 2);
    EXPECT_TRUE(w.pictureViewer().Picture_T()->isHidden());
    w.run().Previous_Question();
    EXPECT_EQ(w.state().Nav[nav::OnScreen], 1);
    EXPECT_EQ(w.pictureViewer().record().Picture_Mode, 1);
    EXPECT_EQ(shownAt(w, 2, 2), question.pixel(px(w, 300) + 2, 2));

    // An explanation of a question without any picture hides the panel.
    givePicture(store, PictureStore::Test_GraW, 1, QImage());
    givePicture(store, PictureStore::Test_GraO, 1, QImage());
    w.run().Show_Explanation();
    EXPECT_TRUE(w.pictureViewer().Picture_T()->isHidden());
}
