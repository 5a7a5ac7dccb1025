// The keyboard alone and the accessibility interface: the order of the focus, the added keys,
// accessible names, and marks from every source recorded alike.
#include "session/marks.h"
#include "support/eventually.h"
#include "support/gui_driver.h"
#include "support/window_harness.h"
#include "window/controls.h"
#include "window/focus_mark.h"
#include "window/run_clock.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>

using namespace izpit;
using namespace izpit::testing;

namespace {

// The names Tab visits from the control in focus until it comes back to it, one line.
std::string tabCycle() {
    const QString first = focusName();
    QStringList seen{first};
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (focusName() == first) return seen.join(u' ').toStdString();
        seen << focusName();
    }
    return seen.join(u' ').toStdString() + " <no way back>";
}

QAccessibleInterface* accessible(Test_Nach& w, const QString& name) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control<QWidget>(w, name));
    if (!a) throw MissingControl("no accessibility interface for " + name.toStdString());
    return a;
}

QString accessibleName(Test_Nach& w, const QString& name) {
    return accessible(w, name)->text(QAccessible::Name);
}

// A screen reader's action on a control, as it reaches the program.
void act(Test_Nach& w, const QString& name, const QString& action) {
    QAccessibleActionInterface* actions = accessible(w, name)->actionInterface();
    ASSERT_NE(actions, nullptr) << name.toStdString();
    // Every marking control offers the toggle; the press is there for any button.
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()))
        << name.toStdString() << " offers " << actions->actionNames().join(u',').toStdString();
    actions->doAction(action);
}

QStringList nameList(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* n : list)
        out << QString::fromLatin1(n);
    return out;
}

QString mark(const char* kind, int i) {
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(kind)).arg(i);
}

} // namespace

TEST(Keyboard, TabFollowsTheScreen) {
    Harness h;
    for (int i : {cfg::SingleChoiceButtons, cfg::ShowEvaluation, cfg::HighlightAnswers,
                  cfg::AllowBack, cfg::HintButton, cfg::HelpButton})
        h.settings.values[i] = 1;
    ASSERT_TRUE(h.start());
    Test_Nach& w = h.window();
    showActive(w);
    // The start screen: the details and "Въведи", then what can be read.
    EXPECT_EQ(tabCycle(), "Text_Dru(0) klas(0) klas(1) cmdTest(0) Text_otg(0) Text_otg(7) "
                          "Text_Dru(1) Text_Dru(2) Text_Dru(3) Text_Dru(4)");
    enterDetails(w, QStringLiteral("Ана"), QStringLiteral(" 1"), QStringLiteral("9а"));
    // A question: the focus waits on its first option; Tab enters the option buttons once (the
    // arrows go among them) and passes the details, which are done with.
    EXPECT_EQ(tabCycle(), "Otgowor_E(1) Picture_T Text_otg(7) cmdTest(3) cmdTest(4) Text_Dru(1) "
                          "Text_Dru(2) Text_Dru(3) cmdTest(2) cmdTest(1) cmdTest(5) Text_otg(0)");
    // The next question, with check boxes: again its first option.
    key(Qt::Key_Space);
    key(Qt::Key_PageDown);
    EXPECT_EQ(tabCycle(), "Otgowor_M(1) Otgowor_M(2) Otgowor_M(3) Otgowor_M(4) Text_otg(7) "
                          "cmdTest(3) cmdTest(4) Text_Dru(1) Text_Dru(2) Text_Dru(3) "
                          "cmdTest(2) cmdTest(1) cmdTest(5) Text_otg(0)");
}

