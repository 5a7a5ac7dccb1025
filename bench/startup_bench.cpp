// Start-up of the main window (content load, configuration, lock file, the window shown) against
// a bare window; run with -platform offscreen or on a screen.
#include "content/loader.h"
#include "run/test_nach.h"
#include "support/window_harness.h"

#include <QApplication>
#include <QMainWindow>
#include <benchmark/benchmark.h>

using namespace izpit;

namespace {

void BareWindow(benchmark::State& state) {
    for (auto _ : state) {
        QMainWindow w;
        w.show();
        QApplication::processEvents();
    }
}
BENCHMARK(BareWindow)->Unit(benchmark::kMillisecond);

void IzpitStartUp(benchmark::State& state) {
    for (auto _ : state) {
        izpit::testing::Harness h(DriveType::Fixed, izpit::testing::shippedTest());
        h.settings.values[cfg::ResultKind] = 1;
        h.writeConfig();
        LoadedContent content = loadTestSource(izpit::testing::shippedTest());
        Test_Nach w(h.platform, content.store);
        benchmark::DoNotOptimize(w.Form_Load());
        w.show();
        QApplication::processEvents();
    }
}
BENCHMARK(IzpitStartUp)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
