// Whole runs through the window: start, marking, hint, evaluation, navigation, explanations.
#include "session/marks.h"
#include "session/order.h"
#include "support/gui_driver.h"
#include "support/window_harness.h"
#include "window/controls.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace izpit;
using namespace izpit::testing;

namespace {

// Box 0 holds the question, the boxes from 1 on hold the option rows, and box 7 is the panel for
// instructions, arguments and explanations.
QString text(Test_Nach& w, int i) {
    return boxText(w.controls().Text_otg[i]);
}

} // namespace

// The shuffle makes the question unknown in advance, so the test asks Question_At which one stands
// at position 1 and compares the screen with the store's texts for that question. It also checks
// that a start with missing details leaves everything as it was, and that a successful one freezes
// the details.
TEST(TestStart, QuestionOneOnScreenInTheRunsOptionOrder) {
    Harness h(DriveType::Fixed, shippedTest());
    h.settings.values[cfg::ShuffleQuestions] = 1;
    h.settings.values[cfg::StartQuestion] = 1; // the usual start: no rotation
    h.settings.values[cfg::ShuffleOptions] = 1;
    h.settings.values[cfg::SingleChoiceButtons] = 1;
    h.settings.values[cfg::RequireDetails] = 1;
    h.settings.values[cfg::NumberingStyle] = 7;
    ASSERT_TRUE(h.start());
    Test_Nach& w = h.window();
    // The start instructions wait in the panel; the window carries subject and version.
    EXPECT_TRUE(text(w, 7).startsWith(QStringLiteral(" \r\n")));
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("Версия 1.36")));

    // Details missing: message 4 and nothing changes.
    h.platform.expectMessage(4);
    enterDetails(w, QStringLiteral("Ана Иванова"), QString(), QStringLiteral("10б"));
    EXPECT_EQ(w.state().Nav[nav::OnScreen], 0);
    EXPECT_TRUE(w.controls().Text_Dru[0]->isEnabled());

    control<QComboBox>(w, QStringLiteral("klas(0)"))->setCurrentIndex(6); // " 7"
    // Whether message 27 follows depends on the question the shuffle brings up, so the messages
    // are counted before and after the click instead of being expected beforehand.
    const int before = static_cast<int>(h.platform.shown.size());
    click(w, QStringLiteral("cmdTest(0)"));
    const RunState& st = w.state();
    ASSERT_EQ(st.Nav[nav::Position], 1);
    const int q = Question_At(st.order, st.settings, 1);
    EXPECT_EQ(st.Nav[nav::OnScreen], q);
    // The run's order is shuffled: every question once, not one after the other.
    QList<int> order, inOrder;
    for (int p = 1; p <= 21; ++p) {
        order << Question_At(st.order, st.settings, p);
        inOrder << p;
    }
    // Compared before sorting, the lists must differ, so an order that came out as 1 to 21 would
    // fail here. Compared after sorting they must match, which holds only if each number from 1 to
    // 21 occurs exactly once.
    EXPECT_NE(order, inOrder);
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, inOrder);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Множества"));
    EXPECT_EQ(text(w, 0), QStringLiteral(" 1. ") + h.content.store.row(ListName::Text_wyp, q, 1));
    const char16_t letters[] = u"АБВГ";
    for (int i = 1; i <= 4; ++i) {
        // Each character of Option_Order is the number of the option shown in that row. If it
        // began with 3, row 1 would show option 3 of the store, still labelled А, because the
        // letter follows the row and not the option.
        const int e = st.order.Option_Order[i - 1].digitValue();
        EXPECT_EQ(text(w, i), QStringLiteral(" %1.  ").arg(QChar(letters[i - 1])) +
                                  h.content.store.row(ListName::Distrak, q, e));
    }
    // The three numbers are the current position, the furthest position reached and the number of
    // questions. After going back from the end of a test of six, the same label reads №1/6/6.
    EXPECT_EQ(w.controls().Text_Dru[1]->text(), QStringLiteral("№1/1/21"));
    // isHidden() looks at the frame's own state, while isVisible() also needs every parent to be
    // shown, so the hidden flag is what counts for a window that is not on the screen.
    EXPECT_TRUE(w.controls().Frame[1]->isVisible() || !w.controls().Frame[1]->isHidden());
    EXPECT_TRUE(w.controls().Frame[2]->isHidden());
    EXPECT_TRUE(w.controls().Otgowor_E[1]->isEnabled());
    EXPECT_EQ(w.controls().Text_Dru[0]->text(), QStringLiteral("Ана Иванова"));
    EXPECT_FALSE(w.controls().Text_Dru[0]->isEnabled());
    // Before the start " 7" was entry 6 of this box; now the chosen class is entry 0.
    EXPECT_EQ(w.controls().klas[0]->itemText(0), QStringLiteral(" 7"));
    EXPECT_EQ(w.controls().klas[1]->itemText(0), QStringLiteral("10б"));
    EXPECT_TRUE(w.controls().Text_Dru[4]->isHidden());
    EXPECT_EQ(static_cast<int>(h.platform.shown.size()),
              before + (argumentFlag(h.content.store.row(ListName::Otgowori, 0, q), 0) ? 1 : 0));
}

