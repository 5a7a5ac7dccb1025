#pragma once
// Drives the main window the way a student does: by control names, with keys and clicks.

#include "support/window_harness.h"
#include "window/run_clock.h"
#include "window/test_nach.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace izpit::testing {

// A control the test needs and the window lacks (renamed, or of another kind) ends that one
// test: GoogleTest reports the exception as its failure and goes on with the next test.
struct MissingControl : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <typename T> T* control(QWidget& w, const QString& name) {
    T* c = w.findChild<T*>(name);
    if (!c) throw MissingControl("no control " + name.toStdString() + " of the kind asked for");
    return c;
}

// Types text key by key, as a keyboard with a Bulgarian layout would (QTest's own typing knows
// ASCII only).
inline void typeText(QWidget* target, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

// Seconds of the run, one tick of Timer1 each.
inline void tick(Test_Nach& w, int seconds) {
    for (int i = 0; i < seconds; ++i)
        w.runClock().Timer1_Timer();
}

// The seconds of a run come from tick() alone, not from the wall clock.
inline void holdClock(Test_Nach& w) {
    w.runClock().stop();
}

inline void click(QWidget& w, const QString& name) {
    QTest::mouseClick(control<QAbstractButton>(w, name), Qt::LeftButton);
}

// Types the candidate's details and presses "Въведи".
inline void enterDetails(Test_Nach& w, const QString& name, const QString& number,
                         const QString& klass) {
    typeText(control<QLineEdit>(w, QStringLiteral("Text_Dru(0)")), name);
    auto* n = control<QComboBox>(w, QStringLiteral("klas(0)"));
    if (!number.isEmpty()) n->setCurrentIndex(n->findText(number));
    auto* k = control<QComboBox>(w, QStringLiteral("klas(1)"));
    if (!klass.isEmpty()) typeText(k->lineEdit(), klass);
    click(w, QStringLiteral("cmdTest(0)"));
}

// Shows the window and waits until it has the keyboard, as a student's screen would give it.
inline void showActive(Test_Nach& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// A key pressed and released on the control that has the focus.
inline void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "no control has the focus";
    QTest::keyClick(focused, static_cast<Qt::Key>(k), modifiers);
}

inline QString focusName() {
    const QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QStringLiteral("<none>");
}

// Tab until the named control has the focus; a control Tab never reaches fails the test.
inline void tabTo(const QString& name, int key = Qt::Key_Tab) {
    for (int i = 0; i < 40 && focusName() != name; ++i)
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
    ASSERT_EQ(focusName(), name);
}

// A started run on the small fixture (6 questions, 4 options, content order unless told).
struct Started : Harness {
    explicit Started(std::function<void(ConfigSettings&)> configure = {}) {
        settings.values[cfg::SingleChoiceButtons] = 1; // option buttons for single answers
        if (configure) configure(settings);
        EXPECT_TRUE(start());
        enterDetails(window(), QStringLiteral("Ана Иванова"), QStringLiteral(" 7"),
                     QStringLiteral("10б"));
    }
    const RunState& st() { return window().state(); }
};

} // namespace izpit::testing
