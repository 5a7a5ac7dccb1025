/*
 * Turns what happens in a run into numbered, encoded events and delivers them over an encrypted
 * connection from a second thread. LabSender listens to the run controller and passes finished
 * bytes by queued calls to SenderLink, which owns the socket, the timers and the outboxes in its
 * own thread. The link moves from Idle through Connecting and Hello to Ready, and any loss takes
 * it back to Idle until the retry timer fires. An event enters its outbox before it is sent and is
 * sent again on each new connection until acknowledged; beats are not kept that way.
 */
#include "labsend/sender.h"

#include "version.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSysInfo>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace izpit::lab {

namespace {

QString fieldKey(const char16_t* name) {
    return QString::fromUtf16(name);
}

// Encodes an event once, with its number and time inside, so that a later resend repeats the same
// bytes.
QByteArray eventBytes(const QString& run, qint64 seq, const QString& type, qint64 at,
                      const QCborMap& fields) {
    Message m;
    m.kind = MessageKind::Event;
    m.run = run;
    m.seq = seq;
    m.type = type;
    m.at = at;
    m.fields = fields;
    return encodeMessage(m);
}

} // namespace

// The id also names the outbox file, hence hex digits: 16 random bytes give 32 characters.
QString newRunId() {
    return QString::fromLatin1(randomNonce().left(16).toHex());
}

// --- the link -----------------------------------------------------------------------------------

SenderLink::SenderLink(LinkSettings settings) : settings_(std::move(settings)) {}

SenderLink::~SenderLink() = default;

// Runs in the link's own thread, so that the socket and the timers are made in the thread whose
// event loop serves them.
void SenderLink::start() {
    socket_ = new QTcpSocket(this);
    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    retry_->setInterval(kReconnectMs);
    handshake_ = new QTimer(this);
    handshake_->setSingleShot(true);
    handshake_->setInterval(kHandshakeMs);
    beats_ = new QTimer(this);
    beats_->setInterval(kBeatSeconds * 1000);
    connect(retry_, &QTimer::timeout, this, &SenderLink::connectNow);
    connect(handshake_, &QTimer::timeout, this, &SenderLink::onLost);
    connect(beats_, &QTimer::timeout, this, &SenderLink::sendBeat);
    connect(socket_, &QTcpSocket::connected, this, &SenderLink::onConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &SenderLink::onReadable);
    connect(socket_, &QTcpSocket::disconnected, this, &SenderLink::onLost);
    connect(socket_, &QTcpSocket::errorOccurred, this, &SenderLink::onLost);
    // Earlier runs go in first: current() takes the last outbox as this run's, so nothing may be
    // added behind it.
    takeUpEarlierRuns();
    outboxes_.emplace_back(settings_.run,
                           settings_.outboxFolder.isEmpty()
                               ? QString()
                               : QDir(settings_.outboxFolder)
                                     .filePath(settings_.run + QString::fromUtf16(kOutboxSuffix)));
    beats_->start();
    connectNow();
}

// Loads what earlier runs left behind, so that the first connection delivers it. Each run taken up
// here ends with an end event, without which its outbox could never count as delivered and its
// file would stay.
void SenderLink::takeUpEarlierRuns() {
    if (settings_.outboxFolder.isEmpty()) return;
    for (const QString& path : Outbox::filesIn(settings_.outboxFolder)) {
        std::optional<Outbox> box = Outbox::read(path);
        // A file that could not be opened also reads as nothing; it is left alone, since its
        // content is unknown.
        if (!box) {
            // Not one whole event in it (killed while writing the first): nothing to deliver.
            if (QFileInfo(path).isReadable()) QFile::remove(path);
            continue;
        }
        if (box->run() == settings_.run) continue;
        if (!box->hasEnd()) {
            // The program went without its end (killed, or the machine switched off).
            QCborMap f;
            f.insert(fieldKey(u"how"), QString::fromUtf16(ending::kInterrupted));
            const qint64 seq = box->lastSeq() + 1;
            // If the last event kept was number 7, the end becomes number 8. It is written to the
            // file too, so the next start finds the run ended and adds no second end. Its time is
            // this program's start, as the real moment is not known.
            box->append(seq,
                        eventBytes(box->run(), seq, QString::fromUtf16(event::kEnded),
                                   settings_.startAt, f),
                        true);
        }
        outboxes_.push_back(std::move(*box));
    }
}

