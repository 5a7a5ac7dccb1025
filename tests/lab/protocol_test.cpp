// The wire protocol between a student machine and the teacher's receiver: sealed frames in both
// directions, the reader that cuts a stream into frames, and the messages inside.

#include "lab/protocol.h"
#include "labfile/lab_file.h"

#include <QCborArray>
#include <QCborValue>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace izpit::lab;

namespace {

// A fixed key keeps key choice out of any failure; only the nonces vary between runs.
const QByteArray kLabKey = QByteArray(kKeyBytes, '\x5a');

// Both ends of one connection: same key and same two nonces, differing only in their Side. The
// nonces must stay declared above the channels, because members are initialized in declaration
// order and the channels read them.
struct Pair {
    QByteArray machineNonce = randomNonce();
    QByteArray receiverNonce = randomNonce();
    Channel machine{kLabKey, machineNonce, receiverNonce, Side::Machine};
    Channel receiver{kLabKey, machineNonce, receiverNonce, Side::Receiver};
};

// Splits at the fixed header size, not at the length the header claims, so a frame with a changed
// length field still reaches open() whole and has to be refused there.
std::optional<QByteArray> openFrame(Channel& channel, const QByteArray& frame) {
    return channel.open(frame.left(kFrameHeaderBytes), frame.mid(kFrameHeaderBytes));
}

TEST(LabHello, CarriesItsNonceAndRefusesOtherBytes) {
    const QByteArray nonce = randomNonce();
    ASSERT_EQ(nonce.size(), kNonceBytes);
    EXPECT_NE(nonce, randomNonce());
    const QByteArray hello = makeHello(nonce);
    ASSERT_EQ(hello.size(), kHelloBytes);
    EXPECT_EQ(readHello(hello), nonce);

    QByteArray otherVersion = hello;
    // Byte 4 is the version, behind the magic. Each bad hello differs from the good one in a
    // single respect, so a refusal points at that check.
    otherVersion[4] = 2;
    QByteArray otherMagic = hello;
    otherMagic[0] = 'X';
    // One byte short and one byte long are both refused: a hello must have exactly kHelloBytes.
    for (const QByteArray& bad : {otherVersion, otherMagic, hello.left(kHelloBytes - 1),
                                  QByteArray(hello + 'x'), QByteArray("GET / HTTP/1.1\r\n\r\n")})
        EXPECT_FALSE(readHello(bad)) << bad.toHex().constData();
}

TEST(LabChannel, FramesGoBothWaysInOrder) {
    Pair p;
    for (int k = 0; k < 3; ++k) {
        const QByteArray up = "event " + QByteArray::number(k);
        const QByteArray down = "ack " + QByteArray::number(k);
        const QByteArray upFrame = p.machine.seal(up);
        // Sealing adds 16 bytes to the body. For "event 0", 7 bytes long, the frame is 5 + 7 + 16
        // = 28 bytes.
        EXPECT_EQ(upFrame.size(), kFrameHeaderBytes + up.size() + 16);
        EXPECT_EQ(openFrame(p.receiver, upFrame), up);
        // Traffic alternates, so opening frames from one side must not disturb the order kept for
        // the other.
        EXPECT_EQ(openFrame(p.machine, p.receiver.seal(down)), down);
    }
    // An empty message is a frame too.
    EXPECT_EQ(openFrame(p.receiver, p.machine.seal({})), QByteArray());
}

// The frame is the first one sent and the machine has opened nothing yet, so its place in the
// order cannot be the reason for refusal; only the direction is wrong.
TEST(LabChannel, DirectionsHaveTheirOwnKeys) {
    Pair p;
    // A frame the machine sent, reflected back at it, must not pass as the receiver's.
    EXPECT_FALSE(openFrame(p.machine, p.machine.seal("reflected")));
}

// Each block builds its own channels, because opening a frame changes what a channel will accept
// next.
TEST(LabChannel, ChangedReplayedReorderedAndForeignFramesFailToOpen) {
    const QByteArray plain = "result bytes";
    {
        Pair p;
        const QByteArray frame = p.machine.seal(plain);
        // Covers the header as well as the body: a changed version or length byte must make open()
        // fail too, though the body is intact.
        for (qsizetype at = 0; at < frame.size(); ++at) {
            QByteArray changed = frame;
            // Flipping one bit guarantees a different byte, which writing a fixed value would not.
            // The XOR yields an int, hence the cast.
            changed[at] = char(changed[at] ^ 0x01);
            EXPECT_FALSE(openFrame(p.receiver, changed)) << "byte " << at;
        }
        // The good frame still opens after 5 + 12 + 16 = 33 failed attempts, so a failed open must
        // not move the receiver on to the next frame. The successful one does, which is why the
        // replay below fails.
        EXPECT_EQ(openFrame(p.receiver, frame), plain);
        EXPECT_FALSE(openFrame(p.receiver, frame)) << "replayed";
    }
    {
        Pair p;
        const QByteArray first = p.machine.seal("first");
        const QByteArray second = p.machine.seal("second");
        // Refusing the second frame must leave the receiver waiting for the first; afterwards both
        // open in the order they were sealed.
        EXPECT_FALSE(openFrame(p.receiver, second)) << "reordered";
        EXPECT_EQ(openFrame(p.receiver, first), "first");
        EXPECT_EQ(openFrame(p.receiver, second), "second");
    }
    {
        Pair p;
        // Shares the nonces and the side with the real machine, leaving the key as the only
        // difference.
        Channel stranger(QByteArray(kKeyBytes, '\x01'), p.machineNonce, p.receiverNonce,
                         Side::Machine);
        EXPECT_FALSE(openFrame(p.receiver, stranger.seal(plain))) << "another key";
    }
    {
        // Recorded on one connection, played into the next: the nonces differ.
        Pair recorded, next;
        EXPECT_FALSE(openFrame(next.receiver, recorded.machine.seal(plain))) << "other connection";
    }
}

TEST(LabChannel, AKeyOrNonceOfTheWrongLengthSealsAndOpensNothing) {
    const QByteArray nonce = randomNonce();
    // The lengths sit close around the right one, and the hex form is twice as long: a key must be
    // neither padded, cut nor decoded to make it fit.
    const struct {
        const char* what;
        QByteArray key, machineNonce, receiverNonce;
    } cases[] = {
        {"no key", {}, nonce, nonce},
        {"a key of 16 bytes", kLabKey.left(16), nonce, nonce},
        {"a key of 31 bytes", kLabKey.left(31), nonce, nonce},
        {"a key of 33 bytes", kLabKey + 'x', nonce, nonce},
        {"the key as hex", kLabKey.toHex(), nonce, nonce},
        {"a short machine nonce", kLabKey, nonce.left(8), nonce},
        {"a long receiver nonce", kLabKey, nonce, nonce + 'x'},
    };
    for (const auto& c : cases) {
        // What a sound machine channel would send must not open on the bad receiver side either.
        Channel sound(kLabKey, nonce, nonce, Side::Machine);
        // Construction itself reports nothing about a bad key or nonce. It shows only later, as an
        // empty result from seal() and no value from open().
        Channel badMachine(c.key, c.machineNonce, c.receiverNonce, Side::Machine);
        Channel badReceiver(c.key, c.machineNonce, c.receiverNonce, Side::Receiver);
        EXPECT_TRUE(badMachine.seal("x").isEmpty()) << c.what;
        EXPECT_FALSE(openFrame(badReceiver, sound.seal("x"))) << c.what;
    }
}

TEST(LabChannel, RefusesToSealMoreThanTheLimit) {
    Pair p;
    // The limit applies to the sealed body, so the longest plain message is 16 bytes shorter than
    // kMaxFrameBody.
    const qsizetype most = qsizetype(kMaxFrameBody) - 16;
    const QByteArray largest = p.machine.seal(QByteArray(most, 'r'));
    EXPECT_EQ(largest.size(), kFrameHeaderBytes + qsizetype(kMaxFrameBody));
    // One byte more and seal() returns an empty array, which callers must tell apart from a frame:
    // even an empty message seals to 21 bytes.
    EXPECT_TRUE(p.machine.seal(QByteArray(most + 1, 'r')).isEmpty());
    EXPECT_EQ(openFrame(p.receiver, largest)->size(), most);
}

// --- FrameReader ---------------------------------------------------------------------------------

TEST(LabFrameReader, FindsTheSameFramesWhateverThePieces) {
    Pair p;
    // Lengths 1, 300, 0 and 12 give frames of 22, 321, 21 and 33 bytes, a stream of 397. The empty
    // message checks that a frame with nothing but its 16 extra bytes is not lost.
    const QList<QByteArray> plains = {"a", QByteArray(300, 'b'), {}, "the last one"};
    QByteArray stream;
    for (const QByteArray& plain : plains)
        stream += p.machine.seal(plain);

    // Tries every piece size from single bytes to the whole stream at once, so cuts fall inside
    // headers, inside bodies and exactly between frames.
    for (qsizetype piece = 1; piece <= stream.size(); ++piece) {
        FrameReader reader;
        // A new channel is needed for each piece size, since a channel opens a frame only once. It
        // takes the pair's nonces because the stream was sealed under them.
        Channel receiver(kLabKey, p.machineNonce, p.receiverNonce, Side::Receiver);
        QList<QByteArray> got;
        for (qsizetype at = 0; at < stream.size(); at += piece) {
            for (const FrameReader::Frame& f : reader.feed(stream.mid(at, piece))) {
                const std::optional<QByteArray> plain = receiver.open(f.header, f.body);
                ASSERT_TRUE(plain) << "piece " << piece;
                got += *plain;
            }
            // What is left over after a feed belongs to one unfinished frame, so it cannot exceed
            // the largest one here, 5 + 300 + 16 = 321 bytes. Finished frames must leave the
            // buffer.
            ASSERT_LE(reader.buffered(), kFrameHeaderBytes + 300 + 16) << "piece " << piece;
        }
        EXPECT_EQ(got, plains) << "piece " << piece;
        EXPECT_EQ(reader.buffered(), 0);
        EXPECT_EQ(reader.fault(), FrameReader::Fault::None);
    }
}

TEST(LabFrameReader, StopsAtABadVersionOrAnOversizedLength) {
    Pair p;
    // Sealed once and fed to every reader below; that works because a reader only cuts frames and
    // does not open them.
    const QByteArray good = p.machine.seal("good");
    struct Case {
        const char* what;
        QByteArray bytes;
        FrameReader::Fault fault;
    };
    const std::uint32_t over = kMaxFrameBody + 1;
    // Writes the header by hand: the version, then the length with its most significant byte
    // first. The char cast keeps the low 8 bits of each shift, so 0x00012345 becomes 00 01 23 45.
    const QByteArray oversized = QByteArray(1, char(kProtocolVersion)) + char(over >> 24) +
                                 char(over >> 16) + char(over >> 8) + char(over);
    // The first two cases claim a length of 0x20, which is acceptable, so only the version can be
    // at fault. Explicit sizes keep the zero bytes that a plain C string would end at.
    const Case cases[] = {
        {"version 2", QByteArray("\x02\x00\x00\x00\x20", 5), FrameReader::Fault::BadVersion},
        {"version 0", QByteArray("\x00\x00\x00\x00\x20", 5), FrameReader::Fault::BadVersion},
        {"plain text", QByteArray("hello receiver"), FrameReader::Fault::BadVersion},
        {"one byte over the limit", oversized, FrameReader::Fault::TooLarge},
        {"the largest length", QByteArray("\x01\xff\xff\xff\xff", 5), FrameReader::Fault::TooLarge},
    };
    for (const Case& c : cases) {
        FrameReader reader;
        // The good frame before the fault still counts; nothing after it is read.
        const auto frames = reader.feed(good + c.bytes);
        EXPECT_EQ(frames.size(), 1u) << c.what;
        EXPECT_EQ(reader.fault(), c.fault) << c.what;
        // A fault empties the buffer, so the bad bytes are not kept.
        EXPECT_EQ(reader.buffered(), 0) << c.what;
        // The fault is final: even a well-formed frame is ignored afterwards, because a reader
        // that lost its place cannot know where a frame starts.
        EXPECT_TRUE(reader.feed(p.machine.seal("after")).empty()) << c.what;
        EXPECT_EQ(reader.buffered(), 0) << c.what;
    }
}

TEST(LabFrameReader, WaitsForTheWholeOfALargeFrame) {
    FrameReader reader;
    // A length equal to the limit is accepted; the test above shows that one more is a fault.
    const std::uint32_t length = kMaxFrameBody;
    const QByteArray header = QByteArray(1, char(kProtocolVersion)) + char(length >> 24) +
                              char(length >> 16) + char(length >> 8) + char(length);
    EXPECT_TRUE(reader.feed(header).empty());
    EXPECT_TRUE(reader.feed(QByteArray(qsizetype(length) - 1, 'x')).empty());
    EXPECT_EQ(reader.fault(), FrameReader::Fault::None);
    // Header and body are both held until the last byte comes, here 5 + length - 1 bytes. The
    // filler was never sealed, which does not matter to the reader.
    EXPECT_EQ(reader.buffered(), kFrameHeaderBytes + qsizetype(length) - 1);
    EXPECT_EQ(reader.feed("x").size(), 1u);
    EXPECT_EQ(reader.buffered(), 0);
}

// --- Messages ------------------------------------------------------------------------------------

const QString kRun = u"0123456789abcdef0123456789abcdef"_s;

TEST(LabMessage, EveryKindComesBackAsItWent) {
    QCborMap started;
    started.insert(u"machine"_s, u"ученик-07"_s);
    started.insert(u"questions"_s, 20);
    started.insert(u"showPercent"_s, true);
    QCborMap result;
    result.insert(u"file"_s, u"MNOZH07.CSV"_s);
    // The explicit size of 7 keeps the zero byte and the 0xff after it. File contents must travel
    // as raw bytes, not as text.
    result.insert(u"bytes"_s, QByteArray("a;b\r\n\x00\xff", 7));

    // Values are in the order kind, run, seq, type, at, fields. Empty or zero entries must come
    // back as empty or zero as well, and not make the message invalid.
    const Message messages[] = {
        {MessageKind::Hello, {}, 0, {}, 0, QCborMap{{u"machine"_s, u"pc-1"_s}}},
        {MessageKind::Event, kRun, 1, QString::fromUtf16(event::kStarted), 1767225600000, started},
        {MessageKind::Event, kRun, 9, QString::fromUtf16(event::kResult), 1767225601000, result},
        {MessageKind::Event, kRun, 10, QString::fromUtf16(event::kEvaluated), 5, {}},
        {MessageKind::Beat, kRun, 0, {}, 1767225602000, QCborMap{{u"elapsed"_s, 30}}},
        {MessageKind::Ack, kRun, 10, {}, 0, {}},
    };
    for (const Message& m : messages) {
        const std::optional<Message> back = decodeMessage(encodeMessage(m));
        ASSERT_TRUE(back) << int(m.kind);
        // Members are compared one at a time so that a failure names the one that was lost.
        EXPECT_EQ(back->kind, m.kind);
        EXPECT_EQ(back->run, m.run);
        EXPECT_EQ(back->seq, m.seq);
        EXPECT_EQ(back->type, m.type);
        EXPECT_EQ(back->at, m.at);
        EXPECT_EQ(back->fields, m.fields);
    }
}

QByteArray cbor(const QCborValue& value) {
    return value.toCbor();
}

// Builds a well-formed event map and applies the changes to it: a value replaces or adds its key,
// and Undefined removes the key. With seq 0, for example, everything but seq remains valid.
QCborMap event(const std::initializer_list<std::pair<QString, QCborValue>>& changes) {
    QCborMap m{{u"k"_s, u"event"_s},    {u"run"_s, kRun}, {u"seq"_s, 3},
               {u"type"_s, u"moved"_s}, {u"at"_s, 1000},  {u"f"_s, QCborMap{{u"position"_s, 2}}}};
    for (const auto& [key, value] : changes) {
        if (value.isUndefined())
            m.remove(key);
        else
            m.insert(key, value);
    }
    return m;
}

TEST(LabMessage, DecodesWhatIsWellFormedAndRefusesTheRest) {
    const QCborValue gone(QCborValue::Undefined);
    struct Case {
        const char* what;
        QByteArray bytes;
        bool ok;
    };
    const QByteArray good = cbor(event({}));
    // Nearly every refused case is a good message with one thing wrong, so it tests one rule: a
    // run is 32 lowercase hex digits, seq is a whole number from 1, type is not empty, and f may
    // be absent but must otherwise be a map. The last case claims far more pairs than its nine
    // bytes could hold and must simply fail.
    const Case cases[] = {
        {"an event", good, true},
        {"unknown keys are ignored", cbor(event({{u"extra"_s, u"new"_s}})), true},
        {"an event with no fields", cbor(event({{u"f"_s, gone}})), true},
        {"an unknown event type is kept", cbor(event({{u"type"_s, u"paused"_s}})), true},
        {"a beat", cbor(QCborMap{{u"k"_s, u"beat"_s}, {u"run"_s, kRun}, {u"at"_s, 5}}), true},
        {"an ack", cbor(QCborMap{{u"k"_s, u"ack"_s}, {u"run"_s, kRun}, {u"seq"_s, 1}}), true},
        {"an ack without seq", cbor(QCborMap{{u"k"_s, u"ack"_s}, {u"run"_s, kRun}}), false},
        {"a beat without at", cbor(QCborMap{{u"k"_s, u"beat"_s}, {u"run"_s, kRun}}), false},
        {"no kind", cbor(event({{u"k"_s, gone}})), false},
        {"an unknown kind", cbor(event({{u"k"_s, u"shout"_s}})), false},
        {"a kind that is a number", cbor(event({{u"k"_s, 1}})), false},
        {"no run", cbor(event({{u"run"_s, gone}})), false},
        {"a run of 31 digits", cbor(event({{u"run"_s, kRun.left(31)}})), false},
        {"a run with capitals", cbor(event({{u"run"_s, kRun.toUpper()}})), false},
        {"a run that is not hex", cbor(event({{u"run"_s, u"z"_s.repeated(32)}})), false},
        {"seq 0", cbor(event({{u"seq"_s, 0}})), false},
        {"seq as text", cbor(event({{u"seq"_s, u"3"_s}})), false},
        {"seq as a fraction", cbor(event({{u"seq"_s, 3.5}})), false},
        {"no type", cbor(event({{u"type"_s, gone}})), false},
        {"an empty type", cbor(event({{u"type"_s, u""_s}})), false},
        {"at as text", cbor(event({{u"at"_s, u"now"_s}})), false},
        {"fields as a list", cbor(event({{u"f"_s, QCborArray{1, 2}}})), false},
        {"an array, not a map", cbor(QCborArray{u"event"_s}), false},
        {"a bare number", cbor(QCborValue(7)), false},
        {"nothing", QByteArray(), false},
        {"cut short", good.left(good.size() - 1), false},
        {"bytes after the map", good + '\x00', false},
        {"not CBOR at all", QByteArray("\xff\xff\xff", 3), false},
        {"a map claiming 2^32 pairs", QByteArray("\xbb\x00\x00\x00\x01\x00\x00\x00\x00", 9), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeMessage(c.bytes).has_value(), c.ok) << c.what;
}

} // namespace
