// A teacher's own test packed by izpit-pack on this machine into a program of its own and taken as
// a student takes it; for the Windows program, a Windows program packed on Linux, run under Wine.
#include "e2e/desktop.h"

#include "support/process_run.h"

#include <QTemporaryDir>

using namespace izpit;
using namespace izpit::e2e;

TEST(ProgramProcess, AProgramPackedHereRunsItsOwnTest) {
    const System system = testedSystem();
    const QTemporaryDir out(QStringLiteral(IZPIT_E2E_WORK "/pack-XXXXXX"));
    ASSERT_TRUE(out.isValid());
    const QString packed = out.filePath(system == System::Windows ? QStringLiteral("proba.exe")
                                                                  : QStringLiteral("proba"));
    const izpit::testing::ProcessOutput pack = izpit::testing::runProcess(
        QStringLiteral(IZPIT_PACK_EXE),
        {QStringLiteral(IZPIT_SMALL_TEST), QStringLiteral("-o"), packed, QStringLiteral("--izpit"),
         system == System::Windows ? windowsProgram() : QStringLiteral(IZPIT_EXE_FOR_PACKING)});
    ASSERT_EQ(pack.exitCode, 0) << pack.err.toStdString();

    Station station(runSettings(), system, QStringLiteral("proba"));
    ASSERT_TRUE(station.ready());
    Program program(station.screen, station.folder.path(), system, packed);
    ASSERT_TRUE(startTest(station, program));
    station.screen.keys({QStringLiteral("space")}); // question 1, option 1
    ASSERT_TRUE(exitMenu(station.screen, program, true));
    ASSERT_TRUE(program.waitForEnd(30)) << program.describe().toStdString();

    const tally::ResultRun run = tally::readResultFile(station.folder.resultPath());
    ASSERT_EQ(run.kind, tally::RunKind::Complete) << run.problem.toStdString();
    EXPECT_EQ(run.testCode, QStringLiteral("PROBA"));
    EXPECT_EQ(run.name, kName);
    ASSERT_EQ(run.questions.size(), 6);
    EXPECT_EQ(run.questions[0].given.count(u'1'), 1);
}
