// The receiver on loopback against machines built from the protocol: what it acknowledges is
// stored, what a stranger sends is counted and stored nowhere, and the lab's machines are served
// through all of it.
#include "lab/lab_client.h"
#include "labreceive/receiver.h"
#include "support/eventually.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace izpit;
using namespace izpit::lab;
using izpit::testing::eventually;
using izpit::testing::LabClient;
using izpit::testing::makeEvent;
using izpit::testing::resultEvent;
using izpit::testing::runId;

namespace {

const QString kStarted = QString::fromUtf16(event::kStarted);
const QString kAnswered = QString::fromUtf16(event::kAnswered);

// Each test gets its own directory, database and receiver. Declaration order matters: the path
// needs the directory, and start() uses both lab and store. Destruction runs the other way, so the
// receiver goes before the store it refers to.
struct ReceiverFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("lab.sqlite"));
    LabFile lab = labWithoutPort();
    std::unique_ptr<LabStore> store = LabStore::open(path).store;
    std::unique_ptr<LabReceiver> receiver = start();

    // Port 0 lets the system choose, so tests cannot collide on a fixed number; the real port has
    // to be read from receiver->port().
    static LabFile labWithoutPort() {
        LabFile l = newLab(QStringLiteral("localhost"), 0);
        l.port = 0; // any free port
        return l;
    }
    // Uses EXPECT rather than ASSERT because an ASSERT can only return from a function that
    // returns void.
    std::unique_ptr<LabReceiver> start() {
        auto r = std::make_unique<LabReceiver>(lab, *store);
        EXPECT_TRUE(r->listen(QHostAddress::LocalHost)) << r->error().toStdString();
        return r;
    }
    // Connects with the lab's own key, so tests that need a stranger build their LabClient
    // directly.
    std::unique_ptr<LabClient> machine(const QString& name = QStringLiteral("PC01")) {
        return std::make_unique<LabClient>(lab.key, receiver->port(), name);
    }

    // What a second program reading the file sees: only what was committed.
    bool committed(const QString& run, qint64 seq) {
        // Opens the file a second time instead of asking the fixture's store, which would also see
        // its own writes before they are committed.
        const LabStore::Opened reader = LabStore::openExisting(path);
        // A file that cannot be opened counts as not committed, so the test fails rather than
        // passing on no evidence.
        if (!reader.store) return false;
        for (const Incoming& in : reader.store->events())
            if (in.message.run == run && in.message.seq == seq) return true;
        return false;
    }
    // Counts rows of one run through the receiver's own store; duplicates would show up as a
    // higher number.
    int storedOf(const QString& run) {
        int n = 0;
        for (const Incoming& in : store->events())
            n += in.message.run == run;
        return n;
    }
    // A machine of the lab sends an event and has it acknowledged.
    bool served(int n) {
        // Uses a new connection each time, so it also proves that the receiver still accepts
        // machines.
        const std::unique_ptr<LabClient> good = machine(QStringLiteral("GOOD"));
        good->send(makeEvent(runId(n), 1, kStarted));
        return eventually([&] { return good->acked(runId(n), 1); });
    }
};

