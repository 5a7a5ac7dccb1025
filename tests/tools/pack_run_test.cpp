// The same run on a packed program's test and on the test source folder leaves the same result
// file, byte for byte.
#include "packed.h"
#include "support/gui_driver.h"
#include "support/window_harness.h"
#include "window/run_clock.h"

#include <QAction>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

using namespace izpit;
using namespace izpit::testing;

namespace {

QString s(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A CSV result file numbered 7; going back and skipping allowed.
void configure(Harness& h) {
    h.settings.values[cfg::SingleChoiceButtons] = 1;
    h.settings.values[cfg::ResultKind] = 1;
    h.settings.values[cfg::ResultNumber] = 7;
    h.settings.values[cfg::AllowBack] = 1;
    h.settings.values[cfg::AllowSkip] = 1;
    h.settings.grades = {{50, s("Среден (3.00)")}, {63, s("Добър (4.00)")}};
}

// One question's answer: the buttons pressed, the seconds spent, a reminder expected on
// moving on, an argument typed.
struct Step {
    QStringList clicks;
    int seconds = 1;
    int reminder = 0;
    const char* argument = nullptr;
};
using Steps = QList<Step>;

void play(Harness& h, const Steps& steps) {
    Test_Nach& w = h.window();
    for (const Step& step : steps) {
        if (step.argument) {
            w.controls().Text_otg[7]->selectAll();
            typeText(w.controls().Text_otg[7], s(step.argument));
        }
        for (const QString& name : step.clicks)
            click(w, name);
        tick(w, step.seconds);
        if (step.reminder) h.platform.expectMessage(step.reminder);
        click(w, QStringLiteral("cmdTest(4)"));
    }
}

// The result file the run leaves.
QByteArray resultOf(LoadedContent content, const Steps& steps) {
    Harness h(std::move(content));
    configure(h);
    EXPECT_TRUE(h.start());
    enterDetails(h.window(), s("Иван Петров"), QStringLiteral(" 7"), s("10б"));
    h.window().runClock().stop(); // the seconds come from tick(), not from the wall clock
    play(h, steps);
    h.platform.expectMessage(2, MessageAnswer::Yes);
    h.window().controls().mnuKrajtest->trigger();
    EXPECT_EQ(h.platform.endCount, 1);
    const QString file = h.platform.testFile(h.code() + QStringLiteral("07.CSV"));
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    return Harness::readBytes(file);
}

} // namespace

TEST(PackedRun, LeavesTheSameResultFileAsTheOrdinaryBuild) {
    const struct {
        QString source;
        Steps steps;
    } cases[] = {
        // A single choice, a multiple one with its reminder, an argument.
        {fixturePath(QStringLiteral("small")),
         {{{QStringLiteral("Otgowor_E(3)")}, 3},
          {{QStringLiteral("Otgowor_M(1)"), QStringLiteral("Otgowor_M(3)")}, 2, 27},
          {{QStringLiteral("Otgowor_E(2)")}, 4, 0, "Защото ∅ е навсякъде"},
          {{QStringLiteral("Otgowor_E(4)")}, 1}}},
        // Single choices, right and wrong.
        {shippedTest(),
         {{{QStringLiteral("Otgowor_E(2)")}, 1},
          {{QStringLiteral("Otgowor_E(3)")}, 2},
          {{QStringLiteral("Otgowor_E(4)")}, 3},
          {{QStringLiteral("Otgowor_E(1)")}, 4},
          {{QStringLiteral("Otgowor_E(2)")}, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        QTemporaryDir dir;
        const QString program = dir.filePath(programFile(QStringLiteral("packed")));
        const ProcessOutput packed = pack(c.source, program);
        ASSERT_EQ(packed.exitCode, 0) << packed.err.toStdString();
        const QByteArray ordinary = resultOf(loadTestSource(c.source), c.steps);
        const QByteArray fromPacked = resultOf(loadPacked(program), c.steps);
        EXPECT_GT(ordinary.count('\n'), 4); // a header, answer rows and the end
        EXPECT_EQ(fromPacked, ordinary);
    }
}
