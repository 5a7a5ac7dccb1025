// The student machine's side of the lab: the outbox that keeps what was not acknowledged, and the
// sender that follows a real run and reports it to a small receiver on loopback built from the
// protocol's own channel: in order, whole, again after a kill, and never in the run's way.

#include "lab/closed_port.h"
#include "lab/evaluating_run.h"
#include "labfile/lab_file.h"
#include "labsend/attach.h"
#include "labsend/outbox.h"
#include "labsend/sender.h"
#include "messages/catalogue.h"
#include "support/eventually.h"
#include "support/run_harness.h"
#include "support/whole_runs.h"

#include <QCborArray>
#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace izpit;
using namespace izpit::lab;
using namespace izpit::testing;

namespace {

QString s(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Both ends have to hold the same key: labAt() gives it to the sender and Peer::read() to its
// channel. With different keys no frame would open, and faults would count them.
const QByteArray kKey = QByteArray(kKeyBytes, '\x27');
const QString kMachine = QStringLiteral("PC-07");

LabFile labAt(quint16 port) {
    LabFile lab;
    lab.receiver = QStringLiteral("127.0.0.1");
    lab.port = port;
    lab.key = kKey;
    return lab;
}

// The kind is left at its default, which has to be Event, because Outbox::read() leaves out other
// kinds. The time grows with seq, so two events of a run differ in their bytes even when type and
// fields are the same.
QByteArray eventOf(const QString& run, qint64 seq, const char16_t* type, QCborMap fields = {}) {
    Message m;
    m.run = run;
    m.seq = seq;
    m.type = QString::fromUtf16(type);
    m.at = 1'798'000'000'000 + seq;
    m.fields = std::move(fields);
    return encodeMessage(m);
}

// A file that cannot be opened gives the same empty array as an empty one, so a test that cares
// about the difference has to check existence itself.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the file if need be, but not its folder. A failed ASSERT here leaves this helper alone,
// and the calling test goes on. The bytes are on disk when the function returns, since the QFile
// closes as it goes out of scope.
void appendBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write(bytes);
}

// The receiver's part of the wire, no more: hellos, the channel, frames, and an acknowledgement
// for every event when it is told to give them.
class Peer {
  public:
    // Port 0 lets the system choose a free port, which port() then tells. A fixed port is for a
    // peer that has to appear where the sender is already trying to connect.
    explicit Peer(bool acks, quint16 port = 0) : acks_(acks) {
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, port));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One newConnection signal can stand for several waiting sockets, so the queue is
            // emptied each time.
            while (QTcpSocket* socket = server_.nextPendingConnection())
                take(socket);
        });
    }
    quint16 port() const { return server_.serverPort(); }

    std::vector<Message> events; // as they arrived, repeats included
    QStringList machines;        // from the hello frames
    int faults = 0;              // frames that failed to open or decode

    // Returns copies in order of arrival, so a test can keep the list while more events are still
    // being added to the original.
    std::vector<Message> eventsOf(const QString& run) const {
        std::vector<Message> out;
        for (const Message& m : events)
            if (m.run == run) out.push_back(m);
        return out;
    }
    // The usual thing to wait for: a run's end is its last event and the sender keeps the order,
    // so once it is here the rest of the run has arrived as well.
    bool hasEnd(const QString& run) const {
        for (const Message& m : events)
            if (m.run == run && m.type == QStringView(event::kEnded)) return true;
        return false;
    }

  private:
    // What has to survive between two reads of one socket. An empty channel means that the
    // machine's hello is not complete yet; a reconnecting sender gets a new Connection and so a
    // new channel.
    struct Connection {
        QTcpSocket* socket = nullptr;
        QByteArray hello;
        std::optional<Channel> channel;
        FrameReader reader;
    };

    // The readyRead handler owns the Connection through its shared_ptr. The socket is the
    // handler's context, so the Connection lasts as long as the socket does and goes with it after
    // the disconnect.
    void take(QTcpSocket* socket) {
        auto c = std::make_shared<Connection>();
        c->socket = socket;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, c] { read(*c); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    // TCP delivers bytes in pieces of any size, so both halves of this method collect: first the
    // plain hello in c.hello, then frames in c.reader. One call may finish the hello and go
    // straight on to frames.
    void read(Connection& c) {
        QByteArray bytes = c.socket->readAll();
        if (!c.channel) {
            c.hello += bytes;
            // A partial hello waits in c.hello, and the next readyRead adds to it.
            if (c.hello.size() < kHelloBytes) return;
            const std::optional<QByteArray> machineNonce = readHello(c.hello.left(kHelloBytes));
            ASSERT_TRUE(machineNonce);
            const QByteArray nonce = randomNonce();
            // The machine's nonce goes first and the receiver's second, and Side::Receiver says
            // which end this is. The channel must exist before the loop below opens the first
            // frame.
            c.channel.emplace(kKey, *machineNonce, nonce, Side::Receiver);
            // The answering hello is written unsealed, as the sender needs this nonce before it
            // can build its own end of the channel. It also has to go out ahead of the first
            // acknowledgement, or the sender would read sealed bytes as a hello.
            c.socket->write(makeHello(nonce));
            // Keeps what came after the hello in the same read, often nothing. Without this the
            // hello itself would be fed to the frame reader and taken for a frame's length and
            // body.
            bytes = c.hello.mid(kHelloBytes);
        }
        for (const FrameReader::Frame& frame : c.reader.feed(bytes)) {
            const std::optional<QByteArray> plain = c.channel->open(frame.header, frame.body);
            // A frame that does not open and one that opens but does not decode both end as an
            // empty message, and so as one fault.
            const std::optional<Message> m = plain ? decodeMessage(*plain) : std::nullopt;
            if (!m) {
                ++faults;
                continue;
            }
            // This hello is a sealed message that names the machine, not the plain bytes exchanged
            // at the start of the connection.
            if (m->kind == MessageKind::Hello)
                machines << m->fields.value(QStringLiteral("machine")).toString();
            if (m->kind != MessageKind::Event) continue;
            // Recorded before the check on acks_, so a peer told not to acknowledge still shows
            // the tests what it received.
            events.push_back(*m);
            if (!acks_) continue;
            // The acknowledgement names the run as well as the number, because one connection can
            // carry the outboxes of several runs and each of them counts from 1.
            Message ack;
            ack.kind = MessageKind::Ack;
            ack.run = m->run;
            ack.seq = m->seq;
            c.socket->write(c.channel->seal(encodeMessage(ack)));
        }
    }

    bool acks_;
    // Declared last and so destroyed first, together with the sockets it owns, while the event
    // list their handlers write to is still alive. Destroying a Peer is also how a test cuts the
    // connection.
    QTcpServer server_;
};