TEST_F(ReceiverFixture, AcknowledgesOnlyWhatIsCommittedAndStoresEachEventOnce) {
    const std::unique_ptr<LabClient> pc = machine();
    QStringList notCommitted;
    // The check runs as each acknowledgement arrives. Looking only at the end would miss one that
    // was sent before its commit.
    pc->onAck = [&](const LabClient::Acked& a) {
        if (!committed(a.run, a.seq)) notCommitted << a.run + u'/' + QString::number(a.seq);
    };
    QStringList storedSignals;
    // Collects one entry for each announcement, so a signal repeated for a resent event would
    // lengthen the list compared below.
    QObject::connect(receiver.get(), &LabReceiver::eventStored,
                     [&](const QString& machine, const Message& m, qint64) {
                         storedSignals << machine + u' ' + QString::number(m.seq);
                     });
    const QByteArray bytes("Тест,PROBA\r\n");
    const QList<Message> run = {makeEvent(runId(1), 1, kStarted), makeEvent(runId(1), 2, kAnswered),
                                resultEvent(runId(1), 3, QStringLiteral("PROBA07.CSV"), bytes)};
    for (const Message& m : run)
        pc->send(m);
    // The same event in a new frame, which the channel accepts; recognizing the repeat is left to
    // the storing side.
    pc->send(run[1]); // sent again before its acknowledgement came
    // Three events and one repeat give four acknowledgements: a repeat must be acknowledged too,
    // or a sender that missed the first answer would go on sending.
    ASSERT_TRUE(eventually([&] { return pc->acks().size() == 4; }));
    // The outbox sends it all again on the next connection.
    const std::unique_ptr<LabClient> again = machine();
    for (const Message& m : run)
        again->send(m);
    ASSERT_TRUE(eventually([&] { return again->acks().size() == 3; }));

    EXPECT_TRUE(notCommitted.isEmpty()) << notCommitted.join(u' ').toStdString();
    // Seven messages arrived over two connections, 4 + 3, and three are stored.
    EXPECT_EQ(storedOf(runId(1)), 3);
    EXPECT_EQ(storedSignals, (QStringList{QStringLiteral("PC01 1"), QStringLiteral("PC01 2"),
                                          QStringLiteral("PC01 3")}));
    ASSERT_EQ(store->results().size(), 1);
    EXPECT_EQ(store->results()[0].bytes, bytes);
    EXPECT_EQ(store->events()[0].machine, QStringLiteral("PC01"));
    const ReceiverCounters c = receiver->counters();
    EXPECT_EQ(c.eventsStored, 3);
    EXPECT_EQ(c.resultsStored, 1);
    EXPECT_EQ(c.connections, 2);
    // Counters only go up from zero, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(c.malformed + c.unauthenticated + c.oversized + c.storeFailures, 0);
}

