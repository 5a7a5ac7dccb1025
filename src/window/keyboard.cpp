// A whole test with the keyboard alone or through a screen reader: marks from any source,
// accessible names, the order of the focus and the keys the window adds.

#include "window/picture_viewer.h"
#include "window/test_nach.h"

#include "window/controls.h"
#include "window/focus_mark.h"
#include "window/picture_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace izpit {

void Test_Nach::connectMarks() {
    for (int i = 1; i <= 6; ++i) {
        const auto mark = [this, i](bool single) {
            if (single)
                Otgowor_E_Click(i);
            else
                Otgowor_M_Click(i);
        };
        for (const bool single : {true, false}) {
            QAbstractButton* b = single ? static_cast<QAbstractButton*>(ui_.Otgowor_E[i])
                                        : static_cast<QAbstractButton*>(ui_.Otgowor_M[i]);
            // A click (mouse, Space, a press action) ends in clicked, also when it changes
            // nothing; the toggle inside it comes between press and release.
            connect(b, &QAbstractButton::pressed, this, [this, b] { pressedMark_ = b; });
            connect(b, &QAbstractButton::released, this, [this] { pressedMark_ = nullptr; });
            connect(b, &QAbstractButton::clicked, this, [mark, single] { mark(single); });
            // A toggle outside a click is a screen reader's toggle action. An option button
            // counts where it is selected, not where it gives way to another.
            connect(b, &QAbstractButton::toggled, this, [this, b, mark, single](bool on) {
                if (settingMarks_ || pressedMark_ == b || (single && !on)) return;
                mark(single);
            });
        }
    }
}

void Test_Nach::Name_Options() {
    for (int i = 1; i <= st_.settings.Option_Count; ++i) {
        const QString row = boxText(ui_.Text_otg[i]).simplified();
        ui_.Otgowor_E[i]->setAccessibleName(row);
        ui_.Otgowor_M[i]->setAccessibleName(row);
    }
}

void Test_Nach::prepareKeyboard() {
    const struct {
        QWidget* control;
        const char* name;
    } names[] = {
        {ui_.Text_otg[0], "Въпрос"},
        {ui_.Text_otg[7], "Поле за помощ, обяснения и аргументи"},
        {ui_.Text_Dru[0], "Име, презиме, фамилия"},
        {ui_.klas[0], "№ в клас"},
        {ui_.klas[1], "Клас"},
        {ui_.Text_Dru[1], "Номер на въпроса"},
        {ui_.Text_Dru[2], "Процент успеваемост"},
        {ui_.Text_Dru[3], "Оценка"},
        {ui_.Text_Dru[4], "Указания и наказателно задържане"},
        {ui_.cmdTest[3], "Предходен въпрос"},
        {ui_.cmdTest[4], "Следващ въпрос"},
        {ui_.cmdTest[5], "Подсказка"},
        {ui_.Label1[0], "Време"},
        // Its caption, "Избор на шрифт", is not what it shows.
        {ui_.Label1[1], "Съотношение на изтеклото време"},
        {ui_.Label1[2], "Лента на въпросите"},
        {ui_.Label1[3], "Лента на времето"},
        {ui_.Frame[1], "Отговори, един верен"},
        {ui_.Frame[2], "Отговори, един или повече верни"},
        {viewer_->HScroll_T(), "Хоризонтален плъзгач на графиката"},
        {viewer_->VScroll_T(), "Вертикален плъзгач на графиката"},
    };
    for (const auto& n : names)
        n.control->setAccessibleName(QString::fromUtf8(n.name));
    for (int i = 1; i <= 6; ++i) {
        const QString row = QStringLiteral("Отговор %1").arg(i);
        ui_.Text_otg[i]->setAccessibleName(row);
        ui_.Otgowor_E[i]->setAccessibleName(row);
        ui_.Otgowor_M[i]->setAccessibleName(row);
        ui_.Otgowor_M[i]->setAccessibleDescription(QStringLiteral("Отбелязва верен отговор"));
        // The option rows are read through their marking controls' names.
        ui_.Text_otg[i]->setFocusPolicy(Qt::ClickFocus);
    }
    // Tab leaves a text box; a typed argument holds no tab either.
    for (QPlainTextEdit* box : ui_.Text_otg)
        box->setTabChangesFocus(true);

    // The order of the screen: the details, then the question, the options, the picture, the
    // panel and the row of command buttons with its boxes.
    std::vector<QWidget*> order = {ui_.Text_Dru[0], ui_.klas[0], ui_.klas[1], ui_.cmdTest[0],
                                   ui_.Text_otg[0]};
    for (int i = 1; i <= 6; ++i)
        order.push_back(ui_.Otgowor_E[i]);
    for (int i = 1; i <= 6; ++i)
        order.push_back(ui_.Otgowor_M[i]);
    for (QWidget* w : std::initializer_list<QWidget*>{
             viewer_->Picture_T(), ui_.Text_otg[7], ui_.cmdTest[3], ui_.cmdTest[4], ui_.Text_Dru[1],
             ui_.Text_Dru[2], ui_.Text_Dru[3], ui_.cmdTest[2], ui_.cmdTest[1], ui_.cmdTest[5],
             ui_.Text_Dru[4]})
        order.push_back(w);
    for (std::size_t k = 1; k < order.size(); ++k)
        setTabOrder(order[k - 1], order[k]);
    ui_.Text_Dru[0]->setFocus(Qt::OtherFocusReason);
    new FocusMark(this);
}

bool Test_Nach::Form_NavigationKey(QWidget* focused, const QKeyEvent& key) {
    // Keys with Ctrl, Alt or Shift keep their usual meaning.
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    const auto press = [this](QAbstractButton* b) {
        if (!b->isEnabled() || !b->isVisibleTo(this)) return false;
        b->click();
        return true;
    };
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_Right: {
        int at = 0;
        for (int i = 1; i <= st_.settings.Option_Count; ++i)
            if (markingControl(i) == focused) at = i;
        if (at == 0) return false;
        const int step = key.key() == Qt::Key_Up || key.key() == Qt::Key_Left ? -1 : 1;
        // Around the options of the question; one the hint removed is passed over. Moving
        // marks nothing: only Space does.
        for (int k = 1; k < st_.settings.Option_Count; ++k) {
            QWidget* next = markingControl((at - 1 + k * step + 2 * st_.settings.Option_Count) %
                                               st_.settings.Option_Count +
                                           1);
            if (next->isEnabled()) {
                next->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                break;
            }
        }
        return true;
    }
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        // A multi-line box pages through its text.
        if (qobject_cast<QPlainTextEdit*>(focused)) return false;
        return press(ui_.cmdTest[key.key() == Qt::Key_PageDown ? 4 : 3]);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto* b = qobject_cast<QAbstractButton*>(focused); b && !b->isCheckable())
            return press(b);
        return false;
    default:
        return false;
    }
}

void Test_Nach::Focus_Question() {
    // Where an argument is asked for (message 27), the student is to type it first.
    if (st_.answers.Question_Flags[1] == 1 && !ui_.Text_otg[7]->isReadOnly())
        ui_.Text_otg[7]->setFocus(Qt::OtherFocusReason);
    else
        Focus_First_Option();
}

void Test_Nach::Focus_First_Option() {
    for (int i = 1; i <= st_.settings.Option_Count; ++i)
        if (markingControl(i)->isEnabled()) {
            markingControl(i)->setFocus(Qt::OtherFocusReason);
            return;
        }
    ui_.Text_otg[0]->setFocus(Qt::OtherFocusReason);
}

} // namespace izpit