// Numbers and booleans come out as text, 5 as "5" and true as "true". A key that is absent gives
// an empty string, so checks that a field is absent use contains() instead.
QString field(const Message& m, const char* key) {
    return m.fields.value(QString::fromLatin1(key)).toVariant().toString();
}

QStringList typesOf(const std::vector<Message>& events) {
    QStringList out;
    for (const Message& m : events)
        out << m.type;
    return out;
}

// The evaluating run of the run's own tests: the same moves, so the same result file
// (tests/fixtures/runs/PROBA03.CSV).
void playEvaluatingRun(RunHarness& h) {
    // The qualified name calls the shared helper, which takes the student as a second argument.
    // The space in the number is deliberate: the started event is expected to carry it unchanged.
    izpit::testing::playEvaluatingRun(h, {s("Мария Петрова"), QStringLiteral(" 3"), s("11в")});
}

QByteArray recordedRun() {
    return fileBytes(runFixturePath(QStringLiteral("runs/PROBA03.CSV")));
}

// One file for each run, named by its id, so that the outboxes of several runs can lie in one
// folder.
QString outboxPath(const QString& folder, const QString& run) {
    return QDir(folder).filePath(run + QString::fromUtf16(kOutboxSuffix));
}

// Where the outbox goes when SenderOptions names no folder.
QString labOut(const RunHarness& h) {
    return h.platform.testFile(QString::fromUtf16(kOutboxFolder));
}

// --- the outbox ---------------------------------------------------------------------------------

const QString kRun = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kOtherRun = QStringLiteral("fedcba9876543210fedcba9876543210");

