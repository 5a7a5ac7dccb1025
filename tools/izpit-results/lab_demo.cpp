// izpit-lab-demo: a made-up lab of 30 machines on the shipped test, for looking at the live view
// of izpit-results. Not used by the tests.
//   izpit-lab-demo prepare LABFILE DATABASE PORT   a lab file, and the machines gone quiet
//                                                  stored as a receiver would have stored them
//   izpit-lab-demo play LABFILE                    the other machines, through the receiver of
//                                                  izpit-results --lab LABFILE; runs until killed

#include "content/loader.h"
#include "lab_machine.h"
#include "labfile/lab_file.h"
#include "labreceive/store.h"
#include "sample_runs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QTimer>
#include <memory>

using namespace izpit;
using namespace izpit::lab;
using namespace Qt::Literals::StringLiterals;

namespace {

// Boys' and girls' names take turns, a boy's at each even index. studentName() relies on this
// order to match the ending of the last name, so a name added here must keep the turns.
const char16_t* const kFirstNames[] = {
    u"Иван",      u"Мария",  u"Георги",   u"Елена",  u"Петър",     u"Йоана", u"Никола",
    u"Десислава", u"Стефан", u"Виктория", u"Калоян", u"Радостина", u"Борис", u"Теодора"};
// The boys' forms; studentName() appends the ending for a girl.
const char16_t* const kLastNames[] = {u"Петров",  u"Иванов",  u"Димитров", u"Георгиев",
                                      u"Стоянов", u"Николов", u"Тодоров",  u"Колев"};

// kindOf() names machines up to this number, and runId() pads the numbers to two digits.
constexpr int kMachines = 30;
constexpr int kQuestions = 21;
// In seconds, as are the elapsed and remaining times of playedRun().
constexpr int kTestLimit = 30 * 60;

// How a machine's run goes in the demonstration. prepare() stores the Silent machines and play()
// connects the others, so the two commands never share a machine.
enum class Kind { Started, Answering, Finished, Silent, Interrupted };

// Which machine shows what: most answer, some have finished, a few are quiet or broke off.
Kind kindOf(int machine) {
    // Three machines are silent, two interrupted, eight finished and three only started, which
    // leaves 14 of the 30 answering.
    switch (machine) {
    case 7:
    case 18:
    case 25:
        return Kind::Silent;
    case 12:
    case 22:
        return Kind::Interrupted;
    case 3:
    case 9:
    case 14:
    case 17:
    case 20:
    case 26:
    case 28:
    case 30:
        return Kind::Finished;
    case 5:
    case 11:
    case 24:
        return Kind::Started;
    default:
        return Kind::Answering;
    }
}

// The hello, the started event and the stored rows must all use this one name, or a machine would
// not be the same throughout.
QString machineName(int machine) {
    return QStringLiteral("PC%1").arg(machine);
}

// An odd i gives a girl: (i * 3) % 14 is odd just when i is, which picks from the girls' places in
// kFirstNames. For i = 1 that is first name 3 and last name 5, Елена Николова. The pairs repeat
// only after 56, so 30 machines get 30 different names.
QString studentName(int i) {
    const QString last = QString::fromUtf16(kLastNames[(i * 5) % 8]);
    const bool girl = i % 2 == 1;
    return QString::fromUtf16(kFirstNames[(i * 3) % 14]) + u' ' + (girl ? last + u'а' : last);
}

// The two-digit number sixteen times over, 32 characters: machine 7 gets 0707 and so on. The same
// machine gets the same id in each start of the program.
QString runId(int machine) {
    return QStringLiteral("%1").arg(machine, 2, 10, QLatin1Char('0')).repeated(16);
}

// A machine's run as a list of events, its clock starting at startMs.
struct Played {
    // The id that each of the events carries too.
    QString run;
    QList<Message> events;
};

// Packs one event of a run. The caller counts seq, from 1 and without gaps, and gives at in
// milliseconds since the epoch.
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

// Builds the whole run at once from the machine's number and its start, with nothing random, so a
// machine plays the same run each time. The order is started, moved to question 1, an answered and
// a moved for each answer, then the ending its kind calls for.
Played playedRun(int machine, const ContentStore& content, qint64 startMs) {
    Played p;
    p.run = runId(machine);
    const Kind kind = kindOf(machine);
    // A few machines run the test without its time limit.
    const int limit = machine % 6 == 0 ? 0 : kTestLimit;
    qint64 seq = 0;
    const QCborMap started = {{u"machine"_s, machineName(machine)},
                              {u"code"_s, u"MNOZH"_s},
                              {u"theme"_s, u"Множества"_s},
                              {u"name"_s, studentName(machine)},
                              {u"number"_s, QString::number(machine)},
                              {u"class"_s, u"10б"_s},
                              {u"questions"_s, kQuestions},
                              {u"total"_s, kQuestions},
                              {u"testLimit"_s, limit},
                              {u"questionLimit"_s, 0},
                              {u"showPercent"_s, false}};
    p.events << event(p.run, ++seq, u"started", started, startMs);
    // Interrupted runs break off after 4 to 8 answers and the unfinished others after 3 to 17,
    // always short of the 21. Machine 1 has 3 + 7 % 15 = 10 answers, machine 12 has 4 + 2 = 6.
    const int answered = kind == Kind::Started       ? 0
                         : kind == Kind::Finished    ? kQuestions
                         : kind == Kind::Interrupted ? 4 + machine % 5
                                                     : 3 + (machine * 7) % 15;
    int elapsed = 0;
    // Each call moves the run's clock on by 8 to 37 seconds; machine 1 at position 1 adds 8 + 20 %
    // 30 = 28. A finished run makes 42 calls, so at most 1554 seconds pass and a run with the 1800
    // second limit never runs out. Without a limit, remaining is -1, which the live view takes as
    // a sign to show the elapsed time.
    const auto progress = [&](const char16_t* type, int position, int count) {
        elapsed += 8 + (machine * 13 + position * 7) % 30;
        const QCborMap f = {{u"position"_s, position},
                            {u"content"_s, position},
                            {u"answered"_s, count},
                            {u"elapsed"_s, elapsed},
                            {u"remaining"_s, limit > 0 ? limit - elapsed : -1}};
        p.events << event(p.run, ++seq, type, f, startMs + elapsed * 1000);
    };
    progress(u"moved", 1, 0);
    for (int k = 1; k <= answered; ++k) {
        progress(u"answered", k, k);
        // After the last question there is nowhere to move to.
        if (k < kQuestions) progress(u"moved", k + 1, k);
    }
    if (kind == Kind::Finished) {
        tally::sample::Run run;
        run.name = studentName(machine);
        run.number = QString::number(machine);
        run.className = u"10б"_s;
        for (int k = 1; k <= kQuestions; ++k) {
            tally::sample::Answer a;
            a.marks = tally::sample::rightMarks(content, k);
            // Turns the right marks round to get some wrong answers, unless the pattern reads the
            // same both ways. Machine 3 has this at questions 5, 10, 15 and 20, machines 20 and 30
            // at every question.
            if ((k * machine) % 5 == 0) std::reverse(a.marks.begin(), a.marks.end());
            a.seconds = 15 + (machine * k) % 50;
            run.answers << a;
        }
        ConfigSettings settings;
        settings.values[cfg::MandatoryCount] = kQuestions;
        settings.grades = {{50, u"Среден (3.00)"_s},
                           {63, u"Добър (4.00)"_s},
                           {75, u"Много добър (5.00)"_s},
                           {88, u"Отличен (6.00)"_s}};
        const qint64 at = startMs + elapsed * 1000;
        p.events << event(p.run, ++seq, u"evaluated", {}, at);
        p.events << event(p.run, ++seq, u"result",
                          {{u"file"_s, tally::sample::fileName(content, run)},
                           {u"bytes"_s, tally::sample::finishedFile(content, settings, run)}},
                          at);
        // Stays the last event of the run, because play() looks at the last one to know which
        // machines need no more beats.
        p.events << event(p.run, ++seq, u"ended", {{u"how"_s, u"exit"_s}}, at);
    } else if (kind == Kind::Interrupted) {
        p.events << event(p.run, ++seq, u"ended",
                          {{u"how"_s, machine % 2 == 0 ? u"lost"_s : u"time"_s}},
                          startMs + elapsed * 1000);
    }
    return p;
}

// Writes the lab file first, since both the receiver and play() read it, then fills the database
// with the silent machines' runs. main() has checked that args holds all five entries.
int prepare(const QStringList& args, QTextStream& err, const ContentStore& content) {
    const QString labPath = args[2];
    const QString database = args[3];
    const quint16 port = quint16(args[4].toUInt());
    QDir().mkpath(QFileInfo(labPath).path());
    QFile f(labPath);
    if (!f.open(QIODevice::WriteOnly) ||
        !f.write(writeLabFile(newLab(u"127.0.0.1"_s, port, u"Кабинет 12"_s)))) {
        err << "cannot write " << labPath << '\n';
        return 1;
    }
    LabStore::Opened opened = LabStore::open(database);
    if (!opened.store) {
        err << opened.error << '\n';
        return 1;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<Incoming> batch;
    for (int m = 1; m <= kMachines; ++m) {
        if (kindOf(m) != Kind::Silent) continue;
        // Gone quiet some while ago, in the middle of the test.
        const qint64 quietFor = (40 + m * 7) * 1000;
        // The test began 20 minutes ago, but the events count as received only quietFor ago: 89
        // seconds for machine 7, 166 for 18 and 215 for 25.
        const Played p = playedRun(m, content, now - 20 * 60 * 1000);
        for (const Message& e : p.events)
            batch << Incoming{machineName(m), e, now - quietFor};
    }
    if (!opened.store->store(batch)) {
        err << "cannot store the quiet machines\n";
        return 1;
    }
    return 0;
}

// Connects one PlayedMachine for each machine that is not silent and queues its whole run. The key
// and port come from the lab file, so the receiver must use the same file.
int play(const QStringList& args, QTextStream& err, const ContentStore& content) {
    QFile f(args[2]);
    // A file that does not open gives an empty result, which the check below reports like one that
    // does not parse.
    const LabFileRead read =
        f.open(QIODevice::ReadOnly) ? parseLabFile(f.readAll(), args[2]) : LabFileRead{};
    if (!read.lab) {
        err << "no lab file " << args[2] << ": " << read.error << '\n';
        return 1;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Held by pointer because a PlayedMachine cannot be copied and its socket's handlers keep its
    // address.
    std::vector<std::unique_ptr<PlayedMachine>> machines;
    // runs[i] belongs to machines[i]. The silent machines are in neither, so i is not the
    // machine's number.
    std::vector<Played> runs;
    for (int m = 1; m <= kMachines; ++m) {
        if (kindOf(m) == Kind::Silent) continue;
        // The runs began 12 to 20 minutes ago, so that the machines do not all show the same time.
        const Played p = playedRun(m, content, now - (12 + m % 9) * 60 * 1000);
        auto machine =
            std::make_unique<PlayedMachine>(read.lab->key, machineName(m), read.lab->port);
        for (const Message& e : p.events)
            machine->send(e);
        runs.push_back(p);
        machines.push_back(std::move(machine));
    }
    // The running machines' beats, as the sender keeps them in contact.
    QTimer beats;
    QObject::connect(&beats, &QTimer::timeout, [&] {
        for (std::size_t i = 0; i < machines.size(); ++i) {
            // There is always a last event, as playedRun() begins every run with two. Its fields
            // are sent again unchanged, so a beat reports no progress.
            const Message& last = runs[i].events.last();
            if (last.type == u"ended") continue;
            machines[i]->beat(runs[i].run, last.fields, QDateTime::currentMSecsSinceEpoch());
        }
    });
    beats.start(5000);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    const QString command = args.value(1);
    // The program's own name counts as the first argument. These sizes are what lets prepare() and
    // play() index args without checking.
    if (!(command == u"prepare" && args.size() == 5) && !(command == u"play" && args.size() == 3)) {
        err << "usage: izpit-lab-demo prepare LABFILE DATABASE PORT | play LABFILE\n";
        return 2;
    }
    const LoadedContent content = loadTestSource(QStringLiteral(IZPIT_SHIPPED_TEST));
    if (!content.ok()) {
        err << "the shipped test does not load\n";
        return 1;
    }
    return command == u"prepare" ? prepare(args, err, content.store)
                                 : play(args, err, content.store);
}