// Each stranger is dropped and counted, stores nothing, and a machine of the lab connected
// through it all is served before and after.
TEST_F(ReceiverFixture, DropsAndCountsEveryStranger) {
    using Counter = qint64 ReceiverCounters::*;
    // Only the key is taken from this second lab, so it is a well-formed key that does not match.
    const QByteArray otherKey = newLab(QStringLiteral("x"), 1).key;
    QByteArray oldHello = makeHello(randomNonce());
    oldHello[4] = char(kProtocolVersion + 1);
    // Claims 0x00500001 bytes, which is 5 MiB and one byte. The length is in the header, so the
    // claim can be judged before any of the body is there.
    const QByteArray tooLong =
        QByteArray(1, char(kProtocolVersion)) + QByteArray::fromHex("00500001");
    // Run 99 marks what must never be stored; the loop checks after every case that it has no
    // events.
    Message ack;
    ack.kind = MessageKind::Ack;
    ack.run = runId(99);
    ack.seq = 1;
    // Each case names the counter it must raise and builds its own stranger. The returned client
    // has to stay alive until the receiver closes it, since destroying it would end the connection
    // from the wrong side.
    const struct Case {
        const char* what;
        Counter counter;
        std::function<std::unique_ptr<LabClient>(ReceiverFixture&)> stranger;
    } cases[] = {
        {"another lab's key", &ReceiverCounters::unauthenticated,
         [&](ReceiverFixture& f) {
             // The hello carries no proof of the key, so the mismatch comes out only when the
             // first sealed frame fails to open.
             auto c = std::make_unique<LabClient>(otherKey, f.receiver->port());
             c->send(makeEvent(runId(99), 1, kStarted));
             return c;
         }},
        {"garbage instead of a hello", &ReceiverCounters::malformed,
         [](ReceiverFixture& f) {
             auto c = std::make_unique<LabClient>(f.lab.key, f.receiver->port(), QString(),
                                                  LabClient::Hello::None);
             c->raw(QByteArray("GET / HTTP/1.1\r\nHost: teacher\r\n\r\n"));
             return c;
         }},
        {"a hello of another version", &ReceiverCounters::malformed,
         [&](ReceiverFixture& f) {
             auto c = std::make_unique<LabClient>(f.lab.key, f.receiver->port(), QString(),
                                                  LabClient::Hello::None);
             c->raw(oldHello);
             return c;
         }},
        {"a frame of another version", &ReceiverCounters::malformed,
         [](ReceiverFixture& f) {
             auto c = f.machine(QStringLiteral("STRANGE"));
             // Sealing needs the receiver's nonce as well as the machine's, so the handshake must
             // be over before seal() is called.
             EXPECT_TRUE(eventually([&] { return c->ready(); }));
             QByteArray frame = c->seal(encodeMessage(makeEvent(runId(99), 1, kStarted)));
             // The version byte is checked while the stream is cut into frames, before anything is
             // opened. That is why this counts as malformed, while a change further in counts as
             // unauthenticated.
             frame[0] = char(kProtocolVersion + 1);
             c->raw(frame);
             return c;
         }},
        {"a frame longer than the limit", &ReceiverCounters::oversized,
         [&](ReceiverFixture& f) {
             auto c = f.machine(QStringLiteral("STRANGE"));
             EXPECT_TRUE(eventually([&] { return c->ready(); }));
             // Sends 64 KiB of the 5 MiB claimed. The receiver must hang up on the header alone,
             // or it would wait for the rest and the case would time out.
             c->raw(tooLong + QByteArray(64 * 1024, 'x'));
             return c;
         }},
        {"a first frame of megabytes before the machine said who it is",
         &ReceiverCounters::oversized,
         [&](ReceiverFixture& f) {
             // Claims 4 MiB and sends 96 KiB. A length that is allowed later is refused here, so a
             // connection that has not yet identified itself cannot make the receiver hold
             // megabytes.
             auto c = std::make_unique<LabClient>(f.lab.key, f.receiver->port(), QString(),
                                                  LabClient::Hello::NoFrame);
             EXPECT_TRUE(eventually([&] { return c->ready(); }));
             // Within the length limit, but held before it could open.
             c->raw(QByteArray(1, char(kProtocolVersion)) + QByteArray::fromHex("00400000") +
                    QByteArray(96 * 1024, 'x'));
             return c;
         }},
        {"a frame changed on the way", &ReceiverCounters::unauthenticated,
         [](ReceiverFixture& f) {
             auto c = f.machine(QStringLiteral("STRANGE"));
             EXPECT_TRUE(eventually([&] { return c->ready(); }));
             QByteArray frame = c->seal(encodeMessage(makeEvent(runId(99), 1, kStarted)));
             // The byte lies in the body, 20 from the end. Leaving the header alone lets the frame
             // be cut correctly, so the refusal comes from opening it.
             frame[frame.size() - 20] = char(frame[frame.size() - 20] ^ 1);
             c->raw(frame);
             return c;
         }},
        {"a frame that opens but holds no message", &ReceiverCounters::malformed,
         [](ReceiverFixture& f) {
             auto c = f.machine(QStringLiteral("STRANGE"));
             // These bytes are the CBOR map {"k": "zzz"}: valid CBOR under the right key, but a
             // kind that decodeMessage refuses.
             c->sendPlain(QByteArray("\xa1\x61k\x63zzz", 7));
             return c;
         }},
        {"an event before the machine said who it is", &ReceiverCounters::malformed,
         [](ReceiverFixture& f) {
             // The handshake is completed and the event is sound; what is missing is the Hello
             // message that must be the first one on a connection.
             auto c = std::make_unique<LabClient>(f.lab.key, f.receiver->port(), QString(),
                                                  LabClient::Hello::NoFrame);
             c->send(makeEvent(runId(99), 1, kStarted));
             return c;
         }},
        {"an acknowledgement from a machine", &ReceiverCounters::malformed,
         [&](ReceiverFixture& f) {
             auto c = f.machine(QStringLiteral("STRANGE"));
             // Well formed and correctly sealed, but acknowledgements go only from the receiver to
             // a machine.
             c->send(ack);
             return c;
         }},
        {"a recorded connection played again", &ReceiverCounters::unauthenticated,
         [](ReceiverFixture& f) {
             // What an eavesdropper kept of a machine's connection (stored then, as it was
             // the machine's own).
             auto recorded = f.machine(QStringLiteral("RECORDED"));
             recorded->send(makeEvent(runId(98), 1, kStarted));
             EXPECT_TRUE(eventually([&] { return recorded->acked(runId(98), 1); }));
             // Copied before the close, and only after the acknowledgement, so the recording holds
             // a complete exchange that the receiver is known to have accepted.
             const QByteArray bytes = recorded->written();
             recorded->close();
             auto c = std::make_unique<LabClient>(f.lab.key, f.receiver->port(), QString(),
                                                  LabClient::Hello::None);
             // The old hello is still valid and passes. The receiver answers with a new nonce, so
             // the frames sealed for the earlier connection no longer open.
             c->raw(bytes);
             return c;
         }},
        {"a frame sent twice", &ReceiverCounters::unauthenticated,
         [](ReceiverFixture& f) {
             auto c = f.machine(QStringLiteral("STRANGE"));
             c->send(makeEvent(runId(97), 1, kStarted));
             EXPECT_TRUE(eventually([&] { return c->acked(runId(97), 1); }));
             // The identical frame again, unlike the resending of an event in a new frame, which
             // is acknowledged. The channel has moved past this one, so it fails to open and the
             // connection is dropped.
             c->raw(c->lastFrame());
             return c;
         }},
    };
    const std::unique_ptr<LabClient> good = machine(QStringLiteral("GOOD"));
    qint64 seq = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        good->send(makeEvent(runId(1), ++seq, kAnswered));
        // Waits for the acknowledgement before taking the counts, so that this event is already in
        // them and cannot blur the difference measured later.
        ASSERT_TRUE(eventually([&] { return good->acked(runId(1), seq); }));
        const ReceiverCounters before = receiver->counters();
        const qint64 storedBefore = store->events().size();
        // Two of the cases store an event of their own while being built. Those are measured
        // separately and taken off again below.
        const std::unique_ptr<LabClient> stranger = c.stranger(*this);
        // What a recorded machine sent itself before it was recorded.
        const qint64 storedByMachine = store->events().size() - storedBefore;
        ASSERT_TRUE(eventually([&] { return stranger->closed(); }));
        // Exactly one more: a stranger is counted once, however many bytes or frames it sent.
        EXPECT_EQ(receiver->counters().*c.counter, before.*(c.counter) + 1);
        good->send(makeEvent(runId(1), ++seq, kAnswered));
        ASSERT_TRUE(eventually([&] { return good->acked(runId(1), seq); }));
        EXPECT_FALSE(good->closed());
        EXPECT_EQ(storedOf(runId(99)), 0);
        // In the replay case the count grows by 2, of which the recorded machine's own event is 1;
        // what remains is the good machine's event and nothing from the stranger.
        EXPECT_EQ(store->events().size() - storedBefore - storedByMachine, 1);
    }
    // Runs 98 and 97 came from genuine first sendings and stay at one event each, so the replays
    // added nothing.
    EXPECT_EQ(storedOf(runId(98)), 1);
    EXPECT_EQ(storedOf(runId(97)), 1);
    EXPECT_EQ(receiver->counters().eventsStored, store->events().size());
}

