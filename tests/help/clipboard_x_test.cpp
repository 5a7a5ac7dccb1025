// The clipboard lock on a real X server, where selected text is a copy of its own (the primary
// selection, pasted by a middle click) beside the ordinary clipboard.
#include "support/gui_driver.h"
#include "support/window_harness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>

using namespace izpit;
using namespace izpit::testing;

namespace {

// Drags the mouse over the start of the box's text, as a student selects with the mouse.
void dragOver(QPlainTextEdit* box) {
    QWidget* v = box->viewport();
    const QRect first = box->cursorRect(QTextCursor(box->document()));
    const QPoint from(first.left() + 1, first.center().y());
    const QPoint to(from.x() + 80, from.y());
    QTest::mousePress(v, Qt::LeftButton, {}, from);
    QTest::mouseMove(v, to);
    QTest::mouseRelease(v, Qt::LeftButton, {}, to);
}

} // namespace

TEST(ClipboardLockOnX, CtrlEmptiesTheSelectionAndTheClipboardAlike) {
    QClipboard* board = QGuiApplication::clipboard();
    ASSERT_TRUE(board->supportsSelection())
        << "not an X server: " << QGuiApplication::platformName().toStdString();
    for (const int allowCopy : {0, 1}) {
        SCOPED_TRACE(allowCopy);
        Harness h;
        h.settings.values[cfg::AllowCopy] = static_cast<std::int16_t>(allowCopy);
        ASSERT_TRUE(h.start());
        Test_Nach& w = h.window();
        showActive(w);

        board->setText(QStringLiteral("копие"), QClipboard::Clipboard);
        QPlainTextEdit* question = w.controls().Text_otg[0];
        question->setFocus();
        dragOver(question);
        const QString selected = board->text(QClipboard::Selection);
        ASSERT_FALSE(selected.isEmpty()) << "the drag selected nothing";
        EXPECT_TRUE(question->toPlainText().contains(selected));

        QTest::keyClick(question, Qt::Key_Control);
        QCoreApplication::processEvents();
        EXPECT_EQ(board->text(QClipboard::Clipboard),
                  allowCopy > 0 ? QStringLiteral("копие") : QString());
        EXPECT_EQ(board->text(QClipboard::Selection), allowCopy > 0 ? selected : QString());
    }
}
