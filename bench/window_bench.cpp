// The main window on the student's path: start-up in one process, a resize, a click, a question
// change, a tick of the clock, the tile reveal and whole runs to the written result file. Each
// step includes the repaint it causes. Run with -platform offscreen or on a screen.
#include "big_test.h"
#include "content/loader.h"
#include "pictures/effect_orders.h"
#include "support/gui_driver.h"
#include "support/window_harness.h"
#include "window/picture_viewer.h"
#include "window/run_clock.h"
#include "window/test_nach.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace izpit;
using izpit::testing::Harness;

namespace {

// Answers every box as a student who agrees would; a benchmark has nobody to click.
class AgreeingPlatform : public izpit::testing::TestPlatform {
  public:
    MessageAnswer messageBox(const MessageRequest& r) override {
        return r.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
};

// The window on the 40-question test with pictures, maybe counted as a longer test, started
// and shown, the run begun; the clock is driven by the benchmark, not by the wall clock.
struct Window {
    explicit Window(int questions = kQuestionSlots, bool begin = true)
        : content(loadTestSource(big().path())) {
        if (questions != kQuestionSlots) {
            QStringList identity = content.store.rows(ListName::List_awtori, 0);
            identity[QuestionsRow] = QString::number(questions);
            content.store.setRows(ListName::List_awtori, 0, identity);
        }
        settings.code = QStringLiteral("GOLQM");
        settings.values[cfg::ResultNumber] = 1;
        for (int i :
             {cfg::SingleChoiceButtons, cfg::AllowBack, cfg::AllowSkip, cfg::ShowTime, cfg::TimeBar,
              cfg::ProgressBars, cfg::RevealPictures, cfg::ShowEvaluation, cfg::ResultKind})
            settings.values[i] = 1;
        Harness::writeBytes(platform.testFile(QStringLiteral("GOLQM.CFG")), *writeConfig(settings));
        w = std::make_unique<Test_Nach>(platform, content.store);
        ok = w->Form_Load();
        w->show();
        QApplication::processEvents();
        if (!begin || !ok) return;
        izpit::testing::enterDetails(*w, QStringLiteral("Ана Иванова"), QStringLiteral(" 7"),
                                     QStringLiteral("10б"));
        w->runClock().stop();
        QApplication::processEvents();
    }
    static const bench::BigTest& big() {
        static const bench::BigTest test;
        return test;
    }
    QString resultFile() const { return platform.testFile(QStringLiteral("GOLQM01.CSV")); }