// Without the setting that requires details, empty ones are accepted and the name becomes
// "Анонимен". The panel is opened for writing with a question mark as its prompt.
TEST(TestStart, AnArgumentIsAskedForWithMessage27) {
    Harness h(DriveType::Fixed, shippedTest());
    // The run starts at question 12, which asks for an argument.
    h.settings.values[cfg::StartQuestion] = 12;
    ASSERT_TRUE(h.start());
    h.platform.expectMessage(27);
    enterDetails(h.window(), QString(), QString(), QString());
    Test_Nach& w = h.window();
    EXPECT_EQ(w.state().Nav[nav::OnScreen], 12);
    EXPECT_EQ(w.controls().Text_Dru[0]->text(), QStringLiteral("Анонимен"));
    EXPECT_EQ(w.controls().klas[0]->itemText(0), QString());
    EXPECT_FALSE(w.controls().Text_otg[7]->isReadOnly());
    EXPECT_EQ(text(w, 7), QStringLiteral("?"));
    EXPECT_FALSE(w.controls().mnu_help->isEnabled());
    EXPECT_FALSE(w.controls().Frame[2]->isHidden()); // setting 21 is 0: check boxes
}

// The harness's test has six questions, so a start at 6 goes on with question 1: the rotation
// wraps round. Each case checks the first question and one forward move.
TEST(TestStart, TheRunStartsAtTheConfiguredQuestion) {
    // 0 and 1 both mean the first question; from 2 on the rotation starts there.
    const struct {
        int start, first, second;
    } cases[] = {{0, 1, 2}, {1, 1, 2}, {2, 2, 3}, {6, 6, 1}};
    for (const auto& c : cases) {
        Harness h;
        h.settings.values[cfg::StartQuestion] = static_cast<std::int16_t>(c.start);
        h.settings.values[cfg::AllowBack] = 1;
        h.settings.values[cfg::AllowSkip] = 1;
        ASSERT_TRUE(h.start());
        // Reads the flag from the store's answer row, so the expected messages follow the
        // questions and not a fixed list.
        const auto asksArgument = [&h](int q) {
            return argumentFlag(h.content.store.row(ListName::Otgowori, 0, q), 0) != 0;
        };
        if (asksArgument(c.first)) h.platform.expectMessage(27);
        enterDetails(h.window(), QStringLiteral("Ана"), QStringLiteral(" 1"), QStringLiteral("9а"));
        EXPECT_EQ(h.window().state().Nav[nav::OnScreen], c.first) << c.start;
        // The move itself shows the message, so it has to be queued before the click.
        if (asksArgument(c.second)) h.platform.expectMessage(27);
        click(h.window(), QStringLiteral("cmdTest(4)"));
        EXPECT_EQ(h.window().state().Nav[nav::OnScreen], c.second) << c.start;
        EXPECT_TRUE(h.platform.allExpectedShown()) << c.start;
    }
}

