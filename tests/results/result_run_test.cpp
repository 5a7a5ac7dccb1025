// Whole runs through the window, ended in each of the three ways, and the result files they leave.
#include "config/settings_model.h"
#include "lang/cp1251.h"
#include "messages/catalogue.h"
#include "support/gui_driver.h"
#include "support/window_harness.h"
#include "window/controls.h"
#include "window/run_clock.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <memory>
#include <set>

using namespace izpit;
using namespace izpit::testing;

namespace {

QByteArray expected(const QString& name) {
    return Harness::readBytes(fixturePath(QStringLiteral("results/window/") + name));
}

QString s(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A run ready to start: results in a CSV file numbered 7, going back and skipping allowed.
struct ResultRun : Harness {
    explicit ResultRun(const QString& fixture = QStringLiteral("small"))
        : Harness(DriveType::Fixed, fixture) {
        settings.values[cfg::SingleChoiceButtons] = 1;
        settings.values[cfg::ResultKind] = 1;
        settings.values[cfg::ResultNumber] = 7;
        settings.values[cfg::AllowBack] = 1;
        settings.values[cfg::AllowSkip] = 1;
        settings.values[cfg::HintButton] = 1;
        settings.values[cfg::HintPenalty] = 50;
        settings.grades = {{50, s("Среден (3.00)")}, {63, s("Добър (4.00)")}};
    }
    QString resultPath(const char* name) const {
        return platform.testFile(QString::fromLatin1(name));
    }
    void begin(const QString& name, const QString& number, const QString& klass) {
        ASSERT_TRUE(start());
        enterDetails(window(), name, number, klass);
        window().runClock().stop(); // the seconds come from tick(), not from the wall clock
    }
};

} // namespace

TEST(ResultRuns, ExitMenuWritesTheWholeRunAsCsv) {
    ResultRun r;
    r.begin(s("Иван,Петров Ünal"), QStringLiteral(" 7"), s("10б"));
    Test_Nach& w = r.window();
    // Right after the start the file holds the header line only.
    EXPECT_EQ(
        Harness::readBytes(r.resultPath("PROBA07.CSV")),
        encode1251(s("Име на теста,клас,№ в клас,Име презиме фамилия,, Дата ,12-16-2026, Час ,"
                     "09:30:00, Вид пермутация ,1234, Допълнителни \r\n")));
    EXPECT_EQ(w.controls().Text_Dru[0]->text(),
              s("Иван Петров Ünal")); // the comma is gone from the box too

    click(w, QStringLiteral("Otgowor_E(3)"));
    tick(w, 3);
    click(w, QStringLiteral("cmdTest(4)"));
    click(w, QStringLiteral("Otgowor_M(1)"));
    click(w, QStringLiteral("Otgowor_M(3)"));
    tick(w, 2);
    r.platform.expectMessage(27);
    click(w, QStringLiteral("cmdTest(4)"));
    w.controls().Text_otg[7]->selectAll();
    typeText(w.controls().Text_otg[7], s("Защото ∅ е навсякъде"));
    click(w, QStringLiteral("Otgowor_E(2)"));
    tick(w, 4);
    click(w, QStringLiteral("cmdTest(4)"));
    tick(w, 1);
    click(w, QStringLiteral("cmdTest(4)")); // question 4 left unanswered
    r.platform.expectMessage(22, MessageAnswer::Yes);
    click(w, QStringLiteral("cmdTest(5)"));
    click(w, QStringLiteral("Otgowor_E(3)"));

    r.platform.expectMessage(2, MessageAnswer::Yes);
    w.controls().mnuKrajtest->trigger();
    EXPECT_EQ(r.platform.endCount, 1);
    EXPECT_EQ(Harness::readBytes(r.resultPath("PROBA07.CSV")),
              expected(QStringLiteral("PROBA07.CSV")));
    EXPECT_FALSE(QFile::exists(r.lockPath()));
    EXPECT_EQ(QDir(r.platform.testDir()).entryList(QDir::Files).size(),
              2); // the configuration and the results
}

namespace {

// One student's hands: the mouse, or the keys alone on the control that has the focus.
struct Hands {
    explicit Hands(Test_Nach& window) : w(window) {}
    virtual ~Hands() = default;
    virtual void details(const QString& name, const QString& number, const QString& klass) = 0;
    virtual void mark(const QString& control) = 0;
    virtual void next() = 0;
    virtual void hint() = 0;
    virtual void argument(const QString& text) = 0;
    virtual void exit() = 0;
    Test_Nach& w;
};

struct Mouse : Hands {
    using Hands::Hands;
    void details(const QString& name, const QString& number, const QString& klass) override {
        enterDetails(w, name, number, klass);
    }
    void mark(const QString& control) override { click(w, control); }
    void next() override { click(w, QStringLiteral("cmdTest(4)")); }
    void hint() override { click(w, QStringLiteral("cmdTest(5)")); }
    void argument(const QString& text) override {
        w.controls().Text_otg[7]->selectAll();
        typeText(w.controls().Text_otg[7], text);
    }
    void exit() override { w.controls().mnuKrajtest->trigger(); }
};

struct Keys : Hands {
    using Hands::Hands;
    void details(const QString& name, const QString& number, const QString& klass) override {
        EXPECT_EQ(focusName(), QStringLiteral("Text_Dru(0)")); // where the start screen waits
        typeText(QApplication::focusWidget(), name);
        key(Qt::Key_Tab);
        for (int i = 0; i < 30 && w.controls().klas[0]->currentText() != number; ++i)
            key(Qt::Key_Down);
        key(Qt::Key_Tab);
        typeText(QApplication::focusWidget(), klass);
        key(Qt::Key_Tab);
        ASSERT_EQ(focusName(), QStringLiteral("cmdTest(0)"));
        key(Qt::Key_Return);
    }
    // From wherever the focus is to the options, then down to the one wanted, and Space.
    void mark(const QString& control) override {
        // Tab enters the options at any open one.
        const QString kind = control.left(control.indexOf(u'(') + 1);
        for (int i = 0; i < 40 && !focusName().startsWith(kind); ++i)
            key(Qt::Key_Backtab);
        for (int i = 0; i < 6 && focusName() != control; ++i)
            key(Qt::Key_Down);
        ASSERT_EQ(focusName(), control);
        key(Qt::Key_Space);
    }
    void next() override { key(Qt::Key_PageDown); }
    void hint() override {
        tabTo(QStringLiteral("cmdTest(5)"));
        key(Qt::Key_Space);
    }
    void argument(const QString& text) override {
        tabTo(QStringLiteral("Text_otg(7)"));
        // Ctrl+A as a keyboard gives it: the Ctrl key first, which the clipboard lock sees.
        QWidget* box = QApplication::focusWidget();
        QTest::keyPress(box, Qt::Key_Control);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyRelease(box, Qt::Key_Control);
        typeText(box, text);
    }
    void exit() override {
        // Alt opens the menu bar on its first item, "Изход"; Enter takes it.
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt);
        key(Qt::Key_Return);
    }
};

} // namespace