Outbox& SenderLink::current() {
    return outboxes_.back();
}

// Does nothing unless the link is Idle, so a late retry cannot disturb a connection in progress.
// Each attempt takes a new nonce and an empty reader and channel: half a frame or the channel of
// the last connection would make the new one unreadable.
void SenderLink::connectNow() {
    if (stopped_ || phase_ != Phase::Idle) return;
    phase_ = Phase::Connecting;
    nonce_ = randomNonce();
    incoming_.clear();
    reader_ = FrameReader();
    channel_.reset();
    // One timer covers both the connecting and the exchange of hellos; beginFrames() stops it,
    // otherwise it ends the attempt through onLost().
    handshake_->start();
    socket_->connectToHost(settings_.lab.receiver, settings_.lab.port);
}

void SenderLink::onConnected() {
    if (phase_ != Phase::Connecting) return;
    phase_ = Phase::Hello;
    socket_->write(makeHello(nonce_));
}

// The receiver's plain hello may come in pieces or together with the first frames. Pieces are
// gathered until kHelloBytes are there; if 10 bytes more have arrived, those 10 go on to
// readFrames() in the same call.
void SenderLink::onReadable() {
    QByteArray bytes = socket_->readAll();
    if (phase_ == Phase::Hello) {
        incoming_ += bytes;
        if (incoming_.size() < kHelloBytes) return;
        const std::optional<QByteArray> receiverNonce = readHello(incoming_.left(kHelloBytes));
        if (!receiverNonce) return onLost();
        bytes = incoming_.mid(kHelloBytes);
        incoming_.clear();
        beginFrames(*receiverNonce);
    }
    if (phase_ == Phase::Ready && !bytes.isEmpty()) readFrames(bytes);
}

// The order matters: sendFrame() drops everything until the channel exists and the phase is Ready.
// The sealed hello goes first and names the machine, then the waiting events, then the latest
// beat.
void SenderLink::beginFrames(const QByteArray& receiverNonce) {
    channel_.emplace(settings_.lab.key, nonce_, receiverNonce, Side::Machine);
    phase_ = Phase::Ready;
    handshake_->stop();
    Message hello;
    hello.kind = MessageKind::Hello;
    hello.fields.insert(fieldKey(u"machine"), settings_.machine);
    hello.fields.insert(fieldKey(u"program"), settings_.program);
    sendFrame(encodeMessage(hello));
    resendAll();
    sendBeat();
    update();
}

void SenderLink::readFrames(const QByteArray& bytes) {
    for (const FrameReader::Frame& frame : reader_.feed(bytes)) {
        const std::optional<QByteArray> plain = channel_->open(frame.header, frame.body);
        const std::optional<Message> message = plain ? decodeMessage(*plain) : std::nullopt;
        // Only the receiver with the lab's key can seal a frame: anything else ends the
        // connection, and the next attempt starts clean.
        if (!message) return onLost();
        if (message->kind == MessageKind::Ack) acknowledge(message->run, message->seq);
        // onLost() drops the channel, so no further frame may be opened once the phase has left
        // Ready.
        if (phase_ != Phase::Ready) return;
    }
    if (reader_.fault() != FrameReader::Fault::None) onLost();
}

// Finds the outbox by run id, since earlier runs are delivered over the same connection. An
// acknowledgement for a run already done with, or for an unknown number, changes nothing.
void SenderLink::acknowledge(const QString& run, qint64 seq) {
    const auto box = std::find_if(outboxes_.begin(), outboxes_.end(),
                                  [&run](const Outbox& b) { return b.run() == run; });
    if (box == outboxes_.end() || !box->acknowledge(seq)) return;
    if (box->delivered()) {
        box->remove();
        // This run's outbox stays for what may still come; an earlier run's is done with.
        if (&*box != &current()) outboxes_.erase(box);
    }
    update();
}

// Outside Ready the message is dropped without a word: an event is still in its outbox for
// resendAll(). Sealing happens only here, because the outbox keeps plain messages that each new
// connection must seal with its own channel.
void SenderLink::sendFrame(const QByteArray& plain) {
    if (phase_ != Phase::Ready || !channel_) return;
    socket_->write(channel_->seal(plain));
}

