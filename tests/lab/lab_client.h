#pragma once
// A machine of the lab built from the protocol alone, for the receiver's tests and benchmark: it
// connects, says hello, sends what it is told (sealed, or raw bytes as a stranger would) and
// keeps the acknowledgements it gets.

#include "lab/protocol.h"

#include <QCborMap>
#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>
#include <functional>
#include <optional>

namespace izpit::testing {

class LabClient : public QObject {
  public:
    struct Acked {
        QString run;
        qint64 seq = 0;
    };

    enum class Hello { Both, NoFrame, None };

    // Hello::None: a stranger that says no hello of its own (raw() sends everything);
    // Hello::NoFrame: the handshake without the hello frame that names the machine.
    LabClient(const QByteArray& key, quint16 port, const QString& machine = QStringLiteral("PC01"),
              Hello hello = Hello::Both)
        : key_(key), machine_(machine), sayHello_(hello) {
        connect(&socket_, &QTcpSocket::connected, this, [this] {
            if (sayHello_ != Hello::None) write(lab::makeHello(nonce_));
        });
        connect(&socket_, &QTcpSocket::readyRead, this, [this] { readable(); });
        connect(&socket_, &QTcpSocket::disconnected, this, [this] { closed_ = true; });
        connect(&socket_, &QTcpSocket::errorOccurred, this, [this] {
            if (socket_.state() != QAbstractSocket::ConnectedState) closed_ = true;
        });
        socket_.connectToHost(QHostAddress::LocalHost, port);
    }

    // Queued until the handshake is done.
    void send(const lab::Message& message) { sendPlain(lab::encodeMessage(message)); }
    void sendPlain(const QByteArray& plain) {
        if (!channel_) {
            queued_ << plain;
            return;
        }
        last_ = channel_->seal(plain);
        write(last_);
    }
    // The next frame, sealed but not sent; only once ready().
    QByteArray seal(const QByteArray& plain) { return channel_->seal(plain); }
    // Bytes as they are, at once if connected, else when connected.
    void raw(const QByteArray& bytes) {
        if (socket_.state() == QAbstractSocket::ConnectedState) {
            write(bytes);
            return;
        }
        connect(&socket_, &QTcpSocket::connected, this, [this, bytes] { write(bytes); });
    }
    // The last sealed frame sent, and everything sent, for a replay.
    QByteArray lastFrame() const { return last_; }
    QByteArray written() const { return written_; }
    // Called with each acknowledgement as it comes.
    std::function<void(const Acked&)> onAck;

    bool ready() const { return channel_.has_value() && queued_.isEmpty(); }
    bool closed() const { return closed_; }
    const QList<Acked>& acks() const { return acks_; }
    bool acked(const QString& run, qint64 seq) const {
        for (const Acked& a : acks_)
            if (a.run == run && a.seq == seq) return true;
        return false;
    }
    void close() { socket_.abort(); }

  private:
    void readable() {
        QByteArray bytes = socket_.readAll();
        if (!channel_) {
            hello_ += bytes;
            if (hello_.size() < lab::kHelloBytes) return;
            bytes = hello_.mid(lab::kHelloBytes);
            const std::optional<QByteArray> theirs = lab::readHello(hello_.left(lab::kHelloBytes));
            if (!theirs) return close();
            channel_.emplace(key_, nonce_, *theirs, lab::Side::Machine);
            if (sayHello_ == Hello::Both) {
                lab::Message hello;
                hello.kind = lab::MessageKind::Hello;
                hello.fields.insert(QStringLiteral("machine"), machine_);
                hello.fields.insert(QStringLiteral("program"), QStringLiteral("test"));
                write(channel_->seal(lab::encodeMessage(hello)));
            }
            const QList<QByteArray> queued = std::exchange(queued_, {});
            for (const QByteArray& plain : queued)
                sendPlain(plain);
        }
        for (const lab::FrameReader::Frame& f : reader_.feed(bytes)) {
            const std::optional<QByteArray> plain = channel_->open(f.header, f.body);
            const std::optional<lab::Message> m = plain ? lab::decodeMessage(*plain) : std::nullopt;
            if (!m || m->kind != lab::MessageKind::Ack) continue;
            acks_ << Acked{m->run, m->seq};
            if (onAck) onAck(acks_.back());
        }
    }

    void write(const QByteArray& bytes) {
        written_ += bytes;
        socket_.write(bytes);
    }

    QByteArray key_;
    QString machine_;
    Hello sayHello_;
    QTcpSocket socket_;
    QByteArray nonce_ = lab::randomNonce();
    QByteArray hello_;
    std::optional<lab::Channel> channel_;
    lab::FrameReader reader_;
    QList<QByteArray> queued_;
    QByteArray last_;
    QByteArray written_;
    QList<Acked> acks_;
    bool closed_ = false;
};

// A run id: n in 32 hex digits.
inline QString runId(int n) {
    return QString::number(n, 16).rightJustified(32, u'0');
}

inline lab::Message makeEvent(const QString& run, qint64 seq, const QString& type,
                              const QCborMap& fields = {}) {
    lab::Message m;
    m.kind = lab::MessageKind::Event;
    m.run = run;
    m.seq = seq;
    m.type = type;
    m.at = QDateTime::currentMSecsSinceEpoch();
    m.fields = fields;
    return m;
}

inline lab::Message resultEvent(const QString& run, qint64 seq, const QString& file,
                                const QByteArray& bytes) {
    QCborMap f;
    f.insert(QStringLiteral("file"), file);
    f.insert(QStringLiteral("bytes"), bytes);
    return makeEvent(run, seq, QString::fromUtf16(lab::event::kResult), f);
}

} // namespace izpit::testing
