// The same run on a packed program's test and on the test source folder leaves the same result
// file, byte for byte.
#include "packed.h"
#include "support/gui_driver.h"
#include "support/window_harness.h"

#include <QAction>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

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

// Answers with a mixed choice, a multiple choice with its reminder, an argument, and an end.
void smallRun(Harness& h) {
    Test_Nach& w = h.window();
    click(w, QStringLiteral("Otgowor_E(3)"));
    tick(w, 3);
    click(w, QStringLiteral("cmdTest(4)"));
    click(w, QStringLiteral("Otgowor_M(1)"));
    click(w, QStringLiteral("Otgowor_M(3)"));
    tick(w, 2);
    h.platform.expectMessage(27);
    click(w, QStringLiteral("cmdTest(4)"));
    w.Text_otg[7]->selectAll();
    typeText(w.Text_otg[7], s("Защото ∅ е навсякъде"));
    click(w, QStringLiteral("Otgowor_E(2)"));
    tick(w, 4);
    click(w, QStringLiteral("cmdTest(4)"));
}

// Single choices through the first questions, right and wrong.
void shippedRun(Harness& h) {
    Test_Nach& w = h.window();
    for (int k = 1; k <= 6; ++k) {
        click(w, QStringLiteral("Otgowor_E(%1)").arg(k % 4 + 1));
        tick(w, k);
        click(w, QStringLiteral("cmdTest(4)"));
    }
}

// The result file the run leaves.
QByteArray resultOf(LoadedContent content, const std::function<void(Harness&)>& run) {
    Harness h(std::move(content));
    configure(h);
    EXPECT_TRUE(h.start());
    enterDetails(h.window(), s("Иван Петров"), QStringLiteral(" 7"), s("10б"));
    h.window().Timer1->stop(); // the seconds come from tick(), not from the wall clock
    run(h);
    h.platform.expectMessage(2, MessageAnswer::Yes);
    h.window().mnuKrajtest->trigger();
    EXPECT_EQ(h.platform.endCount, 1);
    const QString file = h.platform.testFile(h.code() + QStringLiteral("07.CSV"));
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    return Harness::readBytes(file);
}

} // namespace

TEST(PackedRun, LeavesTheSameResultFileAsTheOrdinaryBuild) {
    const struct {
        QString source;
        std::function<void(Harness&)> run;
    } cases[] = {
        {fixturePath(QStringLiteral("small")), smallRun},
        {shippedTest(), shippedRun},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("packed"));
        const ProcessOutput packed = pack(c.source, program);
        ASSERT_EQ(packed.exitCode, 0) << packed.err.toStdString();
        const QByteArray ordinary = resultOf(loadTestSource(c.source), c.run);
        const QByteArray fromPacked = resultOf(loadPacked(program), c.run);
        EXPECT_GT(ordinary.count('\n'), 4); // a header, answer rows and the end
        EXPECT_EQ(fromPacked, ordinary);
    }
}
