// A whole run of the embedded test by the keyboard alone: every question answered, the arguments
// typed where questions ask for them, the run ended through the menu. For the Windows program the
// same keys must give the same result file as the Linux program's, byte for byte but for what the
// clock writes.
#include "e2e/desktop.h"

#include "session/marks.h" // argumentFlag

using namespace izpit;
using namespace izpit::e2e;

namespace {

struct KeyedRun {
    QByteArray file;
    ::testing::AssertionResult outcome = ::testing::AssertionSuccess();
};

KeyedRun wholeRun(System system) {
    Station station(unshuffledSettings(), system);
    KeyedRun out;
    if (!(out.outcome = station.ready())) return out;
    Program program(station.screen, station.folder.path(), system);
    if (!(out.outcome = startTest(station, program))) return out;
    if (!(out.outcome = keyWholeRun(station.screen, program))) return out;
    out.file = station.folder.read(station.folder.resultPath());
    return out;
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