// Covers the file format, reading it back, and an outbox without a file. Event i goes in under
// number i + 1, and the last argument of append() marks the third one as the run's end, which
// hasEnd() must still know after the file is read again.
TEST(LabOutbox, KeepsEachEventAsARecordAndReadsThemBack) {
    QTemporaryDir dir;
    // The LABOUT folder does not exist yet, so the first append() has to create it.
    const QString path = outboxPath(dir.filePath(QStringLiteral("LABOUT")), kRun);
    Outbox box(kRun, path);
    const QByteArray events[] = {eventOf(kRun, 1, event::kStarted), eventOf(kRun, 2, event::kMoved),
                                 eventOf(kRun, 3, event::kEnded)};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(box.append(i + 1, events[i], i == 2));
    // The file is nothing but its records one after another, without a header or a closing mark.
    // That is why it can be extended by appending and is still readable after a cut.
    EXPECT_EQ(fileBytes(path),
              outboxRecord(events[0]) + outboxRecord(events[1]) + outboxRecord(events[2]));
    // A record starts with the length of its body in four bytes, highest byte first. The check
    // writes three zero bytes and one size byte, so it holds for an event shorter than 256 bytes.
    EXPECT_EQ(outboxRecord(events[0]).left(4),
              QByteArray::fromHex("000000") + char(events[0].size()));

    const std::optional<Outbox> back = Outbox::read(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->run(), kRun);
    ASSERT_EQ(back->entries().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back->entries()[i].seq, i + 1);
        EXPECT_EQ(back->entries()[i].bytes, events[i]);
        EXPECT_FALSE(back->entries()[i].acked);
    }
    EXPECT_TRUE(back->hasEnd());
    EXPECT_EQ(Outbox::filesIn(dir.filePath(QStringLiteral("LABOUT"))), QStringList{path});

    // Without a path nothing goes to the disk.
    Outbox memory(kRun, {});
    EXPECT_TRUE(memory.append(1, events[0], false));
    EXPECT_EQ(memory.entries().size(), 1u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

// Two kinds of damage are told apart. A record that is cut, or whose length is impossible, ends
// the reading, because nothing after it can be located: the whole second record behind 7fffffff is
// lost. A record with a sound length but a useless body is skipped, and the one behind it is still
// read. A number seen twice is kept once.
TEST(LabOutbox, LeavesOutARecordCutShortAndWhatIsNotThisRunsEvent) {
    const QByteArray first = outboxRecord(eventOf(kRun, 1, event::kStarted));
    const QByteArray second = outboxRecord(eventOf(kRun, 2, event::kAnswered));
    Message beat;
    beat.kind = MessageKind::Beat;
    beat.run = kRun;
    const struct {
        const char* what;
        QByteArray bytes;
        qsizetype kept; // events read; -1: no outbox at all
    } cases[] = {
        {"whole", first + second, 2},
        {"cut in the length", first + second.left(2), 1},
        {"cut in the body", first + second.left(second.size() - 1), 1},
        {"the length alone", first + second.left(4), 1},
        {"a length beyond any frame", first + QByteArray::fromHex("7fffffff") + second, 1},
        {"the first record cut", first.left(first.size() - 3), -1},
        {"empty", QByteArray(), -1},
        {"garbage between", first + outboxRecord("not cbor") + second, 2},
        {"a beat is no event", outboxRecord(encodeMessage(beat)) + first, 1},
        {"another run's event", first + outboxRecord(eventOf(kOtherRun, 2, event::kMoved)), 1},
        {"a repeated number", first + first + second, 2},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = outboxPath(dir.path(), kRun);
        // Written past the Outbox class, since append() would not produce such files.
        appendBytes(path, c.bytes);
        const std::optional<Outbox> box = Outbox::read(path);
        // A file that yields no event at all gives no outbox, rather than an empty one.
        if (c.kept < 0) {
            EXPECT_FALSE(box) << c.what;
            continue;
        }
        ASSERT_TRUE(box) << c.what;
        EXPECT_EQ(qsizetype(box->entries().size()), c.kept) << c.what;
        EXPECT_FALSE(box->hasEnd()) << c.what;
    }
}

// The record cut short has to be removed before the next append. If it stayed, its length would
// claim the first bytes of the new record as its own body, and the run's end would be lost on the
// next read.
TEST(LabOutbox, AnEventAddedAfterARecordCutShortIsReadBack) {
    QTemporaryDir dir;
    const QString path = outboxPath(dir.path(), kRun);
    const QByteArray started = eventOf(kRun, 1, event::kStarted);
    // Seven bytes are the four of the length and three of the body, so the length is intact but
    // the body falls short.
    appendBytes(path,
                outboxRecord(started) + outboxRecord(eventOf(kRun, 2, event::kMoved)).left(7));
    std::optional<Outbox> box = Outbox::read(path);
    ASSERT_TRUE(box);
    // Takes number 2 again. The cut event was not read, so the outbox stands at 1 and the
    // numbering goes on without a gap.
    const QByteArray end = eventOf(kRun, 2, event::kEnded);
    EXPECT_TRUE(box->append(2, end, true));
    EXPECT_EQ(fileBytes(path), outboxRecord(started) + outboxRecord(end));
    box = Outbox::read(path);
    ASSERT_TRUE(box);
    ASSERT_EQ(box->entries().size(), 2u);
    EXPECT_EQ(box->entries()[1].bytes, end);
    EXPECT_TRUE(box->hasEnd());
}

// Having nothing left to acknowledge is not enough for delivery: while the run goes on, an outbox
// is often fully acknowledged and still needed. The end must be in it, and acknowledged along with
// the rest.
TEST(LabOutbox, IsDeliveredOnlyWhenEveryEventAndTheEndAreAcknowledged) {
    QTemporaryDir dir;
    const QString path = outboxPath(dir.path(), kRun);
    Outbox box(kRun, path);
    box.append(1, eventOf(kRun, 1, event::kStarted), false);
    box.append(2, eventOf(kRun, 2, event::kMoved), false);
    EXPECT_TRUE(box.acknowledge(1));
    EXPECT_TRUE(box.acknowledge(2));
    EXPECT_FALSE(box.unacknowledged());
    EXPECT_FALSE(box.delivered()); // the run has not ended: more may come
    box.append(3, eventOf(kRun, 3, event::kResult), false);
    box.append(4, eventOf(kRun, 4, event::kEnded), true);
    // A number that was not appended is refused and changes nothing.
    EXPECT_FALSE(box.acknowledge(9));
    // The end is acknowledged ahead of event 3, so delivery cannot be judged by the highest
    // acknowledged number.
    EXPECT_TRUE(box.acknowledge(4));
    EXPECT_FALSE(box.delivered()); // the result is still out
    EXPECT_TRUE(box.acknowledge(3));
    EXPECT_TRUE(box.delivered());
    EXPECT_TRUE(QFile::exists(path));
    // Being delivered does not delete the file by itself; the owner of the outbox has to call
    // remove().
    box.remove();
    EXPECT_FALSE(QFile::exists(path));
}

// --- the sender over a real run -----------------------------------------------------------------

TEST(LabSender, ReportsTheRunInOrderAndDropsTheOutboxOnceAcknowledged) {
    // A peer that acknowledges, so the whole path can be followed: the events of a complete run,
    // their order and content, and the outbox disappearing at the end.
    Peer peer(true);
    RunHarness h;
    evaluatingRunSettings(h.settings);
    ASSERT_TRUE(h.load());
    // Declared after the peer and the harness and so destroyed before them, as it works on the
    // harness's run and platform. With no folder given, the outbox lies where labOut() points.
    LabSender sender(*h.run, h.platform, labAt(peer.port()), {kMachine, std::nullopt});
    const QString run = sender.runId();
    EXPECT_EQ(run.size(), 32);
    playEvaluatingRun(h);
    ASSERT_TRUE(eventually([&] { return peer.hasEnd(run); }));
    const QString outbox = outboxPath(labOut(h), run);
    // A second wait is needed, because the file goes when the last acknowledgement has travelled
    // back, which is later than the moment the peer sees the end.
    EXPECT_TRUE(eventually([&] { return !QFile::exists(outbox); }));
    sender.finish();

    const std::vector<Message> events = peer.eventsOf(run);
    ASSERT_GE(events.size(), 4u);
    // Numbers run from 1 without gaps or repeats, so position i in the list holds number i + 1.
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i].seq, qint64(i + 1)) << i;
    EXPECT_EQ(peer.machines.value(0), kMachine);
    EXPECT_EQ(peer.faults, 0);

    const Message& started = events.front();
    EXPECT_EQ(started.type, QStringView(event::kStarted));
    // The time comes from the harness's clock and not from the computer's, which is what makes an
    // exact comparison possible.
    EXPECT_EQ(started.at, h.platform.clock.toMSecsSinceEpoch());
    const QStringList startedFields = {
        field(started, "machine"),    field(started, "code"),      field(started, "name"),
        field(started, "number"),     field(started, "class"),     field(started, "questions"),
        field(started, "total"),      field(started, "testLimit"), field(started, "questionLimit"),
        field(started, "showPercent")};
    EXPECT_EQ(startedFields,
              (QStringList{kMachine, QStringLiteral("PROBA"), s("Мария Петрова"),
                           QStringLiteral(" 3"), s("11в"), QStringLiteral("5"), QStringLiteral("6"),
                           QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("true")}));
    EXPECT_EQ(field(started, "theme"), h.content.store.row(ListName::List_awtori, 0, SubjectRow));

    // Each question shown, by its stored number, as the run's own test sees them.
    QStringList contents;
    QStringList positions;
    for (const Message& m : events)
        if (m.type == QStringView(event::kMoved)) {
            contents << field(m, "content");
            positions << field(m, "position");
        }
    // Position and stored number differ: position 1 shows question 2, position 2 question 3, and
    // position 6 question 1. The third step back to position 2 brings question 3 again, so a move
    // backwards is reported like one forwards.
    EXPECT_EQ(contents.join(u' '), QStringLiteral("2 3 4 3 4 5 6 1"));
    EXPECT_EQ(positions.join(u' '), QStringLiteral("1 2 3 2 3 4 5 6"));

    // Answers count up; a percentage only after one was shown.
    QStringList answered;
    for (const Message& m : events)
        if (m.type == QStringView(event::kAnswered)) answered << field(m, "answered");
    EXPECT_EQ(answered.first(), QStringLiteral("1"));
    EXPECT_EQ(answered.last(), QStringLiteral("5"));
    std::vector<Message> evaluations;
    for (const Message& m : events)
        if (m.type == QStringView(event::kEvaluated)) evaluations.push_back(m);
    ASSERT_EQ(evaluations.size(), 2u);
    EXPECT_TRUE(evaluations[0].fields.isEmpty()); // below the mandatory count nothing is shown
    EXPECT_EQ(field(evaluations[1], "percent"), QStringLiteral("58"));
    EXPECT_EQ(field(evaluations[1], "grade"), s("Среден (3.00)"));
    // Searched from the back, to get the move made after the percentage had been shown.
    const Message& lastMove = *std::find_if(events.rbegin(), events.rend(), [](const Message& m) {
        return m.type == QStringView(event::kMoved);
    });
    // The percentage from the second evaluation travels on with later progress events, so the
    // receiver has it even if it looks at nothing but the latest one.
    EXPECT_EQ(field(lastMove, "percent"), QStringLiteral("58"));
    EXPECT_EQ(field(lastMove, "elapsed"), QStringLiteral("22"));
    // Both limits are 0 in this run, so there is no time to count down and the field says -1.
    EXPECT_EQ(field(lastMove, "remaining"), QStringLiteral("-1"));
    EXPECT_FALSE(events[1].fields.contains(QStringLiteral("percent")));

    // The end: the result file's bytes as written, then how it ended.
    const Message& result = events[events.size() - 2];
    EXPECT_EQ(result.type, QStringView(event::kResult));
    EXPECT_EQ(field(result, "file"), QStringLiteral("PROBA03.CSV"));
    EXPECT_EQ(result.fields.value(QStringLiteral("bytes")).toByteArray(),
              h.file(QStringLiteral("PROBA03.CSV")));
    // Compared with the recorded file as well, so following the run is shown to leave its result
    // unchanged.
    EXPECT_EQ(h.file(QStringLiteral("PROBA03.CSV")), recordedRun());
    EXPECT_EQ(events.back().type, QStringView(event::kEnded));
    EXPECT_EQ(field(events.back(), "how"), QString::fromUtf16(ending::kExitMenu));
}

