// The receiver's side of a lab connection, whatever a machine (or a stranger) sends: the hello,
// the frame reader fed in pieces, the channel opening frames with the lab's key, the messages
// inside. Input: a hello (29 bytes), one byte that picks the piece sizes, then the stream. The
// receiver's nonce and the lab key are fixed, so frames sealed for them (the seeds) open.
// Promises: the same frames and fault whatever the pieces, the buffer never beyond one frame,
// a frame opens only in order, and what decodes encodes back to the same message.
#include "lab/protocol.h"
#include "labfile/lab_file.h"

#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace izpit::lab;

namespace {

const QByteArray kLabKey(kKeyBytes, '\x4c');
const QByteArray kReceiverNonce(kNonceBytes, '\x52');

void check(bool promise) {
    if (!promise) __builtin_trap();
}

void checkRoundTrip(const Message& m) {
    const std::optional<Message> back = decodeMessage(encodeMessage(m));
    check(back.has_value());
    check(back->kind == m.kind && back->run == m.run && back->seq == m.seq &&
          back->type == m.type && back->at == m.at && back->fields == m.fields);
}

struct Read {
    std::vector<FrameReader::Frame> frames;
    FrameReader::Fault fault = FrameReader::Fault::None;
};

Read readInPieces(const QByteArray& stream, int seed) {
    Read r;
    FrameReader reader;
    qsizetype at = 0;
    for (int k = 0; at < stream.size(); ++k) {
        // Pieces of 1 to 61 bytes, or the rest at once when the seed is 0.
        const qsizetype piece = seed == 0 ? stream.size() : 1 + (seed * 13 + k * 7) % 61;
        for (FrameReader::Frame& f : reader.feed(stream.mid(at, piece)))
            r.frames.push_back(std::move(f));
        at += piece;
        check(reader.buffered() <= kFrameHeaderBytes + qsizetype(kMaxFrameBody));
        check(reader.fault() == FrameReader::Fault::None || reader.buffered() == 0);
    }
    r.fault = reader.fault();
    return r;
}

const QString kRun = QStringLiteral("0123456789abcdef0123456789abcdef");

Message eventMessage(qint64 seq, const char16_t* type, const QCborMap& fields) {
    return {MessageKind::Event, kRun, seq, QString::fromUtf16(type), 1767340800000 + seq, fields};
}

// A machine's connection (for the seeds): its hello, a byte for the piece sizes, then each message
// sealed.
QByteArray connection(const QList<Message>& messages, char pieces) {
    const QByteArray nonce(kNonceBytes, '\x4d');
    Channel machine(kLabKey, nonce, kReceiverNonce, Side::Machine);
    QByteArray out = makeHello(nonce) + pieces;
    for (const Message& m : messages)
        out += machine.seal(encodeMessage(m));
    return out;
}

// Connections as a machine opens them (a hello, then sealed frames of real messages) and a few a
// stranger might send.
void writeSeeds(const QDir& dir) {
    const Message hello{MessageKind::Hello,
                        {},
                        0,
                        {},
                        0,
                        QCborMap{{QStringLiteral("machine"), QStringLiteral("pc-07")},
                                 {QStringLiteral("program"), QStringLiteral("1.36")}}};
    const QCborMap started{{QStringLiteral("machine"), QStringLiteral("pc-07")},
                           {QStringLiteral("code"), QStringLiteral("MNOZH")},
                           {QStringLiteral("name"), QStringLiteral("Иван Петров")},
                           {QStringLiteral("questions"), 20},
                           {QStringLiteral("testLimit"), 1800},
                           {QStringLiteral("showPercent"), true}};
    const QCborMap moved{{QStringLiteral("position"), 3},
                         {QStringLiteral("content"), 17},
                         {QStringLiteral("answered"), 2},
                         {QStringLiteral("elapsed"), 95},
                         {QStringLiteral("remaining"), -1}};
    const QCborMap result{{QStringLiteral("file"), QStringLiteral("MNOZH07.CSV")},
                          {QStringLiteral("bytes"), QByteArray("1;2;3\r\n\x00\xff", 9)}};
    const Message beat{
        MessageKind::Beat, kRun, 0, {}, 1767340805000, QCborMap{{QStringLiteral("elapsed"), 100}}};
    const Message ack{MessageKind::Ack, kRun, 2, {}, 0, {}};
    const struct {
        const char* name;
        QByteArray bytes;
    } seeds[] = {
        {"hello-only", connection({hello}, '\x02')},
        {"whole-run", connection({hello, eventMessage(1, event::kStarted, started),
                                  eventMessage(2, event::kMoved, moved), beat,
                                  eventMessage(3, event::kEnded,
                                               {{QStringLiteral("how"), QStringLiteral("exit")}}),
                                  eventMessage(4, event::kResult, result)},
                                 '\x05')},
        {"ack", connection({ack}, '\x01')},
        {"bare-message", encodeMessage(eventMessage(1, event::kEvaluated, {}))},
        {"stranger-hello", QByteArray("IZLB\x02", 5) + QByteArray(24, 'n') + "x"},
        {"http", QByteArray("GET / HTTP/1.1\r\nHost: teacher\r\n\r\n")},
        {"oversized", makeHello(QByteArray(kNonceBytes, '\x4d')) + '\x03' +
                          QByteArray("\x01\x00\x50\x00\x01", 5)},
        {"lab-file", QByteArray("receiver = \"192.168.1.10\"\nport = 47361\nkey = \"") +
                         QByteArray(64, 'a') + "\"\n"},
    };
    for (const auto& s : seeds) {
        QFile f(dir.filePath(QString::fromLatin1(s.name)));
        if (!f.open(QIODevice::WriteOnly) || f.write(s.bytes) != s.bytes.size()) std::exit(1);
    }
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // IZPIT_LAB_FRAMES_SEEDS=FOLDER writes the seeds and ends (fuzz/corpus/lab_frames/ was made
    // so).
    if (const char* seeds = std::getenv("IZPIT_LAB_FRAMES_SEEDS")) {
        writeSeeds(QDir(QString::fromLocal8Bit(seeds)));
        std::exit(0);
    }
    return 0;
}

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // The raw bytes as a message, and as a lab file.
    if (const std::optional<Message> m = decodeMessage(bytes)) checkRoundTrip(*m);
    const LabFileRead lab = parseLabFile(bytes, QStringLiteral("LAB.TOML"));
    check(lab.lab.has_value() == lab.error.isEmpty());
    if (lab.lab) check(lab.lab->key.size() == kKeyBytes && !lab.lab->receiver.isEmpty());

