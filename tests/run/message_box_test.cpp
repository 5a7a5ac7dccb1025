// The real message box: title, buttons, icon and the answer to Enter.
#include "messages/catalogue.h"
#include "window/desktop_platform.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace izpit;

namespace {

// Runs act on the message box as soon as it is open.
void onBox(std::function<void(QMessageBox*)> act) {
    // messageBox() does not return until the box is closed, so onBox must be called before it; the
    // timer then fires in the event loop of the open box. The lambda holds its own copy of act
    // because it runs after onBox has returned.
    QTimer::singleShot(0, [act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // If the timer fires before the box is active, it is set again, until a box is there.
        if (!box) return onBox(act);
        act(box);
    });
}

MessageRequest request(int code, MessageButtons buttons, MessageIcon icon) {
    MessageRequest r;
    r.code = code;
    r.title = QStringLiteral("Мирадел");
    r.text = QStringLiteral("Желаете ли изход от теста?");
    r.buttons = buttons;
    r.icon = icon;
    r.secondButtonDefault = true;
    return r;
}

} // namespace

TEST(MessageBox, EnterOnAYesNoBoxAnswersNo) {
    DesktopPlatform p;
    QString title, text;
    QStringList buttons;
    // The texts are copied out while the box is open and compared only after messageBox() has
    // returned.
    onBox([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(p.messageBox(request(2, MessageButtons::YesNo, MessageIcon::None)),
              MessageAnswer::No);
    EXPECT_EQ(title, QStringLiteral("Мирадел"));
    EXPECT_EQ(text, QStringLiteral("Желаете ли изход от теста?"));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Да"), QStringLiteral("Не")}));
}

TEST(MessageBox, EnterTakesThePreselectedButton) {
    // Every question of the catalogue preselects "No"; a box that does not preselect the
    // second button answers "Yes" to Enter.
    DesktopPlatform p;
    for (int code : {2, 8, 18, 22, 26}) {
        // One call serves one box, so it is repeated for each code.
        onBox([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
        EXPECT_EQ(p.messageBox(messageRequest(code, MessageContext{})), MessageAnswer::No) << code;
    }
    // The same box with only the flag changed: Enter now answers Yes, which shows that the flag
    // decides and not the order of the buttons.
    MessageRequest first = request(2, MessageButtons::YesNo, MessageIcon::None);
    first.secondButtonDefault = false;
    onBox([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    EXPECT_EQ(p.messageBox(first), MessageAnswer::Yes);
}

TEST(MessageBox, YesIsAnsweredByTheYesButton) {
    DesktopPlatform p;
    // The button is found by its object name, so the test does not depend on the caption.
    onBox([](QMessageBox* box) { box->findChild<QPushButton*>(QStringLiteral("yes"))->click(); });
    EXPECT_EQ(p.messageBox(request(2, MessageButtons::YesNo, MessageIcon::None)),
              MessageAnswer::Yes);
    // Escape must count as a refusal.
    onBox([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(p.messageBox(request(2, MessageButtons::YesNo, MessageIcon::None)),
              MessageAnswer::No);
}

TEST(MessageBox, OkBoxWithStopIcon) {
    DesktopPlatform p;
    // Starts as NoIcon so that the last check fails if the icon was never read.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    onBox([&](QMessageBox* box) {
        icon = box->icon();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(p.messageBox(request(10, MessageButtons::Ok, MessageIcon::Stop)), MessageAnswer::Ok);
    EXPECT_EQ(icon, QMessageBox::Critical);
}