    AgreeingPlatform platform;
    LoadedContent content;
    ConfigSettings settings;
    std::unique_ptr<Test_Nach> w;
    bool ok = false;
};

void BareWindow(benchmark::State& state) {
    for (auto _ : state) {
        QMainWindow w;
        w.showMaximized();
        QApplication::processEvents();
    }
}
BENCHMARK(BareWindow)->Unit(benchmark::kMillisecond);

// In one process, for a profiler; scripts/bench-startup times whole processes.
void StartUpShippedTest(benchmark::State& state) {
    for (auto _ : state) {
        Harness h(DriveType::Fixed, izpit::testing::shippedTest());
        h.settings.values[cfg::ResultKind] = 1;
        h.writeConfig();
        LoadedContent content = loadTestSource(izpit::testing::shippedTest());
        Test_Nach w(h.platform, content.store);
        benchmark::DoNotOptimize(w.Form_Load());
        w.Show_Maximised();
        QApplication::processEvents();
    }
}
BENCHMARK(StartUpShippedTest)->Unit(benchmark::kMillisecond);

void ApplyLayout(benchmark::State& state) {
    Window win;
    for (auto _ : state)
        win.w->Apply_Layout();
}
BENCHMARK(ApplyLayout)->Unit(benchmark::kMicrosecond);

void ResizeAndRepaint(benchmark::State& state) {
    Window win;
    bool large = false;
    for (auto _ : state) {
        large = !large;
        win.w->resize(large ? QSize(1366, 768) : QSize(1024, 700));
        QApplication::processEvents();
    }
}
BENCHMARK(ResizeAndRepaint)->Unit(benchmark::kMicrosecond);

void ClickAnOption(benchmark::State& state) {
    Window win;
    int option = 0;
    for (auto _ : state) {
        option = option % 4 + 1;
        QTest::mouseClick(win.w->controls().Otgowor_E[option], Qt::LeftButton);
        QApplication::processEvents();
    }
}
BENCHMARK(ClickAnOption)->Unit(benchmark::kMicrosecond);

void QuestionChange(benchmark::State& state) {
    Window win;
    bool forward = false;
    for (auto _ : state) {
        forward = !forward;
        QTest::mouseClick(win.w->controls().cmdTest[forward ? 4 : 3], Qt::LeftButton);
        QApplication::processEvents();
    }
}
BENCHMARK(QuestionChange)->Unit(benchmark::kMicrosecond);

void Timer1Tick(benchmark::State& state) {
    Window win;
    for (auto _ : state) {
        win.w->runClock().Timer1_Timer();
        QApplication::processEvents();
    }
}
BENCHMARK(Timer1Tick)->Unit(benchmark::kMicrosecond);

// The 100 tiles of an explanation picture, one reveal a round (its picture decoded before).
void RevealHundredTiles(benchmark::State& state) {
    Window win;
    Test_Nach& w = *win.w;
    w.run().content().picture(PictureStore::Test_GraO, w.state().Nav[nav::OnScreen]);
    for (auto _ : state) {
        w.pictureViewer().Start_Reveal();
        int steps = 0;
        while (w.pictureViewer().revealRunning() && steps++ < 200)
            w.pictureViewer().Reveal_Tick();
        QApplication::processEvents();
        if (steps != kRevealTiles) state.SkipWithError("the reveal did not take 100 tiles");
    }
}
BENCHMARK(RevealHundredTiles)->Unit(benchmark::kMillisecond);

// A click on the second option and on "next", question after question, with what each brings.
void answerEveryQuestion(Test_Nach& w) {
    for (int q = 1; q <= kMaxQuestions; ++q) {
        QTest::mouseClick(w.controls().Otgowor_E[2], Qt::LeftButton);
        QTest::mouseClick(w.controls().cmdTest[4], Qt::LeftButton);
        QApplication::processEvents();
    }
}

// A 70-question run: from "Въведи" through a click and "next" on each question to the exit menu
// and the written result file.
void WholeRunOf70(benchmark::State& state) {
    std::unique_ptr<Window> win; // made and dropped outside the timed part
    for (auto _ : state) {
        state.PauseTiming();
        win.reset();
        win = std::make_unique<Window>(kMaxQuestions, false);
        Test_Nach& w = *win->w;
        state.ResumeTiming();
        izpit::testing::enterDetails(w, QStringLiteral("Ана Иванова"), QStringLiteral(" 7"),
                                     QStringLiteral("10б"));
        w.runClock().stop();
        answerEveryQuestion(w);
        w.controls().mnuKrajtest->trigger();
        if (!QFile::exists(win->resultFile()) || !win->platform.ended()) {
            state.SkipWithError("the run did not end with its result file");
            break;
        }
    }
}
BENCHMARK(WholeRunOf70)->Unit(benchmark::kMillisecond);

// The end of a 70-question run alone: scoring, the saving bar and the file replaced.
void FinalWriteOf70(benchmark::State& state) {
    std::unique_ptr<Window> win;
    for (auto _ : state) {
        state.PauseTiming();
        win.reset();
        win = std::make_unique<Window>(kMaxQuestions);
        Test_Nach& w = *win->w;
        answerEveryQuestion(w);
        state.ResumeTiming();
        w.run().End_Test();
        if (!QFile::exists(win->resultFile())) {
            state.SkipWithError("no result file");
            break;
        }
    }
}
BENCHMARK(FinalWriteOf70)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
