// izpit-editor on a full test (40 questions, each with a picture of about 1 MB) beside the
// shipped test, driven as the teacher drives it: opening the folder, a keystroke in the question's
// text until the check's result is painted, and Ctrl+PageDown until the next question is painted.
// Run with -platform offscreen or on a screen. With --make-test=FOLDER it only writes the full
// test there (and --make-test-bare=FOLDER the same questions without pictures), for
// scripts/bench-editor.
#include "big_test.h"
#include "editor_window.h"
#include "picture_cache.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

using namespace izpit;

namespace {

QString fullTest() {
    static const QString folder = [] {
        const QString f = qEnvironmentVariableIsSet("IZPIT_BENCH_FULL_TEST")
                              ? qEnvironmentVariable("IZPIT_BENCH_FULL_TEST")
                              : QStringLiteral(IZPIT_BENCH_DIR "/editor-full-test");
        if (!bench::FullTest::write(f)) std::fprintf(stderr, "cannot write %s\n", qPrintable(f));
        return f;
    }();
    return folder;
}

QString shippedTest() {
    return QStringLiteral(IZPIT_SOURCE_DIR "/content/mnozhestva");
}

// The folder of a test, found (or made) when its benchmark runs.
using Folder = QString (*)();

// Seen once a widget starts painting: the rest of the window's repaint is done in the same pass.
class PaintSeen : public QObject {
  public:
    bool painted = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// From a key to the start of watched's next paint (the question shown), and to the end of all
// the key brought about (the window free again), in seconds; painted is negative when no paint
// came within 10 s.
struct KeyTimes {
    double painted = -1;
    double done = 0;
};

class PaintTimed : public QObject {
  public:
    explicit PaintTimed(const QElapsedTimer& clock) : clock_(clock) {}
    qint64 at = -1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && at < 0) at = clock_.nsecsElapsed();
        return QObject::eventFilter(watched, event);
    }

  private:
    const QElapsedTimer& clock_;
};

