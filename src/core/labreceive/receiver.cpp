/*
 * Takes connections from the lab's machines, turns their bytes into messages and has events stored
 * before they are acknowledged. Bytes pass through readable(), takeHello() for the nonce exchange
 * and handleFrame(), which puts events into pending_; a queued flush() stores them as one batch
 * and answers. Handlers and queued calls carry a connection's id, not its pointer, so a late one
 * finds nothing in connections_. One timer closes quiet connections, another reopens the store
 * after a failed batch.
 */
#include "labreceive/receiver.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>

namespace izpit::lab {

namespace {

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Read a socket a piece at a time, and at most kPassBytes in one pass of the event loop, so that
// one connection's flood does not hold the others.
constexpr qint64 kReadChunk = 64 * 1024;
constexpr qint64 kPassBytes = 1024 * 1024;
// Until its hello frame has opened, a connection may be anyone's: its first frame (a few dozen
// bytes from a real machine) may not make the receiver hold more than this.
constexpr qsizetype kUnidentifiedBytes = 64 * 1024;
// A machine's last contact is written down at most this often from its beats.
constexpr qint64 kTouchEveryMs = 10'000;

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// The fields an event must carry for the store to keep it.
bool wellFormedEvent(const Message& m) {
    if (m.run.isEmpty() || m.seq < 1 || m.type.isEmpty()) return false;
    if (m.type != QString::fromUtf16(event::kResult)) return true;
    const QCborValue file = m.fields.value(QStringLiteral("file"));
    const QCborValue bytes = m.fields.value(QStringLiteral("bytes"));
    return file.isString() && !file.toString().isEmpty() && bytes.isByteArray();
}

// One entry of connections_, from accept() until the queued erase in gone(). It goes from no
// channel, to a channel without a machine name, to an identified machine. The socket is a plain
// pointer, so whoever removes the entry must delete it too.
struct Connection {
    quint64 id = 0;
    QTcpSocket* socket = nullptr;
    QByteArray hello;               // the machine's hello until it is whole
    std::optional<Channel> channel; // after both hellos
    FrameReader reader;
    QString machine;     // from the hello frame
    // Restarted by an accepted message and not by bytes alone, so a frame that trickles in does
    // not put off the timeout.
    QElapsedTimer quiet; // since connecting, then since the last frame
    // Set once and not cleared; the entry is still found until a later pass, so check this before
    // using it.
    bool closing = false;
};

// Holds the id because the connection may be gone when flush() runs; the event is stored even so,
// and just the acknowledgement is left out.
struct Pending {
    quint64 connection = 0;
    Incoming incoming;
};

} // namespace

class LabReceiver::Impl {
  public:
    Impl(LabReceiver& owner, const LabFile& lab, LabStore& store)
        : owner_(owner), key_(lab.key), port_(lab.port), labName_(lab.name), store_(store) {
        QObject::connect(&server_, &QTcpServer::newConnection, &owner_, [this] { accept(); });
        QObject::connect(&sweep_, &QTimer::timeout, &owner_, [this] { dropQuiet(); });
        QObject::connect(&reopen_, &QTimer::timeout, &owner_, [this] { reopenStore(); });
        setLimits(ReceiverLimits{});
    }
    ~Impl() {
        // Disconnected before abort(), whose disconnected signal would otherwise call gone() and
        // queue work on a receiver that is being destroyed.
        for (auto& [id, c] : connections_) {
            c->socket->disconnect(&owner_);
            c->socket->abort();
            delete c->socket;
        }
    }

    bool listen(const QHostAddress& address, quint16 port) {
        // Port 0 means the lab file's: with 9000 there, 0 gives 9000 and 9100 gives 9100.
        const quint16 chosen = port != 0 ? port : port_;
        // A whole lab reconnects at once when the receiver starts again: none of them should
        // wait for the system to retry its connection.
        server_.setListenBacklogSize(1024);
        if (server_.listen(address, chosen)) {
            sweep_.start();
            return true;
        }
        owner_.error_ = s(u"Приемникът на класа не може да слуша на порт %1: %2. Затворете "
                          u"другата програма, която ползва порта, или посочете друг порт с "
                          u"--port (и същия в LAB.TOML на машините).")
                            .arg(chosen)
                            .arg(listenFault());
        return false;
    }
    QString listenFault() const {
        switch (server_.serverError()) {
        case QAbstractSocket::AddressInUseError:
            return s(u"портът е зает от друга програма");
        case QAbstractSocket::SocketAccessError:
            return s(u"системата не дава този порт (под 1024 е само за администратора)");
        case QAbstractSocket::SocketAddressNotAvailableError:
            return s(u"този компютър няма такъв адрес");
        default:
            return server_.errorString();
        }
    }
    quint16 port() const { return server_.serverPort(); }
    int connectionCount() const { return int(connections_.size()); }

