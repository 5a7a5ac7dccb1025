// The colour and font dialog on the main window's appearance list, and the window painted
// from the list after "Запис".
#include "appearance/appearance.h"
#include "support/gui_driver.h"
#include "support/window_harness.h"
#include "window/controls.h"
#include "window/cwiat.h"
#include "window/picture_box.h"
#include "window/picture_viewer.h"

#include <QAction>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

using namespace izpit;
using namespace izpit::testing;

namespace {

// A started window whose font rows are real fonts with Cyrillic letters, enough of them after
// the first 18 for the designed skip.
struct Appearing : Harness {
    // The setting and the fonts go in before start(), because the window takes them up while
    // starting. The 18 placeholders use up the skip, which leaves the five real names for the
    // dialog's font list.
    Appearing() {
        settings.values[cfg::AllowAppearance] = 1;
        platform.fonts = QStringList(18, QStringLiteral("Skipped"));
        platform.fonts << QStringLiteral("DejaVu Sans") << QStringLiteral("Liberation Serif")
                       << QStringLiteral("Times New Roman") << QStringLiteral("DejaVu Serif")
                       << QStringLiteral("Liberation Sans");
        EXPECT_TRUE(start());
    }
    // A reference, not a copy: the dialog is built on it, so a save is seen in the window's own
    // list.
    QStringList& list() { return window().appearanceList(); }
};

// setValue emits valueChanged only when the value differs, so moving a slider to where it already
// stands triggers nothing in the dialog.
void moveSlider(Cwiat& d, int i, int value) {
    QSlider* s = control<QSlider>(d, QStringLiteral("Slider1(%1)").arg(i));
    s->setFocus();
    s->setValue(value); // as dragging or the arrow keys do
}

} // namespace

TEST(ColourDialog, OpensOnTheCurrentFormColour) {
    Appearing h;
    Cwiat d(h.list());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Формиране на цвят/избор на шрифт"));
    EXPECT_TRUE(control<QRadioButton>(d, QStringLiteral("Option1(0)"))->isChecked());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(control<QSlider>(d, QStringLiteral("Slider1(%1)").arg(i))->value(),
                  (std::array<int, 3>{65, 0, 0})[std::size_t(i)]);
    EXPECT_EQ(control<QLabel>(d, QStringLiteral("Label_Cv(3)"))->text(),
              QStringLiteral("Цвят в 10/16-тичен код = 65 /H41"));
    EXPECT_EQ(control<QLabel>(d, QStringLiteral("Label_ST(0)"))->text(), QStringLiteral("65"));
    EXPECT_EQ(backColour(&d), 65u);
    // The dialog previews the stored colours as it opens: the second option button and the sample
    // box both carry the text background, 1984018.
    EXPECT_EQ(backColour(d.Option1[1]), 1984018u);
    EXPECT_EQ(backColour(d.Text_Cv), 1984018u);
    EXPECT_EQ(foreColour(d.Text_Cv), 13553353u);
    EXPECT_EQ(d.List_font[1]->currentItem()->text(), QStringLiteral("12"));
    // Sorting puts DejaVu Sans first, and other tests count on it when they choose row 0.
    EXPECT_EQ(d.List_font[0]->count(), 5); // the font rows, sorted
    EXPECT_EQ(d.List_font[0]->item(0)->text(), QStringLiteral("DejaVu Sans"));
}

// Every caption is read whole, also the colour code of white, its longest.
TEST(ColourDialog, EveryLabelShowsItsWholeText) {
    Appearing h;
    Cwiat d(h.list());
    for (int i = 0; i < 3; ++i)
        moveSlider(d, i, 255);
    ASSERT_EQ(control<QLabel>(d, QStringLiteral("Label_Cv(3)"))->text(),
              QStringLiteral("Цвят в 10/16-тичен код = 16777215 /HFFFFFF"));
    // findChildren searches the whole widget tree, so labels inside frames are measured too. Each
    // text is measured in the label's own font against the width left inside its frame and
    // margins.
    for (const QLabel* l : d.findChildren<QLabel*>())
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width())
            << l->objectName().toStdString() << " " << l->text().toStdString();
}

