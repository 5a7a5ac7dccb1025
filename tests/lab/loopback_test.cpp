// A lab on loopback: 40 machines play whole runs through the real sender into the real receiver
// and its store. The receiver is killed half-way and started again on the same database and
// port, one machine's network is cut for its whole run, and strangers knock throughout: every
// event and every result file arrives once and byte for byte.
#include "lab/closed_port.h"
#include "lab/evaluating_run.h"
#include "lab/lab_client.h"
#include "labreceive/receiver.h"
#include "labsend/outbox.h"
#include "labsend/sender.h"
#include "messages/catalogue.h"
#include "support/eventually.h"
#include "support/run_harness.h"
#include "support/whole_runs.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace izpit;
using namespace izpit::lab;
using namespace izpit::testing;

namespace {

QString s(const char* utf8) {
    return QString::fromUtf8(utf8);
}

constexpr int kMachines = 40;
constexpr int kKilledAfter = 20; // the receiver goes after this many runs
constexpr int kCut = kMachines - 1;
// A sender tries again every few seconds; after a restart of the receiver all of them must.
constexpr int kDeliveryMs = 30'000;

// The evaluating run by student k.
void playRun(RunHarness& h, int k) {
    playEvaluatingRun(h, {s("Ученик ") + QString::number(k), QString::number(k + 1), s("11в")});
}

struct Machine {
    std::unique_ptr<RunHarness> harness = std::make_unique<RunHarness>();
    std::unique_ptr<RunController> nextStart; // the machine's next program, when there is one
    std::unique_ptr<LabSender> sender;
    QString name;
    QString run;
    QString resultName; // the local result file's name
    QByteArray result;  // and its bytes

    QString outboxFolder() const {
        return harness->platform.testFile(QString::fromUtf16(kOutboxFolder));
    }
    bool delivered() const { return Outbox::filesIn(outboxFolder()).isEmpty(); }
};

QString resultFileIn(const RunHarness& h) {
    const QStringList files =
        QDir(h.platform.testDir()).entryList({QStringLiteral("*.CSV")}, QDir::Files);
    return files.value(0);
}

struct Lab {
    QTemporaryDir dir;
    QString database = dir.filePath(QStringLiteral("lab.sqlite"));
    LabFile lab;
    std::unique_ptr<LabStore> store;
    std::unique_ptr<LabReceiver> receiver;
    QHash<QString, int> storedSignals; // "run/seq" -> times told
    qint64 eventsStored = 0, malformed = 0, unauthenticated = 0;