    // A stranger's hello is refused, and then the connection goes; a fixed nonce lets the rest
    // be read all the same.
    const std::optional<QByteArray> nonce = readHello(bytes.left(kHelloBytes));
    check(!nonce || nonce->size() == kNonceBytes);
    const QByteArray machineNonce = nonce ? *nonce : QByteArray(kNonceBytes, '\0');
    if (bytes.size() <= kHelloBytes) return 0;
    const int seed = std::uint8_t(bytes[kHelloBytes]);
    const QByteArray stream = bytes.mid(kHelloBytes + 1);

    const Read pieces = readInPieces(stream, seed);
    const Read whole = readInPieces(stream, 0);
    check(pieces.fault == whole.fault && pieces.frames.size() == whole.frames.size());

    Channel channel(kLabKey, machineNonce, kReceiverNonce, Side::Receiver);
    for (std::size_t k = 0; k < pieces.frames.size(); ++k) {
        const FrameReader::Frame& f = pieces.frames[k];
        check(f.header == whole.frames[k].header && f.body == whole.frames[k].body);
        check(f.header.size() == kFrameHeaderBytes);
        // The body unopened, as a stranger's bytes may reach a decoder that trusts too much.
        if (const std::optional<Message> m = decodeMessage(f.body)) checkRoundTrip(*m);
        const std::optional<QByteArray> plain = channel.open(f.header, f.body);
        // The receiver drops the connection at the first frame that does not open.
        if (!plain) break;
        check(plain->size() + 16 == f.body.size());
        if (const std::optional<Message> m = decodeMessage(*plain)) checkRoundTrip(*m);
    }
    return 0;
}