TEST(ColourDialog, SaveWithoutChangesStoresTheDialogsOwnFont) {
    Appearing h;
    // A copy taken before the dialog exists; h.list() itself changes on saving.
    const QStringList before = h.list();
    Cwiat d(h.list());
    d.mnuZapis->trigger();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    QStringList expected = before;
    // Only the font name row may differ. All other rows must come back as the same text after
    // being turned into numbers and written out again.
    expected[look::FontName] = QStringLiteral("Times New Roman");
    EXPECT_EQ(h.list(), expected);
}

TEST(ColourDialog, EachSliderChangesOnlyItsTarget) {
    for (int t = 0; t < kColourTargets; ++t) {
        // A new window for each target, so that colours saved in the previous round do not count
        // as stored ones here.
        Appearing h;
        const QStringList before = h.list();
        Cwiat d(h.list());
        // Choosing a target must load its components into the sliders without altering any colour;
        // the sliders are moved only after that is checked.
        click(d, QStringLiteral("Option1(%1)").arg(t));
        // The sliders show the target's stored components.
        const std::array<int, 3> stored = targetComponents(loadDialogValues(before), t);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(d.Slider1[std::size_t(i)]->value(), stored[std::size_t(i)]) << t;
        moveSlider(d, 0, 10);
        moveSlider(d, 1, 20);
        moveSlider(d, 2, 30);
        // 10 + 5120 + 1966080 = 1971210, with red in the lowest byte.
        const std::uint32_t mixed = 10 + 256 * 20 + 65536 * 30;
        EXPECT_EQ(backColour(d.Option1[std::size_t(t)]), mixed) << t;
        EXPECT_EQ(backColour(d.picColor), mixed) << t;
        // The first three targets also colour a part of the dialog itself: its background, then
        // the sample text's background and its letters. The fourth shows only on its option button
        // and in picColor.
        if (t == 0) {
            EXPECT_EQ(backColour(&d), mixed);
        }
        if (t == 1) {
            EXPECT_EQ(backColour(d.Text_Cv), mixed);
        }
        if (t == 2) {
            EXPECT_EQ(foreColour(d.Text_Cv), mixed);
        }
        d.mnuZapis->trigger();
        for (int row = 3; row < look::FirstFont; ++row) {
            // Row 9 gives (9 - 3) / 4 = 1, the second target, and (9 - 3) % 4 = 2, its green, so
            // 20 is expected when t is 1. Row 7 is 4 * 1 + 3 and holds the whole code. Rows of
            // other targets must keep their old text.
            const int target = (row - 3) / 4;
            const QString want = target != t        ? before[row]
                                 : row == 4 * t + 3 ? QString::number(mixed)
                                                    : QString::number(10 * ((row - 3) % 4));
            EXPECT_EQ(h.list()[row], want) << "target " << t << " row " << row;
        }
    }
}

