#include "labreceive/lab_command_line.h"

#include "labfile/lab_file.h"
#include "labreceive/receiver.h"
#include "labreceive/store.h"
#include "results/command_line.h"
#include "results/statistics.h"
#include "results/table_io.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <csignal>
#include <memory>

namespace izpit::lab {

namespace {

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Set by SIGINT or SIGTERM; the receiver's loop looks at it and ends.
volatile std::sig_atomic_t endAsked = 0;

extern "C" void askToEnd(int) {
    endAsked = 1;
}

constexpr int kLookForEndMs = 100;

struct Parsed {
    QCommandLineParser parser;
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption lab{QStringLiteral("lab"), QString(), QStringLiteral("ФАЙЛ")};
    QCommandLineOption database{QStringLiteral("database"), QString(), QStringLiteral("ФАЙЛ")};
    QCommandLineOption port{QStringLiteral("port"), QString(), QStringLiteral("N")};
    QCommandLineOption show{QStringLiteral("show"), QString(), QStringLiteral("ЧАСТ")};
    bool ok = false;
    QString command;
    QStringList paths;

    explicit Parsed(const QStringList& args) {
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({help, lab, database, port, show});
        ok = parser.parse(QStringList{QStringLiteral("izpit-results")} + args);
        paths = parser.positionalArguments();
        if (!paths.isEmpty()) command = paths.takeFirst();
    }
};

QString usage() {
    return s(u"Начин на използване: izpit-results receive --lab ФАЙЛ [--database ФАЙЛ] "
             u"[--port N]\n"
             u"                     izpit-results summary --database ФАЙЛ [ПЪТ...]\n"
             u"                     izpit-results questions --database ФАЙЛ [ПЪТ...]\n");
}

int wrongUsage(QTextStream& err, const QString& problem) {
    err << QStringLiteral("izpit-results: ") << problem << u'\n' << usage();
    err.flush();
    return tally::kWrongUsage;
}

void line(QTextStream& stream, const QString& text) {
    stream << text << u'\n';
    stream.flush();
}

QString countersLine(const ReceiverCounters& c) {
    return s(u"Приемникът спря. Връзки: %1, събития: %2, нови файлове с резултати: %3; "
             u"отхвърлени връзки — повредени: %4, твърде големи: %5, с чужд ключ: %6, "
             u"мълчали: %7, над границата: %8; неуспешни записи в базата: %9.")
        .arg(c.connections)
        .arg(c.eventsStored)
        .arg(c.resultsStored)
        .arg(c.malformed)
        .arg(c.oversized)
        .arg(c.unauthenticated)
        .arg(c.timedOut)
        .arg(c.refused)
        .arg(c.storeFailures);
}

int receive(const Parsed& p, QTextStream& out, QTextStream& err) {
    if (!p.paths.isEmpty())
        return wrongUsage(err, s(u"receive не чете файлове и папки: %1").arg(p.paths[0]));
    if (!p.parser.isSet(p.lab))
        return wrongUsage(err, s(u"receive иска --lab ФАЙЛ: файла LAB.TOML на класа, в който е "
                                 u"ключът му"));
    quint16 port = 0;
    if (p.parser.isSet(p.port)) {
        bool number = false;
        const uint value = p.parser.value(p.port).toUInt(&number);
        if (!number || value < 1 || value > 65535)
            return wrongUsage(err, s(u"след --port се очаква число от 1 до 65535, а не „%1“")
                                       .arg(p.parser.value(p.port)));
        port = quint16(value);
    }
    const QString labPath = p.parser.value(p.lab);
    QFile labFile(labPath);
    if (!labFile.open(QIODevice::ReadOnly)) {
        line(err, s(u"izpit-results: файлът на лабораторията %1 не може да се отвори (%2). "
                    u"Посочете с --lab файла LAB.TOML от папката TEST на класа.")
                      .arg(QDir::toNativeSeparators(labPath),
                           labFile.exists() ? s(u"няма права за четене?") : s(u"няма го")));
        return tally::kReadFault;
    }
    const LabFileRead read = parseLabFile(labFile.readAll(), QDir::toNativeSeparators(labPath));
    if (!read.lab) {
        line(err, QStringLiteral("izpit-results: ") + read.error);
        return tally::kReadFault;
    }
    const QString databasePath =
        p.parser.isSet(p.database) ? p.parser.value(p.database) : defaultDatabasePath();
    const bool newDatabase = !QFile::exists(databasePath);
    LabStore::Opened opened = LabStore::open(databasePath);
    if (!opened.store) {
        line(err, QStringLiteral("izpit-results: ") + opened.error);
        return tally::kReadFault;
    }
    LabStore& store = *opened.store;
    auto receiver = std::make_unique<LabReceiver>(*read.lab, store);
    if (!receiver->listen(QHostAddress::Any, port)) {
        line(err, QStringLiteral("izpit-results: ") + receiver->error());
        receiver.reset();
        opened.store.reset();
        // A receiver that never started leaves no empty database to be taken for a lab's.
        if (newDatabase)
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(databasePath + QString::fromLatin1(suffix));
        return tally::kReadFault;
    }
    const QString shownDatabase = QDir::toNativeSeparators(databasePath);
    const QString lab = read.lab->name.isEmpty() ? QString() : s(u" „%1“").arg(read.lab->name);
    line(out, s(u"Приемникът на класа%1 слуша на порт %2 и записва в %3. Спира с Ctrl+C.")
                  .arg(lab)
                  .arg(receiver->port())
                  .arg(shownDatabase));
    QObject::connect(
        receiver.get(), &LabReceiver::eventStored,
        [&out](const QString& machine, const Message& event, qint64) {
            if (event.type != QString::fromUtf16(event::kResult)) return;
            line(out, s(u"Записан резултат: %1 %2")
                          .arg(machine, event.fields.value(QStringLiteral("file")).toString()));
        });
    qint64 failures = 0;
    QObject::connect(receiver.get(), &LabReceiver::countersChanged, [&] {
        if (receiver->counters().storeFailures == failures) return;
        failures = receiver->counters().storeFailures;
        line(err, s(u"izpit-results: базата %1 не прие записа (%2); нищо не е потвърдено и "
                    u"машините ще го изпратят отново. Проверете мястото на диска и правата.")
                      .arg(shownDatabase, store.lastError()));
    });
    endAsked = 0;
    std::signal(SIGINT, askToEnd);
    std::signal(SIGTERM, askToEnd);
    QTimer lookForEnd;
    QObject::connect(&lookForEnd, &QTimer::timeout, [] {
        if (endAsked) QCoreApplication::quit();
    });
    lookForEnd.start(kLookForEndMs);
    QCoreApplication::exec();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    line(out, countersLine(receiver->counters()));
    return 0;
}

int printTable(const Parsed& p, QTextStream& out, QTextStream& err) {
    if (p.parser.isSet(p.lab) || p.parser.isSet(p.port))
        return wrongUsage(err, s(u"--lab и --port са за receive"));
    const LabStore::Opened opened = LabStore::openExisting(p.parser.value(p.database));
    if (!opened.store) {
        line(err, QStringLiteral("izpit-results: ") + opened.error);
        return tally::kReadFault;
    }
    const tally::Collection c = collectRunsWithStore(*opened.store, p.paths);
    out << tally::tabSeparated(p.command == u"summary" ? tally::runsTable(c.runs)
                                                       : tally::questionsTable(c.runs));
    out.flush();
    int code = 0;
    for (const tally::ResultRun& r : c.runs) {
        if (r.kind != tally::RunKind::Unreadable) continue;
        err << QStringLiteral("izpit-results: ") + r.path + u": " + tally::kindText(r) + u'\n';
        code = tally::kReadFault;
    }
    err.flush();
    return code;
}

} // namespace

bool isLabCommand(const QStringList& args) {
    const Parsed p(args);
    if (p.command == u"receive") return true;
    return (p.command == u"summary" || p.command == u"questions") && p.parser.isSet(p.database);
}

QString labHelpText() {
    return s(u"\n"
             u"Класът на живо (файлът LAB.TOML, който izpit-setup lab записва в TEST):\n") +
           usage() +
           s(u"\n"
             u"  receive    приема резултатите и хода на опитите от машините на класа, докато\n"
             u"             не бъде спрян (Ctrl+C); всяко събитие и всеки файл с резултати се\n"
             u"             записват в базата, преди машината да получи потвърждение. За всеки\n"
             u"             записан файл извежда ред. --lab е файлът на класа (ключът му),\n"
             u"             --port сменя порта от файла, --database — базата (иначе тази в\n"
             u"             папката с данни на потребителя).\n"
             u"  summary, questions с --database  четат опитите от базата, както от папка;\n"
             u"             посочените папки и файлове се четат заедно с нея, а файл, който е\n"
             u"             и в базата, се брои веднъж.\n");
}

int runLabCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    const Parsed p(args);
    // As for the other commands: help, whatever else was typed.
    if (p.parser.isSet(p.help)) {
        out << tally::helpText() << labHelpText();
        out.flush();
        return 0;
    }
    if (const QStringList unknown = p.parser.unknownOptionNames(); !unknown.isEmpty())
        return wrongUsage(err, s(u"непозната настройка --%1").arg(unknown[0]));
    // Anything else the parser refuses is an option without its value.
    if (!p.ok)
        return wrongUsage(err, s(u"на --lab, --database или --port липсва стойността: --lab ФАЙЛ, "
                                 u"--database ФАЙЛ, --port N"));
    if (p.parser.isSet(p.show)) return wrongUsage(err, s(u"--show е за прозореца"));
    if (p.command == u"receive") {
        if (p.parser.isSet(p.database) && p.parser.value(p.database).isEmpty())
            return wrongUsage(err, s(u"след --database се очаква файл"));
        return receive(p, out, err);
    }
    if (p.parser.value(p.database).isEmpty())
        return wrongUsage(err, s(u"след --database се очаква файл"));
    return printTable(p, out, err);
}

} // namespace izpit::lab
