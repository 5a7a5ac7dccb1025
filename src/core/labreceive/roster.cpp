/*
 * Keeps one row for each machine, showing its current run, built from the machine's events and
 * beats. apply() first decides whether an event belongs to the row's run and is no repeat, then
 * lets the helpers change the row; contact() refreshes the numbers between events. rows() sorts
 * copies by machine name and marks the silent ones there, so silence is not stored and ends by
 * itself with the next contact.
 */
#include "labreceive/roster.h"

#include <QCborValue>
#include <algorithm>

namespace izpit::lab {

namespace {

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// A field that is missing or not an integer gives otherwise; moveOn() passes the row's present
// value to keep it.
int intField(const QCborMap& fields, const char16_t* key, int otherwise) {
    const QCborValue v = fields.value(QString::fromUtf16(key));
    return v.isInteger() ? static_cast<int>(v.toInteger()) : otherwise;
}

QString textField(const QCborMap& fields, const char16_t* key) {
    return fields.value(QString::fromUtf16(key)).toString();
}

bool running(MachineState state) {
    return state == MachineState::Started || state == MachineState::Answering;
}

// A run of digits from i, without its leading zeros; i moves past it.
QStringView digitsAt(QStringView text, qsizetype& i) {
    // "007" gives "7" and "000" gives "0": the last digit stays, so a number is never empty.
    while (i < text.size() && text[i] == u'0' && i + 1 < text.size() && text[i + 1].isDigit())
        ++i;
    const qsizetype from = i;
    while (i < text.size() && text[i].isDigit())
        ++i;
    return text.mid(from, i - from);
}

// "PC2" before "PC10": machines are named with numbers, and a lab reads them in their order.
bool machineBefore(QStringView a, QStringView b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const QStringView na = digitsAt(a, i);
            const QStringView nb = digitsAt(b, j);
            // Without leading zeros the longer run is the larger number, so nothing is converted
            // and nothing can overflow: for "PC2" and "PC10" the sizes 1 and 2 decide.
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (const int c = na.compare(nb); c != 0) return c < 0;
            continue;
        }
        if (const int c = a.mid(i, 1).compare(b.mid(j, 1), Qt::CaseInsensitive); c != 0)
            return c < 0;
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    // "PC07" and "PC7" are still equal here; the plain comparison orders them, so different names
    // never tie.
    return a < b;
}

void startRun(MachineRow& row, const Message& event) {
    const QCborMap& f = event.fields;
    // Starts from a new row, so that the earlier run's answers and result file do not show in this
    // one.
    MachineRow fresh;
    fresh.machine = row.machine;
    fresh.lastContactMs = row.lastContactMs;
    fresh.run = event.run;
    fresh.student = textField(f, u"name");
    fresh.number = textField(f, u"number");
    fresh.className = textField(f, u"class");
    fresh.testCode = textField(f, u"code");
    fresh.theme = textField(f, u"theme");
    fresh.questions = intField(f, u"questions", 0);
    const int limit = intField(f, u"testLimit", 0);
    // A limit that is missing or 0 becomes -1, not zero seconds left.
    fresh.remainingSeconds = limit > 0 ? limit : -1;
    row = fresh;
}

void moveOn(MachineRow& row, const Message& event) {
    const QCborMap& f = event.fields;
    row.question = intField(f, u"position", row.question);
    row.answered = intField(f, u"answered", row.answered);
    row.elapsedSeconds = intField(f, u"elapsed", row.elapsedSeconds);
    row.remainingSeconds = intField(f, u"remaining", row.remainingSeconds);
    row.percent = intField(f, u"percent", row.percent);
    // A move that comes after the result or the end updates the numbers but does not set the run
    // going again.
    if (running(row.state))
        row.state = event.type == QStringView(event::kAnswered) || row.answered > 0
                        ? MachineState::Answering
                        : MachineState::Started;
}

void endRun(MachineRow& row) {
    // The result comes before the end: without it the run left nothing to count.
    if (row.resultFile.isEmpty()) row.state = MachineState::Interrupted;
}

} // namespace