    Lab() {
        lab.receiver = QStringLiteral("127.0.0.1");
        lab.key = newLab(lab.receiver, 0).key;
        lab.port = 0;
        start();
        lab.port = receiver->port();
    }
    void start() {
        LabStore::Opened o = LabStore::open(database);
        ASSERT_TRUE(o.store) << o.error.toStdString();
        store = std::move(o.store);
        receiver = std::make_unique<LabReceiver>(lab, *store);
        QObject::connect(receiver.get(), &LabReceiver::eventStored,
                         [this](const QString&, const Message& m, qint64) {
                             ++storedSignals[m.run + u'/' + QString::number(m.seq)];
                         });
        ASSERT_TRUE(receiver->listen(QHostAddress::LocalHost, lab.port))
            << receiver->error().toStdString();
    }
    // As a killed program: its connections are gone, its counters with it.
    void kill() {
        const ReceiverCounters c = receiver->counters();
        eventsStored += c.eventsStored;
        malformed += c.malformed;
        unauthenticated += c.unauthenticated;
        receiver.reset();
        store.reset();
    }
};

TEST(LabOnLoopback, EveryEventAndFileOfFortyMachinesArrivesOnce) {
    Lab lab;
    std::vector<Machine> machines(kMachines);
    LabFile cut = lab.lab;
    cut.port = closedPort();
    std::vector<std::unique_ptr<LabClient>> strangers;
    const QByteArray otherKey = newLab(QStringLiteral("x"), 1).key;
    const auto knock = [&](int k) {
        // Garbage, and frames sealed with another lab's key, a few each time.
        for (int i = 0; i < 5; ++i) {
            strangers.push_back(std::make_unique<LabClient>(lab.lab.key, lab.lab.port, QString(),
                                                            LabClient::Hello::None));
            strangers.back()->raw(QByteArray(200, char(k + i)));
            strangers.push_back(std::make_unique<LabClient>(otherKey, lab.lab.port));
            strangers.back()->send(
                makeEvent(runId(1000 + k), 1, QString::fromUtf16(event::kStarted)));
        }
    };

    for (int k = 0; k < kMachines; ++k) {
        SCOPED_TRACE(k);
        Machine& m = machines[k];
        m.name = QStringLiteral("PC%1").arg(k + 1, 2, 10, QChar(u'0'));
        evaluatingRunSettings(m.harness->settings);
        ASSERT_TRUE(m.harness->load());
        m.sender = std::make_unique<LabSender>(*m.harness->run, m.harness->platform,
                                               k == kCut ? cut : lab.lab,
                                               SenderOptions{m.name, std::nullopt});
        m.run = m.sender->runId();
        playRun(*m.harness, k);
        m.resultName = resultFileIn(*m.harness);
        m.result = m.harness->file(m.resultName);
        ASSERT_FALSE(m.resultName.isEmpty());
        if (lab.receiver) knock(k);
        // Let the receiver take some of it as the runs go on.
        QCoreApplication::processEvents();
        if (k + 1 == kKilledAfter) {
            ASSERT_TRUE(eventually([&] {
                return std::all_of(strangers.begin(), strangers.end(),
                                   [](const auto& c) { return c->closed(); });
            }));
            ASSERT_TRUE(eventually([&] { return lab.receiver->counters().eventsStored > 0; }));
            lab.kill();
        }
    }
    lab.start();
    knock(kMachines);
    for (int k = 0; k < kCut; ++k)
        ASSERT_TRUE(eventually([&] { return machines[k].delivered(); }, kDeliveryMs))
            << machines[k].name.toStdString();
    for (auto& c : strangers)
        ASSERT_TRUE(eventually([&] { return c->closed(); }));

    // The cut machine's run left the same file as without a lab, and it is in the outbox.
    Machine& off = machines[kCut];
    {
        RunHarness alone;
        evaluatingRunSettings(alone.settings);
        ASSERT_TRUE(alone.load());
        playRun(alone, kCut);
        EXPECT_EQ(off.result, alone.file(off.resultName));
    }
    EXPECT_FALSE(off.delivered());
    // The next start on that machine, with the network back, delivers it.
    off.sender->finish();
    off.sender.reset();
    // (A run on the machine's own outbox folder: this one's student has yet to start.)
    off.nextStart =
        std::make_unique<RunController>(off.harness->platform, off.harness->content.store);
    off.sender = std::make_unique<LabSender>(*off.nextStart, off.harness->platform, lab.lab,
                                             SenderOptions{off.name, off.outboxFolder()});
    ASSERT_TRUE(eventually([&] { return off.delivered(); }, kDeliveryMs));

    // Every run whole, each event once, in the same kinds as the others.
    QHash<QString, QList<Incoming>> byRun;
    const QList<Incoming> events = lab.store->events();
    for (const Incoming& in : events)
        byRun[in.message.run] << in;
    EXPECT_EQ(byRun.size(), kMachines);
    QStringList firstTypes;
    for (const Machine& m : machines) {
        SCOPED_TRACE(m.name.toStdString());
        QList<Incoming> run = byRun.value(m.run);
        std::sort(run.begin(), run.end(), [](const Incoming& a, const Incoming& b) {
            return a.message.seq < b.message.seq;
        });
        ASSERT_GT(run.size(), 10);
        QStringList types;
        for (qsizetype i = 0; i < run.size(); ++i) {
            EXPECT_EQ(run[i].message.seq, i + 1);
            EXPECT_EQ(run[i].machine, m.name);
            types << run[i].message.type;
            const QString key = m.run + u'/' + QString::number(i + 1);
            // Stored once: a second time would not have been new to the store.
            EXPECT_EQ(lab.storedSignals.value(key), 1) << key.toStdString();
        }
        if (firstTypes.isEmpty()) firstTypes = types;
        EXPECT_EQ(types, firstTypes);
        EXPECT_EQ(types.first(), QString::fromUtf16(event::kStarted));
        EXPECT_TRUE(types.contains(QString::fromUtf16(event::kEnded)));
        EXPECT_EQ(run.first().message.fields.value(QStringLiteral("name")).toString(),
                  s("Ученик ") + QString::number(&m - machines.data()));
    }
    // Each result file once, byte for byte the machine's own.
    const QList<StoredResult> results = lab.store->results();
    EXPECT_EQ(results.size(), kMachines);
    QHash<QString, StoredResult> resultOf;
    for (const StoredResult& r : results)
        resultOf.insert(r.run, r);
    for (const Machine& m : machines) {
        SCOPED_TRACE(m.name.toStdString());
        ASSERT_TRUE(resultOf.contains(m.run));
        EXPECT_EQ(resultOf[m.run].bytes, m.result);
        EXPECT_EQ(resultOf[m.run].fileName, m.resultName);
        EXPECT_EQ(resultOf[m.run].machine, m.name);
    }
    // As the results tool reads them: forty finished runs.
    const QList<tally::ResultRun> runs = storedRuns(*lab.store);
    EXPECT_EQ(runs.size(), kMachines);
    EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const tally::ResultRun& r) {
        return r.kind == tally::RunKind::Complete;
    }));

    // The strangers stored nothing and were each counted.
    lab.kill();
    EXPECT_EQ(lab.eventsStored, events.size());
    EXPECT_EQ(lab.malformed, 5 * (kKilledAfter + 1));
    EXPECT_EQ(lab.unauthenticated, 5 * (kKilledAfter + 1));
    for (auto& m : machines)
        m.sender.reset();
}

} // namespace