// With none of these settings on, forward is the one button that stays enabled and shown. Started
// has already passed the details form, so button 0, which began the test, is hidden here.
TEST(TestStart, ButtonsFollowTheSettings) {
    Started off;
    EXPECT_TRUE(off.window().controls().cmdTest[0]->isHidden());
    EXPECT_FALSE(off.window().controls().cmdTest[1]->isEnabled());
    EXPECT_FALSE(off.window().controls().cmdTest[2]->isEnabled());
    EXPECT_FALSE(off.window().controls().cmdTest[3]->isEnabled());
    EXPECT_TRUE(off.window().controls().cmdTest[4]->isEnabled());
    EXPECT_TRUE(off.window().controls().cmdTest[5]->isHidden());
    EXPECT_TRUE(off.window().controls().Label1[0]->isHidden());

    Started on([](ConfigSettings& s) {
        // The settings are changed through the callback because they must be in place before the
        // run starts.
        for (int i : {2, 3, 5, 9, 11, 19})
            s.values[i] = 1;
    });
    Test_Nach& w = on.window();
    EXPECT_TRUE(w.controls().cmdTest[1]->isEnabled());
    EXPECT_TRUE(w.controls().cmdTest[2]->isEnabled());
    EXPECT_TRUE(w.controls().cmdTest[3]->isEnabled());
    EXPECT_FALSE(w.controls().cmdTest[5]->isHidden());
    EXPECT_FALSE(w.controls().Label1[0]->isHidden());
    // The button that started the test carries a new caption during the run.
    EXPECT_EQ(w.controls().cmdTest[0]->text(), QStringLiteral("Помощ"));
}

// One run through five questions that ends in a percentage and a grade. It covers a corrected
// choice, a box cleared and ticked again, a right answer reduced by the hint penalty, and a wrong
// answer.
TEST(Answers, ClicksHintAndEvaluation) {
    Started r([](ConfigSettings& s) {
        s.values[cfg::ShowEvaluation] = 1; // evaluation
        s.values[cfg::AllowSkip] = 1;      // skipping
        s.values[cfg::HintButton] = 1;     // hint
        s.values[cfg::HintPenalty] = 50;
        s.grades = {{50, QStringLiteral("Среден (3.00)")},
                    {63, QStringLiteral("Добър (4.00)")},
                    {75, QStringLiteral("Много добър (5.00)")},
                    {88, QStringLiteral("Отличен (6.00)")}};
    });
    Test_Nach& w = r.window();
    // Question 1: one correct option (row 3), option buttons. Row 2, then row 3.
    ASSERT_FALSE(w.controls().Frame[1]->isHidden());
    click(w, QStringLiteral("Otgowor_E(2)"));
    click(w, QStringLiteral("Otgowor_E(3)"));
    // The answer has one character per row, six in all. Choosing row 3 cleared row 2, as option
    // buttons do, but both clicks count as attempts.
    EXPECT_EQ(r.st().answers.Answer_Given[1].text(), QStringLiteral("001000"));
    EXPECT_EQ(r.st().answers.Attempts[1], 2);
    // "Оцени" while only position 1 has been reached: nothing happens.
    click(w, QStringLiteral("cmdTest(1)"));
    EXPECT_TRUE(w.controls().Text_Dru[2]->text().isEmpty());
    click(w, QStringLiteral("cmdTest(4)"));

    // Question 2 (weight 2): rows 1 and 3 correct, check boxes. Tick 1 and 3, clear 1, tick it
    // again.
    ASSERT_FALSE(w.controls().Frame[2]->isHidden());
    ASSERT_TRUE(w.controls().Frame[1]->isHidden());
    // Check boxes toggle: after the four clicks row 1 has been on, off and on again and row 3 on,
    // which gives 101000. Clearing a box counts as an attempt too, hence four.
    for (const char* box : {"Otgowor_M(1)", "Otgowor_M(3)", "Otgowor_M(1)", "Otgowor_M(1)"})
        click(w, QString::fromLatin1(box));
    EXPECT_EQ(r.st().answers.Answer_Given[2].text(), QStringLiteral("101000"));
    EXPECT_EQ(r.st().answers.Attempts[2], 4);
    r.platform.expectMessage(27); // question 3 asks for an argument
    click(w, QStringLiteral("cmdTest(4)"));

    // Question 3: the hint removes row 3 (3 mod 4), a wrong one; then the right answer, row 1.
    r.platform.expectMessage(22, MessageAnswer::Yes);
    click(w, QStringLiteral("cmdTest(5)"));
    EXPECT_FALSE(w.controls().Otgowor_E[3]->isEnabled());
    EXPECT_TRUE(w.controls().Text_otg[3]->font().underline());
    EXPECT_EQ(r.st().help.Hints_Used[3], 1);
    // The first character stands for the hint; showing the explanation in training mode sets the
    // fifth one to the same value.
    EXPECT_EQ(r.st().help.Help_Usage[3][0], u'2');
    // One hint per visit: the button stays disabled until the forward move further down enables it
    // again.
    EXPECT_FALSE(w.controls().cmdTest[5]->isEnabled());
    click(w, QStringLiteral("Otgowor_E(1)"));
    click(w, QStringLiteral("cmdTest(4)"));
    click(w, QStringLiteral("Otgowor_E(1)")); // question 4: wrong
    click(w, QStringLiteral("cmdTest(4)"));
    EXPECT_TRUE(w.controls().cmdTest[5]->isEnabled()); // a forward move offers the hint again
    click(w, QStringLiteral("Otgowor_E(3)"));          // question 5: right

    // Evaluate at position 5: 1 + 2 + 0.5 + 0 + 1 of 6 -> 75 %, "Много добър (5.00)"; locked.
    click(w, QStringLiteral("cmdTest(1)"));
    // The hint penalty of 50 halves question 3, so the sum is 4.5 of 6, exactly 75 %. A grade's
    // limit is inclusive: 75 already earns the third grade and not the second.
    EXPECT_EQ(w.controls().Text_Dru[2]->text(), QStringLiteral(" 75%"));
    EXPECT_EQ(w.controls().Text_Dru[3]->text(), QStringLiteral("Много добър (5.00)"));
    EXPECT_FALSE(w.controls().Otgowor_E[3]->isEnabled());
    EXPECT_FALSE(w.controls().cmdTest[5]->isEnabled());
}

