#pragma once
// The lab's wire protocol: a handshake that derives a fresh pair of keys for each connection from
// the lab's key and both sides' random nonces, then frames sealed with XChaCha20-Poly1305
// (libsodium) whose nonce is the frame's number in its direction, so a changed, replayed,
// reordered or foreign frame fails to open. Inside a frame: one message, a CBOR map.
// docs/lab-protocol.md describes the bytes.

#include <QByteArray>
#include <QCborMap>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace izpit::lab {

inline constexpr std::uint8_t kProtocolVersion = 1;
inline constexpr char kMagic[4] = {'I', 'Z', 'L', 'B'};
inline constexpr int kNonceBytes = 24;
// A hello: magic, version, nonce.
inline constexpr int kHelloBytes = 4 + 1 + kNonceBytes;
// A frame's header: version (1 byte) and the sealed body's length (4 bytes, big-endian).
inline constexpr int kFrameHeaderBytes = 5;
// The largest sealed body: a result file (at most 4 MiB) and its message around it.
inline constexpr std::uint32_t kMaxFrameBody = 5u * 1024u * 1024u;

// The hello each side sends first.
QByteArray makeHello(const QByteArray& nonce);
// The nonce of a hello; nothing when the bytes are no hello of this version.
std::optional<QByteArray> readHello(const QByteArray& hello);
QByteArray randomNonce();

enum class Side { Machine, Receiver };

// One connection's keys, one per direction, derived from the lab key and the two nonces.
class Channel {
  public:
    Channel(const QByteArray& labKey, const QByteArray& machineNonce,
            const QByteArray& receiverNonce, Side side);
    // A whole frame (header and sealed body) carrying plain, numbered as the next outgoing one.
    QByteArray seal(const QByteArray& plain);
    // The plain bytes of the next incoming frame's body; nothing when it fails to open (changed,
    // replayed, out of order, or sealed with another key). header is the frame's 5 bytes.
    std::optional<QByteArray> open(const QByteArray& header, const QByteArray& body);

  private:
    QByteArray sendKey_;
    QByteArray receiveKey_;
    std::uint64_t sent_ = 0;
    std::uint64_t received_ = 0;
};

// Splits a connection's incoming bytes into frames as they arrive, whatever the pieces.
class FrameReader {
  public:
    enum class Fault { None, BadVersion, TooLarge };
    struct Frame {
        QByteArray header;
        QByteArray body;
    };
    // Appends bytes; the whole frames now complete. After a fault nothing more is read.
    std::vector<Frame> feed(const QByteArray& bytes);
    Fault fault() const { return fault_; }
    qsizetype buffered() const { return buffer_.size(); }

  private:
    QByteArray buffer_;
    Fault fault_ = Fault::None;
};

// --- Messages ------------------------------------------------------------------------------------

enum class MessageKind {
    Hello, // machine -> receiver, first: the machine's name and program
    Event, // machine -> receiver: one numbered event of a run, kept until acknowledged
    Beat,  // machine -> receiver: the run's clocks, neither numbered nor kept
    Ack,   // receiver -> machine: event `seq` of run `run` is stored
};

// Kinds of event, as the wire names them.
namespace event {
inline constexpr char16_t kStarted[] = u"started";
inline constexpr char16_t kMoved[] = u"moved";
inline constexpr char16_t kAnswered[] = u"answered";
inline constexpr char16_t kEvaluated[] = u"evaluated";
inline constexpr char16_t kEnded[] = u"ended";
inline constexpr char16_t kResult[] = u"result";
} // namespace event

// How a run ended (the "how" of an ended event).
namespace ending {
inline constexpr char16_t kExitMenu[] = u"exit";    // the exit menu
inline constexpr char16_t kTestTime[] = u"time";    // the whole-test time ran out
inline constexpr char16_t kAutoEnd[] = u"auto";     // the mandatory count was reached
inline constexpr char16_t kInterrupted[] = u"lost"; // the program ended without its end (killed)
} // namespace ending

struct Message {
    MessageKind kind = MessageKind::Event;
    QString run;     // the run's id (32 hex digits), for Event, Beat and Ack
    qint64 seq = 0;  // Event and Ack: 1, 2, ... within the run
    QString type;    // Event: one of event::k...
    qint64 at = 0;   // Event, Beat: milliseconds since the epoch, the machine's clock
    QCborMap fields; // Hello, Event, Beat: what the kind carries (docs/lab-protocol.md)
};

QByteArray encodeMessage(const Message& message);
// Nothing when the bytes are no well-formed message (unknown kind, missing or mistyped key).
std::optional<Message> decodeMessage(const QByteArray& bytes);

} // namespace izpit::lab