TEST(ResultRuns, TheKeysAloneWriteTheSameFileAsTheMouse) {
    QByteArray written[2];
    for (const bool keys : {false, true}) {
        SCOPED_TRACE(keys ? "keys" : "mouse");
        ResultRun r;
        ASSERT_TRUE(r.start());
        Test_Nach& w = r.window();
        showActive(w);
        std::unique_ptr<Hands> hands;
        if (keys)
            hands = std::make_unique<Keys>(w);
        else
            hands = std::make_unique<Mouse>(w);
        hands->details(s("Иван,Петров Ünal"), QStringLiteral(" 7"), s("10б"));
        w.runClock().stop(); // the seconds come from tick(), not from the wall clock
        ASSERT_EQ(w.state().Nav[nav::Position], 1);
        hands->mark(QStringLiteral("Otgowor_E(3)"));
        tick(w, 3);
        hands->next();
        hands->mark(QStringLiteral("Otgowor_M(1)"));
        hands->mark(QStringLiteral("Otgowor_M(3)"));
        tick(w, 2);
        r.platform.expectMessage(27);
        hands->next();
        hands->argument(s("Защото ∅ е навсякъде"));
        hands->mark(QStringLiteral("Otgowor_E(2)"));
        tick(w, 4);
        hands->next();
        tick(w, 1);
        hands->next(); // question 4 left unanswered
        r.platform.expectMessage(22, MessageAnswer::Yes);
        hands->hint();
        hands->mark(QStringLiteral("Otgowor_E(3)"));
        r.platform.expectMessage(2, MessageAnswer::Yes);
        hands->exit();
        EXPECT_EQ(r.platform.endCount, 1);
        EXPECT_TRUE(r.platform.allExpectedShown());
        written[keys] = Harness::readBytes(r.resultPath("PROBA07.CSV"));
    }
    EXPECT_EQ(written[true], written[false]);
    EXPECT_EQ(written[true], expected(QStringLiteral("PROBA07.CSV")));
}

