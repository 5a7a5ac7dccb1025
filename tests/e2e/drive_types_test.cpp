// The Windows program under Wine started from a drive of each type Windows knows: only a fixed
// disk keeps files (a lock file while the run lasts, the result file); from a removable, network,
// CD or RAM drive the student is warned first, the run goes on, and nothing on the drive changes.
#include "e2e/desktop.h"

#include "lang/cp1251.h"

#include <QFile>
#include <QFileInfo>

using namespace izpit;
using namespace izpit::e2e;

namespace {

struct DriveCase {
    const char* name;
    DriveType type;
    int windowsType; // GetDriveType's answer for the drive's root
};

const DriveCase kDrives[] = {
    {"Removable", DriveType::Removable, 2},
    {"Network", DriveType::Network, 4},
    {"Cd", DriveType::CdRom, 5},
    {"RamDisk", DriveType::RamDisk, 6},
    {"Fixed", DriveType::Fixed, 3},
};

const QString kDriveWarning =
    QStringLiteral("Програмата работи коректно, само ако е инсталирана на твърд диск!");

// A first start under a Wine that has just begun may take a while.
constexpr int kFirstWindowSeconds = 120;

class DriveTypes : public ::testing::TestWithParam<DriveCase> {};

// Details typed on the start screen and "Въведи" pressed: the first question comes.
::testing::AssertionResult startWithoutFiles(const Screen& screen, Program& program) {
    if (program.waitForWindow(kStartScreen, kFirstWindowSeconds).isEmpty())
        return ::testing::AssertionFailure()
               << "no start screen with the keyboard; " << program.describe().toStdString();
    typeDetails(screen);
    // The caption loses its version once the test runs.
    if (!program.waitForNoWindow(kStartScreen, 60) || !program.running())
        return ::testing::AssertionFailure()
               << "the start screen stayed; " << program.describe().toStdString();
    return keyboardOnTest(screen, program);
}

TEST_P(DriveTypes, OnlyAFixedDiskKeepsTheRunsFiles) {
    const DriveCase& drive = GetParam();
    if (windowsProgram().isEmpty())
        GTEST_SKIP() << "no izpit.exe named by IZPIT_E2E_WINDOWS_EXE (scripts/windows runs "
                        "these tests)";
    Station station(runSettings(), drive.type);
    ASSERT_TRUE(station.ready());
    const Screen& screen = station.screen;
    const TestFolder& folder = station.folder;
    const auto type = runRival({QStringLiteral("drive-type"), folder.windowsRoot()});
    ASSERT_EQ(type.out.trimmed(), QStringLiteral("drive-type %1").arg(drive.windowsType))
        << "Wine did not give " << folder.windowsRoot().toStdString()
        << " its type: " << type.err.toStdString();

    // The lock file of an earlier run that ended by itself: a fixed disk's start deletes it,
    // any other drive leaves it.
    {
        QFile lock(folder.lockPath());
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly) &&
                    lock.write(encode1251(QStringLiteral(" \r\n"))) == 3);
    }
    const QMap<QString, QByteArray> before = folder.snapshot();
    const bool fixed = drive.type == DriveType::Fixed;

    Program program(screen, folder.path());
    if (!fixed) {
        // The warning comes before the start screen, titled with the program's name.
        ASSERT_FALSE(
            program.waitForWindow(QStringLiteral("^Изпит$"), kFirstWindowSeconds).isEmpty())
            << "no drive warning; " << program.describe().toStdString();
        EXPECT_EQ(screen.windows(program.pid(), kAnyWindow).size(), 1)
            << program.describe().toStdString();
        const QString shown = copiedMessage(screen);
        EXPECT_TRUE(shown.contains(u"\nИзпит\n")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(kDriveWarning)) << shown.toStdString();
        screen.keys({QStringLiteral("Return")});
        ASSERT_TRUE(startWithoutFiles(screen, program));
        // The run holds no lock file and writes no results.
        EXPECT_EQ(folder.snapshot(), before);
    } else {
        // No warning first: the start screen, and the run's files from its first question on.
        ASSERT_FALSE(program.waitForWindow(kStartScreen, kFirstWindowSeconds).isEmpty())
            << program.describe().toStdString();
        ASSERT_TRUE(startTest(station, program));
        EXPECT_EQ(QFileInfo(folder.lockPath()).size(), 0); // held open: the old one went
        ASSERT_TRUE(keyboardOnTest(screen, program, true));
    }
    screen.keys({QStringLiteral("space")}); // question 1, option 1
    ASSERT_TRUE(exitMenu(screen, program, true));
    ASSERT_TRUE(program.waitForEnd(60)) << program.describe().toStdString();

    if (!fixed) {
        EXPECT_EQ(folder.snapshot(), before);
        return;
    }
    EXPECT_FALSE(QFileInfo::exists(folder.lockPath()));
    const tally::ResultRun run = tally::readResultFile(folder.resultPath());
    ASSERT_TRUE(completeRun(run));
    EXPECT_EQ(run.questions[0].given, firstOptionMarks());
}

INSTANTIATE_TEST_SUITE_P(WindowsDrives, DriveTypes, ::testing::ValuesIn(kDrives),
                         [](const ::testing::TestParamInfo<DriveCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