KeyTimes keyToPaint(QWidget* target, QWidget* watched, Qt::Key key,
                    Qt::KeyboardModifiers modifiers = {}) {
    QElapsedTimer clock;
    PaintTimed seen(clock);
    watched->installEventFilter(&seen);
    clock.start();
    QTest::keyClick(target, key, modifiers);
    while (seen.at < 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const double done = double(clock.nsecsElapsed()) / 1e9;
    watched->removeEventFilter(&seen);
    return {seen.at < 0 ? -1.0 : double(seen.at) / 1e9, done};
}

// The mean time to the end of all a key brought about, beside the time to the paint.
void countDone(benchmark::State& state, double total) {
    state.counters["free_ms"] =
        benchmark::Counter(total * 1000, benchmark::Counter::kAvgIterations);
}

// Runs the events until widget has been painted; false after 10 s without.
bool untilPainted(QWidget* widget) {
    PaintSeen seen;
    widget->installEventFilter(&seen);
    QElapsedTimer waited;
    waited.start();
    while (!seen.painted && waited.elapsed() < 10000)
        QCoreApplication::processEvents();
    widget->removeEventFilter(&seen);
    return seen.painted;
}

// The pictures the window makes small in the background after opening are made before timing
// starts.
void settle(const EditorWindow& w) {
    if (!QTest::qWaitFor([&] { return w.pictures().pending() == 0; }, 10000))
        std::fputs("the pictures are still being made\n", stderr);
    QCoreApplication::processEvents();
}

// The editor on a test it only reads: its autosave copies go to a temporary folder and nothing is
// asked.
struct Editor {
    QTemporaryDir autosave;
    EditorWindow w{autosave.path()};
    bool ok = false;

    explicit Editor(const QString& folder, bool wait = true) {
        w.ask = [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::No; };
        w.tell = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
        w.resize(1200, 760);
        w.show();
        w.activateWindow();
        ok = QTest::qWaitForWindowActive(&w) && (folder.isEmpty() || w.openFolder(folder));
        // The question's page, where the teacher types.
        if (auto* pages = w.findChild<QTabWidget*>(QStringLiteral("pages")))
            pages->setCurrentIndex(1);
        if (wait) settle(w);
    }
    template <class T> T* control(const char* name) {
        return w.findChild<T*>(QString::fromLatin1(name));
    }
};

// From the click on the folder to the window painted with its first question (in one process;
// scripts/bench-editor times the whole process to its first paint).
// Beside it, as all_pictures_ms, the time until every picture is in the question list.
void openFolder(benchmark::State& state, Folder folder) {
    const QString path = folder();
    double allPictures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<Editor>(QString(), false);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        if (!e->w.openFolder(path) ||
            !untilPainted(e->control<QListWidget>("questionList")->viewport())) {
            state.SkipWithError("the test did not open");
            break;
        }
        state.PauseTiming();
        while (e->w.pictures().pending() > 0 && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        allPictures += double(clock.nsecsElapsed()) / 1e6;
        settle(e->w);
        e.reset();
        state.ResumeTiming();
    }
    state.counters["all_pictures_ms"] =
        benchmark::Counter(allPictures, benchmark::Counter::kAvgIterations);
}

// A letter typed at the end of the first question's text, then taken back, one keystroke an
// iteration, each to the fault list painted with the check of the text as it stands.
void typeInText(benchmark::State& state, Folder folder) {
    Editor e(folder());
    auto* text = e.control<QPlainTextEdit>("text");
    auto* faults = e.control<QListWidget>("faultList");
    if (!e.ok || !text || !faults) {
        state.SkipWithError("the test did not open");
        return;
    }
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    const QString before = text->toPlainText();
    bool add = true;
    for (auto _ : state) {
        QTest::keyClick(text, add ? Qt::Key_X : Qt::Key_Backspace);
        if (!untilPainted(faults->viewport())) {
            state.SkipWithError("the fault list was not painted");
            break;
        }
        add = !add;
    }
    if (e.w.document().source().questions.value(0).text !=
        before + (add ? QString() : QStringLiteral("x")))
        state.SkipWithError("the keystrokes did not reach the question");
}

// A letter typed into the weight and taken back: the fault it makes is listed, then goes.
void typeInWeight(benchmark::State& state, Folder folder) {
    Editor e(folder());
    auto* weight = e.control<QLineEdit>("weight");
    auto* faults = e.control<QListWidget>("faultList");
    if (!e.ok || !weight || !faults || e.w.document().hasFaults()) {
        state.SkipWithError("the test did not open without faults");
        return;
    }
    weight->setFocus();
    weight->end(false);
    bool add = true;
    for (auto _ : state) {
        QTest::keyClick(weight, add ? Qt::Key_X : Qt::Key_Backspace);
        if (!untilPainted(faults->viewport()) || e.w.document().hasFaults() != add ||
            faults->item(0)->text().contains(QStringLiteral("тежест")) != add) {
            state.SkipWithError("the fault was not shown as it came and went");
            break;
        }
        add = !add;
    }
}

// Ctrl+PageDown from question to question, each to the next one's form painted; after the last
// the first is shown again, outside the time. With edited, a letter is typed into the question
// before each (outside the time), so that each change of question also keeps the autosave copy.
void nextQuestion(benchmark::State& state, Folder folder, bool edited) {
    Editor e(folder());
    auto* heading = e.control<QLabel>("questionHeading");
    auto* text = e.control<QPlainTextEdit>("text");
    if (!e.ok || !heading || !text) {
        state.SkipWithError("the test did not open");
        return;
    }
    const int count = static_cast<int>(e.w.document().source().questions.size());
    double done = 0;
    for (auto _ : state) {
        if (e.w.currentQuestion() + 1 >= count) {
            e.w.selectQuestion(0);
            untilPainted(heading);
        }
        text->setFocus();
        if (edited) {
            QTest::keyClick(text, Qt::Key_X);
            untilPainted(text->viewport());
        }
        const int from = e.w.currentQuestion();
        const KeyTimes t = keyToPaint(text, heading, Qt::Key_PageDown, Qt::ControlModifier);
        if (t.painted < 0 || e.w.currentQuestion() != from + 1 ||
            heading->text() != QStringLiteral("Въпрос %1").arg(from + 2)) {
            state.SkipWithError("the next question was not shown");
            break;
        }
        state.SetIterationTime(t.painted);
        done += t.done;
    }
    countDone(state, done);
}

// The document alone: test.toml and the pictures read, and the check (the pictures' headers).
void openDocument(benchmark::State& state, Folder folder) {
    QTemporaryDir autosave;
    for (auto _ : state) {
        EditorDocument doc(autosave.path());
        if (!doc.open(folder(), nullptr)) {
            state.SkipWithError("the test did not open");
            break;
        }
    }
}

// Ctrl+PageDown at once after the folder opened, while its pictures are still being made small
// in the background: the next question's picture is made for it then and there.
void nextQuestionAtOnce(benchmark::State& state, Folder folder) {
    double done = 0;
    for (auto _ : state) {
        auto e = std::make_unique<Editor>(folder(), false);
        auto* heading = e->control<QLabel>("questionHeading");
        auto* text = e->control<QPlainTextEdit>("text");
        untilPainted(e->control<QListWidget>("questionList")->viewport());
        const KeyTimes t = keyToPaint(text, heading, Qt::Key_PageDown, Qt::ControlModifier);
        if (t.painted < 0 || e->w.currentQuestion() != 1) {
            state.SkipWithError("the next question was not shown");
            break;
        }
        state.SetIterationTime(t.painted);
        done += t.done;
        settle(e->w);
    }
    countDone(state, done);
}

// The first change of question after the first keystroke: it writes the whole autosave copy,
// its pictures included, once the next question is on screen.
void firstAutosave(benchmark::State& state, Folder folder) {
    double done = 0;
    for (auto _ : state) {
        auto e = std::make_unique<Editor>(folder());
        auto* heading = e->control<QLabel>("questionHeading");
        auto* text = e->control<QPlainTextEdit>("text");
        QTest::keyClick(text, Qt::Key_X);
        untilPainted(text->viewport());
        const KeyTimes t = keyToPaint(text, heading, Qt::Key_PageDown, Qt::ControlModifier);
        if (t.painted < 0 ||
            !QFile::exists(e->w.document().autosaveFolder() + QStringLiteral("/test.toml"))) {
            state.SkipWithError("no autosave copy");
            break;
        }
        state.SetIterationTime(t.painted);
        done += t.done;
    }
    countDone(state, done);
}

// One picture of the full test made small for the list and its field: decoded whole and scaled
// (as the editor did on every showing), and by PictureCache::make.
QByteArray pictureOf(const char* name) {
    QFile f(fullTest() + u'/' + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void decodeWhole(benchmark::State& state, const char* name) {
    const QByteArray bytes = pictureOf(name);
    for (auto _ : state) {
        const QImage image = QImage::fromData(bytes).scaled(kPreviewSize, Qt::KeepAspectRatio,
                                                            Qt::SmoothTransformation);
        if (image.isNull()) state.SkipWithError("the picture does not read");
    }
}

void decodeSmall(benchmark::State& state, const char* name) {
    const QByteArray bytes = pictureOf(name);
    for (auto _ : state)
        if (!PictureCache::make(bytes).readable()) state.SkipWithError("the picture does not read");
}

BENCHMARK_CAPTURE(decodeWhole, jpeg, "q01.jpg")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(decodeSmall, jpeg, "q01.jpg")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(decodeWhole, png, "q02.png")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(decodeSmall, png, "q02.png")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(openDocument, full, &fullTest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(openDocument, shipped, &shippedTest)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(openFolder, full, &fullTest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(openFolder, shipped, &shippedTest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(typeInText, full, &fullTest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(typeInText, shipped, &shippedTest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(typeInWeight, full, &fullTest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(typeInWeight, shipped, &shippedTest)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(nextQuestion, full, &fullTest, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(nextQuestion, shipped, &shippedTest, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
// One walk through the test: each step writes the autosave copy, which a repetition would only
// make longer.
BENCHMARK_CAPTURE(nextQuestion, fullEdited, &fullTest, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kQuestionSlots - 1);
BENCHMARK_CAPTURE(nextQuestion, shippedEdited, &shippedTest, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK_CAPTURE(nextQuestionAtOnce, full, &fullTest)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK_CAPTURE(nextQuestionAtOnce, shipped, &shippedTest)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK_CAPTURE(firstAutosave, full, &fullTest)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(firstAutosave, shipped, &shippedTest)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        for (const auto& [flag, pictures] :
             {std::pair{"--make-test=", true}, std::pair{"--make-test-bare=", false}}) {
            if (std::strncmp(argv[i], flag, std::strlen(flag)) != 0) continue;
            const QString folder = QString::fromLocal8Bit(argv[i] + std::strlen(flag));
            if (!bench::FullTest::write(folder, pictures)) {
                std::fprintf(stderr, "cannot write the test into %s\n", qPrintable(folder));
                return 1;
            }
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
