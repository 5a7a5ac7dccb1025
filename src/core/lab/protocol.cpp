/*
 * Turns messages into encrypted frames for a byte stream and back again. Each side sends a hello
 * with its nonce, and a Channel built from the shared lab key and both nonces holds one key per
 * direction. Going out, encodeMessage makes CBOR and Channel::seal wraps it in a numbered frame;
 * coming in, FrameReader cuts the stream into frames, Channel::open decrypts them and
 * decodeMessage checks the result. The frame number is not sent but counted on both sides, so
 * frames must be opened in the order they were sealed.
 */
#include "lab/protocol.h"

#include "labfile/lab_file.h"

#include <QCborParserError>
#include <QCborValue>
#include <algorithm>
#include <sodium.h>

using namespace Qt::Literals::StringLiterals;

namespace izpit::lab {

namespace {

// The static makes the start run once; sodium_init gives 1 when the library was already started
// and a negative number on failure, so a failure is remembered too.
bool sodiumReady() {
    // sodium_init is safe to call from any thread and more than once.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

const unsigned char* bytes(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}
unsigned char* bytes(QByteArray& b) {
    return reinterpret_cast<unsigned char*>(b.data());
}

// Hashed in front of the nonces, so both sides need the same text to arrive at the same keys.
constexpr char kDerivationLabel[] = "izpit-lab-1";
constexpr int kDirectionKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
static_assert(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == kNonceBytes);
static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES == 16);

// The frame's number as a 24-byte big-endian counter.
QByteArray counterNonce(std::uint64_t number) {
    // The count fills only the last 8 bytes: 258 gives 22 zero bytes, then 1 and 2.
    QByteArray nonce(kNonceBytes, '\0');
    for (int k = 0; k < 8; ++k)
        nonce[kNonceBytes - 1 - k] = char((number >> (8 * k)) & 0xff);
    return nonce;
}

// Byte 0 is the version and bytes 1 to 4 the body length, highest byte first: 300 is written 0, 0,
// 1, 44.
QByteArray frameHeader(std::uint32_t bodyLength) {
    QByteArray header(kFrameHeaderBytes, '\0');
    header[0] = char(kProtocolVersion);
    for (int k = 0; k < 4; ++k)
        header[1 + k] = char((bodyLength >> (8 * (3 - k))) & 0xff);
    return header;
}

std::uint32_t bodyLength(const char* header) {
    // Read as unsigned: where char is signed, a byte of 128 or more would otherwise spread its
    // sign over the higher bits.
    const auto* h = reinterpret_cast<const unsigned char*>(header);
    return (std::uint32_t(h[1]) << 24) | (std::uint32_t(h[2]) << 16) | (std::uint32_t(h[3]) << 8) |
           std::uint32_t(h[4]);
}

} // namespace

// The nonce's size is not checked here; a hello of the wrong length is refused by readHello at the
// other end.
QByteArray makeHello(const QByteArray& nonce) {
    QByteArray hello(kMagic, sizeof kMagic);
    hello += char(kProtocolVersion);
    hello += nonce;
    return hello;
}

std::optional<QByteArray> readHello(const QByteArray& hello) {
    if (hello.size() != kHelloBytes || !hello.startsWith(QByteArrayView(kMagic, sizeof kMagic)) ||
        std::uint8_t(hello[4]) != kProtocolVersion)
        return std::nullopt;
    // The nonce is what follows the 4 magic bytes and the version byte.
    return hello.mid(5);
}

QByteArray randomNonce() {
    // Without a working generator no nonce can be made, so the program ends here.
    if (!sodiumReady()) qFatal("libsodium could not start");
    QByteArray nonce(kNonceBytes, '\0');
    randombytes_buf(bytes(nonce), std::size_t(nonce.size()));
    return nonce;
}

Channel::Channel(const QByteArray& labKey, const QByteArray& machineNonce,
                 const QByteArray& receiverNonce, Side side) {
    // A channel with bad inputs keeps no keys: it seals nothing and opens nothing.
    if (!sodiumReady() || labKey.size() != kKeyBytes || machineNonce.size() != kNonceBytes ||
        receiverNonce.size() != kNonceBytes)
        return;
    // Both sides must join the nonces in this order, machine first, or their keys differ.
    const QByteArray message = QByteArray(kDerivationLabel) + machineNonce + receiverNonce;
    // One hash of 64 bytes gives both keys of 32, which is the longest output crypto_generichash
    // allows.
    QByteArray derived(2 * kDirectionKeyBytes, '\0');
    crypto_generichash(bytes(derived), std::size_t(derived.size()), bytes(message),
                       std::size_t(message.size()), bytes(labKey), std::size_t(labKey.size()));
    const QByteArray toReceiver = derived.left(kDirectionKeyBytes);
    const QByteArray toMachine = derived.mid(kDirectionKeyBytes);
    // What one side sends with, the other receives with. A key per direction also lets both sides
    // use the same frame numbers without repeating a nonce under one key.
    sendKey_ = side == Side::Machine ? toReceiver : toMachine;
    receiveKey_ = side == Side::Machine ? toMachine : toReceiver;
    // The halves were copied out above, so wiping this buffer leaves the keys whole.
    sodium_memzero(derived.data(), std::size_t(derived.size()));
}

// Returns an empty array, and uses up no number, when the channel has no keys or the body would be
// too large. The limit counts the 16-byte tag as well: 100 bytes of text make a body of 116.
QByteArray Channel::seal(const QByteArray& plain) {
    const std::uint64_t sealedLength =
        std::uint64_t(plain.size()) + crypto_aead_xchacha20poly1305_ietf_ABYTES;
    if (sendKey_.isEmpty() || sealedLength > kMaxFrameBody) return {};
    const QByteArray header = frameHeader(std::uint32_t(sealedLength));
    const QByteArray nonce = counterNonce(sent_);
    QByteArray frame = header;
    frame.resize(kFrameHeaderBytes + qsizetype(sealedLength));
    unsigned long long written = 0;
    // The header travels in clear but is authenticated with the body, so a changed header makes
    // open fail.
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        bytes(frame) + kFrameHeaderBytes, &written, bytes(plain), std::size_t(plain.size()),
        bytes(header), std::size_t(header.size()), nullptr, bytes(nonce), bytes(sendKey_));
    // A nonce must not be used twice with one key, so the count moves on with each sealed frame.
    ++sent_;
    return frame;
}