// The number and class boxes offer their lists, but what a student types is what the file
// records: "3" is not "30", "11" is not "11а".
TEST(ResultRuns, ATypedNumberAndClassReachTheFileAsTyped) {
    const struct {
        const char* number;
        const char* klass;
        bool tab; // Tab out of each box, as against typing and clicking "Въведи" at once
        const char* row;
    } cases[] = {
        {"3", "11", true, "PROBA,11,3,Ана,"},
        {"3", "1", false, "PROBA,1,3,Ана,"},
        {"2", "10А", true, "PROBA,10А,2,Ана,"}, // a capital letter is not the list's "10а"
        {"7", "10б", false, "PROBA,10б,7,Ана,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.number << " " << c.klass << " " << c.tab);
        ResultRun r;
        ASSERT_TRUE(r.start());
        Test_Nach& w = r.window();
        showActive(w);
        typeText(QApplication::focusWidget(), s("Ана"));
        key(Qt::Key_Tab);
        ASSERT_EQ(focusName(), QStringLiteral("klas(0)"));
        typeText(QApplication::focusWidget(), s(c.number));
        if (c.tab)
            key(Qt::Key_Tab);
        else
            w.controls().klas[1]->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(focusName(), QStringLiteral("klas(1)"));
        typeText(QApplication::focusWidget(), s(c.klass));
        if (c.tab) {
            key(Qt::Key_Tab);
            key(Qt::Key_Return);
        } else {
            click(w, QStringLiteral("cmdTest(0)"));
        }
        ASSERT_EQ(w.state().Nav[nav::Position], 1);
        r.platform.expectMessage(2, MessageAnswer::Yes);
        w.controls().mnuKrajtest->trigger();
        const QList<QByteArray> lines = Harness::readBytes(r.resultPath("PROBA07.CSV")).split('\n');
        ASSERT_GT(lines.size(), 1);
        EXPECT_TRUE(lines[1].startsWith(encode1251(s(c.row)))) << lines[1].toStdString();
    }
}

TEST(ResultRuns, MandatoryCountEndsAForwardOnlyRunIntoATabFile) {
    ResultRun r;
    r.settings.values[cfg::ResultKind] = 3;
    r.settings.values[cfg::ResultNumber] = 12;
    r.settings.values[cfg::ShuffleOptions] = 1; // shuffled options
    r.settings.values[cfg::AllowBack] = 0;
    r.settings.values[cfg::AllowSkip] = 0;
    r.settings.values[cfg::AutoEnd] = 1; // end at the mandatory count
    r.settings.values[cfg::HintButton] = 0;
    r.platform.random(); // two values spent: this seeded source then gives the option order 3241
    r.platform.random();
    r.begin(s("Мария Георгиева"), QStringLiteral("12"), s("11в"));
    Test_Nach& w = r.window();
    const RunState& st = w.state();
    ASSERT_EQ(st.order.Option_Order,
              QStringLiteral("3241")); // display rows show content options 3, 2, 4, 1

    click(w, QStringLiteral("Otgowor_E(1)")); // content option 3: right
    tick(w, 5);
    click(w, QStringLiteral("cmdTest(4)"));
    click(w, QStringLiteral("Otgowor_M(1)")); // content options 3 and 1: right
    click(w, QStringLiteral("Otgowor_M(4)"));
    tick(w, 6);
    r.platform.expectMessage(27);
    click(w, QStringLiteral("cmdTest(4)"));
    click(w, QStringLiteral("Otgowor_E(2)")); // content option 2: wrong; the argument stays "?"
    tick(w, 7);
    click(w, QStringLiteral("cmdTest(4)"));
    click(w, QStringLiteral("Otgowor_E(3)")); // content option 4: wrong
    tick(w, 8);
    click(w, QStringLiteral("cmdTest(4)"));
    click(w, QStringLiteral("Otgowor_E(1)")); // content option 3: right
    tick(w, 9);
    click(w, QStringLiteral("cmdTest(4)")); // position 5 is the mandatory count: the end
    EXPECT_EQ(r.platform.endCount, 1);
    EXPECT_EQ(Harness::readBytes(r.resultPath("PROBA012.TXT")),
              expected(QStringLiteral("PROBA012.TXT")));
    EXPECT_EQ(Harness::readBytes(r.lockPath()), QByteArray(" \r\n"));
}

TEST(ResultRuns, WholeTestTimeEndsTheRunOnceEvenWithABoxOpen) {
    ResultRun r;
    r.settings.values[cfg::MinutesPerTest] = 1; // one minute for the whole test
    r.settings.values[cfg::ShowTime] = 1;
    r.settings.values[cfg::CountDown] = 1; // count down
    r.settings.values[cfg::HintButton] = 0;
    r.begin(s("Ана"), QStringLiteral(" 1"), s("9а"));
    Test_Nach& w = r.window();
    EXPECT_EQ(w.state().clocks.Time_Limit, 60);
    click(w, QStringLiteral("Otgowor_E(3)"));
    tick(w, 1);
    EXPECT_EQ(w.controls().Label1[0]->text(), QStringLiteral(" T: 59 s "));
    tick(w, 58);
    // The student opens the exit question and the time runs out while it is open.
    r.platform.whileShown = [&](const MessageRequest& m) {
        if (m.code == 2) tick(w, 5);
    };
    r.platform.expectMessage(2, MessageAnswer::Yes);
    w.controls().mnuKrajtest->trigger();
    EXPECT_EQ(r.platform.endCount, 1);
    EXPECT_EQ(w.state().clocks.Limit_Clock,
              61); // the end came on the tick on which the clock passed 60
    const QList<QByteArray> lines = Harness::readBytes(r.resultPath("PROBA07.CSV")).split('\n');
    ASSERT_EQ(lines.size(), 9); // summary, six rows, the argument line, and the end
    // One of the mandatory five questions' six weights; all 61 seconds on question 1.
    EXPECT_TRUE(
        lines[0].startsWith(encode1251(s("% успеваемост: , 16%,Словесна оценка ,Слаб (2.00),"))));
    EXPECT_TRUE(lines[1].endsWith(encode1251(QStringLiteral(", 1_0010  , 1, 61, 1,_00000\r"))));
    EXPECT_EQ(Harness::readBytes(r.lockPath()),
              QByteArray(" \r\n")); // closed by the end, not deleted
}

TEST(ResultRuns, AResultFileThatCannotBeWrittenIsReported) {
    ResultRun r;
    r.settings.values[cfg::HintButton] = 0;
    ASSERT_TRUE(r.start());
    QDir().mkpath(r.resultPath("PROBA07.CSV")); // a folder where the file should be
    r.platform.expectMessage(kResultsNotSaved);
    enterDetails(r.window(), s("Ана"), QStringLiteral(" 1"), s("9а"));
    EXPECT_TRUE(r.platform.shown.back().text.contains(
        QDir::toNativeSeparators(r.resultPath("PROBA07.CSV"))));
    EXPECT_EQ(r.window().state().Nav[nav::Position], 1); // the test goes on
    click(r.window(), QStringLiteral("Otgowor_E(3)"));

    r.platform.expectMessage(2, MessageAnswer::Yes);
    r.platform.expectMessage(kResultsNotSaved);
    r.window().controls().mnuKrajtest->trigger();
    EXPECT_TRUE(
        r.platform.shown.back().text.startsWith(s("ВНИМАНИЕ: резултатите НЕ са записани!")));
    EXPECT_TRUE(r.platform.shown.back().text.contains(s("Слаб (2.00)")));
    EXPECT_EQ(r.platform.endCount, 1);
    EXPECT_FALSE(QFile::exists(r.lockPath())); // the exit path still removes the lock
}

TEST(ResultRuns, ExitBeforeTheStartLeavesNoFile) {
    ResultRun r;
    ASSERT_TRUE(r.start());
    r.platform.expectMessage(2, MessageAnswer::Yes);
    r.window().controls().mnuKrajtest->trigger();
    EXPECT_FALSE(QFile::exists(r.resultPath("PROBA07.CSV")));
}

TEST(ResultRuns, RepeatingTooSoonIsRefusedBeforeTheOldFileGoes) {
    // The earlier file counts whatever the letter case of its name.
    for (const char* name : {"PROBA07.CSV", "proba07.csv"})
        for (const int minutesAgo : {10, 50}) {
            ResultRun r;
            r.settings.values[cfg::RepeatInterval] = 1; // 40 minutes
            Harness::writeBytes(r.resultPath(name), "old results\r\n");
            QFile f(r.resultPath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(r.platform.clock.addSecs(-60 * minutesAgo),
                                      QFileDevice::FileModificationTime));
            f.close();
            if (minutesAgo < 40) r.platform.expectMessage(20);
            EXPECT_EQ(r.start(), minutesAgo >= 40) << name;
            EXPECT_EQ(QFile::exists(r.resultPath(name)), minutesAgo < 40) << name;
            EXPECT_FALSE(QFile::exists(r.lockPath()) && minutesAgo < 40);
        }
}

// "Обясни" is offered by highlighting as well as by training, but only training counts it as
// help used: the last help column of the question stays "0" when highlighting alone offers it.
TEST(ResultRuns, AnExplanationIsCountedAsHelpOnlyInTraining) {
    const struct {
        bool training;
        const char* file;
        const char* help; // the question's help-use column
    } cases[] = {
        {false, "explanation-highlight.CSV", ",_10000\r"},
        {true, "explanation-training.CSV", ",_10002\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ResultRun r;
        r.settings.values[cfg::HighlightAnswers] = c.training ? 0 : 1;
        r.settings.values[cfg::TrainingMode] = c.training ? 1 : 0;
        r.begin(s("Ана"), QStringLiteral(" 1"), s("9а"));
        Test_Nach& w = r.window();
        ASSERT_TRUE(w.controls().cmdTest[2]->isEnabled());
        click(w, QStringLiteral("Otgowor_E(2)")); // wrong: the right one is the third
        tick(w, 4);
        click(w, QStringLiteral("cmdTest(2)"));
        EXPECT_TRUE(w.controls().Text_otg[7]->toPlainText().contains(s("Верен отговор: 3")));
        EXPECT_FALSE(w.controls().Otgowor_E[3]->isEnabled()); // read-only after the explanation
        // Highlighting: the right option bold, the marked wrong one underlined.
        EXPECT_EQ(w.controls().Text_otg[3]->font().bold(), !c.training);
        EXPECT_EQ(w.controls().Text_otg[2]->font().underline(), !c.training);
        r.platform.expectMessage(2, MessageAnswer::Yes);
        w.controls().mnuKrajtest->trigger();
        const QByteArray written = Harness::readBytes(r.resultPath("PROBA07.CSV"));
        EXPECT_EQ(written, expected(QString::fromLatin1(c.file)));
        const QList<QByteArray> lines = written.split('\n');
        ASSERT_GT(lines.size(), 1);
        EXPECT_TRUE(lines[1].endsWith(c.help)) << lines[1].toStdString();
    }
}

// N questions of M for each student, with the editor's preset: shuffled questions, forward
// only, the end at the mandatory count. Each seed of the random source draws its own N, and
// the grade is taken over those N alone.
TEST(ResultRuns, EachStudentGetsNQuestionsDrawnFromTheTest) {
    constexpr int kDrawn = 7;
    std::set<int> drawn[2];
    for (const int seed : {1, 2}) {
        SCOPED_TRACE(seed);
        ResultRun r{shippedTest()};
        r.settings = randomPreset(kDrawn, r.code());
        // Questions that always ask for an argument say so when they come.
        r.platform.whileShown = [&](const MessageRequest& m) {
            if (m.code == 27) r.platform.expectMessage(27);
        };
        r.platform.seed(seed);
        r.begin(s("Ана"), QStringLiteral(" 1"), s("9а"));
        Test_Nach& w = r.window();
        const RunState& st = w.state();
        ASSERT_EQ(st.settings.Question_Count, 21);
        std::vector<int> shown;
        while (r.platform.endCount == 0 && shown.size() < 21) {
            const int q = st.Nav[nav::OnScreen];
            shown.push_back(q);
            // The right options, as the student sees them.
            const bool buttons = st.answers.Question_Flags[2] == 1;
            for (int row = 1; row <= Marks::kRows; ++row)
                if (st.answers.Answer_Key[q].marked(row))
                    click(w, QStringLiteral("Otgowor_%1(%2)")
                                 .arg(buttons ? QStringLiteral("E") : QStringLiteral("M"))
                                 .arg(row));
            tick(w, 2);
            click(w, QStringLiteral("cmdTest(4)"));
        }
        EXPECT_EQ(r.platform.endCount, 1);
        ASSERT_EQ(shown.size(), std::size_t(kDrawn)); // the move on from the N-th question ended it
        drawn[seed - 1] = std::set<int>(shown.begin(), shown.end());
        EXPECT_EQ(drawn[seed - 1].size(), std::size_t(kDrawn));

        // The summary over the N questions answered: all right is 100 %, not N/M of it.
        const QList<QByteArray> lines = Harness::readBytes(r.resultPath("MNOZH01.CSV")).split('\n');
        ASSERT_GT(lines.size(), kDrawn);
        EXPECT_TRUE(lines[0].startsWith(
            encode1251(s("% успеваемост: , 100%,Словесна оценка ,Отличен (6.00),"))))
            << lines[0].toStdString();
        // A row for each of the 21 questions: the N drawn answered right, the others untouched.
        std::set<int> right;
        int rows = 0;
        for (const QByteArray& line : lines.mid(1)) {
            const QList<QByteArray> fields = line.split(',');
            if (fields.size() != 11 || fields[0] != "MNOZH") continue; // an argument line
            ++rows;
            if (fields[6].startsWith(" 1_"))
                right.insert(fields[4].trimmed().toInt());
            else
                EXPECT_TRUE(fields[6].startsWith(" 0_")) << line.toStdString();
        }
        EXPECT_EQ(rows, 21);
        EXPECT_EQ(right, drawn[seed - 1]);
    }
    EXPECT_NE(drawn[0], drawn[1]);
}

TEST(TimeKeeping, PerQuestionLimitOffersToMoveOnWithoutStacking) {
    ResultRun r;
    r.settings.values[cfg::ResultKind] = 0;
    r.settings.values[cfg::MinutesPerQuestion] = 2; // two minutes a question
    r.settings.values[cfg::ShowTime] = 1;
    r.begin(s("Ана"), QStringLiteral(" 1"), s("9а"));
    Test_Nach& w = r.window();
    tick(w, 119);
    EXPECT_EQ(w.controls().Label1[0]->text(), QStringLiteral(" t: 119/120 s "));
    // At 120 s message 8; while it stays open another 120 s pass without a second one.
    r.platform.whileShown = [&](const MessageRequest& m) {
        if (m.code == 8) tick(w, 120);
    };
    r.platform.expectMessage(8, MessageAnswer::No);
    tick(w, 1);
    EXPECT_EQ(w.state().Nav[nav::Position], 1);
    r.platform.whileShown = {};
    r.platform.expectMessage(8, MessageAnswer::Yes);
    tick(w, 120); // the next offer, answered "Yes": question 2, the count starts again
    EXPECT_EQ(w.state().Nav[nav::Position], 2);
    EXPECT_EQ(w.state().clocks.Limit_Clock, 0);
}

TEST(TimeKeeping, MovingOnStartsTheQuestionsTimeAgain) {
    // Two minutes a question: after a move at second 100 the offer comes a full two minutes
    // later, not at second 120.
    ResultRun r;
    r.settings.values[cfg::ResultKind] = 0;
    r.settings.values[cfg::MinutesPerQuestion] = 2;
    r.begin(s("Ана"), QStringLiteral(" 1"), s("9а"));
    Test_Nach& w = r.window();
    tick(w, 100);
    click(w, QStringLiteral("Otgowor_E(1)"));
    click(w, QStringLiteral("cmdTest(4)"));
    ASSERT_EQ(w.state().Nav[nav::Position], 2);
    tick(w, 119);
    EXPECT_TRUE(r.platform.allExpectedShown());
    r.platform.expectMessage(8, MessageAnswer::No);
    tick(w, 1);
    EXPECT_TRUE(r.platform.allExpectedShown());
}

TEST(TimeKeeping, PenaltyHoldStopsARacingStudent) {
    ResultRun r;
    r.settings.values[cfg::ResultKind] = 0;
    r.settings.values[cfg::PenaltyHold] = 1;
    r.settings.values[cfg::PenaltySeconds] = 30;
    r.begin(s("Ана"), QStringLiteral(" 1"), s("9а"));
    Test_Nach& w = r.window();
    for (int p = 1; p < 5; ++p) {
        if (p == 2) r.platform.expectMessage(27);
        click(w, QStringLiteral("Otgowor_E(1)"));
        click(w, QStringLiteral("Otgowor_M(1)"));
        tick(w, 25);
        click(w, QStringLiteral("cmdTest(4)"));
    }
    ASSERT_EQ(w.state().Nav[nav::Highest], 5); // position 5 at second 100
    tick(w, 1);
    EXPECT_EQ(w.state().Nav[nav::HoldStart], 101);
    EXPECT_FALSE(w.controls().Text_Dru[4]->isHidden());
    EXPECT_EQ(w.controls().Text_Dru[4]->text(), s("Наказателно задържане от: 0/49 [s]"));
    EXPECT_FALSE(w.controls().cmdTest[4]->isEnabled());
    tick(w, 48);
    EXPECT_FALSE(w.controls().cmdTest[4]->isEnabled());
    tick(w, 1); // second 150
    EXPECT_TRUE(w.controls().cmdTest[4]->isEnabled());
    EXPECT_TRUE(w.controls().Text_Dru[4]->isHidden());
    EXPECT_EQ(w.state().Nav[nav::HoldStart], 0);
}