    void setLimits(const ReceiverLimits& limits) {
        limits_ = limits;
        // The sweep runs at a quarter of the shorter limit, kept between 10 ms and 1 s. The
        // defaults give 10000 / 4 = 2500, cut to 1000; a limit of 100 ms gives 25. A late
        // connection is thus closed about one interval past its limit.
        const int shortest = std::min(limits.helloMs, limits.idleMs);
        sweep_.setInterval(std::clamp(shortest / 4, 10, 1000));
        reopen_.setInterval(std::max(10, limits.reopenMs));
    }

  private:
    void accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // Connections that are closing still count here until the queued call in gone() erases
            // them.
            if (connectionCount() >= limits_.connections) {
                socket->abort();
                socket->deleteLater();
                ++owner_.counters_.refused;
                emit owner_.countersChanged();
                continue;
            }
            auto c = std::make_unique<Connection>();
            // Ids grow and are not used again, so a call still queued for a removed connection
            // cannot reach a newer one.
            c->id = ++lastId_;
            c->socket = socket;
            c->quiet.start();
            const quint64 id = c->id;
            QObject::connect(socket, &QTcpSocket::readyRead, &owner_, [this, id] { readable(id); });
            QObject::connect(socket, &QTcpSocket::disconnected, &owner_, [this, id] { gone(id); });
            connections_.emplace(id, std::move(c));
            ++owner_.counters_.connections;
            emit owner_.countersChanged();
        }
    }

    Connection* find(quint64 id) {
        const auto it = connections_.find(id);
        return it == connections_.end() ? nullptr : it->second.get();
    }

    // Removed on a later pass: the socket may still be in its own signal.
    void gone(quint64 id) {
        // May run twice for one connection, from drop() and from the signal that abort() raises;
        // the second queued call finds no entry and returns. As the erase waits, a Connection
        // reference held further up the stack stays valid meanwhile.
        Connection* c = find(id);
        if (!c) return;
        c->closing = true;
        QMetaObject::invokeMethod(
            &owner_,
            [this, id] {
                const auto it = connections_.find(id);
                if (it == connections_.end()) return;
                it->second->socket->deleteLater();
                connections_.erase(it);
            },
            Qt::QueuedConnection);
    }

    void drop(Connection& c, qint64 ReceiverCounters::*counter) {
        // Lets a connection be counted under its first reason alone. closing is set before
        // abort(), because the socket's signal can come back into this object at once.
        if (c.closing) return;
        ++(owner_.counters_.*counter);
        c.closing = true;
        c.socket->abort();
        gone(c.id);
        emit owner_.countersChanged();
    }

    void readable(quint64 id) {
        Connection* c = find(id);
        qint64 taken = 0;
        // Bytes already in the buffer bring no new readyRead, so the loop must drain them or queue
        // itself again. handleFrame() may close the connection on any turn.
        while (c && !c->closing && c->socket->bytesAvailable() > 0) {
            if (taken >= kPassBytes) {
                // The rest on a later pass, after the others had theirs.
                QMetaObject::invokeMethod(
                    &owner_, [this, id] { readable(id); }, Qt::QueuedConnection);
                return;
            }
            QByteArray bytes = c->socket->read(kReadChunk);
            taken += bytes.size();
            if (!c->channel && !takeHello(*c, bytes)) break;
            if (bytes.isEmpty()) continue;
            for (const FrameReader::Frame& frame : c->reader.feed(bytes)) {
                if (c->closing) break;
                handleFrame(*c, frame);
            }
            // Checked after the frames were handled, so a hello frame in this same chunk has
            // already named the machine. If handleFrame() closed the connection, drop() returns
            // without counting it again.
            if (c->reader.fault() == FrameReader::Fault::TooLarge ||
                (!c->closing && c->machine.isEmpty() && c->reader.buffered() > kUnidentifiedBytes))
                drop(*c, &ReceiverCounters::oversized);
            else if (c->reader.fault() != FrameReader::Fault::None)
                drop(*c, &ReceiverCounters::malformed);
        }
    }

    // Takes the machine's hello from the front of bytes and answers it; false when the
    // connection is done with (a bad hello) or the hello is not whole yet.
    bool takeHello(Connection& c, QByteArray& bytes) {
        // Takes just the missing part and leaves the rest for the frame reader: with 10 bytes
        // wanted and 30 come, 10 go to the hello and 20 stay in bytes.
        const qsizetype wanted = kHelloBytes - c.hello.size();
        c.hello += bytes.left(wanted);
        bytes.remove(0, std::min(wanted, bytes.size()));
        if (c.hello.size() < kHelloBytes) return false;
        const std::optional<QByteArray> machineNonce = readHello(c.hello);
        if (!machineNonce) {
            drop(c, &ReceiverCounters::malformed);
            return false;
        }
        const QByteArray nonce = randomNonce();
        c.channel.emplace(key_, *machineNonce, nonce, Side::Receiver);
        c.socket->write(makeHello(nonce));
        return true;
    }

    void handleFrame(Connection& c, const FrameReader::Frame& frame) {
        const std::optional<QByteArray> plain = c.channel->open(frame.header, frame.body);
        if (!plain) return drop(c, &ReceiverCounters::unauthenticated);
        ++owner_.counters_.framesOpened;
        const std::optional<Message> message = decodeMessage(*plain);
        if (!message) return drop(c, &ReceiverCounters::malformed);
        // A second hello makes the comparison below true == true, a beat before the hello makes it
        // false == false, and both are dropped; a first hello gives true == false and passes.
        const bool identified = !c.machine.isEmpty();
        // The hello frame first and once; acknowledgements only go the other way.
        if ((message->kind == MessageKind::Hello) == identified ||
            message->kind == MessageKind::Ack)
            return drop(c, &ReceiverCounters::malformed);
        c.quiet.restart();
        const qint64 received = nowMs();
        switch (message->kind) {
        case MessageKind::Hello:
            c.machine = message->fields.value(QStringLiteral("machine")).toString();
            // A name that is not empty is also the mark of an identified connection, so the peer's
            // address fills in for a missing one.
            if (c.machine.isEmpty()) c.machine = c.socket->peerAddress().toString();
            touched_[c.machine] = received;
            scheduleFlush();
            emit owner_.contact(c.machine, *message, received);
            break;
        case MessageKind::Beat:
            touched_[c.machine] = received;
            scheduleFlush();
            emit owner_.contact(c.machine, *message, received);
            break;
        case MessageKind::Event:
            if (!wellFormedEvent(*message)) return drop(c, &ReceiverCounters::malformed);
            pending_.push_back(Pending{c.id, Incoming{c.machine, *message, received, labName_}});
            scheduleFlush();
            break;
        case MessageKind::Ack:
            break;
        }
    }

    // The frames of this pass of the event loop go to the store together.
    void scheduleFlush() {
        if (flushScheduled_) return;
        flushScheduled_ = true;
        QMetaObject::invokeMethod(
            &owner_, [this] { flush(); }, Qt::QueuedConnection);
    }

    void flush() {
        // Cleared first, so that an event coming in while this batch is handled queues its own
        // flush.
        flushScheduled_ = false;
        const std::vector<Pending> pending = std::move(pending_);
        pending_.clear();
        if (!pending.empty()) storePending(pending);
        touchMachines();
    }

    void storePending(const std::vector<Pending>& pending) {
        QList<Incoming> batch;
        batch.reserve(qsizetype(pending.size()));
        for (const Pending& p : pending)
            batch << p.incoming;
        const std::optional<LabStore::BatchStored> stored = store_.storeBatch(batch);
        if (!stored) {
            // Nothing is acknowledged; the machines send it all again once they reconnect.
            ++owner_.counters_.storeFailures;
            unreachable(store_.lastError());
            // Closes the connections that have an event in this batch; one with several is closed
            // at the first and then skipped.
            for (const Pending& p : pending)
                if (Connection* c = find(p.connection); c && !c->closing) {
                    c->closing = true;
                    c->socket->disconnectFromHost();
                    gone(c->id);
                }
            emit owner_.countersChanged();
            return;
        }
        for (qsizetype i = 0; i < batch.size(); ++i) {
            // A repeat is neither counted nor announced, yet the loop below acknowledges it, or
            // the machine would go on sending it. With three events, the second a repeat,
            // eventsStored grows by 2 and three acknowledgements go out.
            if (!stored->fresh.value(i)) continue;
            ++owner_.counters_.eventsStored;
            emit owner_.eventStored(batch[i].machine, batch[i].message, batch[i].receivedMs);
        }
        owner_.counters_.resultsStored += stored->newResults;
        reachable();
        for (const Pending& p : pending)
            acknowledge(p.connection, p.incoming.message);
        emit owner_.countersChanged();
    }

    void acknowledge(quint64 id, const Message& event) {
        Connection* c = find(id);
        // The event stays stored without its acknowledgement; when the machine sends it again, it
        // is a repeat and is answered then.
        if (!c || c->closing) return;
        Message ack;
        ack.kind = MessageKind::Ack;
        ack.run = event.run;
        ack.seq = event.seq;
        c->socket->write(c->channel->seal(encodeMessage(ack)));
    }

    void touchMachines() {
        for (auto it = touched_.begin(); it != touched_.end(); ++it) {
            // A machine new to the table starts at 0, so its first contact is written at once.
            // After that write, beats 4 s and 8 s later are passed over and one 12 s later is
            // written.
            qint64& last = lastTouch_[it.key()];
            if (it.value() - last < kTouchEveryMs) continue;
            // A failed write leaves last as it was, so the next beat tries again.
            if (store_.touch(it.key(), it.value(), labName_)) last = it.value();
        }
        touched_.clear();
    }

    void unreachable(const QString& problem) {
        const bool was = owner_.databaseReachable_;
        if (!was && owner_.databaseProblem_ == problem) return;
        owner_.databaseReachable_ = false;
        owner_.databaseProblem_ = problem;
        // The outage is counted and the timer started at the change alone; the timer then repeats
        // until reachable() stops it.
        if (was) {
            ++owner_.counters_.databaseOutages;
            reopen_.start();
        }
        emit owner_.databaseReachableChanged(false, problem);
    }

    void reachable() {
        if (owner_.databaseReachable_) return;
        reopen_.stop();
        owner_.databaseReachable_ = true;
        owner_.databaseProblem_.clear();
        emit owner_.databaseReachableChanged(true, QString());
    }

    // The connection opened again; the machines' outboxes bring what was not acknowledged.
    void reopenStore() {
        if (store_.reopen())
            reachable();
        else
            unreachable(store_.lastError());
    }

    void dropQuiet() {
        // Ids are collected first and looked up again, because drop() emits signals and this walk
        // must not depend on what their handlers do.
        std::vector<quint64> late;
        for (const auto& [id, c] : connections_) {
            const int limit = c->machine.isEmpty() ? limits_.helloMs : limits_.idleMs;
            if (!c->closing && c->quiet.hasExpired(limit)) late.push_back(id);
        }
        for (const quint64 id : late)
            if (Connection* c = find(id)) drop(*c, &ReceiverCounters::timedOut);
    }

    LabReceiver& owner_;
    QByteArray key_;
    quint16 port_;
    QString labName_;
    // Not owned; must outlive the receiver.
    LabStore& store_;
    QTcpServer server_;
    QTimer sweep_;
    QTimer reopen_;
    ReceiverLimits limits_;
    std::unordered_map<quint64, std::unique_ptr<Connection>> connections_;
    quint64 lastId_ = 0;
    std::vector<Pending> pending_;
    bool flushScheduled_ = false;
    QHash<QString, qint64> touched_;   // beats of this pass, by machine
    QHash<QString, qint64> lastTouch_; // written down, by machine
};

LabReceiver::LabReceiver(const LabFile& lab, LabStore& store, QObject* parent)
    : QObject(parent), impl_(new Impl(*this, lab, store)) {}

LabReceiver::~LabReceiver() {
    // Deleted while the QObject part still exists, since Impl's destructor disconnects the sockets
    // from it; calls still queued go with the QObject.
    delete impl_;
}

bool LabReceiver::listen(const QHostAddress& address, quint16 port) {
    error_.clear();
    return impl_->listen(address, port);
}

quint16 LabReceiver::port() const {
    return impl_->port();
}

void LabReceiver::setLimits(const ReceiverLimits& limits) {
    impl_->setLimits(limits);
}

int LabReceiver::connectionCount() const {
    return impl_->connectionCount();
}

} // namespace izpit::lab