// The size checks come first because the plain length is the body's less 16, which must not go
// below zero.
std::optional<QByteArray> Channel::open(const QByteArray& header, const QByteArray& body) {
    if (receiveKey_.isEmpty() || header.size() != kFrameHeaderBytes ||
        std::uint8_t(header[0]) != kProtocolVersion ||
        bodyLength(header.constData()) != std::uint64_t(body.size()) ||
        body.size() < qsizetype(crypto_aead_xchacha20poly1305_ietf_ABYTES))
        return std::nullopt;
    const QByteArray nonce = counterNonce(received_);
    QByteArray plain(body.size() - qsizetype(crypto_aead_xchacha20poly1305_ietf_ABYTES), '\0');
    unsigned long long written = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            bytes(plain), &written, nullptr, bytes(body), std::size_t(body.size()), bytes(header),
            std::size_t(header.size()), bytes(nonce), bytes(receiveKey_)) != 0)
        return std::nullopt;
    // Counted only after a frame has proved genuine; a refused frame leaves the number as it was.
    ++received_;
    return plain;
}

// Bytes may arrive split anywhere: whole frames are returned and an incomplete one waits in
// buffer_ for the next call. After a fault, later calls return nothing, since the start of the
// next frame can no longer be known.
std::vector<FrameReader::Frame> FrameReader::feed(const QByteArray& bytes) {
    std::vector<Frame> frames;
    if (fault_ != Fault::None) return frames;
    buffer_ += bytes;
    qsizetype at = 0;
    while (buffer_.size() - at >= kFrameHeaderBytes) {
        const char* header = buffer_.constData() + at;
        if (std::uint8_t(header[0]) != kProtocolVersion) {
            fault_ = Fault::BadVersion;
            break;
        }
        const std::uint32_t length = bodyLength(header);
        // Checked before waiting for the body, so an oversized length does not make the buffer
        // grow towards it.
        if (length > kMaxFrameBody) {
            fault_ = Fault::TooLarge;
            break;
        }
        if (buffer_.size() - at < kFrameHeaderBytes + qsizetype(length)) break;
        frames.push_back({buffer_.mid(at, kFrameHeaderBytes),
                          buffer_.mid(at + kFrameHeaderBytes, qsizetype(length))});
        at += kFrameHeaderBytes + qsizetype(length);
    }
    if (fault_ != Fault::None)
        buffer_ = QByteArray();
    else
        buffer_.remove(0, at);
    // Frames completed before a fault in the same call are still returned, so the caller has to
    // look at the fault separately.
    return frames;
}

