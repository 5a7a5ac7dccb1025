// The routines that run most often or on the most data.
#include "big_test.h"
#include "config/config_file.h"
#include "content/loader.h"
#include "results/result_file.h"
#include "session/order.h"
#include "session/scoring.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace izpit;

namespace {

// The macro must be a string literal, as it is joined to the rest of the path when compiling.
const QString kShipped = QStringLiteral(IZPIT_SOURCE_DIR "/content/mnozhestva");

RunState fullRun(const ContentStore& content) {
    RunState st;
    // The same 21 as in the loop below and in the call of scorePositions(); they must change
    // together.
    st.settings.Question_Count = 21;
    st.settings.Option_Count = 4;
    st.settings.Mandatory_Count = 10;
    st.order.Order_Step = 2;
    st.order.Order_Offset = 5;
    st.order.Option_Order = QStringLiteral("3142");
    st.settings.Cfg_Values[cfg::ResultKind] = 1;
    st.Drive_Type = DriveType::Fixed;
    st.Nav[nav::Position] = st.Nav[nav::Highest] = 21;
    st.Nav[nav::OnScreen] = 1;
    st.settings.Test_Code = QStringLiteral("MNOZH");
    // Positions count from 1, so slot 0 is left as it was made. The given answer differs from the
    // key at every third position: 14 match and 7 do not, so scoring meets both cases.
    for (int q = 1; q <= 21; ++q) {
        st.answers.Answer_Key[q] = Marks::only(3);
        st.answers.Answer_Given[q] = Marks::only(q % 3 ? 3 : 1);
        st.help.Help_Usage[q] = QStringLiteral("10000");
    }
    (void)content;
    return st;
}

void loadShippedTest(benchmark::State& state) {
    // DoNotOptimize keeps the compiler from dropping a result nobody uses. The loaded test is also
    // destroyed within each iteration, so freeing it is part of the time.
    for (auto _ : state)
        benchmark::DoNotOptimize(loadTestSource(kShipped));
}
BENCHMARK(loadShippedTest)->Unit(benchmark::kMillisecond);

// The largest source: what start-up costs with pictures kept compressed until shown.
void loadFortyQuestionsWithPictures(benchmark::State& state) {
    // Made before the loop, so drawing and saving the pictures is not timed.
    const bench::BigTest big;
    for (auto _ : state)
        benchmark::DoNotOptimize(loadTestSource(big.path()));
}
BENCHMARK(loadFortyQuestionsWithPictures)->Unit(benchmark::kMillisecond);

// Showing one of them: the decoding start-up no longer does.
void decodeOnePicture(benchmark::State& state) {
    const bench::BigTest big;
    for (auto _ : state) {
        state.PauseTiming();
        // Loaded anew with the clock stopped, so that nothing kept from an earlier decoding can
        // shorten this one. Its destruction at the end of the iteration is timed.
        const LoadedContent c = loadTestSource(big.path());
        state.ResumeTiming();
        benchmark::DoNotOptimize(c.store.picture(PictureStore::Test_GraW, 1));
    }
}
BENCHMARK(decodeOnePicture)->Unit(benchmark::kMillisecond);

void readConfiguration(benchmark::State& state) {
    ConfigSettings s;
    s.code = QStringLiteral("MNOZH");
    s.grades = {{50, QStringLiteral("Среден (3.00)")}, {63, QStringLiteral("Добър (4.00)")}};
    // The bytes come from the program's own writer, so they follow its format when that changes.
    // The settings must be ones it accepts, since the result is used unchecked.
    const QByteArray bytes = *writeConfig(s);
    for (auto _ : state)
        benchmark::DoNotOptimize(readConfig(bytes, QStringLiteral("MNOZH")));
}
BENCHMARK(readConfiguration);

void scoreAllPositions(benchmark::State& state) {
    const LoadedContent c = loadTestSource(kShipped);
    const RunState st = fullRun(c.store);
    for (auto _ : state)
        benchmark::DoNotOptimize(scorePositions(st, c.store, 21));
}
BENCHMARK(scoreAllPositions);

void finalResultFile(benchmark::State& state) {
    const LoadedContent c = loadTestSource(kShipped);
    const RunState st = fullRun(c.store);
    const Candidate who{QStringLiteral("Ана Петрова Иванова"), QStringLiteral(" 7"),
                        QStringLiteral("10б")};
    // Times two steps together: building the result lines and encoding them. The test and the
    // finished run are made once, outside the loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeResultLines(Write_Results(st, c.store, who)->lines));
}
BENCHMARK(finalResultFile);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
