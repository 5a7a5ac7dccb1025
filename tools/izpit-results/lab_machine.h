#pragma once
// A lab machine played by a program, for the live view's demonstration and its tests: it speaks
// the wire protocol to a real receiver on this thread's event loop (hellos, then sealed frames)
// and counts the acknowledgements. Not the student's sender: nothing is kept when unsent.

#include "lab/protocol.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <optional>

namespace izpit::lab {

class PlayedMachine {
  public:
    PlayedMachine(const QByteArray& key, const QString& name, quint16 port,
                  const QHostAddress& host = QHostAddress::LocalHost)
        : key_(key), nonce_(randomNonce()) {
        QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] { read(); });
        QObject::connect(&socket_, &QTcpSocket::connected, &socket_,
                         [this] { socket_.write(makeHello(nonce_)); });
        socket_.connectToHost(host, port);
        Message hello;
        hello.kind = MessageKind::Hello;
        hello.fields = {{QStringLiteral("machine"), name},
                        {QStringLiteral("program"), QStringLiteral("demo")}};
        send(hello);
    }
    PlayedMachine(const PlayedMachine&) = delete;
    PlayedMachine& operator=(const PlayedMachine&) = delete;

    // Sealed once the receiver's hello is in, in the order given.
    void send(const Message& message) {
        waiting_.push_back(encodeMessage(message));
        flush();
    }
    // An event of run, numbered on from the run's last one.
    void event(const QString& run, const char16_t* type, const QCborMap& fields, qint64 at) {
        Message m;
        m.kind = MessageKind::Event;
        m.run = run;
        m.seq = ++seq_;
        m.type = QString::fromUtf16(type);
        m.at = at;
        m.fields = fields;
        send(m);
    }
    void beat(const QString& run, const QCborMap& fields, qint64 at) {
        Message m;
        m.kind = MessageKind::Beat;
        m.run = run;
        m.at = at;
        m.fields = fields;
        send(m);
    }
    // A new run's events start again from 1.
    void newRun() { seq_ = 0; }
    int acks() const { return acks_; }
    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    // Refused or dropped: nobody listening, or the receiver closed the connection.
    bool gone() const { return socket_.state() == QAbstractSocket::UnconnectedState; }
    void close() { socket_.abort(); }

  private:
    void flush() {
        if (!channel_) return;
        for (const QByteArray& plain : waiting_)
            socket_.write(channel_->seal(plain));
        waiting_.clear();
    }
    void read() {
        buffer_ += socket_.readAll();
        if (!channel_) {
            if (buffer_.size() < kHelloBytes) return;
            const std::optional<QByteArray> theirs = readHello(buffer_.left(kHelloBytes));
            buffer_.remove(0, kHelloBytes);
            if (!theirs) return socket_.abort();
            channel_.emplace(key_, nonce_, *theirs, Side::Machine);
            flush();
        }
        for (const FrameReader::Frame& f : frames_.feed(buffer_)) {
            const std::optional<QByteArray> plain = channel_->open(f.header, f.body);
            const std::optional<Message> m = plain ? decodeMessage(*plain) : std::nullopt;
            if (m && m->kind == MessageKind::Ack) ++acks_;
        }
        buffer_.clear();
    }

    QByteArray key_;
    QByteArray nonce_;
    QTcpSocket socket_;
    std::optional<Channel> channel_;
    FrameReader frames_;
    QByteArray buffer_;
    QList<QByteArray> waiting_;
    qint64 seq_ = 0;
    int acks_ = 0;
};

} // namespace izpit::lab