// The same moves are played with the evaluation shown and hidden. Hidden, no event at all may
// carry a percentage, or the receiver would know more than the student was told.
TEST(LabSender, TellsThePercentageOnlyWhereTheStudentSeesIt) {
    for (const int show : {1, 0}) {
        SCOPED_TRACE(show);
        Peer peer(true);
        RunHarness h;
        h.settings.values[cfg::ShowEvaluation] = show;
        // Two minutes for each question are reported as a questionLimit of 120 seconds.
        h.settings.values[cfg::MinutesPerQuestion] = 2;
        h.settings.values[cfg::ResultKind] = 1;
        ASSERT_TRUE(h.load());
        LabSender sender(*h.run, h.platform, labAt(peer.port()), {kMachine, std::nullopt});
        RunController& run = *h.run;
        ASSERT_TRUE(run.Start_Test({s("Ана"), QStringLiteral(" 1"), s("9а")}));
        // Questions 1 to 5, the fewest the run asks for; the third asks for an argument.
        for (int q = 1; q <= 5; ++q) {
            run.Select_Option(1);
            // Leaves the loop with question 5 answered but still open, so the evaluation below
            // happens there and a sixth question follows it.
            if (q == 5) break;
            // The expected message has to be announced before the move, since entering question 3
            // is what raises it.
            if (q == 2) h.platform.expectMessage(kArgumentAsked);
            run.Next_Question();
        }
        // Uses up ten ticks of question 5. The move after it must report 120 remaining again, not
        // 110, which shows that the limit restarts with each question.
        h.ticks(10);
        run.evaluate();
        run.Next_Question();
        run.Select_Option(1);
        run.End_Test();
        ASSERT_TRUE(eventually([&] { return peer.hasEnd(sender.runId()); }));
        const std::vector<Message> events = peer.eventsOf(sender.runId());
        EXPECT_EQ(field(events.front(), "showPercent"), show ? u"true"_s : u"false"_s);
        EXPECT_EQ(field(events.front(), "questionLimit"), QStringLiteral("120"));
        QStringList withPercent;
        for (const Message& m : events)
            if (m.fields.contains(QStringLiteral("percent"))) withPercent << m.type;
        // One event of each kind follows the evaluation, and these three carry the percentage. The
        // earlier moves and answers do not, and neither do the result and the end.
        const QStringList expected = {u"evaluated"_s, u"moved"_s, u"answered"_s};
        EXPECT_EQ(withPercent, show ? expected : QStringList());
        // The per-question limit counts down from the question's start.
        const auto moved = std::find_if(events.rbegin(), events.rend(), [](const Message& m) {
            return m.type == QStringView(event::kMoved);
        });
        EXPECT_EQ(field(*moved, "remaining"), QStringLiteral("120"));
        EXPECT_EQ(field(events.back(), "how"), QString::fromUtf16(ending::kExitMenu));
    }
}

