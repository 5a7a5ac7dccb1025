// The clipboard lock and the popup of the help menu on the window's surface.

#include "window/test_nach.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>

namespace izpit {

namespace {

// Only controls that hold selectable text have a selection to clear.
void clearSelection(QWidget* w) {
    if (auto* box = qobject_cast<QPlainTextEdit*>(w)) {
        QTextCursor c = box->textCursor();
        c.clearSelection();
        box->setTextCursor(c);
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->deselect();
    } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) {
        combo->lineEdit()->deselect();
    }
}

} // namespace

void Test_Nach::Watch_Keys() {
    qApp->installEventFilter(this);
}

bool Test_Nach::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize) Apply_Layout();
    if (event->type() == QEvent::KeyPress) {
        // A key goes to the control in focus first; one it leaves goes on to the parents.
        QWidget* first = focusWidget() ? focusWidget() : this;
        if (watched == first && first->window() == this) {
            // The lock sees every key first; no added key passes it by.
            Form_KeyDown(static_cast<QKeyEvent*>(event)->key());
            if (Form_NavigationKey(first, *static_cast<QKeyEvent*>(event))) return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QWidget* area = centralWidget();
        // Only a click on the surface itself, not one that a control passed on.
        const QPoint global = mouse->globalPosition().toPoint();
        if (watched == area && mouse->button() == Qt::RightButton &&
            !area->childAt(area->mapFromGlobal(global))) {
            Form_Popup_Help(global);
            return true;
        }
        for (int i = 0; i <= 7; ++i)
            if (ui_.Text_otg[i] && watched == ui_.Text_otg[i]->viewport())
                Text_otg_MouseDown(i, mouse->button());
    }
    return QMainWindow::eventFilter(watched, event);
}

void Test_Nach::Form_KeyDown(int KeyCode) {
    if (st_.settings.on(cfg::AllowCopy) || KeyCode != Qt::Key_Control) return;
    clearSelection(focusWidget());
    platform_.clearClipboard();
}

void Test_Nach::Text_otg_MouseDown(int Index, Qt::MouseButton Button) {
    if (st_.settings.on(cfg::AllowCopy)) return;
    if (Button != Qt::LeftButton && Button != Qt::RightButton) return;
    if (ui_.Text_otg[Index]->textCursor().selectedText().size() <= 1) return;
    clearSelection(focusWidget());
    if (Button == Qt::RightButton) platform_.clearClipboard();
}

void Test_Nach::Form_Popup_Help(const QPoint& where) {
    if (ui_.mnu_help->isEnabled()) ui_.mnu_help->exec(where);
    platform_.clearClipboard();
}

} // namespace izpit
