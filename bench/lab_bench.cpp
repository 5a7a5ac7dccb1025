// The teacher's receiver: events per second stored in SQLite (the store alone, and the receiver
// on loopback with many machines), and the CPU share of the real receiver (izpit-results receive)
// while 300 machines each send one event a second. A whole school: 300 machines over three
// receivers into one database (PostgreSQL when IZPIT_TEST_PG_URL or --pg=URL names a server,
// else a SQLite file), every result file compared; and izpit-results reading a school year of
// runs from that database against reading the same files from a folder (IZPIT_BENCH_YEAR, the
// folder scripts/bench-results makes).
#include "lab/lab_client.h"
#include "labreceive/receiver.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/resource.h>

using namespace izpit;
using namespace izpit::lab;
using izpit::testing::LabClient;
using izpit::testing::makeEvent;
using izpit::testing::resultEvent;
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
            batch << Incoming{.machine = QStringLiteral("PC%1").arg(i % 300),
                              .message = answered(i % 300, ++seq)};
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

// The server the school benchmarks use, from --pg=URL or IZPIT_TEST_PG_URL; empty: SQLite.
QString& serverUrl() {
    static QString url = qEnvironmentVariable("IZPIT_TEST_PG_URL");
    return url;
}

// A database of the benchmark's own on the server, dropped at the end; or a SQLite file.
class BenchDatabase {
  public:
    explicit BenchDatabase(const QString& name) {
        if (serverUrl().isEmpty()) {
            location_ = dir_.filePath(name + QStringLiteral(".sqlite"));
            return;
        }
        QUrl url(serverUrl());
        db_ = QStringLiteral("izpit_bench_%1_%2").arg(name).arg(QCoreApplication::applicationPid());
        if (!admin(url, QStringLiteral("DROP DATABASE IF EXISTS ") + db_) ||
            !admin(url, QStringLiteral("CREATE DATABASE ") + db_))
            return;
        url.setPath(u'/' + db_);
        location_ = url.toString();
    }
    ~BenchDatabase() {
        if (!db_.isEmpty())
            admin(QUrl(serverUrl()), QStringLiteral("DROP DATABASE IF EXISTS ") + db_);
    }
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;
    // Empty when the server would not make it (error() says why).
    QString location() const { return location_; }
    QString error() const { return error_; }
    bool server() const { return !db_.isEmpty(); }