// Evaluation is asked for at position 2 while five questions are mandatory. With nothing marked,
// message 24 appears; with an answer, message 25 names the required count and no percentage is
// shown, although it is computed and the question is locked.
TEST(Answers, EvaluationBeforeTheMandatoryCountAndUnanswered) {
    Started r([](ConfigSettings& s) {
        s.values[cfg::AllowBack] = 1;
        s.values[cfg::ShowEvaluation] = 1;
        s.values[cfg::AllowSkip] = 1;
        s.values[cfg::MandatoryCount] = 5;
    });
    Test_Nach& w = r.window();
    click(w, QStringLiteral("Otgowor_E(3)"));
    click(w, QStringLiteral("cmdTest(4)"));
    r.platform.expectMessage(24); // nothing marked on question 2
    click(w, QStringLiteral("cmdTest(1)"));
    click(w, QStringLiteral("Otgowor_M(2)"));
    r.platform.expectMessage(25);
    click(w, QStringLiteral("cmdTest(1)"));
    EXPECT_TRUE(r.platform.shown.back().text.endsWith(QStringLiteral("В случая те са 5")));
    EXPECT_TRUE(w.controls().Text_Dru[2]->text().isEmpty());
    // 100 / 6 is 16.67, and the fraction is cut off instead of being rounded up to 17. Question 2
    // adds nothing, since its right rows are 1 and 3.
    EXPECT_EQ(r.st().Nav[nav::Percent],
              16); // question 1 right: weight 1 of the 6 of five questions
    EXPECT_FALSE(w.controls().Otgowor_M[2]->isEnabled());
}

// The clicks alternate between rows 1 and 2, so each one changes the choice and is a new attempt.
// The 256th must leave the counter at 255 instead of wrapping to 0.
TEST(Answers, AttemptsStopAt255) {
    Started r;
    for (int i = 0; i < 256; ++i)
        click(r.window(), QStringLiteral("Otgowor_E(%1)").arg(1 + i % 2));
    EXPECT_EQ(r.st().answers.Attempts[1], 255);
}

// Declining keeps the button enabled and the rows open, whereas an accepted hint disables both the
// button and one wrong row.
TEST(Answers, AHintDeclinedChangesNothing) {
    Started no([](ConfigSettings& s) { s.values[cfg::HintButton] = 1; });
    no.platform.expectMessage(22, MessageAnswer::No);
    click(no.window(), QStringLiteral("cmdTest(5)"));
    EXPECT_EQ(no.st().help.Hints_Used[1], 0);
    EXPECT_TRUE(no.window().controls().cmdTest[5]->isEnabled());
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(no.window().controls().Otgowor_E[i]->isEnabled()) << i;
}

