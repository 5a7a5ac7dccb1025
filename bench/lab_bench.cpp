// The teacher's receiver: events per second stored in SQLite (the store alone, and the receiver
// on loopback with many machines), and the CPU share of the real receiver (izpit-results receive)
// while 300 machines each send one event a second.
#include "lab/lab_client.h"
#include "labreceive/receiver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/resource.h>

using namespace izpit;
using namespace izpit::lab;
using izpit::testing::LabClient;
using izpit::testing::makeEvent;
using izpit::testing::runId;

namespace {

// An answer as a machine sends it.
Message answered(int run, qint64 seq) {
    QCborMap f;
    f.insert(QStringLiteral("position"), int(seq % 20 + 1));
    f.insert(QStringLiteral("content"), int(seq % 20 + 1));
    f.insert(QStringLiteral("answered"), int(seq % 20));
    f.insert(QStringLiteral("elapsed"), int(seq * 7));
    f.insert(QStringLiteral("remaining"), -1);
    return makeEvent(runId(run), seq, QString::fromUtf16(event::kAnswered), f);
}

LabFile benchLab(quint16 port) {
    LabFile lab = newLab(QStringLiteral("127.0.0.1"), port);
    lab.port = port;
    return lab;
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.hasExpired(ms)) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The store alone: a batch of events per transaction, as one pass of the receiver's loop gives.
void storeEvents(benchmark::State& state) {
    QTemporaryDir dir;
    LabStore::Opened o = LabStore::open(dir.filePath(QStringLiteral("lab.sqlite")));
    if (!o.store) return state.SkipWithError(o.error.toUtf8().constData());
    const int batchSize = int(state.range(0));
    qint64 seq = 0;
    for (auto _ : state) {
        QList<Incoming> batch;
        for (int i = 0; i < batchSize; ++i)
            batch << Incoming{QStringLiteral("PC%1").arg(i % 300), answered(i % 300, ++seq), 0};
        if (!o.store->store(batch)) return state.SkipWithError("store failed");
    }
    state.SetItemsProcessed(state.iterations() * batchSize);
}
BENCHMARK(storeEvents)->Arg(1)->Arg(16)->Arg(256)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The receiver on loopback: machines send as fast as they can, each event stored and
// acknowledged (machines and receiver share this process's one thread).
void receiveEvents(benchmark::State& state) {
    const int machines = int(state.range(0));
    constexpr int kEach = 200;
    qint64 total = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        LabStore::Opened o = LabStore::open(dir.filePath(QStringLiteral("lab.sqlite")));
        LabFile lab = benchLab(0);
        LabReceiver receiver(lab, *o.store);
        receiver.listen(QHostAddress::LocalHost);
        std::vector<std::unique_ptr<LabClient>> clients;
        for (int m = 0; m < machines; ++m) {
            clients.push_back(std::make_unique<LabClient>(lab.key, receiver.port(),
                                                          QStringLiteral("PC%1").arg(m)));
            for (int i = 1; i <= kEach; ++i)
                clients.back()->send(answered(m, i));
        }
        const bool done = waitFor(
            [&] {
                return std::all_of(clients.begin(), clients.end(),
                                   [](const auto& c) { return c->acks().size() == kEach; });
            },
            120'000);
        if (!done) return state.SkipWithError("not every event was acknowledged");
        total += qint64(machines) * kEach;
    }
    state.SetItemsProcessed(total);
}
BENCHMARK(receiveEvents)
    ->Arg(40)
    ->Arg(300)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

double cpuSecondsOfChildren() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The real receiver as a program of its own, for range(0) seconds of 300 machines sending one
// event a second each, spread over the second; its CPU time over the wall time is its share of
// one core.
void receiverCpuShare(benchmark::State& state) {
    constexpr int kMachines = 300;
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        QTemporaryDir dir;
        quint16 port = 0;
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            port = probe.serverPort();
        }
        const LabFile lab = benchLab(port);
        QFile labFile(dir.filePath(QStringLiteral("LAB.TOML")));
        if (!labFile.open(QIODevice::WriteOnly)) return state.SkipWithError("no lab file");
        labFile.write(writeLabFile(lab));
        labFile.close();
        const double before = cpuSecondsOfChildren();
        QProcess receiver;
        receiver.start(QStringLiteral(IZPIT_RESULTS_EXE),
                       {QStringLiteral("receive"), QStringLiteral("--lab"), labFile.fileName(),
                        QStringLiteral("--database"), dir.filePath(QStringLiteral("lab.sqlite"))});
        if (!waitFor([&] { return receiver.canReadLine(); }, 10'000))
            return state.SkipWithError("the receiver did not start");
        std::vector<std::unique_ptr<LabClient>> clients;
        for (int m = 0; m < kMachines; ++m)
            clients.push_back(
                std::make_unique<LabClient>(lab.key, port, QStringLiteral("PC%1").arg(m)));
        if (!waitFor(
                [&] {
                    return std::all_of(clients.begin(), clients.end(),
                                       [](const auto& c) { return c->ready(); });
                },
                30'000))
            return state.SkipWithError("the machines did not connect");
        // One machine's event every 1/300 s, each machine once a second.
        qint64 sent = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QElapsedTimer wall;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 due = wall.elapsed() * kMachines / 1000;
            for (; sent < due; ++sent)
                clients[size_t(sent % kMachines)]->send(
                    answered(int(sent % kMachines), sent / kMachines + 1));
        });
        wall.start();
        tick.start(5);
        waitFor([&] { return wall.hasExpired(qint64(seconds) * 1000); }, seconds * 1000 + 1000);
        tick.stop();
        const bool acked = waitFor(
            [&] {
                qint64 n = 0;
                for (const auto& c : clients)
                    n += c->acks().size();
                return n == sent;
            },
            30'000);
        const double elapsed = double(wall.elapsed()) / 1000;
        receiver.terminate();
        receiver.waitForFinished(10'000);
        const double cpu = cpuSecondsOfChildren() - before;
        if (!acked) return state.SkipWithError("not every event was acknowledged");
        state.SetIterationTime(elapsed);
        state.counters["events"] = double(sent);
        state.counters["cpu_s"] = cpu;
        state.counters["cpu_share_pct"] = 100 * cpu / elapsed;
    }
}
BENCHMARK(receiverCpuShare)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
