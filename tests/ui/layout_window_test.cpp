// The proportional layout read back from the widgets: at the designed size, at double size, for
// 4, 5 and 6 options, and the window shown maximised.
#include "appearance/layout.h"
#include "support/window_harness.h"
#include "window/controls.h"
#include "window/picture_box.h"
#include "window/picture_viewer.h"
#include "window/progress_bars.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

using namespace izpit;
using namespace izpit::testing;

namespace {

// The designed drawing area in pixels at the test screen's 96 dots per inch (15 twips each).
constexpr int kDesignedWidthPx = 11880 / 15;
constexpr int kDesignedHeightPx = 8310 / 15;

// Single precision leaves a few thousandths of a twip.
constexpr double kTol = 0.05;

void expectPlace(QWidget* w, double left, double top, double width, double height) {
    const QRectF g = twipsGeometry(w);
    EXPECT_NEAR(g.left(), left, kTol) << w->objectName().toStdString();
    EXPECT_NEAR(g.top(), top, kTol) << w->objectName().toStdString();
    EXPECT_NEAR(g.width(), width, kTol) << w->objectName().toStdString();
    EXPECT_NEAR(g.height(), height, kTol) << w->objectName().toStdString();
}

// Gives the drawing area (below the menu bar) this size in pixels.
void resizeArea(Test_Nach& w, int width, int height) {
    w.resize(width, height + w.menuBar()->height());
    ASSERT_EQ(w.centralWidget()->size(), QSize(width, height));
}

struct Laid : Harness {
    explicit Laid(int options = 4, int singleChoice = 1) {
        QStringList identity = content.store.rows(ListName::List_awtori, 0);
        identity[OptionsRow] = QString::number(options);
        content.store.setRows(ListName::List_awtori, 0, identity);
        settings.values[cfg::SingleChoiceButtons] = static_cast<std::int16_t>(singleChoice);
        EXPECT_TRUE(start());
        window().show();
    }
};

} // namespace

TEST(Layout, CapturedAtTheDesignedDrawingArea) {
    Laid h;
    Test_Nach& w = h.window();
    resizeArea(w, kDesignedWidthPx, kDesignedHeightPx);
    EXPECT_FLOAT_EQ(w.scaleWidth(), 11880);
    EXPECT_FLOAT_EQ(w.scaleHeight(), 8310);
    const LayoutRecord& layout = w.layoutRecord();
    EXPECT_EQ(layout.Bar_Ratio_Row, 42);
    // Row 0 is the question box, row 48 the last shape; the rows after it stay empty.
    EXPECT_FLOAT_EQ(layout.Layout_Ratios[0][0], 11880.0f / 1260);
    EXPECT_FLOAT_EQ(layout.Layout_Ratios[0][1], 8310.0f / 20);
    EXPECT_FLOAT_EQ(layout.Layout_Ratios[48][2], 11880.0f / 20);
    EXPECT_EQ(layout.Layout_Ratios[49], (LayoutRow{0, 0, 0, 0}));

    // Each control back at its designed place; the frame's height is the one start-up set.
    expectPlace(w.controls().Text_otg[0], 1260, 20, 10155, 1350);
    expectPlace(w.controls().cmdTest[4], 4450, 6600, 690, 400);
    expectPlace(w.controls().Otgowor_E[5], 80, 3480, 200, 250);
    expectPlace(w.controls().Otgowor_M[2], 150, 1560, 200, 285);
    expectPlace(w.controls().Label1[2], 11400, 240, 700, 6300);
    expectPlace(w.controls().Text_Dru[4], 3650, 7500, 6300, 400);
    expectPlace(w.controls().Frame[1], 840, 800, 360, 2080 * 4);
    expectPlace(w.pictureViewer().Picture_T(), 150, 4680, 3400, 3350);
    expectPlace(w.pictureViewer().VScroll_T(), 1, 100, 150, 3250);
    expectPlace(w.progressBars().Shape_Lenta()[6], 3720, 7950, 20, 200);
    // The lowest controls lie inside the drawing area, the saving bar too.
    for (QWidget* c : {static_cast<QWidget*>(w.controls().Label1[0]),
                       static_cast<QWidget*>(w.pictureViewer().Picture_T()),
                       static_cast<QWidget*>(w.progressBars().Shape_Lenta()[5]),
                       static_cast<QWidget*>(w.progressBars().Shape_Lenta()[6])})
        EXPECT_LT(c->geometry().bottom(), w.centralWidget()->height())
            << c->objectName().toStdString();
}