// Two ways for a run to end without the student asking for it. Each must give its own reason in
// the ended event and still send the result just before it.
TEST(LabSender, TellsHowTheRunEnded) {
    const struct {
        const char* what;
        int minutesPerTest;
        int autoEnd;
        const char16_t* how;
    } cases[] = {
        {"the whole-test time", 1, 0, ending::kTestTime},
        {"the mandatory count", 0, 1, ending::kAutoEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Peer peer(true);
        RunHarness h;
        h.settings.values[cfg::MinutesPerTest] = std::int16_t(c.minutesPerTest);
        h.settings.values[cfg::AutoEnd] = std::int16_t(c.autoEnd);
        h.settings.values[cfg::ResultKind] = 1;
        ASSERT_TRUE(h.load());
        LabSender sender(*h.run, h.platform, labAt(peer.port()), {kMachine, std::nullopt});
        ASSERT_TRUE(h.run->Start_Test({s("Ана"), QStringLiteral(" 1"), s("9а")}));
        if (c.minutesPerTest > 0) {
            // One minute is reported as a testLimit of 60; 61 ticks go one past it.
            h.ticks(61);
        } else {
            // Five answered questions reach the mandatory count. Unlike the test above, question 5
            // is followed by Next_Question() too.
            for (int q = 1; q <= 5; ++q) {
                h.run->Select_Option(1);
                if (q == 2) h.platform.expectMessage(kArgumentAsked);
                h.run->Next_Question();
            }
        }
        // Checks that the run itself has ended, exactly once, before waiting for the network, so a
        // failure points to the right side.
        ASSERT_EQ(h.platform.endCount, 1);
        ASSERT_TRUE(eventually([&] { return peer.hasEnd(sender.runId()); }));
        const std::vector<Message> events = peer.eventsOf(sender.runId());
        EXPECT_EQ(field(events.back(), "how"), QString::fromUtf16(c.how));
        EXPECT_EQ(field(events.front(), "testLimit"), c.minutesPerTest ? u"60"_s : u"0"_s);
        EXPECT_EQ(events[events.size() - 2].type, QStringView(event::kResult));
    }
}

// The peer takes the events and stays silent. Having been sent must not count as delivered: the
// file has to keep each event until an acknowledgement comes.
TEST(LabSender, KeepsEverythingInTheOutboxWhileNothingIsAcknowledged) {
    Peer peer(false);
    RunHarness h;
    evaluatingRunSettings(h.settings);
    ASSERT_TRUE(h.load());
    // Held in an optional so that the sender can be destroyed in the middle of the test, before
    // its file is read.
    std::optional<LabSender> sender;
    sender.emplace(*h.run, h.platform, labAt(peer.port()), SenderOptions{kMachine, std::nullopt});
    const QString run = sender->runId();
    playEvaluatingRun(h);
    ASSERT_TRUE(eventually([&] { return peer.hasEnd(run); }));
    sender->finish(); // gives up after its moment; the events stay
    sender.reset();

    const std::optional<Outbox> kept = Outbox::read(outboxPath(labOut(h), run));
    ASSERT_TRUE(kept);
    const std::vector<Message> sent = peer.eventsOf(run);
    // Equal counts also show that the sender does not repeat events on a connection that stays
    // open, even though none was acknowledged.
    ASSERT_EQ(kept->entries().size(), sent.size());
    // The received messages are encoded again and compared byte for byte with the file, which
    // works because decoding and encoding give back the same bytes.
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(kept->entries()[i].bytes, encodeMessage(sent[i])) << i;
    EXPECT_TRUE(kept->hasEnd());
    EXPECT_EQ(h.file(QStringLiteral("PROBA03.CSV")), recordedRun());
}

// Three runs share one folder: one killed halfway, one that ended but was not acknowledged, and
// the new one. The new sender has to deliver the first two before its own events, and to close the
// killed one with an end of its own making.
TEST(LabSender, ANewStartDeliversEarlierRunsFirstAndEndsAKilledOneAsLost) {
    QTemporaryDir shared;
    const QString folder = shared.filePath(QStringLiteral("LABOUT"));
    // A run killed on its third question, nobody listening: its outbox stays behind, the last
    // record cut short by the kill.
    QString killed;
    qint64 killedEvents = 0;
    {
        RunHarness h;
        evaluatingRunSettings(h.settings);
        ASSERT_TRUE(h.load());
        // On the heap so that the kill can be played by destroying the sender while the run is
        // still open. The closed port keeps the events in the outbox.
        auto sender = std::make_unique<LabSender>(*h.run, h.platform, labAt(closedPort()),
                                                  SenderOptions{kMachine, folder});
        killed = sender->runId();
        RunController& run = *h.run;
        ASSERT_TRUE(run.Start_Test({s("Иван Колев"), QStringLiteral("5"), s("11в")}));
        run.Mark_Option(1, true);
        h.platform.expectMessage(kArgumentAsked);
        run.Next_Question();
        run.Select_Option(2);
        // No end has been recorded at this point, and that is what marks the run as lost for the
        // next sender.
        sender.reset();
        const std::optional<Outbox> box = Outbox::read(outboxPath(folder, killed));
        ASSERT_TRUE(box);
        killedEvents = box->lastSeq();
        // Nine bytes are the length and five bytes of the body of event 6. The next sender must
        // drop them and use number 6 for the end it adds.
        appendBytes(outboxPath(folder, killed),
                    outboxRecord(eventOf(killed, killedEvents + 1, event::kMoved)).left(9));
    }
    ASSERT_EQ(killedEvents, 5); // started, moved, answered, moved, answered
    // A run that ended but was never acknowledged.
    const QString unacknowledged = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    {
        // Written by hand with its end already in place, so the new sender has to send it as it is
        // and add no second end.
        Outbox box(unacknowledged, outboxPath(folder, unacknowledged));
        box.append(1, eventOf(unacknowledged, 1, event::kStarted), false);
        box.append(2,
                   eventOf(unacknowledged, 2, event::kEnded,
                           {{QStringLiteral("how"), QStringLiteral("time")}}),
                   true);
    }

    Peer peer(true);
    RunHarness h;
    ASSERT_TRUE(h.load());
    LabSender sender(*h.run, h.platform, labAt(peer.port()), {kMachine, folder});
    ASSERT_TRUE(h.run->Start_Test({s("Ана"), QStringLiteral(" 1"), s("9а")}));
    // Waits for one event of the new run too. Without that the order check at the bottom could
    // find no event of its own and would pass without comparing anything.
    ASSERT_TRUE(eventually([&] {
        return peer.hasEnd(killed) && peer.hasEnd(unacknowledged) &&
               !peer.eventsOf(sender.runId()).empty();
    }));
    // Both old files go once they are acknowledged, the killed run's after its added end as well.
    EXPECT_TRUE(eventually([&] {
        return !QFile::exists(outboxPath(folder, killed)) &&
               !QFile::exists(outboxPath(folder, unacknowledged));
    }));
    // This run's outbox waits for its end.
    EXPECT_TRUE(QFile::exists(outboxPath(folder, sender.runId())));

    const std::vector<Message> old = peer.eventsOf(killed);
    ASSERT_EQ(qint64(old.size()), killedEvents + 1);
    EXPECT_EQ(typesOf(old), (QStringList{u"started"_s, u"moved"_s, u"answered"_s, u"moved"_s,
                                         u"answered"_s, u"ended"_s}));
    EXPECT_EQ(field(old.front(), "name"), s("Иван Колев"));
    // With five events kept from the killed run, the added end is number 6, following on directly.
    EXPECT_EQ(old.back().seq, killedEvents + 1);
    EXPECT_EQ(field(old.back(), "how"), QString::fromUtf16(ending::kInterrupted));
    EXPECT_EQ(typesOf(peer.eventsOf(unacknowledged)), (QStringList{u"started"_s, u"ended"_s}));
    EXPECT_EQ(field(peer.eventsOf(unacknowledged).back(), "how"), QStringLiteral("time"));
    // Earlier runs before this one's.
    const auto firstOwn = std::find_if(peer.events.begin(), peer.events.end(),
                                       [&](const Message& m) { return m.run == sender.runId(); });
    for (auto it = firstOwn; it != peer.events.end(); ++it)
        EXPECT_EQ(it->run, sender.runId());
}

// Events that were received but not acknowledged have to be sent again in full. The sender starts
// with nobody listening, meets a receiver that disappears, and finishes with a second one on the
// same port.
TEST(LabSender, DeliversTheRestOnceAReceiverIsBackAndAcknowledges) {
    // The number is needed before either peer exists, because the sender is given it once and both
    // peers later open on it.
    const quint16 port = closedPort();
    RunHarness h;
    evaluatingRunSettings(h.settings);
    ASSERT_TRUE(h.load());
    LabSender sender(*h.run, h.platform, labAt(port), {kMachine, std::nullopt});
    const QString run = sender.runId();
    ASSERT_TRUE(h.run->Start_Test({s("Ана"), QStringLiteral(" 1"), s("9а")}));
    h.run->Mark_Option(1, true);
    {
        // A receiver that takes the events and is gone before it acknowledges any.
        Peer first(false, port);
        // The three are started, moved and answered. Leaving the block destroys the peer and with
        // it the connection.
        ASSERT_TRUE(eventually([&] { return first.eventsOf(run).size() == 3; }));
    }
    h.platform.expectMessage(kArgumentAsked);
    h.run->Next_Question();
    // The exit question must be answered with Yes for the run to end. The move, the result and the
    // end all happen with no receiver there, so they reach the second peer from the outbox.
    h.platform.expectMessage(kAskExit, MessageAnswer::Yes);
    h.run->mnuKrajtest_Click();
    // Its successor on the same port gets everything, from the start, on the next attempt.
    Peer second(true, port);
    // Allowed a longer wait, as the sender first has to notice the loss and then come round to
    // another attempt.
    ASSERT_TRUE(eventually([&] { return second.hasEnd(run); }, 10'000));
    // Six events, each once: the three the first peer had taken are included, and nothing is
    // doubled within the new connection.
    EXPECT_EQ(typesOf(second.eventsOf(run)), (QStringList{u"started"_s, u"moved"_s, u"answered"_s,
                                                          u"moved"_s, u"result"_s, u"ended"_s}));
    EXPECT_TRUE(eventually([&] { return !QFile::exists(outboxPath(labOut(h), run)); }));
}

// Plays the same moves with and without a sender and compares what is left behind. The run without
// one is the measure, and the recorded file guards against both changing together.
TEST(LabSender, WithoutAReceiverTheRunLeavesTheSameFile) {
    RunHarness alone;
    evaluatingRunSettings(alone.settings);
    ASSERT_TRUE(alone.load());
    playEvaluatingRun(alone);

    RunHarness h;
    evaluatingRunSettings(h.settings);
    ASSERT_TRUE(h.load());
    LabSender sender(*h.run, h.platform, labAt(closedPort()), {kMachine, std::nullopt});
    playEvaluatingRun(h);
    sender.finish(); // not connected: at once
    EXPECT_EQ(h.file(QStringLiteral("PROBA03.CSV")), alone.file(QStringLiteral("PROBA03.CSV")));
    EXPECT_EQ(h.file(QStringLiteral("PROBA03.CSV")), recordedRun());
    // The student sees the same number of messages, so a receiver that cannot be reached is not
    // announced on the screen.
    EXPECT_EQ(h.platform.shown.size(), alone.platform.shown.size());
    // The complete run waits on disk for a later start to deliver it.
    EXPECT_TRUE(eventually([&] {
        const std::optional<Outbox> box = Outbox::read(outboxPath(labOut(h), sender.runId()));
        return box && box->hasEnd();
    }));
}

TEST(LabSender, KeepsTheOutboxInMemoryOffAFixedDrive) {
    // Gives no acknowledgements on purpose: a delivered outbox would be deleted, and finding no
    // folder at the end would then prove less.
    Peer peer(false);
    RunHarness h(DriveType::Removable);
    // Announced before load(), because the warning is raised while loading.
    h.platform.expectMessage(0); // the drive's warning
    ASSERT_TRUE(h.load());
    LabSender sender(*h.run, h.platform, labAt(peer.port()), {kMachine, std::nullopt});
    ASSERT_TRUE(h.run->Start_Test({s("Ана"), QStringLiteral(" 1"), s("9а")}));
    h.run->Select_Option(1);
    h.run->End_Test();
    ASSERT_TRUE(eventually([&] { return peer.hasEnd(sender.runId()); }));
    // Not even the folder may appear, although the events did reach the peer, so here they were
    // held in memory alone.
    EXPECT_FALSE(QFileInfo::exists(labOut(h)));
}

// --- attaching
// ------------------------------------------------------------------------------------

TEST(LabAttach, StartsOnlyWithAWholeLabFile) {
    // Shared by all the cases. One of them attaches, so the events that arrive belong to that
    // case's run.
    Peer peer(true);
    const struct {
        const char* what;
        QByteArray file; // empty: none
        bool attached;
    } cases[] = {
        {"no lab file", {}, false},
        {"a lab file", writeLabFile(labAt(peer.port())), true},
        {"a broken lab file", "receiver = \"127.0.0.1\"\nport = \"many\"\n", false},
        {"a key too short", "receiver = \"127.0.0.1\"\nkey = \"abcd\"\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunHarness h;
        h.settings.values[cfg::ResultKind] = 1;
        // The file has to be in place before attachLab() looks for it, and the case without a lab
        // file writes nothing at all.
        if (!c.file.isEmpty()) appendBytes(h.platform.testFile(QStringLiteral("lab.toml")), c.file);
        ASSERT_TRUE(h.load());
        const std::unique_ptr<LabSession> session = attachLab(*h.run, h.platform);
        // A broken or incomplete file gives a null session, the same as no file, and not an error.
        EXPECT_EQ(bool(session), c.attached);
        // Attached or not, the run is the same and nothing is shown.
        ASSERT_TRUE(h.run->Start_Test({s("Ана"), QStringLiteral(" 1"), s("9а")}));
        h.run->Select_Option(1);
        h.run->End_Test();
        EXPECT_TRUE(h.platform.shown.empty());
        // The text <missing> is what the harness returns for a file that does not exist, so this
        // checks that a result was written, whatever it holds.
        EXPECT_NE(h.file(QStringLiteral("PROBA00.CSV")), QByteArray("<missing>"));
        if (session) {
            session->finish();
            // The session does not tell its run id here, so it is taken from the first event
            // received. The empty() check has to come first, since front() on an empty list is
            // undefined.
            EXPECT_TRUE(eventually(
                [&] { return !peer.events.empty() && peer.hasEnd(peer.events.front().run); }));
        }
    }
}

// The first answer was given before the sender existed, so it cannot be reported as an event.
// Instead the sender opens with a start and a move describing the present state, and the answer
// shows up as the count of 1 in that move; no answered event appears in the list.
TEST(LabAttach, AttachedMidRunReportsTheRunAsItStands) {
    Peer peer(true);
    RunHarness h;
    h.settings.values[cfg::ResultKind] = 1;
    ASSERT_TRUE(h.load());
    ASSERT_TRUE(h.run->Start_Test({s("Ана"), QStringLiteral(" 1"), s("9а")}));
    h.run->Select_Option(1);
    LabSender sender(*h.run, h.platform, labAt(peer.port()), {kMachine, std::nullopt});
    h.run->End_Test();
    ASSERT_TRUE(eventually([&] { return peer.hasEnd(sender.runId()); }));
    const std::vector<Message> events = peer.eventsOf(sender.runId());
    EXPECT_EQ(typesOf(events), (QStringList{u"started"_s, u"moved"_s, u"result"_s, u"ended"_s}));
    EXPECT_EQ(field(events[1], "answered"), QStringLiteral("1"));
    EXPECT_EQ(field(events[1], "position"), QStringLiteral("1"));
}

} // namespace