// Goes through the earlier runs first and this one last, each in the order of its events. An event
// whose acknowledgement was lost is sent twice, which the store takes as stored before.
void SenderLink::resendAll() {
    for (const Outbox& box : outboxes_)
        for (const Outbox::Entry& e : box.entries())
            if (!e.acked) sendFrame(e.bytes);
}

// Keeps before sending, so that an acknowledgement always finds its entry. A failed file write
// does not stop the sending, as the event is in memory by then. LabSender queues start() ahead of
// any event, so this run's outbox is there.
void SenderLink::keep(qint64 seq, const QByteArray& bytes, bool ends) {
    if (outboxes_.empty()) return;
    current().append(seq, bytes, ends);
    sendFrame(bytes);
    update();
}

// Only replaces the beat to be sent: the timer picks up the newest, so beats never pile up while
// the link is down.
void SenderLink::beat(const QByteArray& bytes) {
    lastBeat_ = bytes;
}

void SenderLink::sendBeat() {
    if (!lastBeat_.isEmpty()) sendFrame(lastBeat_);
}

// Asks for settled() once nothing is left to wait for. update() emits it at once when the link is
// down or all is acknowledged, otherwise after the last acknowledgement or a loss.
void SenderLink::settle() {
    settling_ = true;
    update();
}

void SenderLink::stop() {
    // Set before abort(), whose disconnected() can lead into onLost(): that would otherwise start
    // the retry timer again.
    stopped_ = true;
    settling_ = false;
    if (!socket_) return;
    retry_->stop();
    handshake_->stop();
    beats_->stop();
    // A last write still in the buffer goes out; what it carried stays in the outbox anyway.
    socket_->flush();
    socket_->abort();
    phase_ = Phase::Idle;
    update();
}

// Errors, disconnects, handshake timeouts and unreadable frames all end here, and one loss can be
// told more than once; only the first call does anything. Events are untouched and wait in their
// outboxes for the next connection.
void SenderLink::onLost() {
    if (phase_ == Phase::Idle) return;
    phase_ = Phase::Idle;
    handshake_->stop();
    channel_.reset();
    // abort() may tell disconnected() again: the phase already says this loss is handled.
    socket_->abort();
    if (!stopped_) retry_->start();
    update();
}

// Called after each change of phase or outbox, to keep the flags in step with them. With one event
// waiting on a ready link settled() is held back; its acknowledgement lets it go, once, because
// settling_ is cleared first.
void SenderLink::update() {
    const bool ready = phase_ == Phase::Ready;
    const bool pending = std::any_of(outboxes_.begin(), outboxes_.end(),
                                     [](const Outbox& b) { return b.unacknowledged(); });
    connected_ = ready;
    connectedWithPending_ = ready && pending;
    if (settling_ && !(ready && pending)) {
        settling_ = false;
        emit settled();
    }
}

// --- the run's side -----------------------------------------------------------------------------

LabSender::LabSender(RunController& run, Platform& platform, const LabFile& lab,
                     const SenderOptions& options)
    : run_(run), platform_(platform), runId_(newRunId()),
      machine_(options.machine.isEmpty() ? QSysInfo::machineHostName() : options.machine) {
    LinkSettings settings;
    settings.lab = lab;
    settings.machine = machine_;
    settings.program = QStringView(kProgramVersion).toString();
    // A folder given in the options wins even when it is empty, which keeps the outbox in memory
    // only.
    if (options.outboxFolder)
        settings.outboxFolder = *options.outboxFolder;
    else if (run.onFixedDrive() && !run.testFolder().isEmpty())
        settings.outboxFolder = QDir(run.testFolder()).filePath(QString::fromUtf16(kOutboxFolder));
    settings.run = runId_;
    settings.startAt = at();
    // Made without a parent, as Qt does not move an object that has one to another thread.
    link_ = new SenderLink(std::move(settings));
    link_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("lab sender"));
    thread_.start();
    // Queued so that it runs in the link's thread, and ahead of every event the lines below may
    // send.
    QMetaObject::invokeMethod(link_, &SenderLink::start, Qt::QueuedConnection);
    run_.addListener(this);
    // Attached while the run is under way: the teacher sees it from where it stands.
    if (run_.started() && !run_.ended()) {
        // The started event carries no position or answers, so a moved event with the present
        // progress follows it.
        runStarted(run_.candidate());
        send(QString::fromUtf16(event::kMoved), progressFields());
    }
}