// --- Messages ------------------------------------------------------------------------------------

namespace {

struct KindName {
    MessageKind kind;
    const char16_t* name;
};
constexpr KindName kKinds[] = {
    {MessageKind::Hello, u"hello"},
    {MessageKind::Event, u"event"},
    {MessageKind::Beat, u"beat"},
    {MessageKind::Ack, u"ack"},
};

QString kindName(MessageKind kind) {
    for (const KindName& k : kKinds)
        if (k.kind == kind) return QString::fromUtf16(k.name);
    return {};
}

std::optional<MessageKind> kindOf(const QCborValue& value) {
    if (!value.isString()) return std::nullopt;
    const QString name = value.toString();
    for (const KindName& k : kKinds)
        if (name == QStringView(k.name)) return k.kind;
    return std::nullopt;
}

// Exactly 32 lowercase hex digits; capitals are refused.
bool isRunId(const QCborValue& value) {
    if (!value.isString()) return false;
    const QString run = value.toString();
    return run.size() == 32 && std::all_of(run.begin(), run.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

// This and the three tests below decide which keys a kind carries, for writing and reading alike,
// so a change here alters both.
bool hasRun(MessageKind kind) {
    return kind != MessageKind::Hello;
}
bool hasSeq(MessageKind kind) {
    return kind == MessageKind::Event || kind == MessageKind::Ack;
}
bool hasAt(MessageKind kind) {
    return kind == MessageKind::Event || kind == MessageKind::Beat;
}
bool hasFields(MessageKind kind) {
    return kind != MessageKind::Ack;
}

// The keys each kind needs, checked and copied; false when one is missing or mistyped.
bool readKeys(const QCborMap& map, Message& m) {
    if (hasRun(m.kind)) {
        const QCborValue run = map.value(u"run"_s);
        // A missing key comes back as an undefined value, which fails the type tests here and
        // below.
        if (!isRunId(run)) return false;
        m.run = run.toString();
    }
    if (hasSeq(m.kind)) {
        const QCborValue seq = map.value(u"seq"_s);
        // Numbering starts at 1, so 0 is refused.
        if (!seq.isInteger() || seq.toInteger() < 1) return false;
        m.seq = seq.toInteger();
    }
    if (hasAt(m.kind)) {
        const QCborValue at = map.value(u"at"_s);
        if (!at.isInteger()) return false;
        m.at = at.toInteger();
    }
    if (m.kind == MessageKind::Event) {
        const QCborValue type = map.value(u"type"_s);
        if (!type.isString() || type.toString().isEmpty()) return false;
        m.type = type.toString();
    }
    if (hasFields(m.kind)) {
        // An event without fields ("evaluated" when nothing is shown) may leave the map out.
        const QCborValue fields = map.value(u"f"_s);
        if (fields.isMap())
            m.fields = fields.toMap();
        else if (!fields.isUndefined())
            return false;
    }
    return true;
}

} // namespace

// Values are written unchecked: an event with an empty type or a seq of 0 is encoded, but
// decodeMessage refuses it.
QByteArray encodeMessage(const Message& message) {
    QCborMap map;
    map.insert(u"k"_s, kindName(message.kind));
    if (hasRun(message.kind)) map.insert(u"run"_s, message.run);
    if (hasSeq(message.kind)) map.insert(u"seq"_s, message.seq);
    if (message.kind == MessageKind::Event) map.insert(u"type"_s, message.type);
    if (hasAt(message.kind)) map.insert(u"at"_s, message.at);
    if (hasFields(message.kind)) map.insert(u"f"_s, message.fields);
    return map.toCborValue().toCbor();
}

std::optional<Message> decodeMessage(const QByteArray& bytes) {
    QCborParserError error;
    // On success the offset is the number of bytes read, which shows whether anything follows the
    // value.
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    // One map and nothing after it.
    if (error.error != QCborError::NoError || error.offset != bytes.size() || !value.isMap())
        return std::nullopt;
    const QCborMap map = value.toMap();
    Message m;
    const std::optional<MessageKind> kind = kindOf(map.value(u"k"_s));
    if (!kind) return std::nullopt;
    m.kind = *kind;
    // A failure may leave m half filled, so it is dropped whole. Keys that are not known are
    // ignored.
    if (!readKeys(map, m)) return std::nullopt;
    return m;
}

} // namespace izpit::lab