// When going back is not allowed, leaving an unanswered question asks message 18 first. Yes moves
// from 1 to 2 only if skipping is allowed; without it even Yes leaves the run at 1. No keeps the
// position in both cases.
TEST(Navigation, ForwardOnlyWithAndWithoutSkipping) {
    for (const int skip : {1, 0}) {
        Started r([skip](ConfigSettings& s) {
            s.values[cfg::AllowSkip] = static_cast<std::int16_t>(skip);
        });
        r.platform.expectMessage(18, MessageAnswer::Yes);
        r.window().run().Next_Question();
        EXPECT_EQ(r.st().Nav[nav::Position], skip ? 2 : 1);
        r.platform.expectMessage(18, MessageAnswer::No);
        r.window().run().Next_Question();
        EXPECT_EQ(r.st().Nav[nav::Position], skip ? 2 : 1);
    }
    // Going back allowed, no skipping: no message, the same question again.
    Started back([](ConfigSettings& s) { s.values[cfg::AllowBack] = 1; });
    back.window().run().Next_Question();
    EXPECT_EQ(back.st().Nav[nav::Position], 1);
}

// Four confirmed skips lead from position 1 to 5. The move after that ends the run although a
// sixth question exists, and it does so without message 18. The lock is left closed with its blank
// line, as after End_Test.
TEST(Navigation, AutomaticEndAtTheMandatoryCount) {
    Started r([](ConfigSettings& s) {
        s.values[cfg::AutoEnd] = 1;
        s.values[cfg::AllowSkip] = 1;
        s.values[cfg::MandatoryCount] = 5;
    });
    for (int p = 1; p < 5; ++p) {
        r.platform.expectMessage(18, MessageAnswer::Yes);
        // The move from position 2 brings up question 3, so its message comes after the
        // confirmation.
        if (p == 2) r.platform.expectMessage(27); // question 3 asks for an argument
        r.window().run().Next_Question();
    }
    ASSERT_EQ(r.st().Nav[nav::Position], 5);
    r.window().run().Next_Question(); // unanswered, and still the end
    EXPECT_EQ(r.platform.endCount, 1);
    EXPECT_EQ(Harness::readBytes(r.lockPath()), QByteArray(" \r\n"));
}

// With both going back and skipping allowed, unanswered questions are passed without message 18.
// Beyond the last one, message 23 appears and the position stays at 6.
TEST(Navigation, LastQuestionAndGoingBack) {
    Started r([](ConfigSettings& s) {
        s.values[cfg::AllowBack] = 1;
        s.values[cfg::AllowSkip] = 1;
    });
    Test_Nach& w = r.window();
    r.window().run().Previous_Question(); // only position 1 reached: nothing
    EXPECT_EQ(r.st().Nav[nav::Position], 1);
    r.platform.expectMessage(27); // question 3 asks for an argument
    for (int p = 1; p < 6; ++p)
        w.run().Next_Question();
    EXPECT_EQ(w.controls().Text_Dru[1]->text(), QStringLiteral("№6/6/6"));
    r.platform.expectMessage(23);
    w.run().Next_Question();
    EXPECT_EQ(r.st().Nav[nav::Position], 6);
    r.platform.expectMessage(27);
    // Five of the seven calls lead from 6 to 1 and the other two must do nothing. Question 3 is
    // passed once on the way, so its message is due once more.
    for (int p = 0; p < 7; ++p)
        w.run().Previous_Question();
    EXPECT_EQ(r.st().Nav[nav::Position], 1);
    EXPECT_EQ(r.st().Nav[nav::OnScreen], 1);
    // Going back lowers the first number only; the furthest position reached remains 6.
    EXPECT_EQ(w.controls().Text_Dru[1]->text(), QStringLiteral("№1/6/6"));
}