TEST(Keyboard, ArrowsMoveAmongTheOptionsAndSpaceMarks) {
    Started r([](ConfigSettings& s) {
        s.values[cfg::HintButton] = 1;
        s.values[cfg::AllowSkip] = 1;
    });
    Test_Nach& w = r.window();
    showActive(w);
    ASSERT_EQ(focusName(), QStringLiteral("Otgowor_E(1)"));
    // Around the four options both ways; moving marks nothing.
    const struct {
        int key;
        const char* to;
    } moves[] = {{Qt::Key_Up, "Otgowor_E(4)"},
                 {Qt::Key_Down, "Otgowor_E(1)"},
                 {Qt::Key_Right, "Otgowor_E(2)"},
                 {Qt::Key_Down, "Otgowor_E(3)"},
                 {Qt::Key_Left, "Otgowor_E(2)"}};
    for (const auto& m : moves) {
        key(m.key);
        EXPECT_EQ(focusName(), QString::fromLatin1(m.to));
    }
    EXPECT_EQ(r.st().answers.Answer_Given[1].text(), kUnanswered);
    EXPECT_EQ(r.st().answers.Attempts[1], 0);
    key(Qt::Key_Space);
    key(Qt::Key_Space); // the same option again: one more attempt, as a second click would be
    key(Qt::Key_Down);
    key(Qt::Key_Space);
    EXPECT_EQ(r.st().answers.Answer_Given[1].text(), QStringLiteral("001000"));
    EXPECT_EQ(r.st().answers.Attempts[1], 3);

    // Check boxes: Space ticks and clears.
    key(Qt::Key_PageDown);
    ASSERT_EQ(focusName(), QStringLiteral("Otgowor_M(1)"));
    for (const int k : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space, Qt::Key_Up,
                        Qt::Key_Up, Qt::Key_Space})
        key(k);
    EXPECT_EQ(r.st().answers.Answer_Given[2].text(), QStringLiteral("001000"));
    EXPECT_EQ(r.st().answers.Attempts[2], 3);

    // Question 3: the hint takes row 3 away, and the arrows pass over it.
    r.platform.expectMessage(27);
    key(Qt::Key_PageDown);
    r.platform.expectMessage(22, MessageAnswer::Yes);
    tabTo(QStringLiteral("cmdTest(5)"));
    key(Qt::Key_Space);
    ASSERT_FALSE(w.controls().Otgowor_E[3]->isEnabled());
    EXPECT_EQ(focusName(), QStringLiteral("Otgowor_E(1)")); // back among the options left
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(focusName(), QStringLiteral("Otgowor_E(4)"));
}

TEST(Keyboard, PageKeysAndEnterDoWhatTheButtonsDo) {
    Started r([](ConfigSettings& s) {
        s.values[cfg::AllowBack] = 1;
        s.values[cfg::ShowEvaluation] = 1;
        s.values[cfg::PenaltyHold] = 1;
        s.values[cfg::PenaltySeconds] = 30;
    });
    Test_Nach& w = r.window();
    showActive(w);
    const auto position = [&r] { return r.st().Nav[nav::Position]; };
    key(Qt::Key_Space);
    key(Qt::Key_PageDown);
    ASSERT_EQ(position(), 2);
    key(Qt::Key_PageUp);
    EXPECT_EQ(position(), 1);
    // With a modifier the keys are not the buttons'.
    for (const auto m : {Qt::ControlModifier, Qt::AltModifier, Qt::ShiftModifier}) {
        key(Qt::Key_PageDown, m);
        EXPECT_EQ(position(), 1) << m;
    }
    // In the text panel the page keys page through the text.
    w.controls().Text_otg[7]->setFocus();
    key(Qt::Key_PageDown);
    EXPECT_EQ(position(), 1);
    // Enter on a command button presses it; "Оцени" evaluates and locks the answer.
    tabTo(QStringLiteral("cmdTest(4)"));
    key(Qt::Key_Enter);
    ASSERT_EQ(position(), 2);
    key(Qt::Key_Space);
    tabTo(QStringLiteral("cmdTest(1)"));
    r.platform.expectMessage(25); // before the mandatory count; the answer is locked all the same
    key(Qt::Key_Return);
    EXPECT_TRUE(r.platform.allExpectedShown());
    EXPECT_FALSE(w.controls().Otgowor_M[1]->isEnabled());

    // A racing student: while the penalty hold keeps the button disabled, Page Down moves
    // nothing either; going back is not held.
    r.platform.expectMessage(27);
    for (int p = 2; p < 5; ++p) {
        key(Qt::Key_PageDown);
        if (focusName() == u"Text_otg(7)") { // the argument first, then back to the options
            typeText(QApplication::focusWidget(), QStringLiteral("Защото"));
            for (int i = 0; i < 10 && !focusName().startsWith(u"Otgowor_"); ++i)
                key(Qt::Key_Backtab);
        }
        key(Qt::Key_Space);
    }
    ASSERT_EQ(position(), 5);
    tick(w, 1);
    ASSERT_FALSE(w.controls().cmdTest[4]->isEnabled());
    key(Qt::Key_PageDown);
    EXPECT_EQ(position(), 5);
    key(Qt::Key_PageUp);
    EXPECT_EQ(position(), 4);
}

TEST(Keyboard, CtrlStillLocksTheClipboardWhereverTheFocusIs) {
    Started r;
    Test_Nach& w = r.window();
    showActive(w);
    for (const char* name : {"Otgowor_E(1)", "Text_otg(7)", "cmdTest(4)"}) {
        control<QWidget>(w, QString::fromLatin1(name))->setFocus();
        const int before = r.platform.clipboardClears;
        key(Qt::Key_Control);
        EXPECT_EQ(r.platform.clipboardClears, before + 1) << name;
    }
}

