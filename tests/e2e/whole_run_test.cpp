// A whole run of the embedded test by the keyboard alone: every question answered, the arguments
// typed where questions ask for them, the run ended through the menu. For the Windows program the
// same keys must give the same result file as the Linux program's, byte for byte but for what the
// clock writes.
#include "e2e/desktop.h"

#include "lang/cp1251.h"
#include "session/marks.h" // argumentFlag

using namespace izpit;
using namespace izpit::e2e;

namespace {

// Settings where both programs show the questions and options in the file's order.
Settings unshuffled() {
    Settings s = runSettings();
    s.insert(QStringLiteral("shuffle_questions"), 0);
    s.insert(QStringLiteral("shuffle_options"), 0);
    return s;
}

// The option the run marks on question k: each in turn, so some answers are right, some wrong.
int chosenOption(int k) {
    return (k - 1) % embeddedTest().options + 1;
}

// Latin letters: xdotool types a letter that the screen's keymap lacks by mapping a spare key
// to it for a moment, and a busy program may read that key after the next letter's mapping
// (Wine does not notice the mapping at all). Cyrillic typing is covered by the widget tests.
QString argumentText(int k) {
    return QStringLiteral("Zashtoto vapros %1 e takav").arg(k);
}

struct KeyedRun {
    QByteArray file;
    ::testing::AssertionResult outcome = ::testing::AssertionSuccess();
};

KeyedRun wholeRun(System system) {
    const TestIdentity& t = embeddedTest();
    Station station(unshuffled(), system);
    KeyedRun out;
    if (!(out.outcome = station.ready())) return out;
    const Screen& screen = station.screen;
    Program program(screen, station.folder.path(), system);
    if (!(out.outcome = startTest(station, program))) return out;
    for (int k = 1; k <= t.questions; ++k) {
        if (argumentFlag(t.masks[k - 1], 0) != 0) {
            // The box that asks for the argument, then the argument box has the keys; back
            // among the options past the picture. Which option takes the keyboard there is
            // Qt's choice within a group of option buttons: the run marks that one.
            if (!(out.outcome = messageOpen(program, 30))) return out;
            screen.keys({QStringLiteral("Return")});
            if (!(out.outcome = keyboardOnTest(screen, program, true))) return out;
            screen.type(argumentText(k));
            screen.keys({QStringLiteral("shift+Tab")});
            if (t.pictures[k - 1]) screen.keys({QStringLiteral("shift+Tab")});
        } else {
            // The keyboard comes to the first option with each question.
            for (int i = 1; i < chosenOption(k); ++i)
                screen.keys({QStringLiteral("Down")});
        }
        screen.keys({QStringLiteral("space")});
        if (k < t.questions) screen.keys({QStringLiteral("Next")});
    }
    if (!(out.outcome = exitMenu(screen, program, true))) return out;
    if (!program.waitForEnd(30)) {
        out.outcome = ::testing::AssertionFailure() << program.describe().toStdString();
        return out;
    }
    out.file = station.folder.read(station.folder.resultPath());
    return out;
}

// The result file with what the clock writes blanked: the seconds spent on each question (the
// ninth field of a question's row).
QString withoutClock(const QByteArray& file) {
    QStringList lines = decode1251(file).split(QStringLiteral("\r\n"));
    for (QString& line : lines) {
        QStringList fields = line.split(u',');
        if (fields.size() < 11 || fields[0] != embeddedTest().code) continue;
        fields[8] = QStringLiteral("<seconds>");
        line = fields.join(u',');
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

TEST(ProgramProcess, AWholeRunByTheKeyboardRecordsEveryAnswerAndArgument) {
    const KeyedRun run = wholeRun(testedSystem());
    ASSERT_TRUE(run.outcome);
    const tally::ResultRun result = tally::parseResultFile(run.file, QStringLiteral("run"), {});
    ASSERT_TRUE(completeRun(result));
    const TestIdentity& t = embeddedTest();
    for (const tally::QuestionRecord& q : result.questions) {
        const bool asked = argumentFlag(t.masks[q.number - 1], 0) != 0;
        if (asked) {
            EXPECT_EQ(q.given.count(u'1'), 1) << q.number << ": " << q.given.toStdString();
        } else {
            QString marks(t.options, u'0');
            marks[chosenOption(q.number) - 1] = u'1';
            EXPECT_EQ(q.given, marks.leftJustified(6, u' ')) << q.number;
        }
        EXPECT_EQ(q.hasArgument, asked) << q.number;
        if (asked) {
            EXPECT_TRUE(q.argument.join(u'\n').contains(argumentText(q.number)))
                << q.number << ": " << q.argument.join(u'|').toStdString();
        }
    }
    if (testedSystem() == System::Windows) {
        const KeyedRun onLinux = wholeRun(System::Linux);
        ASSERT_TRUE(onLinux.outcome);
        EXPECT_EQ(withoutClock(run.file).toStdString(), withoutClock(onLinux.file).toStdString());
    }
}
