// The receiver while its PostgreSQL goes away and comes back: it acknowledges nothing it could
// not commit, says the database is not reachable and why, opens it again by itself, and the
// machines' outboxes bring everything once, nothing lost and nothing twice.
#include "lab/lab_client.h"
#include "lab/pg_test_server.h"
#include "labreceive/receiver.h"
#include "support/eventually.h"

#include <QHash>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

using namespace izpit;
using namespace izpit::lab;
using izpit::testing::eventually;
using izpit::testing::LabClient;
using izpit::testing::makeEvent;
using izpit::testing::resultEvent;
using izpit::testing::runId;

namespace {

const QString kAnswered = QString::fromUtf16(event::kAnswered);

// A machine as the sender is: its events kept until acknowledged, all of them sent again on
// every new connection.
struct Machine {
    QString name;
    QByteArray key;
    quint16 port = 0;
    QList<Message> outbox;
    QSet<qint64> acked;
    std::unique_ptr<LabClient> link;

    void add(const Message& m) {
        outbox << m;
        if (link && !link->closed()) link->send(m);
    }
    // Reconnects when its connection was let go.
    void keepUp() {
        if (link && !link->closed()) return;
        link = std::make_unique<LabClient>(key, port, name);
        link->onAck = [this](const LabClient::Acked& a) { acked.insert(a.seq); };
        for (const Message& m : std::as_const(outbox))
            if (!acked.contains(m.seq)) link->send(m);
    }
    bool done() const { return acked.size() == outbox.size(); }
};

TEST(ReceiverOutage, CatchesUpWhenThePostgresServerIsBack) {
    if (!izpit::testing::postgresReady()) return;
    izpit::testing::PostgresServer server;
    ASSERT_FALSE(server.location().isEmpty());
    LabStore::Opened opened = LabStore::open(server.location());
    ASSERT_TRUE(opened.store) << opened.error.toStdString();
    LabFile lab = newLab(QStringLiteral("localhost"), 0);
    lab.port = 0;
    lab.name = QStringLiteral("Кабинет 12");
    LabReceiver receiver(lab, *opened.store);
    ReceiverLimits limits;
    limits.reopenMs = 200;
    receiver.setLimits(limits);
    ASSERT_TRUE(receiver.listen(QHostAddress::LocalHost)) << receiver.error().toStdString();
    QHash<QString, int> storedTimes; // run/seq -> eventStored signals
    QObject::connect(&receiver, &LabReceiver::eventStored,
                     [&](const QString&, const Message& m, qint64) {
                         ++storedTimes[m.run + u'/' + QString::number(m.seq)];
                     });
    QList<std::pair<bool, QString>> told;
    QObject::connect(&receiver, &LabReceiver::databaseReachableChanged,
                     [&](bool reachable, const QString& why) {
                         told << std::pair{reachable, why};
                     });

    std::vector<std::unique_ptr<Machine>> machines;
    for (int i = 1; i <= 4; ++i) {
        auto m = std::make_unique<Machine>();
        m->name = QStringLiteral("PC%1").arg(i, 2, 10, QLatin1Char('0'));
        m->key = lab.key;
        m->port = receiver.port();
        machines.push_back(std::move(m));
    }
    const auto send = [&](int from, int to) {
        for (int i = 0; i < int(machines.size()); ++i)
            for (int seq = from; seq <= to; ++seq)
                machines[size_t(i)]->add(makeEvent(runId(i + 1), seq, kAnswered));
    };
    const auto allDone = [&] {
        bool done = true;
        for (const auto& m : machines) {
            m->keepUp();
            done = done && m->done();
        }
        return done;
    };

    // Before: stored and acknowledged.
    send(1, 10);
    ASSERT_TRUE(eventually(allDone, 10'000));
    EXPECT_TRUE(receiver.databaseReachable());

    // The server stops: nothing more is acknowledged, and the receiver says why.
    ASSERT_TRUE(server.stop());
    send(11, 20);
    ASSERT_TRUE(eventually([&] { return !receiver.databaseReachable(); }, 10'000));
    EXPECT_FALSE(receiver.databaseProblem().isEmpty());
    std::cout << "not reachable: " << receiver.databaseProblem().toStdString() << '\n';
    EXPECT_EQ(receiver.counters().databaseOutages, 1);
    EXPECT_GE(receiver.counters().storeFailures, 1);
    // Machines go on trying for a while; none of it is acknowledged.
    EXPECT_FALSE(eventually(allDone, 1'500));
    for (const auto& m : machines)
        EXPECT_EQ(m->acked.size(), 10) << m->name.toStdString();

    // Back: opened again by itself, and everything the outboxes held comes in once.
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(eventually(allDone, 30'000));
    EXPECT_TRUE(receiver.databaseReachable());
    EXPECT_EQ(receiver.databaseProblem(), QString());
    ASSERT_GE(told.size(), 2);
    EXPECT_FALSE(told.front().first);
    EXPECT_FALSE(told.front().second.isEmpty());
    EXPECT_TRUE(told.back().first);

    // After: a result file, as usual.
    for (int i = 0; i < int(machines.size()); ++i)
        machines[size_t(i)]->add(resultEvent(runId(i + 1), 21, QStringLiteral("PROBA07.CSV"),
                                             "result of " + machines[size_t(i)]->name.toUtf8()));
    ASSERT_TRUE(eventually(allDone, 10'000));

    const LabStore::Opened reader = LabStore::openExisting(server.location());
    ASSERT_TRUE(reader.store) << reader.error.toStdString();
    const QList<Incoming> events = reader.store->events();
    EXPECT_EQ(events.size(), 4 * 21);
    for (const Incoming& in : events)
        EXPECT_EQ(in.lab, lab.name);
    EXPECT_EQ(reader.store->results().size(), 4);
    EXPECT_EQ(storedTimes.size(), 4 * 21);
    for (auto it = storedTimes.cbegin(); it != storedTimes.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    EXPECT_EQ(receiver.counters().eventsStored, 4 * 21);
}

} // namespace