TEST(Keyboard, TheFocusMarkShowsAroundTheFocusedControl) {
    Started r;
    Test_Nach& w = r.window();
    showActive(w);
    auto* mark = w.findChild<FocusMark*>();
    ASSERT_NE(mark, nullptr);
    for (const char* name : {"Otgowor_E(1)", "cmdTest(4)", "Text_otg(7)"}) {
        SCOPED_TRACE(name);
        QWidget* c = control<QWidget>(w, QString::fromLatin1(name));
        c->setFocus();
        ASSERT_EQ(mark->widget(), c);
        ASSERT_TRUE(mark->isVisible());
        // Both tones are on the screen just outside the control, whatever lies around it.
        const QImage shot = w.grab().toImage();
        const QPoint corner = c->mapTo(&w, QPoint(0, 0));
        const QRect ring = mark->geometry().translated(c->parentWidget()->mapTo(&w, QPoint()));
        EXPECT_EQ(shot.pixel(ring.topLeft() + QPoint(ring.width() / 2, 0)), FocusMark::kOuter);
        EXPECT_EQ(shot.pixel(ring.topLeft() + QPoint(ring.width() / 2, 1)), FocusMark::kInner);
        EXPECT_LT(ring.left(), corner.x());
    }
    // The focus in another window (a message box, a menu) takes the mark away.
    QLineEdit other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.setFocus();
    EXPECT_FALSE(mark->isVisible());
}

TEST(Accessibility, EveryControlAStudentMeetsHasAName) {
    Started r([](ConfigSettings& s) {
        s.values[cfg::NumberingStyle] = 7;
        s.values[cfg::ShuffleOptions] = 1;
        s.values[cfg::AllowBack] = 1;
        s.values[cfg::AllowSkip] = 1;
    });
    Test_Nach& w = r.window();
    QStringList controls =
        nameList({"Text_Dru(0)", "Text_Dru(1)", "Text_Dru(2)", "Text_Dru(3)", "Text_Dru(4)",
                  "klas(0)", "klas(1)", "Picture_T", "Label1(0)", "Label1(1)", "Label1(2)",
                  "Label1(3)", "Frame(1)", "Frame(2)", "HScroll_T", "VScroll_T"});
    for (int i = 0; i <= 7; ++i)
        controls << mark("Text_otg", i);
    for (int i = 0; i <= 5; ++i)
        controls << mark("cmdTest", i);
    QSet<QString> seen;
    for (const QString& c : controls) {
        const QString name = accessibleName(w, c);
        EXPECT_FALSE(name.trimmed().isEmpty()) << c.toStdString();
        seen.insert(name);
    }
    EXPECT_EQ(seen.size(), controls.size()) << "two controls share a name";
    // Captions stay as designed: the arrow buttons have pictures, not words.
    EXPECT_TRUE(w.controls().cmdTest[3]->text().isEmpty());
    EXPECT_EQ(w.controls().cmdTest[5]->text(), QStringLiteral("?"));
    // Tooltips serve as descriptions.
    EXPECT_EQ(accessible(w, QStringLiteral("Text_Dru(2)"))->text(QAccessible::Description),
              w.controls().Text_Dru[2]->toolTip());

    // Each marking control is named by its option row as shown, prefix and text, question by
    // question.
    for (int p = 1; p <= 2; ++p) {
        if (p == 2) w.run().Next_Question();
        const int q = r.st().Nav[nav::OnScreen];
        const char* kind = r.st().answers.Question_Flags[2] == 1 ? "Otgowor_E" : "Otgowor_M";
        const char16_t letters[] = u"АБВГ";
        for (int i = 1; i <= 4; ++i) {
            const int e = r.st().order.Option_Order[i - 1].digitValue();
            EXPECT_EQ(accessibleName(w, mark(kind, i)),
                      QStringLiteral("%1. ").arg(QChar(letters[i - 1])) +
                          r.content.store.row(ListName::Distrak, q, e))
                << kind << i << " question " << q;
        }
    }
}