// 10,000 strangers' connections, more at once than the receiver takes, and 10,000 frames on one
// connection: all counted, none stored, the lab's machine served meanwhile.
TEST_F(ReceiverFixture, OutlastsAFloodOfStrangers) {
    // These limits must let in fewer connections at once than a wave opens, or nothing would be
    // refused and the check on c.refused would fail.
    receiver->setLimits(ReceiverLimits{10'000, 120'000, 64});
    const std::unique_ptr<LabClient> good = machine(QStringLiteral("GOOD"));
    // Twenty waves of 500 rather than 10,000 sockets at once, which keeps the number this process
    // has open within reach.
    constexpr int kFlood = 10'000, kWave = 500, kWaveMs = 60'000;
    qint64 seq = 0;
    for (int from = 0; from < kFlood; from += kWave) {
        std::vector<std::unique_ptr<LabClient>> wave;
        for (int i = 0; i < kWave; ++i) {
            wave.push_back(std::make_unique<LabClient>(lab.key, receiver->port(), QString(),
                                                       LabClient::Hello::None));
            // The right length for a hello but not its contents, so the receiver has to read it to
            // reject it.
            wave.back()->raw(QByteArray(kHelloBytes, char(i)));
        }
        // Sent while the wave is still being dealt with, to show that a flood does not starve a
        // connected machine.
        good->send(makeEvent(runId(1), ++seq, kAnswered));
        // A wave takes Wine's sockets seconds.
        ASSERT_TRUE(eventually(
            [&] {
                // The whole wave must have been closed by the receiver before the vector destroys
                // its clients, so every one of them ends up in a counter.
                return std::all_of(wave.begin(), wave.end(),
                                   [](const auto& c) { return c->closed(); });
            },
            kWaveMs))
            << from;
        ASSERT_TRUE(eventually([&] { return good->acked(runId(1), seq); }, kWaveMs)) << from;
    }
    ReceiverCounters c = receiver->counters();
    // Each stranger is either refused at the door or let in and found malformed, never both and
    // never neither, so the two add up to the whole flood.
    EXPECT_EQ(c.malformed + c.refused, kFlood);
    EXPECT_GT(c.refused, 0); // the limit held
    EXPECT_GT(c.malformed, 0);

    // One connection's flood of frames sealed with another key: dropped at its first.
    const QByteArray otherKey = newLab(QStringLiteral("x"), 1).key;
    LabClient flooder(otherKey, receiver->port(), QStringLiteral("FLOOD"));
    for (int i = 0; i < kFlood; ++i)
        flooder.send(makeEvent(runId(2), i + 1, kAnswered));
    ASSERT_TRUE(eventually([&] { return flooder.closed(); }));
    good->send(makeEvent(runId(1), ++seq, kAnswered));
    ASSERT_TRUE(eventually([&] { return good->acked(runId(1), seq); }));
    c = receiver->counters();
    // One, not 10,000: the connection ends at the first frame that fails to open, and the frames
    // queued behind it are not counted.
    EXPECT_EQ(c.unauthenticated, 1);
    // One event for each of the 20 waves and one after the flooder make 21, all from the good
    // machine.
    EXPECT_EQ(store->events().size(), seq);
    EXPECT_EQ(storedOf(runId(2)), 0);
    EXPECT_FALSE(good->closed());
}

