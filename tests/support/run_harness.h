/*
 * Drives the run controller directly and turns its callbacks into text lines that a test can
 * compare. Constructing the harness loads the fixture and takes the settings code from it. The
 * test may then change the settings or the platform before load() writes the configuration and
 * builds the controller and its log; until that call run and log are null, and ticks() must not be
 * used. Settings changed afterwards reach the run only through another load().
 */
#pragma once
// A run without a window: the controller on a fixture test with a temporary TEST folder and a
// configuration written by the same code as izpit-setup, and a listener that notes every event.

#include "config/config_file.h"
#include "content/loader.h"
#include "run/run_controller.h"
#include "support/test_platform.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace izpit::testing {

// Each event as a short line ("shown 3", "written PROBA07.CSV" ...), in order.
struct EventLog : RunListener {
    explicit EventLog(const RunController& run) : run(run) {}
    void runStarted(const Candidate& c) override { lines << QStringLiteral("started ") + c.name; }
    void questionShown() override {
        // The callback carries no number, so the line takes the one the state holds at that
        // moment.
        lines << QStringLiteral("shown %1").arg(run.state().Nav[nav::OnScreen]);
    }
    void answerChanged(int q) override { lines << QStringLiteral("answer %1").arg(q); }
    void hintUsed(std::optional<int> row) override {
        // A hint without a row is noted as "hint 0".
        lines << QStringLiteral("hint %1").arg(row.value_or(0));
    }
    void evaluated(const Evaluation& e) override {
        lines << QStringLiteral("evaluated") + (e.shown ? e.percentText : QString());
    }
    void explanationShown() override { lines << QStringLiteral("explained"); }
    // Seconds are only counted, so that they do not crowd the other events out of lines.
    void timeTicked(const TickOutcome&) override { ++ticks; }
    void resultWritten(const QString& path) override {
        // Only the part after the last slash is kept, as the temporary folder differs from run to
        // run.
        lines << QStringLiteral("written ") + path.section(u'/', -1);
    }
    void resultFailed(const QString& path) override {
        lines << QStringLiteral("failed ") + path.section(u'/', -1);
    }
    void runEnded() override { lines << QStringLiteral("ended"); }

    const RunController& run;
    QStringList lines;
    int ticks = 0;
};

inline QString runFixturePath(const QString& name) {
    return QStringLiteral(IZPIT_FIXTURES "/") + name;
}

struct RunHarness {
    explicit RunHarness(DriveType type = DriveType::Fixed,
                        const QString& fixture = QStringLiteral("small"))
        : platform(type), content(loadTestSource(runFixturePath(fixture))) {
        EXPECT_TRUE(content.ok()) << content.faults.value(0).toString().toStdString();
        settings.code = content.store.row(ListName::List_awtori, 0, CodeRow).toUpper();
    }

    // Writes the configuration and runs the start-up.
    bool load() {
        QFile f(platform.testFile(settings.code + QStringLiteral(".CFG")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(*writeConfig(settings));
        // Closing flushes the buffered bytes; the start-up below must find the whole file.
        f.close();
        run = std::make_unique<RunController>(platform, content.store);
        log = std::make_unique<EventLog>(*run);
        // Attached before load(), so that events raised during the start-up are noted too.
        run->addListener(log.get());
        return run->load();
    }
    void ticks(int seconds) {
        for (int i = 0; i < seconds; ++i)
            run->Timer1_Timer();
    }
    QByteArray file(const QString& name) const {
        QFile f(platform.testFile(name));
        // The marker tells a missing file from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Members go in reverse order: the log before the run it refers to, the run before the
    // platform and content it was built from.
    TestPlatform platform;
    LoadedContent content;
    ConfigSettings settings;
    std::unique_ptr<RunController> run;
    std::unique_ptr<EventLog> log;
};

} // namespace izpit::testing