// Leaves the listeners first, so that no callback can reach the link while it goes. The blocking
// call runs after all events queued before it, so these are in the outbox by then, and the link is
// deleted in the thread its socket and timers belong to.
LabSender::~LabSender() {
    run_.removeListener(this);
    SenderLink* link = link_;
    QMetaObject::invokeMethod(
        link,
        [link] {
            link->stop();
            delete link;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

// Waits in a local event loop for settled(), at most kFinishMs. The signal is connected before
// settle() is queued, or it could be missed. Events sent earlier are ahead of settle() in the
// queue, so they count as waiting.
void LabSender::finish() {
    if (!link_->connected()) return;
    QEventLoop loop;
    QObject::connect(link_, &SenderLink::settled, &loop, &QEventLoop::quit);
    QTimer::singleShot(kFinishMs, &loop, &QEventLoop::quit);
    QMetaObject::invokeMethod(link_, &SenderLink::settle, Qt::QueuedConnection);
    loop.exec();
}

qint64 LabSender::at() const {
    return platform_.now().toMSecsSinceEpoch();
}

// Numbers, stamps and encodes in the run's thread, so the time is that of the event and not of its
// delivery. Nothing follows the end event, so it stays the last of its run.
void LabSender::send(const QString& type, const QCborMap& fields) {
    if (ended_) return;
    const qint64 seq = ++seq_;
    const bool ends = type == QStringView(event::kEnded);
    const QByteArray bytes = eventBytes(runId_, seq, type, at(), fields);
    QMetaObject::invokeMethod(
        link_, [link = link_, seq, bytes, ends] { link->keep(seq, bytes, ends); },
        Qt::QueuedConnection);
    if (ends) ended_ = true;
}

QCborMap LabSender::startedFields(const Candidate& candidate) const {
    const RunState& st = run_.state();
    const RunSettings& s = st.settings;
    // Both limits share Time_Limit, and the one for the whole test goes first: with both set,
    // testLimit carries the value and questionLimit is 0.
    const bool testLimit = s.Cfg_Values[cfg::MinutesPerTest] > 0;
    const bool questionLimit = !testLimit && s.Cfg_Values[cfg::MinutesPerQuestion] > 0;
    QCborMap f;
    f.insert(fieldKey(u"machine"), machine_);
    f.insert(fieldKey(u"code"), s.Test_Code);
    f.insert(fieldKey(u"theme"), run_.content().row(ListName::List_awtori, 0, SubjectRow));
    f.insert(fieldKey(u"name"), candidate.name);
    f.insert(fieldKey(u"number"), candidate.number);
    f.insert(fieldKey(u"class"), candidate.className);
    f.insert(fieldKey(u"questions"), qint64(s.Mandatory_Count));
    f.insert(fieldKey(u"total"), qint64(s.Question_Count));
    f.insert(fieldKey(u"testLimit"), qint64(testLimit ? st.clocks.Time_Limit : 0));
    f.insert(fieldKey(u"questionLimit"), qint64(questionLimit ? st.clocks.Time_Limit : 0));
    f.insert(fieldKey(u"showPercent"), s.on(cfg::ShowEvaluation));
    return f;
}

bool LabSender::percentShown() const {
    return run_.state().settings.on(cfg::ShowEvaluation) && evaluatedShown_;
}

// A snapshot of the run as it stands, not a difference, so the newest one is enough to show the
// state.
QCborMap LabSender::progressFields() const {
    const RunState& st = run_.state();
    const RunSettings& s = st.settings;
    int answered = 0;
    for (int q = 1; q <= s.Question_Count; ++q)
        if (!st.answers.Answer_Given[q].isUnanswered()) ++answered;
    const bool limited =
        s.Cfg_Values[cfg::MinutesPerTest] > 0 || s.Cfg_Values[cfg::MinutesPerQuestion] > 0;
    QCborMap f;
    f.insert(fieldKey(u"position"), qint64(st.Nav[nav::Position]));
    f.insert(fieldKey(u"content"), qint64(st.Nav[nav::OnScreen]));
    f.insert(fieldKey(u"answered"), qint64(answered));
    f.insert(fieldKey(u"elapsed"), qint64(st.clocks.Test_Clock));
    // With a limit of 600 and a clock at 615 this gives 0, not -15; -1 is kept for a run without a
    // limit.
    f.insert(fieldKey(u"remaining"),
             limited ? qint64(std::max(0, st.clocks.Time_Limit - st.clocks.Limit_Clock))
                     : qint64(-1));
    if (percentShown()) f.insert(fieldKey(u"percent"), qint64(st.Nav[nav::Percent]));
    return f;
}

// Sends the start once, even if the constructor has already told it; told_ then opens the way for
// the other callbacks, so no event comes before the start.
void LabSender::runStarted(const Candidate& candidate) {
    if (told_) return;
    told_ = true;
    send(QString::fromUtf16(event::kStarted), startedFields(candidate));
}

void LabSender::moved(const Move& move) {
    if (!told_ || !move.shown) return;
    send(QString::fromUtf16(event::kMoved), progressFields());
}

void LabSender::answerChanged(int /*question*/) {
    if (!told_) return;
    send(QString::fromUtf16(event::kAnswered), progressFields());
}

// The event goes out even when the result is not shown, then without percentage or grade. A shown
// percentage also sets evaluatedShown_, after which the progress events carry one too.
void LabSender::evaluated(const Evaluation& evaluation) {
    if (!told_) return;
    QCborMap f;
    if (evaluation.shown && run_.state().settings.on(cfg::ShowEvaluation)) {
        // " -": nothing was weighed, so there is no percentage, only the grade's text.
        if (evaluation.percentText.trimmed() != QStringLiteral("-")) {
            evaluatedShown_ = true;
            f.insert(fieldKey(u"percent"), qint64(run_.state().Nav[nav::Percent]));
        }
        f.insert(fieldKey(u"grade"), evaluation.grade);
    }
    send(QString::fromUtf16(event::kEvaluated), f);
}

// A tick becomes a beat, not an event: it takes no number and enters no outbox, so losing one
// costs nothing.
void LabSender::timeTicked(const TickOutcome& /*tick*/) {
    if (!told_ || ended_) return;
    const QCborMap all = progressFields();
    Message m;
    m.kind = MessageKind::Beat;
    m.run = runId_;
    m.at = at();
    for (const char16_t* key : {u"elapsed", u"remaining", u"position"})
        m.fields.insert(fieldKey(key), all.value(fieldKey(key)));
    const QByteArray bytes = encodeMessage(m);
    QMetaObject::invokeMethod(
        link_, [link = link_, bytes] { link->beat(bytes); }, Qt::QueuedConnection);
}

// Keeps the encoded lines until the outcome of the writing is known; sendResult() sends these
// bytes and does not read the file back.
void LabSender::resultsReady(const FinalResults& results) {
    resultBytes_ = encodeResultLines(results.lines);
}

void LabSender::resultWritten(const QString& path) {
    sendResult(path);
}

void LabSender::resultFailed(const QString& path) {
    // The machine could not keep the file: the teacher's copy may be the only one.
    sendResult(path);
}

// Must come before runEnded(), since send() drops whatever follows the end. Only the file's name
// goes along, without its folder.
void LabSender::sendResult(const QString& path) {
    if (!told_) return;
    QCborMap f;
    f.insert(fieldKey(u"file"), QFileInfo(path).fileName());
    f.insert(fieldKey(u"bytes"), resultBytes_);
    send(QString::fromUtf16(event::kResult), f);
}

void LabSender::runEnded() {
    if (!told_) return;
    // Stands for the exit menu and for a run that gives no reason; a run that was killed gets its
    // end from takeUpEarlierRuns() at a later start.
    const char16_t* how = ending::kExitMenu;
    switch (run_.endReason()) {
    case EndReason::TestTime:
        how = ending::kTestTime;
        break;
    case EndReason::AutoEnd:
        how = ending::kAutoEnd;
        break;
    case EndReason::ExitMenu:
    case EndReason::None:
        break;
    }
    QCborMap f;
    f.insert(fieldKey(u"how"), QString::fromUtf16(how));
    send(QString::fromUtf16(event::kEnded), f);
}

} // namespace izpit::lab