TEST_F(ReceiverFixture, ClosesConnectionsThatSayNothing) {
    // Short limits, so that the test does not have to sit through the normal waiting times.
    receiver->setLimits(ReceiverLimits{300, 600, 1024});
    const struct {
        const char* what;
        LabClient::Hello hello;
    } cases[] = {
        {"connected and silent", LabClient::Hello::None},
        {"handshake without the hello frame", LabClient::Hello::NoFrame},
        {"hello and then silent", LabClient::Hello::Both},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Read anew for each case, because the counter keeps growing across the loop.
        const qint64 before = receiver->counters().timedOut;
        LabClient quiet(lab.key, receiver->port(), QStringLiteral("QUIET"), c.hello);
        ASSERT_TRUE(eventually([&] { return quiet.closed(); }));
        EXPECT_EQ(receiver->counters().timedOut, before + 1);
    }
    // Polled, since a client may notice the close before the receiver has dropped the connection
    // from its count.
    EXPECT_TRUE(eventually([&] { return receiver->connectionCount() == 0; }));
    EXPECT_TRUE(served(1));
}

// While the database takes no writes nothing is acknowledged: the machine's connection is let
// go, and what it sends again once the database is back is stored once.
TEST_F(ReceiverFixture, AcknowledgesNothingTheStoreDidNotTake) {
    // Makes the store give up soon on a locked database; a long wait would hold up the failure
    // this test is looking for.
    store->setBusyTimeout(50);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rival"));
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    {
        QSqlQuery q(db);
        // Takes SQLite's write lock at once, without having to change anything, so the receiver's
        // writes fail until the ROLLBACK.
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN IMMEDIATE"))); // another program holds it
        const std::unique_ptr<LabClient> pc = machine();
        pc->send(makeEvent(runId(1), 1, kStarted));
        pc->send(makeEvent(runId(1), 2, kAnswered));
        // Closing the connection tells the machine that its events were not taken, so it can send
        // them again.
        ASSERT_TRUE(eventually([&] { return pc->closed(); }));
        EXPECT_TRUE(pc->acks().isEmpty());
        // At least one: the connection may already be gone before the second event is tried.
        EXPECT_GE(receiver->counters().storeFailures, 1);
        ASSERT_TRUE(q.exec(QStringLiteral("ROLLBACK")));
    }
    // Qt requires this order: the query is gone with its block, then the last QSqlDatabase handle
    // is cleared, and only then may the connection name be removed.
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("rival"));
    // Neither event left a trace, so the same two sent again are stored as new, giving 2 and not
    // 4.
    EXPECT_EQ(storedOf(runId(1)), 0);
    const std::unique_ptr<LabClient> again = machine();
    again->send(makeEvent(runId(1), 1, kStarted));
    again->send(makeEvent(runId(1), 2, kAnswered));
    ASSERT_TRUE(eventually([&] { return again->acks().size() == 2; }));
    EXPECT_EQ(storedOf(runId(1)), 2);
}

TEST_F(ReceiverFixture, SaysWhyItCannotListen) {
    // Shares the lab and the store with the running receiver, so only the occupied port can stop
    // it from listening.
    LabReceiver second(lab, *store);
    EXPECT_FALSE(second.listen(QHostAddress::LocalHost, receiver->port()));
    EXPECT_TRUE(second.error().contains(QString::number(receiver->port())))
        << second.error().toStdString();
    // The message must name both the port and the option that changes it, so that whoever starts
    // the program can act on it.
    EXPECT_TRUE(second.error().contains(QStringLiteral("--port")));
}

} // namespace
