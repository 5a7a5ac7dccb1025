// The live view's rows: what a machine's events, its beats and its silence make of its row.

#include "labreceive/roster.h"

#include <QCborMap>
#include <gtest/gtest.h>
#include <variant>

using namespace Qt::Literals::StringLiterals;
using namespace izpit::lab;

namespace {

constexpr qint64 kT0 = 1'800'000'000'000; // milliseconds since the epoch, any day
// The two ids differ in their first two characters because describe() prints no more than
// run.left(2); ids that began alike would make the run replacement cases pass whichever run the
// row held.
const QString kRunA = u"a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0"_s;
const QString kRunB = u"b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1"_s;

// One delivery to the roster. The message carries the machine's own time in its at field, while
// receivedMs is handed over separately as the time of arrival. Most builders below set both to the
// same instant, so the cases assume clocks that agree.
struct Step {
    QString machine = u"PC1"_s;
    Message message;
    qint64 receivedMs = 0;
    bool beat = false; // a word through contact(), not a stored event
};

// Builds a bare event. The helpers below add the fields and wrap it into a Step; type is a UTF-16
// constant from the event namespace, converted here because Message holds a QString.
Message event(const QString& run, qint64 seq, const char16_t* type, const QCborMap& fields,
              qint64 at) {
    Message m;
    m.kind = MessageKind::Event;
    m.run = run;
    m.seq = seq;
    m.type = QString::fromUtf16(type);
    m.at = at;
    m.fields = fields;
    return m;
}

// Seconds after kT0, by both clocks.
Step started(const QString& run, qint64 seq, int second, const QString& name, int testLimit = 600) {
    // The total, questionLimit and showPercent values are sent as in a real start, but describe()
    // prints none of them, so these cases do not check what the roster makes of them.
    const QCborMap f = {
        {u"machine"_s, u"PC1"_s}, {u"code"_s, u"MNOZH"_s}, {u"theme"_s, u"Множества"_s},
        {u"name"_s, name},        {u"number"_s, u"7"_s},   {u"class"_s, u"10б"_s},
        {u"questions"_s, 20},     {u"total"_s, 25},        {u"testLimit"_s, testLimit},
        {u"questionLimit"_s, 0},  {u"showPercent"_s, true}};
    // The product is computed as int before it joins the 64-bit kT0. That holds up to about 2.1
    // million seconds; the largest second used here is 4000.
    const qint64 at = kT0 + second * 1000;
    return {u"PC1"_s, event(run, seq, event::kStarted, f, at), at};
}

// Covers both moved and answered, which carry the same fields. The caller gives elapsed and
// remaining by hand, and they need not agree with second: the repeated event in one case arrives
// at 41 but still says 20.
Step progress(const QString& run, qint64 seq, int second, const char16_t* type, int position,
              int answered, int elapsed, int remaining, int percent = -1) {
    // The content number is kept apart from the position on purpose of the check: position 1 goes
    // out with content 4, so a row that took its question from content would show q 4 instead of q
    // 1.
    QCborMap f = {{u"position"_s, position},
                  {u"content"_s, position + 3},
                  {u"answered"_s, answered},
                  {u"elapsed"_s, elapsed},
                  {u"remaining"_s, remaining}};
    // Without a percentage the key is left out altogether, not sent as -1. The -1% in the expected
    // rows is therefore the row's own value for a percentage it has not been told.
    if (percent >= 0) f.insert(u"percent"_s, percent);
    const qint64 at = kT0 + second * 1000;
    return {u"PC1"_s, event(run, seq, type, f, at), at};
}

Step other(const QString& run, qint64 seq, int second, const char16_t* type, const QCborMap& f) {
    const qint64 at = kT0 + second * 1000;
    return {u"PC1"_s, event(run, seq, type, f, at), at};
}

Step ended(const QString& run, qint64 seq, int second, const char16_t* how) {
    return other(run, seq, second, event::kEnded, {{u"how"_s, QString::fromUtf16(how)}});
}

// The file name is what reaches the printed row. The bytes are filler, and describe() does not
// look at them.
Step result(const QString& run, qint64 seq, int second) {
    return other(run, seq, second, event::kResult,
                 {{u"file"_s, u"MNOZH07.CSV"_s}, {u"bytes"_s, QByteArray("results")}});
}

// A beat has no number, no type and no answered count. A row it refreshes must keep the count from
// the last event: after the beat at second 90 the clocks read 88 and 512, yet answered stays 1.
Step beat(const QString& run, int second, int elapsed, int remaining, int position) {
    Message m;
    m.kind = MessageKind::Beat;
    m.run = run;
    m.at = kT0 + second * 1000;
    m.fields = {{u"elapsed"_s, elapsed}, {u"remaining"_s, remaining}, {u"position"_s, position}};
    return {u"PC1"_s, m, m.at, true};
}

// Names no run and leaves the message's at unset, so the contact time in the row can come from
// nothing but the receivedMs argument.
Step hello(int second) {
    Message m;
    m.kind = MessageKind::Hello;
    m.fields = {{u"machine"_s, u"PC1"_s}, {u"program"_s, u"2.0"_s}};
    return {u"PC1"_s, m, kT0 + second * 1000, true};
}

// Flattens a row into one line, so that a single comparison covers the state, the student, the
// progress and the contact, and a failure prints both rows whole.
QString describe(const MachineRow& r) {
    // The first arg() call fills %1 to %8 in one pass. Each later call replaces the lowest marker
    // still left, so the chain has to follow the order of the numbers: swapping two calls would
    // swap their values in the text. In %14% the last sign is literal.
    return u"%1 %2 run %3, %4 (%5 %6) %7 %8, q %9 of %10, answered %11, %12 s, left %13, "
           "%14%, file %15, contact %16"_s
               .arg(r.machine, stateText(r.state), r.run.left(2), r.student, r.className, r.number,
                    r.testCode, r.theme)
               .arg(r.question)
               .arg(r.questions)
               .arg(r.answered)
               .arg(r.elapsedSeconds)
               .arg(r.remainingSeconds)
               .arg(r.percent)
               .arg(r.resultFile.isEmpty() ? u"-"_s : r.resultFile)
               .arg((r.lastContactMs - kT0) / 1000);
}

// The steps are given in order of arrival, which need not be the order in which things happened.
// nowSecond is when the view is drawn, and together with the last contact it decides whether the
// row counts as silent.
struct Case {
    const char* name;
    std::vector<Step> steps;
    int nowSecond;
    QString row; // describe() of the one row
};

const QString kAna = u"Ана Петрова"_s;

} // namespace