TEST(ColourDialog, SizeChoiceAndCancel) {
    Appearing h;
    {
        Cwiat d(h.list());
        d.List_font[1]->setCurrentRow(3); // "11"
        // The choice is in the dialog's values at once, but reaches the list only with the save
        // below.
        EXPECT_EQ(d.values()[look::FontSize], 11);
        d.mnuZapis->trigger();
    }
    EXPECT_EQ(h.list()[look::FontSize], QStringLiteral("11"));
    // "Отказ" and the close box leave the list exactly as it was.
    const QStringList before = h.list();
    {
        Cwiat d(h.list());
        d.List_font[1]->setCurrentRow(0);
        // Size, target and colour are all changed before cancelling, so a write made too early in
        // any of them would show in the final comparison.
        click(d, QStringLiteral("Option1(2)"));
        moveSlider(d, 1, 200);
        d.mnuOtkaz->trigger();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    {
        Cwiat d(h.list());
        moveSlider(d, 2, 99);
        // Shown first, because QDialog turns a close into a rejection only while it is visible.
        d.show();
        d.close();
    }
    EXPECT_EQ(h.list(), before);
}

TEST(ColourDialog, SavedAppearanceReachesEveryControl) {
    Appearing h;
    Test_Nach& w = h.window();
    // Remembered so that the last check can tell that this box kept its letter colour.
    const std::uint32_t boxesBefore = foreColour(w.controls().Text_Dru[1]);
    // The menu opens the dialog modally; a student sets every target and saves.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<Cwiat*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // In target order, with blue in the highest byte: 0x102030 means red 0x30, green 0x20 and
        // blue 0x10.
        const std::uint32_t colours[] = {0x102030, 0x405060, 0xF0E0D0, 0x00FF00};
        for (int t = 0; t < kColourTargets; ++t) {
            click(*d, QStringLiteral("Option1(%1)").arg(t));
            // Slider i takes byte i of the colour, counted from the lowest; for 0x102030 the
            // sliders get 48, 32 and 16.
            for (int i = 0; i < 3; ++i)
                moveSlider(*d, i, int((colours[t] >> (8 * i)) & 0xFF));
        }
        d->List_font[0]->setCurrentRow(0); // DejaVu Sans
        d->List_font[1]->setCurrentRow(6); // 14
        d->mnuZapis->trigger();
    });
    w.controls().mnu_cwiat_fint->trigger();
    // The form colour has to reach the window, both marking frames and the picture area, which do
    // not share one type, hence the casts.
    for (QWidget* c : {static_cast<QWidget*>(&w), static_cast<QWidget*>(w.controls().Frame[1]),
                       static_cast<QWidget*>(w.controls().Frame[2]),
                       static_cast<QWidget*>(w.pictureViewer().Picture_T())})
        EXPECT_EQ(backColour(c), 0x102030u) << c->objectName().toStdString();
    for (QPlainTextEdit* box : w.controls().Text_otg) {
        EXPECT_EQ(backColour(box), 0x405060u) << box->objectName().toStdString();
        EXPECT_EQ(foreColour(box), 0xF0E0D0u) << box->objectName().toStdString();
        EXPECT_EQ(box->font().family(), QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(box->font().pointSizeF(), 14);
    }
    // Applying a family and a size must not replace the whole font, or these two boxes would lose
    // their designed style.
    EXPECT_TRUE(w.controls().Text_otg[0]->font().bold());   // the question box stays bold
    EXPECT_TRUE(w.controls().Text_otg[7]->font().italic()); // the explanation box italic
    for (QPushButton* b : w.controls().cmdTest)
        EXPECT_EQ(backColour(b), 0x00FF00u) << b->objectName().toStdString();
    EXPECT_EQ(foreColour(w.controls().Text_Dru[1]), boxesBefore); // no other control takes part
}

// Closed, the dialog leaves the keyboard to the test again, also without a window manager.
TEST(ColourDialog, TheKeyboardComesBackToTheWindow) {
    Appearing h;
    Test_Nach& w = h.window();
    showActive(w);
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<Cwiat*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->mnuOtkaz->trigger();
    });
    w.controls().mnu_cwiat_fint->trigger();
    // Activation arrives through the event loop, so the focus can be read only after this wait.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(QApplication::focusWidget(), w.controls().Text_Dru[0]);
}

TEST(ColourDialog, AFontWithoutCyrillicLeavesTheBoxesTheirFont) {
    Appearing h;
    Test_Nach& w = h.window();
    const QString designed = w.controls().Text_otg[3]->font().family();
    // Both names go through the same window with no reset between them, so the second also checks
    // that the first left nothing behind.
    for (const QString& name : {QStringLiteral("No Such Font"), QStringLiteral("Skipped")}) {
        // Written straight into the list, since the dialog offers only the names it was given;
        // Apply_Appearance then reads it as after a save.
        w.appearanceList()[look::FontName] = name;
        w.Apply_Appearance();
        EXPECT_EQ(w.controls().Text_otg[3]->font().family(), designed) << name.toStdString();
    }
}

TEST(ColourDialog, MenuDisabledByTheSetting) {
    // The plain harness, which unlike Appearing does not switch AllowAppearance on.
    Harness h;
    ASSERT_TRUE(h.start());
    EXPECT_FALSE(h.window().controls().mnu_cwiat_fint->isEnabled());
}