  private:
    // A statement on the server's database the URL names (the password from ~/.pgpass).
    bool admin(const QUrl& url, const QString& sql) {
        bool ok = false;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-admin"));
            db.setHostName(url.host());
            db.setPort(url.port(5432));
            db.setUserName(url.userName());
            db.setDatabaseName(url.path().mid(1));
            if (db.open()) {
                QSqlQuery q(db);
                ok = q.exec(sql);
                if (!ok) error_ = q.lastError().text();
                db.close();
            } else {
                error_ = db.lastError().text();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench-admin"));
        return ok;
    }
    QTemporaryDir dir_;
    QString db_, location_, error_;
};

// A result file's bytes: unique to its machine and run, of a real file's size.
QByteArray resultBytes(int machine, int run) {
    QByteArray bytes = "\"BENCH\",\"PC" + QByteArray::number(machine) + "\",\"" +
                       QByteArray::number(run) + "\"\r\n";
    while (bytes.size() < 2000)
        bytes += QByteArray::number(qHash(bytes.size() * 7919 + machine * 31 + run)) + ",1,0,0\r\n";
    return bytes;
}

QString labFileIn(const QTemporaryDir& dir, const LabFile& lab, int n) {
    const QString path = dir.filePath(QStringLiteral("LAB%1.TOML").arg(n));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(writeLabFile(lab));
    return path;
}

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// A school's hour: three labs' receivers (izpit-results receive) on one database, 100 machines
// each; every machine sends one event a second of simulated time for ten minutes (runs of a
// minute: started, answers, ended and the result file), all as fast as the receivers take them.
void schoolReceivers(benchmark::State& state) {
    constexpr int kReceivers = 3, kMachines = 300, kSeconds = 600, kRunSeconds = 60;
    for (auto _ : state) {
        BenchDatabase database(QStringLiteral("school"));
        if (database.location().isEmpty())
            return state.SkipWithError(database.error().toUtf8().constData());
        QTemporaryDir dir;
        std::vector<LabFile> labs;
        std::vector<std::unique_ptr<QProcess>> receivers;
        const double before = cpuSecondsOfChildren();
        for (int r = 0; r < kReceivers; ++r) {
            labs.push_back(newLab(QStringLiteral("127.0.0.1"), freePort(),
                                  QStringLiteral("Кабинет %1").arg(r + 1)));
            receivers.push_back(std::make_unique<QProcess>());
            receivers.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            receivers.back()->start(QStringLiteral(IZPIT_RESULTS_EXE),
                                    {QStringLiteral("receive"), QStringLiteral("--lab"),
                                     labFileIn(dir, labs.back(), r), QStringLiteral("--database"),
                                     database.location()});
            QProcess* p = receivers.back().get();
            if (!waitFor([p] { return p->canReadLine(); }, 20'000))
                return state.SkipWithError("a receiver did not start");
        }
        std::vector<std::unique_ptr<LabClient>> clients;
        QHash<QString, QByteArray> sentFiles; // machine/file: bytes
        qint64 events = 0;
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        QElapsedTimer wall;
        wall.start();
        for (int m = 0; m < kMachines; ++m) {
            const LabFile& lab = labs[size_t(m % kReceivers)];
            const QString machine = QStringLiteral("PC%1").arg(m, 3, 10, QLatin1Char(u'0'));
            clients.push_back(std::make_unique<LabClient>(lab.key, lab.port, machine));
            for (int second = 0; second < kSeconds; ++second) {
                const int runNo = second / kRunSeconds, inRun = second % kRunSeconds;
                const QString id = runId(m * 1000 + runNo + 1);
                const qint64 seq = inRun + 1;
                Message e;
                if (inRun == 0)
                    e = makeEvent(id, seq, QString::fromUtf16(event::kStarted));
                else if (inRun == kRunSeconds - 2)
                    e = makeEvent(id, seq, QString::fromUtf16(event::kEnded));
                else if (inRun == kRunSeconds - 1) {
                    const QString file = QStringLiteral("BENCH%1.CSV").arg(runNo);
                    const QByteArray bytes = resultBytes(m, runNo);
                    sentFiles.insert(machine + u'/' + file, bytes);
                    e = resultEvent(id, seq, file, bytes);
                } else
                    e = answered(m * 1000 + runNo + 1, seq);
                e.run = id;
                e.at = start + qint64(second) * 1000;
                clients.back()->send(e);
                ++events;
            }
        }
        const bool acked = waitFor(
            [&] {
                return std::all_of(clients.begin(), clients.end(),
                                   [](const auto& c) { return c->acks().size() == kSeconds; });
            },
            900'000);
        const double elapsed = double(wall.elapsed()) / 1000;
        for (auto& p : receivers)
            p->terminate();
        for (auto& p : receivers)
            p->waitForFinished(20'000);
        const double cpu = cpuSecondsOfChildren() - before;
        clients.clear();
        if (!acked) return state.SkipWithError("not every event was acknowledged");
        // Nothing lost, nothing twice: every file's bytes as sent, every event once.
        LabStore::Opened o = LabStore::openExisting(database.location());
        if (!o.store) return state.SkipWithError(o.error.toUtf8().constData());
        const QList<StoredResult> stored = o.store->results();
        int same = 0;
        for (const StoredResult& r : stored)
            if (sentFiles.value(r.machine + u'/' + r.fileName) == r.bytes) ++same;
        if (stored.size() != sentFiles.size() || same != sentFiles.size())
            return state.SkipWithError("the stored result files differ from those sent");
        if (o.store->events().size() != events)
            return state.SkipWithError("the stored events differ from those sent");
        state.SetIterationTime(elapsed);
        state.counters["server"] = database.server() ? 1 : 0;
        state.counters["events"] = double(events);
        state.counters["events_per_s"] = double(events) / elapsed;
        state.counters["results"] = double(stored.size());
        state.counters["cpu_s"] = cpu;
        state.counters["cpu_per_receiver_pct"] = 100 * cpu / kReceivers / elapsed;
    }
}
BENCHMARK(schoolReceivers)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The median wall time of izpit-results with these arguments, its output thrown away.
double processMs(const QStringList& args, int runs) {
    std::vector<double> ms;
    for (int i = 0; i <= runs; ++i) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(IZPIT_RESULTS_EXE), args);
        p.waitForFinished(600'000);
        if (i > 0) ms.push_back(double(t.nsecsElapsed()) / 1e6); // the first warms the caches
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// A school year: every result file of IZPIT_BENCH_YEAR stored in the database (as received by
// 30 machines of three labs), then izpit-results summary of the database against the folder.
void readSchoolYear(benchmark::State& state) {
    const QString folder = qEnvironmentVariable("IZPIT_BENCH_YEAR");
    if (folder.isEmpty())
        return state.SkipWithError("IZPIT_BENCH_YEAR names no folder (scripts/bench-results "
                                   "makes one in build-bench/results-year/20000)");
    for (auto _ : state) {
        BenchDatabase database(QStringLiteral("year"));
        if (database.location().isEmpty())
            return state.SkipWithError(database.error().toUtf8().constData());
        {
            LabStore::Opened o = LabStore::open(database.location());
            if (!o.store) return state.SkipWithError(o.error.toUtf8().constData());
            QList<Incoming> batch;
            int n = 0;
            QDirIterator it(folder, {QStringLiteral("*.CSV"), QStringLiteral("*.TXT")}, QDir::Files,
                            QDirIterator::Subdirectories);
            const auto flush = [&] {
                if (!o.store->store(batch)) return false;
                batch.clear();
                return true;
            };
            while (it.hasNext()) {
                QFile f(it.next());
                if (!f.open(QIODevice::ReadOnly)) continue;
                batch << Incoming{.machine = QStringLiteral("PC%1").arg(n % 30),
                                  .message = resultEvent(runId(++n), 1, it.fileName(), f.readAll()),
                                  .receivedMs = QDateTime::currentMSecsSinceEpoch(),
                                  .lab = QStringLiteral("Кабинет %1").arg(n % 3 + 1)};
                if (batch.size() == 500 && !flush()) return state.SkipWithError("store failed");
            }
            if (!flush()) return state.SkipWithError("store failed");
            state.counters["runs"] = n;
        }
        constexpr int kRuns = 3;
        const double files = processMs({QStringLiteral("summary"), folder}, kRuns);
        const double stored = processMs(
            {QStringLiteral("summary"), QStringLiteral("--database"), database.location()}, kRuns);
        state.SetIterationTime(stored / 1000);
        state.counters["server"] = database.server() ? 1 : 0;
        state.counters["folder_ms"] = files;
        state.counters["database_ms"] = stored;
        state.counters["ratio"] = stored / files;
    }
}
BENCHMARK(readSchoolYear)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // --pg=URL: the school benchmarks on that server.
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith("--pg=")) {
            serverUrl() = QString::fromLocal8Bit(argv[i] + 5);
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