// The mark is restored on return in both cases. With evaluation on, the answered question is
// locked, since the result could otherwise be corrected afterwards; without it the rows stay open.
TEST(Navigation, RevisitedAnswersAreReadOnlyOnlyWithFeedback) {
    for (const int feedback : {1, 0}) {
        Started r([feedback](ConfigSettings& s) {
            s.values[cfg::AllowBack] = 1;
            s.values[cfg::ShowEvaluation] = static_cast<std::int16_t>(feedback);
        });
        Test_Nach& w = r.window();
        click(w, QStringLiteral("Otgowor_E(2)"));
        w.run().Next_Question();
        w.run().Previous_Question();
        EXPECT_TRUE(w.controls().Otgowor_E[2]->isChecked());
        EXPECT_EQ(w.controls().Otgowor_E[1]->isEnabled(), feedback == 0);
        // Forward again to question 2, reached before but unanswered: open.
        w.run().Next_Question();
        EXPECT_TRUE(w.controls().Otgowor_M[1]->isEnabled());
    }
}

// Training mode holds back the first move after an answer and asks message 26. No stays on the
// question and shows the explanation, and the next move then passes without asking. In
// ArgumentIsKeptAcrossMoves the answer Yes moves on at once.
TEST(Navigation, TrainingModeAsksToReadTheExplanation) {
    Started r([](ConfigSettings& s) {
        s.values[cfg::TrainingMode] = 1;
        s.values[cfg::HighlightAnswers] = 1;
    });
    Test_Nach& w = r.window();
    click(w, QStringLiteral("Otgowor_E(1)")); // wrong: the right one is row 3
    r.platform.expectMessage(26, MessageAnswer::No);
    w.run().Next_Question();
    EXPECT_EQ(r.st().Nav[nav::Position], 1);
    EXPECT_TRUE(
        text(w, 7).endsWith(QStringLiteral("\r\nВерен отговор: 3\r\nЕлементите са 1, 2 и 3.")));
    // Bold marks the right row and underlining the wrong one that was chosen. The marking belongs
    // to this question, so the bold must be gone from the row after the move.
    EXPECT_TRUE(w.controls().Text_otg[3]->font().bold());
    EXPECT_TRUE(w.controls().Text_otg[1]->font().underline());
    EXPECT_FALSE(w.controls().Otgowor_E[1]->isEnabled());
    EXPECT_EQ(r.st().help.Help_Usage[1][4], u'2');
    w.run().Next_Question(); // read: no second reminder
    EXPECT_EQ(r.st().Nav[nav::Position], 2);
    EXPECT_FALSE(w.controls().Text_otg[3]->font().bold());
}

// The argument is stored twice with different content: Show_Explanation saves the bare text before
// it appends the explanation, and the later move saves the panel as it then stands.
TEST(Navigation, ArgumentIsKeptAcrossMoves) {
    Started r([](ConfigSettings& s) {
        s.values[cfg::AllowBack] = 1;
        s.values[cfg::TrainingMode] = 1;
    });
    Test_Nach& w = r.window();
    click(w, QStringLiteral("Otgowor_E(3)"));
    r.platform.expectMessage(26, MessageAnswer::Yes);
    w.run().Next_Question();
    click(w, QStringLiteral("Otgowor_M(1)"));
    r.platform.expectMessage(26, MessageAnswer::Yes);
    r.platform.expectMessage(27);
    w.run().Next_Question();
    ASSERT_EQ(r.st().Nav[nav::OnScreen], 3);
    // Selecting everything first makes the typed text replace the prompt in the panel instead of
    // being added to it.
    w.controls().Text_otg[7]->selectAll();
    typeText(w.controls().Text_otg[7], QStringLiteral("Защото е подмножество"));
    click(w, QStringLiteral("Otgowor_E(1)"));
    w.run().Show_Explanation();
    EXPECT_EQ(r.content.store.justification(3), QStringLiteral("Защото е подмножество"));
    // No message 26 is due here, because the explanation has already been shown for this question.
    w.run().Next_Question();
    // The move copies the whole panel: argument, separator and explanation.
    EXPECT_EQ(r.content.store.justification(3),
              QStringLiteral("Защото е подмножество\r\n==========\r\n\r\nВерен отговор: Да"));
    // Returning to question 3 asks for the argument again, and the panel is filled from the stored
    // text, not with a fresh prompt.
    r.platform.expectMessage(27);
    w.run().Previous_Question();
    EXPECT_TRUE(text(w, 7).startsWith(QStringLiteral("Защото е подмножество")));
}
