// The clipboard lock and the popup of the help menu, through real keys and mouse presses.
#include "support/gui_driver.h"
#include "support/window_harness.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "window/controls.h"

using namespace izpit;
using namespace izpit::testing;

namespace {

struct Window : Harness {
    explicit Window(int allowCopy) {
        settings.values[cfg::AllowCopy] = static_cast<std::int16_t>(allowCopy);
        EXPECT_TRUE(start());
        window().show(); // the surface takes its place only in a shown window
    }
    Test_Nach& w() { return window(); }
};

void select(QPlainTextEdit* box, int from, int length) {
    QTextCursor c = box->textCursor();
    c.setPosition(from);
    c.setPosition(from + length, QTextCursor::KeepAnchor);
    box->setTextCursor(c);
}
// Sent to the box itself, as the window system delivers a press (without the context menu
// that the window system would open on a right press).
void press(QPlainTextEdit* box, Qt::MouseButton button) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5),
                  box->viewport()->mapToGlobal(QPointF(5, 5)), button, button, Qt::NoModifier);
    QApplication::sendEvent(box->viewport(), &e);
}
qsizetype selected(const QPlainTextEdit* box) {
    return box->textCursor().selectedText().size();
}

} // namespace

TEST(ClipboardLock, CtrlClearsTheSelectionAndTheClipboardOnlyWhenLocked) {
    for (const int allowCopy : {0, -3, 1}) {
        SCOPED_TRACE(allowCopy);
        const bool locked = allowCopy <= 0;
        Window h(allowCopy);
        Test_Nach& w = h.w();

        QPlainTextEdit* question = w.controls().Text_otg[0];
        select(question, 3, 10);
        question->setFocus();
        QTest::keyClick(question, Qt::Key_Shift); // another key: nothing
        EXPECT_EQ(selected(question), 10);
        EXPECT_EQ(h.platform.clipboardClears, 0);
        QTest::keyClick(question, Qt::Key_Control);
        EXPECT_EQ(selected(question), locked ? 0 : 10);
        EXPECT_EQ(h.platform.clipboardClears > 0, locked);

        // The name field, with the key arriving while the window sees it first.
        QLineEdit* name = control<QLineEdit>(w, QStringLiteral("Text_Dru(0)"));
        name->setFocus();
        typeText(name, QStringLiteral("Ана"));
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Control);
        EXPECT_EQ(name->hasSelectedText(), !locked);

        // A control without text: only the clipboard.
        const int clears = h.platform.clipboardClears;
        w.controls().cmdTest[0]->setFocus();
        QTest::keyClick(w.controls().cmdTest[0], Qt::Key_Control);
        EXPECT_EQ(h.platform.clipboardClears - clears, locked ? 1 : 0);
    }
}

TEST(ClipboardLock, MousePressesOnTheTextBoxes) {
    const struct {
        int allowCopy;
        Qt::MouseButton button;
        int length;
        bool cleared, emptied;
    } cases[] = {
        {0, Qt::RightButton, 5, true, true},   {0, Qt::RightButton, 2, true, true},
        {0, Qt::RightButton, 1, false, false}, {0, Qt::MiddleButton, 5, false, false},
        {1, Qt::RightButton, 5, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.allowCopy << " " << c.button << " " << c.length);
        Window h(c.allowCopy);
        QPlainTextEdit* box = h.w().controls().Text_otg[2];
        select(box, 0, c.length);
        box->setFocus();
        press(box, c.button);
        EXPECT_EQ(selected(box), c.cleared ? 0 : c.length);
        EXPECT_EQ(h.platform.clipboardClears, c.emptied ? 1 : 0);
    }
    // A left press on a box with a selection clears the selection of the box in focus.
    for (const int allowCopy : {0, 1}) {
        Window h(allowCopy);
        Test_Nach& w = h.w();
        select(w.controls().Text_otg[1], 0, 4);
        select(w.controls().Text_otg[7], 0, 1);
        setBoxText(w.controls().Text_otg[7], QStringLiteral("Помощ към въпроса"));
        select(w.controls().Text_otg[7], 2, 6);
        w.controls().Text_otg[7]->setFocus();
        press(w.controls().Text_otg[1], Qt::LeftButton);
        EXPECT_EQ(selected(w.controls().Text_otg[7]), allowCopy > 0 ? 6 : 0) << allowCopy;
        EXPECT_EQ(h.platform.clipboardClears, 0);
    }
}

TEST(HelpPopup, RightClickOnTheSurfaceEmptiesTheClipboardWhenTheMenuCloses) {
    for (const int allowCopy : {0, 1}) {
        Window h(allowCopy);
        Test_Nach& w = h.w();
        QWidget* area = w.centralWidget();
        ASSERT_EQ(area->childAt(QPoint(5, 5)), nullptr);
        QWidget* popup = nullptr;
        int clearsWhileOpen = -1;
        QTimer::singleShot(0, [&] {
            popup = QApplication::activePopupWidget();
            clearsWhileOpen = h.platform.clipboardClears;
            if (popup) popup->close();
        });
        QTest::mousePress(area, Qt::RightButton, {}, QPoint(5, 5));
        EXPECT_EQ(popup, w.controls().mnu_help) << allowCopy;
        EXPECT_EQ(clearsWhileOpen, 0);
        EXPECT_EQ(h.platform.clipboardClears, 1);

        // Not over a control, and not with the left button (a stray popup is closed and told).
        bool stray = false;
        QTimer::singleShot(0, [&] {
            if (QWidget* p = QApplication::activePopupWidget()) {
                stray = true;
                p->close();
            }
        });
        QTest::mousePress(area, Qt::RightButton, {}, w.controls().cmdTest[0]->geometry().center());
        QTest::mousePress(area, Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
        EXPECT_FALSE(stray);
        EXPECT_EQ(h.platform.clipboardClears, 1);
    }
}