// The silence limit is pinned from both sides: with the last contact at 20, a row drawn at 49 (29
// seconds) is still answering and one drawn at 50 (30 seconds) is without contact. Finished and
// interrupted rows are exempt, and keep their state even when drawn at 4000. A result file makes a
// run finished whether it comes before or after the end; an end without one is an interruption.
TEST(Roster, EventsMakeTheMachinesRow) {
    const auto s = [](const char* text) { return QString::fromUtf8(text); };
    // Old news must refresh the contact and nothing else. When event 2 arrives again at 41 after
    // event 3, the row keeps question 2 and 40 s while the contact moves to 41. An earlier run is
    // told apart by its start time, not its arrival: run a0 started at 0 and comes in after b1,
    // which started at 100, so b1 keeps the row.
    const std::vector<Case> cases = {
        {"a start fills who and what",
         {started(kRunA, 1, 0, kAna)},
         1,
         s("PC1 започнал run a0, Ана Петрова (10б 7) MNOZH Множества, q 0 of 20, answered 0, "
           "0 s, left 600, -1%, file -, contact 0")},
        {"a test without a time limit has no time left",
         {started(kRunA, 1, 0, kAna, 0)},
         1,
         s("PC1 започнал run a0, Ана Петрова (10б 7) MNOZH Множества, q 0 of 20, answered 0, "
           "0 s, left -1, -1%, file -, contact 0")},
        {"moving on without an answer is still the start",
         {started(kRunA, 1, 0, kAna), progress(kRunA, 2, 5, event::kMoved, 1, 0, 5, 595)},
         6,
         s("PC1 започнал run a0, Ана Петрова (10б 7) MNOZH Множества, q 1 of 20, answered 0, "
           "5 s, left 595, -1%, file -, contact 5")},
        {"answers count, the percent shows when the student sees it",
         {started(kRunA, 1, 0, kAna), progress(kRunA, 2, 5, event::kMoved, 1, 0, 5, 595),
          progress(kRunA, 3, 20, event::kAnswered, 1, 1, 20, 580, 100),
          progress(kRunA, 4, 21, event::kMoved, 2, 1, 21, 579)},
         22,
         s("PC1 отговаря run a0, Ана Петрова (10б 7) MNOZH Множества, q 2 of 20, answered 1, "
           "21 s, left 579, 100%, file -, contact 21")},
        {"the evaluation gives the percent, the result file the end",
         {started(kRunA, 1, 0, kAna), progress(kRunA, 2, 20, event::kAnswered, 1, 1, 20, 580),
          other(kRunA, 3, 30, event::kEvaluated, {{u"percent"_s, 85}, {u"grade"_s, u"5"_s}}),
          result(kRunA, 4, 31), ended(kRunA, 5, 31, ending::kExitMenu)},
         400,
         s("PC1 приключил run a0, Ана Петрова (10б 7) MNOZH Множества, q 1 of 20, answered 1, "
           "20 s, left 580, 85%, file MNOZH07.CSV, contact 31")},
        {"a result file after the end still finishes the run",
         {started(kRunA, 1, 0, kAna), progress(kRunA, 2, 20, event::kAnswered, 1, 1, 20, 580),
          ended(kRunA, 3, 30, ending::kExitMenu), result(kRunA, 4, 30)},
         31,
         s("PC1 приключил run a0, Ана Петрова (10б 7) MNOZH Множества, q 1 of 20, answered 1, "
           "20 s, left 580, -1%, file MNOZH07.CSV, contact 30")},
        {"an end without a result file is an interruption",
         {started(kRunA, 1, 0, kAna), progress(kRunA, 2, 20, event::kAnswered, 1, 1, 20, 580),
          ended(kRunA, 3, 600, ending::kTestTime)},
         601,
         s("PC1 прекъснат run a0, Ана Петрова (10б 7) MNOZH Множества, q 1 of 20, answered 1, "
           "20 s, left 580, -1%, file -, contact 600")},
        {"a program that died is interrupted",
         {started(kRunA, 1, 0, kAna), progress(kRunA, 2, 20, event::kAnswered, 1, 1, 20, 580),
          ended(kRunA, 3, 900, ending::kInterrupted)},
         901,
         s("PC1 прекъснат run a0, Ана Петрова (10б 7) MNOZH Множества, q 1 of 20, answered 1, "
           "20 s, left 580, -1%, file -, contact 900")},
        {"a running machine not heard from is without contact",
         {started(kRunA, 1, 0, kAna), progress(kRunA, 2, 20, event::kAnswered, 1, 1, 20, 580)},
         50,
         s("PC1 без връзка run a0, Ана Петрова (10б 7) MNOZH Множества, q 1 of 20, answered 1, "
           "20 s, left 580, -1%, file -, contact 20")},
        {"just before the silence counts it is still answering",
         {started(kRunA, 1, 0, kAna), progress(kRunA, 2, 20, event::kAnswered, 1, 1, 20, 580)},
         49,
         s("PC1 отговаря run a0, Ана Петрова (10б 7) MNOZH Множества, q 1 of 20, answered 1, "
           "20 s, left 580, -1%, file -, contact 20")},
        {"a machine that comes back continues its row with its clocks",
         {started(kRunA, 1, 0, kAna), progress(kRunA, 2, 20, event::kAnswered, 1, 1, 20, 580),
          beat(kRunA, 90, 88, 512, 2)},
         91,
         s("PC1 отговаря run a0, Ана Петрова (10б 7) MNOZH Множества, q 2 of 20, answered 1, "
           "88 s, left 512, -1%, file -, contact 90")},
        {"a run heard from only by its beats stays in contact",
         {started(kRunA, 1, 0, kAna), beat(kRunA, 25, 25, 575, 1), beat(kRunA, 50, 50, 550, 1)},
         79,
         s("PC1 започнал run a0, Ана Петрова (10б 7) MNOZH Множества, q 1 of 20, answered 0, "
           "50 s, left 550, -1%, file -, contact 50")},
        {"a machine silent after its interruption stays interrupted",
         {started(kRunA, 1, 0, kAna), ended(kRunA, 2, 10, ending::kInterrupted)},
         4000,
         s("PC1 прекъснат run a0, Ана Петрова (10б 7) MNOZH Множества, q 0 of 20, answered 0, "
           "0 s, left 600, -1%, file -, contact 10")},
        {"its hello alone brings it back",
         {started(kRunA, 1, 0, kAna), hello(100)},
         101,
         s("PC1 започнал run a0, Ана Петрова (10б 7) MNOZH Множества, q 0 of 20, answered 0, "
           "0 s, left 600, -1%, file -, contact 100")},
        {"a finished machine that goes quiet stays finished",
         {started(kRunA, 1, 0, kAna), result(kRunA, 2, 31), ended(kRunA, 3, 31, ending::kAutoEnd)},
         4000,
         s("PC1 приключил run a0, Ана Петрова (10б 7) MNOZH Множества, q 0 of 20, answered 0, "
           "0 s, left 600, -1%, file MNOZH07.CSV, contact 31")},
        {"a new run on the machine replaces the row's run",
         {started(kRunA, 1, 0, kAna), progress(kRunA, 2, 20, event::kAnswered, 1, 1, 20, 580, 100),
          result(kRunA, 3, 31), ended(kRunA, 4, 31, ending::kExitMenu),
          started(kRunB, 1, 100, u"Борис Илиев"_s, 0)},
         101,
         s("PC1 започнал run b1, Борис Илиев (10б 7) MNOZH Множества, q 0 of 20, answered 0, "
           "0 s, left -1, -1%, file -, contact 100")},
        {"an earlier run's outbox sent after the new start leaves the new run alone",
         {started(kRunB, 1, 100, u"Борис Илиев"_s), started(kRunA, 1, 0, kAna),
          progress(kRunA, 2, 20, event::kAnswered, 1, 1, 20, 580), result(kRunA, 3, 30),
          ended(kRunA, 4, 101, ending::kInterrupted)},
         102,
         s("PC1 започнал run b1, Борис Илиев (10б 7) MNOZH Множества, q 0 of 20, answered 0, "
           "0 s, left 600, -1%, file -, contact 101")},
        {"an event sent again does not take the row back",
         {started(kRunA, 1, 0, kAna), progress(kRunA, 2, 20, event::kAnswered, 1, 1, 20, 580),
          progress(kRunA, 3, 40, event::kAnswered, 2, 2, 40, 560),
          progress(kRunA, 2, 41, event::kAnswered, 1, 1, 20, 580)},
         42,
         s("PC1 отговаря run a0, Ана Петрова (10б 7) MNOZH Множества, q 2 of 20, answered 2, "
           "40 s, left 560, -1%, file -, contact 41")},
        {"a beat of another run keeps only the contact",
         {started(kRunB, 1, 100, u"Борис Илиев"_s), beat(kRunA, 110, 300, 10, 9)},
         111,
         s("PC1 започнал run b1, Борис Илиев (10б 7) MNOZH Множества, q 0 of 20, answered 0, "
           "0 s, left 600, -1%, file -, contact 110")},
    };
    for (const Case& c : cases) {
        // A fresh roster for each case, since rows are kept per machine and the cases all use PC1.
        Roster roster;
        for (const Step& step : c.steps) {
            // Events go through apply(), hellos and beats through contact(). The second may
            // refresh a row but does not create one, as the next test checks.
            if (step.beat)
                roster.contact(step.machine, step.message, step.receivedMs);
            else
                roster.apply(step.machine, step.message, step.receivedMs);
        }
        // The time is passed in, so silence can be tested without waiting: the cases at 49 and 50
        // replay the same steps and differ in this argument alone.
        const QList<MachineRow> rows = roster.rows(kT0 + c.nowSecond * 1000);
        // Stops before rows[0] is read if there is no row. It also checks that a second run on the
        // same machine takes over the row instead of adding another.
        ASSERT_EQ(rows.size(), 1) << c.name;
        EXPECT_EQ(describe(rows[0]), c.row) << c.name;
    }
}

// Numbers inside names compare by value and letter case is ignored: pc1 comes first, PC2 before
// PC10, where a plain text comparison would put PC10 ahead of PC2. PC02b counts as 2 and follows
// PC2 because of its tail, and the Cyrillic name comes after the Latin ones. The names are applied
// in a different order, so insertion order cannot pass.
TEST(Roster, RowsComeInTheLabsOrderAndOnlyForMachinesWithARun) {
    Roster roster;
    for (const char* name : {"PC10", "PC2", "pc1", "PC02b", "Учител"}) {
        // The message itself says PC1 and the same run each time. The five separate rows show that
        // a row is keyed by the machine name given to apply(), not by the field inside the event.
        Step s = started(kRunA, 1, 0, kAna);
        roster.apply(QString::fromUtf8(name), s.message, s.receivedMs);
    }
    // A word from a machine that started nothing makes no row.
    roster.contact(u"PC3"_s, hello(1).message, kT0 + 1000);
    QStringList order;
    for (const MachineRow& r : roster.rows(kT0 + 2000))
        order << r.machine;
    EXPECT_EQ(order, QStringList({u"pc1"_s, u"PC2"_s, u"PC02b"_s, u"PC10"_s, u"Учител"_s}));
}
