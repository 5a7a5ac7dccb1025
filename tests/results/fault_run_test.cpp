// Runs that meet faults: a killed process, a folder that cannot be written, a full disk at the
// end, a configuration file replaced under the program, the clock changed, hostile typing.
#include "lang/cp1251.h"
#include "messages/catalogue.h"
#include "support/gui_driver.h"
#include "support/window_harness.h"
#include "window/run_clock.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>

using namespace izpit;
using namespace izpit::testing;

namespace {

QString s(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Results in PROBA07.CSV, forward only, ending by itself at the fifth question.
struct FaultRun : Harness {
    FaultRun() {
        settings.values[cfg::SingleChoiceButtons] = 1;
        settings.values[cfg::ResultKind] = 1;
        settings.values[cfg::ResultNumber] = 7;
        settings.values[cfg::AllowSkip] = 1;
        settings.values[cfg::AutoEnd] = 1;
        settings.values[cfg::MandatoryCount] = 5;
    }
    QString results() const { return platform.testFile(QStringLiteral("PROBA07.CSV")); }
    void begin(const QString& name = s("Ана")) {
        ASSERT_TRUE(start());
        enterDetails(window(), name, QStringLiteral(" 1"), s("9а"));
        window().runClock().stop(); // the seconds come from tick()
    }
    // Marks the first option in whichever frame the question uses.
    void answer() {
        Test_Nach& w = window();
        click(w, w.controls().Frame[1]->isHidden() ? QStringLiteral("Otgowor_M(1)")
                                                   : QStringLiteral("Otgowor_E(1)"));
    }
    // Answers and moves on until the run ends at the mandatory count.
    void answerToTheEnd() {
        while (!platform.ended()) {
            answer();
            tick(window(), 5);
            click(window(), QStringLiteral("cmdTest(4)"));
        }
    }
    QStringList resultLines() const {
        return decode1251(readBytes(results())).split(QStringLiteral("\r\n"));
    }
};

bool inside(const QString& folder, const QString& path) {
    return path.startsWith(folder + u'/');
}

} // namespace

TEST(FaultRuns, AKilledRunLeavesItsLockAndHeaderAndKeepsTheNextStartOut) {
    FaultRun first;
    first.writeConfig();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(KILLED_RUN_CHILD),
                {first.platform.root(), fixturePath(QStringLiteral("small")),
                 QStringLiteral("-platform"), QStringLiteral("offscreen")});
    ASSERT_TRUE(child.waitForStarted(30000));
    ASSERT_TRUE(child.waitForReadyRead(60000)) << child.exitCode();
    ASSERT_EQ(child.readLine().trimmed(), QByteArray("running"));
    child.kill(); // SIGKILL: nothing of the program runs any more
    ASSERT_TRUE(child.waitForFinished(30000));

    EXPECT_TRUE(QFile::exists(first.lockPath()));
    EXPECT_EQ(QFileInfo(first.lockPath()).size(), 0);
    const QStringList lines = first.resultLines();
    ASSERT_EQ(lines.size(), 2); // the header line and the end of its line
    EXPECT_TRUE(lines[0].startsWith(s("Име на теста,клас,№ в клас,"))) << lines[0].toStdString();

    first.platform.expectMessage(10);
    EXPECT_FALSE(first.start(false));
    EXPECT_EQ(QFileInfo(first.lockPath()).size(), 0); // the next start changes nothing
    EXPECT_EQ(first.resultLines(), lines);
}

TEST(FaultRuns, ATestFolderThatCannotBeWritten) {
    for (const int resultKind : {1, 0}) {
        FaultRun r;
        r.settings.values[cfg::ResultKind] = static_cast<std::int16_t>(resultKind);
        r.writeConfig();
        const QStringList before = QDir(r.platform.testDir()).entryList(QDir::Files);
        const QString folder = r.platform.testDir();
        r.platform.writeFails = [folder](const QString& p) { return inside(folder, p); };
        r.platform.expectMessage(kLockUnavailable);
        if (resultKind == 0) {
            // Without results the run may go on; it leaves nothing behind.
            ASSERT_TRUE(r.start(false));
            enterDetails(r.window(), s("Ана"), QStringLiteral(" 1"), s("9а"));
            r.platform.expectMessage(2, MessageAnswer::Yes);
            r.window().controls().mnuKrajtest->trigger();
        } else {
            EXPECT_FALSE(r.start(false));
        }
        EXPECT_EQ(r.platform.endCount, 1) << resultKind;
        EXPECT_TRUE(r.platform.allExpectedShown()) << resultKind;
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), before) << resultKind;
    }
}