// What a screen reader gets of the clock: the value with its words, new each second.
TEST(Accessibility, TheTimeLabelSaysTheTimeAsItChanges) {
    const struct {
        int countDown;
        int seconds;
        const char16_t* says;
    } cases[] = {{0, 12, u"Време: 12 от 60 секунди"},
                 {1, 12, u"Оставащо време: 48 секунди"},
                 {1, 59, u"Оставащо време: 1 секунда"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        Started r([&c](ConfigSettings& s) {
            s.values[cfg::ShowTime] = 1;
            s.values[cfg::MinutesPerTest] = 1;
            s.values[cfg::CountDown] = static_cast<std::int16_t>(c.countDown);
        });
        Test_Nach& w = r.window();
        w.runClock().stop();
        tick(w, c.seconds - 1);
        const QString before = accessibleName(w, QStringLiteral("Label1(0)"));
        tick(w, 1);
        EXPECT_EQ(accessibleName(w, QStringLiteral("Label1(0)")), QString::fromUtf16(c.says));
        EXPECT_NE(before, QString::fromUtf16(c.says));
        // The caption itself is as designed.
        EXPECT_EQ(w.controls().Label1[0]->text(),
                  c.countDown ? QStringLiteral(" T: %1 s ").arg(60 - c.seconds)
                              : QStringLiteral(" t: %1/60 s ").arg(c.seconds));
    }
}

// After message 27 the keys go where the student must type.
TEST(Accessibility, AnAskedArgumentTakesTheFocus) {
    Started r([](ConfigSettings& s) {
        s.values[cfg::AllowBack] = 1;
        s.values[cfg::AllowSkip] = 1;
    });
    Test_Nach& w = r.window();
    showActive(w);
    key(Qt::Key_PageDown);
    EXPECT_TRUE(focusName().startsWith(u"Otgowor_")) << focusName().toStdString();
    r.platform.expectMessage(27); // question 3 asks for an argument
    key(Qt::Key_PageDown);
    EXPECT_TRUE(r.platform.allExpectedShown());
    ASSERT_EQ(focusName(), QStringLiteral("Text_otg(7)"));
    typeText(QApplication::focusWidget(), QStringLiteral("Защото"));
    EXPECT_TRUE(boxText(w.controls().Text_otg[7]).contains(QStringLiteral("Защото")));
    // Back among the options with Shift+Tab, and a question without an argument as before.
    for (int i = 0; i < 10 && !focusName().startsWith(u"Otgowor_"); ++i)
        key(Qt::Key_Backtab);
    key(Qt::Key_Space);
    key(Qt::Key_PageDown);
    EXPECT_TRUE(focusName().startsWith(u"Otgowor_")) << focusName().toStdString();
}

TEST(Accessibility, PressAndToggleActionsRecordAMarkLikeAClick) {
    // The same marks made with the mouse and through the accessibility interface.
    const struct {
        const char* control;
        const char* action; // empty: the mouse
    } steps[] = {{"Otgowor_E(2)", "press"},  {"Otgowor_E(4)", "toggle"}, {"Otgowor_E(3)", "press"},
                 {"Otgowor_M(1)", "toggle"}, {"Otgowor_M(3)", "press"},  {"Otgowor_M(1)", "toggle"},
                 {"Otgowor_M(4)", "press"}};
    for (const bool mouse : {true, false}) {
        SCOPED_TRACE(mouse ? "mouse" : "accessibility");
        Started r([](ConfigSettings& s) { s.values[cfg::AllowBack] = 1; });
        Test_Nach& w = r.window();
        for (const auto& s : steps) {
            const QString name = QString::fromLatin1(s.control);
            if (name.startsWith(u"Otgowor_M") && r.st().Nav[nav::Position] == 1) {
                w.run().Next_Question(); // question 2 has check boxes
                ASSERT_FALSE(w.controls().Frame[2]->isHidden());
            }
            const int q = r.st().Nav[nav::OnScreen];
            const int before = r.st().answers.Attempts[q];
            if (mouse) {
                click(w, name);
            } else {
                const QString action = QString::fromLatin1(s.action) == u"press"
                                           ? QAccessibleActionInterface::pressAction()
                                           : QAccessibleActionInterface::toggleAction();
                act(w, name, action);
            }
            // A press is a click that the control shows first, a moment long.
            EXPECT_TRUE(eventually([&] { return r.st().answers.Attempts[q] == before + 1; }))
                << name.toStdString();
        }
        EXPECT_EQ(r.st().answers.Answer_Given[1].text(), QStringLiteral("001000"));
        EXPECT_EQ(r.st().answers.Attempts[1], 3);
        EXPECT_EQ(r.st().answers.Answer_Given[2].text(), QStringLiteral("001100"));
        EXPECT_EQ(r.st().answers.Attempts[2], 4);
        // Showing a question again sets its marks; that is not the student's doing.
        w.run().Previous_Question();
        EXPECT_TRUE(w.controls().Otgowor_E[3]->isChecked());
        w.run().Next_Question();
        EXPECT_TRUE(w.controls().Otgowor_M[4]->isChecked());
        EXPECT_EQ(r.st().answers.Attempts[1], 3);
        EXPECT_EQ(r.st().answers.Attempts[2], 4);
        EXPECT_EQ(r.st().answers.Answer_Given[1].text(), QStringLiteral("001000"));
    }
}