QString stateText(MachineState state) {
    switch (state) {
    case MachineState::Started:
        return s(u"започнал");
    case MachineState::Answering:
        return s(u"отговаря");
    case MachineState::Finished:
        return s(u"приключил");
    case MachineState::Silent:
        return s(u"без връзка");
    case MachineState::Interrupted:
        return s(u"прекъснат");
    }
    return {};
}

Roster::Entry* Roster::findEntry(const QString& machine) {
    for (Entry& e : entries_)
        if (e.row.machine == machine) return &e;
    return nullptr;
}

Roster::Entry& Roster::entryOf(const QString& machine) {
    if (Entry* e = findEntry(machine)) return *e;
    Entry e;
    e.row.machine = machine;
    entries_.append(e);
    return entries_.last();
}

void Roster::apply(const QString& machine, const Message& event, qint64 receivedMs) {
    Entry& e = entryOf(machine);
    MachineRow& row = e.row;
    // Done before the checks below, since even a repeat or an earlier run's event shows the
    // machine in contact.
    row.lastContactMs = std::max(row.lastContactMs, receivedMs);
    if (event.run != row.run) {
        // A newer run on the machine takes the row; what an earlier run still sends (its
        // outbox, delivered after the new start) leaves it alone.
        const bool newer = event.type == QStringView(event::kStarted) && event.at >= e.runStartedAt;
        // With run B started at 200, a late start of run A at 100 returns here. An empty row takes
        // any event, so a run first seen midway is shown too.
        if (!newer && !row.run.isEmpty()) return;
        row.run = event.run;
        // The old run's last number would otherwise hold back the new run's first events.
        e.lastSeq = 0;
        e.runStartedAt = 0;
    }
    // An event sent again after a lost acknowledgement must not take the row back.
    if (event.seq <= e.lastSeq) return;
    e.lastSeq = event.seq;
    const QString& type = event.type;
    if (type == QStringView(event::kStarted)) {
        // This replaces the row, while lastSeq and runStartedAt sit in the entry and survive.
        startRun(row, event);
        e.runStartedAt = event.at;
    } else if (type == QStringView(event::kMoved) || type == QStringView(event::kAnswered)) {
        moveOn(row, event);
    } else if (type == QStringView(event::kEvaluated)) {
        row.percent = intField(event.fields, u"percent", row.percent);
    } else if (type == QStringView(event::kResult)) {
        row.resultFile = textField(event.fields, u"file");
        row.state = MachineState::Finished;
    } else if (type == QStringView(event::kEnded)) {
        endRun(row);
    }
}

void Roster::contact(const QString& machine, const Message& beat, qint64 receivedMs) {
    Entry* e = findEntry(machine);
    // A machine is shown from its first event on: a word alone says no run.
    if (!e) return;
    MachineRow& row = e->row;
    row.lastContactMs = std::max(row.lastContactMs, receivedMs);
    // A beat of another run, or one after the result, counts as contact but changes no numbers.
    if (beat.kind != MessageKind::Beat || beat.run != row.run || !running(row.state)) return;
    row.elapsedSeconds = intField(beat.fields, u"elapsed", row.elapsedSeconds);
    row.remainingSeconds = intField(beat.fields, u"remaining", row.remainingSeconds);
    row.question = intField(beat.fields, u"position", row.question);
}

QList<MachineRow> Roster::rows(qint64 nowMs) const {
    QList<MachineRow> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_) {
        MachineRow row = e.row;
        // A finished or interrupted run keeps its state however long the machine is quiet.
        if (running(row.state) && nowMs - row.lastContactMs >= kSilentAfterMs)
            row.state = MachineState::Silent;
        out.append(row);
    }
    std::sort(out.begin(), out.end(), [](const MachineRow& a, const MachineRow& b) {
        return machineBefore(a.machine, b.machine);
    });
    return out;
}

} // namespace izpit::lab