TEST(FaultRuns, AFullDiskAtTheFinalWriteIsReportedWithTheResult) {
    FaultRun r;
    r.begin();
    const QStringList header = r.resultLines();
    const QString results = r.results();
    r.platform.writeFails = [results](const QString& p) { return p == results; };
    r.platform.expectMessage(27); // question 3 asks for an argument
    r.platform.expectMessage(kResultsNotSaved);
    r.answerToTheEnd();
    const MessageRequest& told = r.platform.shown.back();
    EXPECT_TRUE(told.text.startsWith(s("ВНИМАНИЕ: резултатите НЕ са записани!")));
    EXPECT_TRUE(told.text.contains(QDir::toNativeSeparators(results)));
    EXPECT_TRUE(
        told.text.contains(s("Резултат: ") + r.window().controls().Text_Dru[2]->text().trimmed()));
    EXPECT_EQ(r.platform.endCount, 1);
    // Nothing else is lost: the header stays, and the lock file gets its closing line.
    EXPECT_EQ(r.resultLines(), header);
    EXPECT_EQ(Harness::readBytes(r.lockPath()), QByteArray(" \r\n"));
}

TEST(FaultRuns, AConfigurationReplacedBetweenTheCheckAndTheRead) {
    const struct {
        const char* what;
        std::function<void(FaultRun&)> change;
        bool starts;
    } cases[] = {
        {"removed", [](FaultRun& r) { QFile::remove(r.cfgPath()); }, false},
        {"cut short", [](FaultRun& r) { Harness::writeBytes(r.cfgPath(), QByteArray(49, 'x')); },
         false},
        {"rewritten",
         [](FaultRun& r) {
             r.settings.values[cfg::ResultNumber] = 12;
             r.writeConfig();
         },
         true},
    };
    for (const auto& c : cases) {
        FaultRun r;
        r.platform.beforeRead = [&r, &c](const QString&) {
            r.platform.beforeRead = {};
            c.change(r);
        };
        if (!c.starts) r.platform.expectMessage(1);
        EXPECT_EQ(r.start(), c.starts) << c.what;
        EXPECT_TRUE(r.platform.allExpectedShown()) << c.what;
        EXPECT_EQ(QFile::exists(r.lockPath()), c.starts) << c.what;
        if (c.starts) {
            // The program runs on what it read, never on a mix of the two files.
            EXPECT_EQ(r.window().state().settings.Cfg_Values[cfg::ResultNumber], 12);
        }
    }
}

TEST(FaultRuns, TheClockChangedDuringARunLeavesItsSecondsAlone) {
    FaultRun r;
    r.settings.values[cfg::MinutesPerTest] = 1;
    r.begin();
    Test_Nach& w = r.window();
    tick(w, 20);
    r.platform.clock = r.platform.clock.addSecs(-2 * 3600); // set back two hours
    tick(w, 20);
    r.platform.clock = r.platform.clock.addDays(3);
    tick(w, 20);
    EXPECT_EQ(w.state().clocks.Test_Clock, 60);
    EXPECT_EQ(w.state().clocks.Question_Seconds[0], 60);
    EXPECT_FALSE(r.platform.ended()); // the minute is over only after second 60
    tick(w, 1);
    EXPECT_EQ(r.platform.endCount, 1);
    EXPECT_EQ(r.resultLines().size(), 1 + 6 + 1 + 1); // summary, rows, argument, end
}

TEST(FaultRuns, HostileTypingNeverBreaksTheResultFile) {
    // Control characters, TAB, CR LF, right-to-left marks, characters outside Windows-1251,
    // and 10,000 characters pasted as the argument.
    const QString name = s("Ан\tа,\r\nИв\x01"
                           "а\u202Eнова 中😀");
    QString argument = s("Защото\r\n,\t\u202B ∅");
    while (argument.size() < 10000)
        argument += s("довод, ");
    FaultRun r;
    r.settings.values[cfg::AllowCopy] = 1;
    r.settings.values[cfg::RequireArguments] = 1; // every question asks for one
    r.platform.expectMessage(27);
    r.begin(name);
    Test_Nach& w = r.window();
    EXPECT_FALSE(w.controls().Text_Dru[0]->text().contains(u',')); // the box shows what is written
    for (int p = 1; p <= 5 && !r.platform.ended(); ++p) {
        w.controls().Text_otg[7]->selectAll();
        w.controls().Text_otg[7]->insertPlainText(argument); // as a paste puts it there
        r.answer();
        if (p < 5) r.platform.expectMessage(27);
        click(w, QStringLiteral("cmdTest(4)"));
    }
    ASSERT_EQ(r.platform.endCount, 1);
    const QStringList lines = r.resultLines();
    // The summary line and every question row keep their fields; the arguments are written as
    // typed, in Windows-1251, between the rows.
    EXPECT_EQ(lines[0].split(u',').size(), 11) << lines[0].toStdString();
    int rows = 0;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("PROBA,"))) {
            ++rows;
            EXPECT_EQ(line.split(u',').size(), 11) << line.toStdString();
            EXPECT_FALSE(line.contains(u'\t'));
        }
    EXPECT_EQ(rows, 6);
    const QString written = decode1251(encode1251(argument));
    EXPECT_EQ(decode1251(Harness::readBytes(r.results())).count(written), 5);
}