TEST(Layout, DoubleSizeDoublesEverythingButTheComboHeights) {
    Laid h;
    Test_Nach& w = h.window();
    const double comboHeight = twipsGeometry(w.controls().klas[0]).height();
    resizeArea(w, 2 * kDesignedWidthPx, 2 * kDesignedHeightPx);
    expectPlace(w.controls().Text_otg[0], 2520, 40, 20310, 2700);
    expectPlace(w.controls().Text_otg[3], 2520, 5600, 20310, 1440);
    expectPlace(w.controls().cmdTest[4], 8900, 13200, 1380, 800);
    expectPlace(w.controls().cmdTest[5], 22800, 13160, 750, 1080);
    expectPlace(w.controls().Otgowor_E[5], 160, 6960, 400, 500); // hidden, moved all the same
    expectPlace(w.controls().Otgowor_M[1], 300, 1680, 400, 570);
    expectPlace(w.controls().Label1[0], 20200, 15200, 3400, 800);
    expectPlace(w.controls().Text_Dru[0], 7300, 14100, 8600, 800);
    expectPlace(w.controls().Frame[2], 1440, 1600, 720, 7710); // the frame not in use
    expectPlace(w.pictureViewer().HScroll_T(), 300, 2, 6500, 300);
    expectPlace(w.progressBars().Shape_Lenta()[5], 7440, 15900, 13200, 390);
    const QRectF klas = twipsGeometry(w.controls().klas[1]);
    EXPECT_NEAR(klas.left(), 17900, kTol);
    EXPECT_NEAR(klas.top(), 14100, kTol);
    EXPECT_NEAR(klas.width(), 1800, kTol);
    EXPECT_DOUBLE_EQ(klas.height(), comboHeight);

    // Back to the designed size: the designed places again.
    resizeArea(w, kDesignedWidthPx, kDesignedHeightPx);
    expectPlace(w.controls().Text_otg[0], 1260, 20, 10155, 1350);
    expectPlace(w.progressBars().Shape_Lenta()[5], 3720, 7950, 6600, 195);
}

TEST(Layout, ExplanationBoxTakesTheFreeAnswerRows) {
    const struct {
        int options;
        double top, height; // designed size; double size gives twice these
    } cases[] = {
        {4, 4440, 600 + 1455}, // from the fifth answer box down
        {5, 4680, 600 + 1455}, // from the sixth
        {6, 4560, 1455},       // as designed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        Laid h(c.options);
        Test_Nach& w = h.window();
        resizeArea(w, kDesignedWidthPx, kDesignedHeightPx);
        expectPlace(w.controls().Text_otg[7], 3600, c.top, 7845, c.height);
        resizeArea(w, 2 * kDesignedWidthPx, 2 * kDesignedHeightPx);
        expectPlace(w.controls().Text_otg[7], 7200, 2 * c.top, 15690, 2 * c.height);
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(w.controls().Text_otg[i]->isHidden(), i > c.options) << i;
    }
}

TEST(Layout, OneMarkingFrameOnTheStartScreen) {
    for (const int singleChoice : {1, 0}) {
        SCOPED_TRACE(singleChoice);
        Laid h(4, singleChoice);
        EXPECT_EQ(h.window().controls().Frame[1]->isHidden(), singleChoice != 1);
        EXPECT_EQ(h.window().controls().Frame[2]->isHidden(), singleChoice == 1);
    }
}

TEST(Layout, ResizeBeforeTheCaptureLeavesTheDesign) {
    Harness h;
    Test_Nach& w = h.window();
    w.show();
    resizeArea(w, 2 * kDesignedWidthPx, 2 * kDesignedHeightPx);
    expectPlace(w.controls().Text_otg[0], 1260, 20, 10155, 1350);
    expectPlace(w.progressBars().Shape_Lenta()[4], 11500, 400, 250, 6000);
}

TEST(Layout, ShownMaximisedTheWindowFillsTheScreen) {
    Harness h;
    ASSERT_TRUE(h.start());
    Test_Nach& w = h.window();
    w.Show_Maximised();
    const QRect screen = w.screen()->availableGeometry();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry().contains(screen); }))
        << "window " << w.frameGeometry().width() << "x" << w.frameGeometry().height();
    // The controls follow the real drawing area: the question box keeps its share of it.
    const QSize area = w.centralWidget()->size();
    EXPECT_NEAR(w.controls().Text_otg[0]->width(), area.width() * 10155.0 / 11880, 1);
    EXPECT_NEAR(w.controls().Text_Dru[4]->geometry().bottom() + 1, area.height() * 7900.0 / 8310,
                1);
}
