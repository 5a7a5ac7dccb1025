/*
 * Runs the izpit-results commands that work with a lab's database: receive takes in results over
 * the network, summary and questions print tables, and export writes the stored files into a
 * folder. isLabCommand tells the caller whether the arguments belong here; runLabCommand then
 * parses them again, refuses wrong options and passes the rest to receive, printTable or
 * exportResults. Each of these opens the store for itself and returns the program's exit code,
 * with results going to out and problems to err. The only changing state outside the functions is
 * endAsked, set by the signal handler and polled by receive.
 */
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
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

#include <csignal>
#include <memory>
#include <optional>
#include <utility>

namespace izpit::lab {

namespace {

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Set by SIGINT or SIGTERM; the receiver's loop looks at it and ends.
volatile std::sig_atomic_t endAsked = 0;

// A signal can interrupt the program at any instruction, so the handler only sets a flag; calling
// Qt from here would not be allowed. It has C linkage as a handler passed to std::signal.
extern "C" void askToEnd(int) {
    endAsked = 1;
}

// Ctrl+C is noticed within about a tenth of a second.
constexpr int kLookForEndMs = 100;

// The arguments split into options, command and paths. One set of options serves all the commands,
// so each command must itself refuse the ones it has no use for. The option objects are kept as
// members because later code asks the parser about them by object and not by a retyped name.
struct Parsed {
    QCommandLineParser parser;
    // A plain option rather than the parser's built-in help, so runLabCommand decides what to
    // print and when.
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};
    // Has two meanings: the lab's file for receive, the lab's name for summary and questions.
    QCommandLineOption lab{QStringLiteral("lab"), QString(), QStringLiteral("ФАЙЛ")};
    QCommandLineOption database{QStringLiteral("database"), QString(), QStringLiteral("ФАЙЛ")};
    QCommandLineOption port{QStringLiteral("port"), QString(), QStringLiteral("N")};
    QCommandLineOption show{QStringLiteral("show"), QString(), QStringLiteral("ЧАСТ")};
    QCommandLineOption className{QStringLiteral("class"), QString(), QStringLiteral("КЛАС")};
    QCommandLineOption test{QStringLiteral("test"), QString(), QStringLiteral("КОД")};
    QCommandLineOption from{QStringLiteral("from"), QString(), QStringLiteral("ДАТА")};
    QCommandLineOption to{QStringLiteral("to"), QString(), QStringLiteral("ДАТА")};
    bool ok = false;
    QString command;
    QStringList paths;

    explicit Parsed(const QStringList& args) {
        // Reads "-lab" as "--lab"; by default Qt would take it as the three short options l, a and
        // b.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({help, lab, database, port, show, className, test, from, to});
        // The parser takes the first string for the program's name and skips it, so args must hold
        // only what follows that name. parse reports failure through ok, where process would print
        // a message and end the program itself.
        ok = parser.parse(QStringList{QStringLiteral("izpit-results")} + args);
        paths = parser.positionalArguments();
        // Leaves only the command's own arguments in paths: "summary --database b.db d1 d2" gives
        // the command "summary" and the paths d1 and d2.
        if (!paths.isEmpty()) command = paths.takeFirst();
    }
};

QString usage() {
    return s(u"Начин на използване: izpit-results receive --lab ФАЙЛ [--database БАЗА] "
             u"[--port N]\n"
             u"                     izpit-results summary --database БАЗА [ИЗБОР] [ПЪТ...]\n"
             u"                     izpit-results questions --database БАЗА [ИЗБОР] [ПЪТ...]\n"
             u"                     izpit-results export --database БАЗА ПАПКА\n"
             u"ИЗБОР: [--lab ИМЕ] [--class КЛАС] [--test КОД] [--from ГГГГ-ММ-ДД] "
             u"[--to ГГГГ-ММ-ДД]\n");
}

// Returns the exit code, so a caller can refuse the arguments in a single return statement.
int wrongUsage(QTextStream& err, const QString& problem) {
    err << QStringLiteral("izpit-results: ") << problem << u'\n' << usage();
    err.flush();
    return tally::kWrongUsage;
}

// Flushes after each line: receive runs for hours, and its messages must show at once even when
// the stream is buffered.
void line(QTextStream& stream, const QString& text) {
    stream << text << u'\n';
    stream.flush();
}

// Each arg call fills the lowest marker still left, so the calls must stay in the order of %1 to
// %9 in the text.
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

// Blocks until Ctrl+C or SIGTERM. The arguments are checked before any file is opened, so a wrong
// command line leaves nothing behind. Needs an existing QCoreApplication for its event loop.
int receive(const Parsed& p, QTextStream& out, QTextStream& err) {
    if (!p.paths.isEmpty())
        return wrongUsage(err, s(u"receive не чете файлове и папки: %1").arg(p.paths[0]));
    if (!p.parser.isSet(p.lab))
        return wrongUsage(err, s(u"receive иска --lab ФАЙЛ: файла LAB.TOML на класа, в който е "
                                 u"ключът му"));
    // 0 stands for "no --port given". Typed values under 1 are refused below, so the two cannot be
    // confused.
    quint16 port = 0;
    if (p.parser.isSet(p.port)) {
        bool number = false;
        // "abc" and "-1" fail the conversion, while 70000 converts and is stopped by the range
        // test; only then is the value narrowed to 16 bits.
        const uint value = p.parser.value(p.port).toUInt(&number);
        if (!number || value < 1 || value > 65535)
            return wrongUsage(err, s(u"след --port се очаква число от 1 до 65535, а не „%1“")
                                       .arg(p.parser.value(p.port)));
        port = quint16(value);
    }
    const QString labPath = p.parser.value(p.lab);
    QFile labFile(labPath);
    // A file that cannot be opened gets a message that points to --lab; faults inside it come from
    // parseLabFile with their line and column.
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
    // Must be asked before the store is opened, as opening may create the file. The answer decides
    // whether a failed start may delete it again.
    const bool newDatabase = !QFile::exists(databasePath);
    LabStore::Opened opened = LabStore::open(databasePath);
    if (!opened.store) {
        line(err, QStringLiteral("izpit-results: ") + opened.error);
        return tally::kReadFault;
    }
    LabStore& store = *opened.store;
    // Built on the store and therefore declared after it: at the end of the function the receiver
    // goes first.
    auto receiver = std::make_unique<LabReceiver>(*read.lab, store);
    if (!receiver->listen(QHostAddress::Any, port)) {
        line(err, QStringLiteral("izpit-results: ") + receiver->error());
        receiver.reset();
        // The store is closed before its files are removed, and only after the receiver that was
        // given a reference to it. The "-wal" and "-shm" files are SQLite's companions to a
        // database and go together with it. A database that was there before is left alone.
        opened.store.reset();
        // A receiver that never started leaves no empty database to be taken for a lab's.
        if (newDatabase)
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(databasePath + QString::fromLatin1(suffix));
        return tally::kReadFault;
    }
    const QString shownDatabase = QDir::toNativeSeparators(databasePath);
    // A lab without a name gives an empty string, so the sentence below drops the quotes as well
    // as the name.
    const QString lab = read.lab->name.isEmpty() ? QString() : s(u" „%1“").arg(read.lab->name);
    // The port is asked of the receiver because the local one is 0 when --port was not given.
    line(out, s(u"Приемникът на класа%1 слуша на порт %2 и записва в %3. Спира с Ctrl+C.")
                  .arg(lab)
                  .arg(receiver->port())
                  .arg(shownDatabase));
    QObject::connect(
        receiver.get(), &LabReceiver::eventStored,
        [&out](const QString& machine, const Message& event, qint64) {
            // Other events, such as moved or answered, print nothing; only a result file is worth
            // a line to the teacher.
            if (event.type != QString::fromUtf16(event::kResult)) return;
            line(out, s(u"Записан резултат: %1 %2")
                          .arg(machine, event.fields.value(QStringLiteral("file")).toString()));
        });
    qint64 failures = 0;
    QObject::connect(receiver.get(), &LabReceiver::countersChanged, [&] {
        // The signal can come for another counter too. Comparing with the last number seen prints
        // a line only when store failures have changed, one line even if the number rose by
        // several.
        if (receiver->counters().storeFailures == failures) return;
        failures = receiver->counters().storeFailures;
        line(err, s(u"izpit-results: базата %1 не прие записа (%2); нищо не е потвърдено и "
                    u"машините ще го изпратят отново. Проверете мястото на диска и правата.")
                      .arg(shownDatabase, store.lastError()));
    });
    // Cleared before the handlers are set: a flag left from an earlier call would end this one at
    // once, and clearing it afterwards could lose a Ctrl+C pressed in between.
    endAsked = 0;
    std::signal(SIGINT, askToEnd);
    std::signal(SIGTERM, askToEnd);
    QTimer lookForEnd;
    // The flag is read inside the event loop, where calling quit is allowed, unlike in the
    // handler.
    QObject::connect(&lookForEnd, &QTimer::timeout, [] {
        if (endAsked) QCoreApplication::quit();
    });
    lookForEnd.start(kLookForEndMs);
    QCoreApplication::exec();
    // From here a second Ctrl+C has its usual effect and ends the program even if the last lines
    // hang.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    // The receiver still exists here, so its counters cover the whole session. Being stopped by
    // the user is the normal end and gives code 0.
    line(out, countersLine(receiver->counters()));
    return 0;
}

// Which runs summary and questions print: a run's own class, test and date (the day its file
// arrived, or was written for a folder's), and the lab for the database's runs.
struct RunFilter {
    // An empty class or test and an invalid date mean that nothing was asked about them.
    QString lab, className, test;
    QDate from, to;
    // Kept apart from the text because an empty lab name is a real question: --lab "" asks for the
    // runs of labs that have no name.
    bool byLab = false;

    // labs gives the lab of each stored run by its path. It need be filled only when byLab is set.
    bool matches(const tally::ResultRun& r, const QHash<QString, QString>& labs) const {
        // A file that cannot be read is said whatever is asked: it might be one of them.
        if (r.kind == tally::RunKind::Unreadable) return true;
        // Letter case and outer spaces do not count, so " 8б" and "8Б" are the same class.
        const auto same = [](const QString& a, const QString& b) {
            return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
        };
        // A run read from a folder has no entry in labs and drops out when a lab is asked for.
        // Without the contains test its missing entry would read as an empty name and match --lab
        // "".
        if (byLab && (!labs.contains(r.path) || !same(labs.value(r.path), lab))) return false;
        if (!className.isEmpty() && !same(r.className, className)) return false;
        if (!test.isEmpty() && !same(r.testCode, test)) return false;
        if (from.isValid() || to.isValid()) {
            // A run without a time cannot be placed on any day, so it is left out once a date is
            // asked for.
            if (!r.fileTime.isValid()) return false;
            const QDate day = r.fileTime.date();
            // Both ends are included: --from and --to with the same date keep that whole day.
            if ((from.isValid() && day < from) || (to.isValid() && day > to)) return false;
        }
        return true;
    }
};

// The filter the options ask for, or the problem with one of them.
std::optional<RunFilter> runFilter(const Parsed& p, QString& problem) {
    RunFilter f;
    f.byLab = p.parser.isSet(p.lab);
    f.lab = p.parser.value(p.lab);
    f.className = p.parser.value(p.className);
    f.test = p.parser.value(p.test);
    // Pairs each option with the field it fills, so both dates get the same check and the message
    // can name the right option.
    for (const auto& [option, date] : {std::pair{&p.from, &f.from}, std::pair{&p.to, &f.to}}) {
        if (!p.parser.isSet(*option)) continue;
        const QString text = p.parser.value(*option);
        *date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        // Catches another format such as 14.03.2025 as well as a day that does not exist, such as
        // 2025-02-30.
        if (!date->isValid()) {
            problem = s(u"след --%1 се очаква дата ГГГГ-ММ-ДД (например 2025-03-14), а не „%2“")
                          .arg(option->names().constFirst(), text);
            return std::nullopt;
        }
    }
    // The same day at both ends is allowed; only a reversed range, which could match nothing, is
    // refused.
    if (f.from.isValid() && f.to.isValid() && f.from > f.to) {
        problem = s(u"--from %1 е след --to %2: няма ден между тях")
                      .arg(p.parser.value(p.from), p.parser.value(p.to));
        return std::nullopt;
    }
    return f;
}

// Leaves --lab out, because receive needs that option with its other meaning; exportResults tests
// it separately.
bool filterAsked(const Parsed& p) {
    for (const QCommandLineOption* o : {&p.className, &p.test, &p.from, &p.to})
        if (p.parser.isSet(*o)) return true;
    return false;
}

// Prints the table of summary or questions over the runs of the database and of the paths given.
// runLabCommand has already made sure that --database has a value.
int printTable(const Parsed& p, QTextStream& out, QTextStream& err) {
    if (p.parser.isSet(p.port)) return wrongUsage(err, s(u"--port е за receive"));
    QString problem;
    const std::optional<RunFilter> filter = runFilter(p, problem);
    if (!filter) return wrongUsage(err, problem);
    const LabStore::Opened opened = LabStore::openExisting(p.parser.value(p.database));
    if (!opened.store) {
        line(err, QStringLiteral("izpit-results: ") + opened.error);
        return tally::kReadFault;
    }
    tally::Collection c = collectRunsWithStore(*opened.store, p.paths);
    QHash<QString, QString> labs; // a stored run's path: its lab
    // The keys must be built by storedRunPath, since matches looks a run up by its path. Without
    // --lab the map stays empty and is not consulted.
    if (filter->byLab)
        for (const StoredResult& r : opened.store->results())
            labs.insert(storedRunPath(*opened.store, r.machine, r.fileName), r.lab);
    // Filtering comes before the table is made, so anything a table counts covers the chosen runs
    // alone.
    c.runs.removeIf([&](const tally::ResultRun& r) { return !filter->matches(r, labs); });
    out << tally::tabSeparated(p.command == u"summary" ? tally::runsTable(c.runs)
                                                       : tally::questionsTable(c.runs));
    // Flushed before the messages about unreadable files, so on a shared terminal the table comes
    // first. The messages go to err and do not mix with the tab-separated rows.
    out.flush();
    int code = 0;
    for (const tally::ResultRun& r : c.runs) {
        // Unreadable runs pass every filter in matches, so each is named here and turns the exit
        // code into a read fault, though the table was printed.
        if (r.kind != tally::RunKind::Unreadable) continue;
        err << QStringLiteral("izpit-results: ") + r.path + u": " + tally::kindText(r) + u'\n';
        code = tally::kReadFault;
    }
    err.flush();
    return code;
}

// Longest name written, in characters: far below what any file system takes.
constexpr int kMaxNameChars = 120;

// A name a machine gave as one file's or folder's name on any system: no separator, no drive,
// nothing Windows refuses or changes, never "." or "..".
QString safeName(const QString& name) {
    // For example "8А/1: тест." becomes "8А_1_ тест": the slash and the colon are replaced and the
    // last dot is dropped.
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name)
        safe += c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c) ? QChar(u'_') : c;
    // Windows drops trailing dots and spaces, which would make two names one.
    while (safe.endsWith(u'.') || safe.endsWith(u' '))
        safe.chop(1);
    // Shortens the middle and keeps the extension: 130 characters ending in ".json" are cut to
    // 115, and the 5 of the extension bring them to 120. A suffix of more than 8 characters is not
    // treated as an extension and is cut with the rest.
    if (safe.size() > kMaxNameChars) {
        const QString suffix = QFileInfo(safe).suffix();
        const QString ext = suffix.size() <= 8 ? u'.' + suffix : QString();
        safe.truncate(kMaxNameChars - ext.size());
        // The cut counts UTF-16 units and may fall inside a surrogate pair; the half left over is
        // dropped.
        if (safe.back().isHighSurrogate()) safe.chop(1);
        safe += ext;
    }
    // Names made only of dots and spaces, ".." among them, have lost everything by now and become
    // "_", so they cannot name the folder itself or its parent.
    if (safe.isEmpty()) return QStringLiteral("_");
    // Devices on Windows, whatever follows their name.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Only the part before the first dot is compared: "con.txt" becomes "_con.txt", while
    // "console.txt" stays as it is.
    if (device.match(safe.section(u'.', 0, 0).trimmed()).hasMatch()) safe.prepend(u'_');
    return safe;
}

// A file that cannot be opened gives the same empty bytes as an empty one, so the result alone
// does not tell the two apart.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Where a result goes: with there set nothing needs writing, otherwise path was free when it was
// looked at.
struct Destination {
    QString path;
    bool there = false; // a file with these very bytes is there already
};

// The name in the folder, or "name (2).ext", "name (3).ext"... past files with other bytes.
Destination destination(const QDir& folder, const QString& name, const QByteArray& bytes) {
    const QFileInfo info(name);
    // The number goes before the last extension: "a.b.json" gives "a.b (2).json". A name such as
    // ".json" has no base, so it is kept whole and becomes ".json (2)".
    const QString base = info.completeBaseName().isEmpty() ? name : info.completeBaseName();
    const QString ext = info.completeBaseName().isEmpty() || info.suffix().isEmpty()
                            ? QString()
                            : u'.' + info.suffix();
    // Ends at the first name that is free or already holds these bytes. If "run.json" has other
    // content and "run (2).json" has this one, the second is returned as already there, so
    // exporting again adds no copies.
    for (int n = 1;; ++n) {
        const QString path =
            folder.filePath(n == 1 ? name : s(u"%1 (%2)%3").arg(base).arg(n).arg(ext));
        const QFileInfo there(path);
        // A link to a missing target does not "exist" for Qt, so it is tested separately and
        // counts as a taken name.
        if (!there.exists() && !there.isSymLink()) return {path, false};
        // The sizes are compared first, which spares reading files that cannot be equal. A link is
        // passed over even when its target has the same bytes.
        if (there.isFile() && !there.isSymLink() && there.size() == bytes.size() &&
            contents(path) == bytes)
            return {path, true};
    }
}

// Writes the whole file or nothing, with the time it arrived.
QString writeWhole(const QString& path, const QByteArray& bytes, qint64 receivedMs) {
    // QSaveFile writes to a temporary file and puts it in place on commit, so a full disk leaves
    // nothing half-written under the final name. The returned text is empty on success.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return f.errorString();
    QFile written(path);
    // Append opens the file without emptying it, which WriteOnly alone would do. The time matters
    // because --from and --to judge a folder's files by it. A time that cannot be set is not
    // reported: the content is already whole.
    if (receivedMs > 0 && written.open(QIODevice::Append))
        written.setFileTime(QDateTime::fromMSecsSinceEpoch(receivedMs),
                            QFileDevice::FileModificationTime);
    return {};
}

// Writes each stored file to lab/machine/file under the given folder. Trouble with one file is
// told and counted and the loop goes on, while a store or folder that cannot be used ends the
// command at once.
int exportResults(const Parsed& p, QTextStream& out, QTextStream& err) {
    if (p.parser.isSet(p.lab) || p.parser.isSet(p.port) || filterAsked(p))
        return wrongUsage(err, s(u"export записва всички файлове от базата; --lab, --port, "
                                 u"--class, --test, --from и --to не се използват с него"));
    if (p.paths.size() != 1)
        return wrongUsage(
            err, p.paths.isEmpty()
                     ? s(u"export иска папка, в която да запише файловете")
                     : s(u"export записва в една папка, а са посочени %1").arg(p.paths.size()));
    const QString folder = p.paths[0];
    const QString shownFolder = QDir::toNativeSeparators(folder);
    const LabStore::Opened opened = LabStore::openExisting(p.parser.value(p.database));
    if (!opened.store) {
        line(err, QStringLiteral("izpit-results: ") + opened.error);
        return tally::kReadFault;
    }
    // Succeeds also when the folder is already there.
    if (!QDir().mkpath(folder)) {
        line(err, s(u"izpit-results: папката %1 не може да се създаде: по пътя ѝ има файл или "
                    u"нямате право да пишете там. Посочете друга папка.")
                      .arg(shownFolder));
        return tally::kReadFault;
    }
    const QList<StoredResult> results = opened.store->results();
    // Asked before the list is used, because an empty list could otherwise pass for a database
    // without files.
    if (!opened.store->lastError().isEmpty()) {
        line(err, s(u"izpit-results: файловете от базата %1 не се четат: %2")
                      .arg(QDir::toNativeSeparators(p.parser.value(p.database)),
                           opened.store->lastError()));
        return tally::kReadFault;
    }
    // The folder must exist by now, as canonicalFilePath gives an empty string for a missing one.
    // The closing slash keeps "/out2" from passing as a place inside "/out".
    const QString root = QFileInfo(folder).canonicalFilePath() + u'/';
    // Each result adds to exactly one of the three, so together they give the number of stored
    // files.
    int written = 0, there = 0, failed = 0;
    for (const StoredResult& r : results) {
        // A lab file may have no name; so had every run stored before the lab was kept.
        const QString labFolder = r.lab.isEmpty() ? s(u"без име") : safeName(r.lab);
        // Two machines whose names differ only in replaced characters, such as "a/b" and "a_b",
        // share a folder; destination still keeps their differing files apart.
        const QString relative = labFolder + u'/' + safeName(r.machine);
        const QDir dir(root + relative);
        // Only tells and counts the failure; the caller must still continue with the next result.
        const auto fail = [&](const QString& why) {
            ++failed;
            line(err, s(u"izpit-results: %1 от %2 не е записан в %3: %4")
                          .arg(r.fileName, r.machine, QDir::toNativeSeparators(dir.path()), why));
        };
        // A link already in the folder could lead out of it: looked at before anything is made
        // through it, and again after.
        const auto leadsOut = [&root](const QString& path) {
            // A path that does not exist yet leads nowhere and passes. A link with a missing
            // target has an empty canonical path, which does not start with root, so it counts as
            // leading out.
            const QFileInfo info(path);
            return (info.exists() || info.isSymLink()) &&
                   !QString(info.canonicalFilePath() + u'/').startsWith(root);
        };
        // The lab's folder is tested as well as the machine's, because creating the inner folder
        // would already follow a link in the outer one.
        if (leadsOut(root + labFolder) || leadsOut(dir.path())) {
            fail(s(u"папката води извън %1").arg(shownFolder));
            continue;
        }
        if (!QDir().mkpath(dir.path())) {
            fail(s(u"папката не може да се създаде"));
            continue;
        }
        if (leadsOut(dir.path())) {
            fail(s(u"папката води извън %1").arg(shownFolder));
            continue;
        }
        const Destination d = destination(dir, safeName(r.fileName), r.bytes);
        if (d.there) {
            ++there;
            continue;
        }
        if (const QString why = writeWhole(d.path, r.bytes, r.receivedMs); !why.isEmpty()) {
            fail(why);
            continue;
        }
        ++written;
        line(out, s(u"Записан %1").arg(QDir::toNativeSeparators(d.path)));
    }
    line(out, s(u"Файлове с резултати в %1: записани %2, вече там със същото съдържание %3, "
                u"незаписани %4.")
                  .arg(shownFolder)
                  .arg(written)
                  .arg(there)
                  .arg(failed));
    // One failure is enough for an error code even if the other files were written. Running the
    // command again finds those in place and tries the failed ones anew.
    return failed > 0 ? tally::kReadFault : 0;
}

} // namespace

// summary and questions belong here only with --database; without it they are left to the caller.
// Faulty options do not matter yet, as runLabCommand reports them.
bool isLabCommand(const QStringList& args) {
    const Parsed p(args);
    if (p.command == u"receive" || p.command == u"export") return true;
    return (p.command == u"summary" || p.command == u"questions") && p.parser.isSet(p.database);
}

// Meant to follow the general help text, so it begins with an empty line. The synopsis comes from
// usage, which wrongUsage prints too, so a change there reaches both.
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
             u"             и в базата, се брои веднъж. ИЗБОРЪТ оставя само опитите на класа\n"
             u"             (лабораторията) --lab с това име, на учениците от --class, по теста\n"
             u"             --test, получени (за файл: записани) от --from до --to включително;\n"
             u"             файл, който не се чете, се съобщава винаги.\n"
             u"  export     записва всеки файл с резултати от базата байт по байт, както е\n"
             u"             пристигнал, в ПАПКА/<клас>/<машина>/<файл>; имена, които не стават\n"
             u"             за файл, се поправят, а файл с друго съдържание под същото име не се\n"
             u"             презаписва: новият получава „ (2)“ в името.\n"
             u"  БАЗА е файл на SQLite или адрес postgresql://ПОТРЕБИТЕЛ@СЪРВЪР[:ПОРТ]/БАЗА;\n"
             u"             паролата не се пише в адреса: libpq я взима от ~/.pgpass\n"
             u"             (PGPASSFILE).\n");
}

// The caller must have asked isLabCommand first: a command that is neither receive nor export ends
// in printTable, which treats everything but summary as questions.
int runLabCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    const Parsed p(args);
    // As for the other commands: help, whatever else was typed.
    if (p.parser.isSet(p.help)) {
        out << tally::helpText() << labHelpText();
        out.flush();
        return 0;
    }
    // Comes before the test of ok, because the parser fails for unknown options too and the
    // message about a missing value would then be wrong.
    if (const QStringList unknown = p.parser.unknownOptionNames(); !unknown.isEmpty())
        return wrongUsage(err, s(u"непозната настройка --%1").arg(unknown[0]));
    // Anything else the parser refuses is an option without its value.
    if (!p.ok)
        return wrongUsage(err, s(u"на --lab, --database, --port, --class, --test, --from или "
                                 u"--to липсва стойността: --lab ФАЙЛ (или ИМЕ), --database "
                                 u"БАЗА, --port N, --class КЛАС, --test КОД, --from ГГГГ-ММ-ДД"));
    if (p.parser.isSet(p.show)) return wrongUsage(err, s(u"--show е за прозореца"));
    if (p.command == u"receive") {
        if (filterAsked(p))
            return wrongUsage(err, s(u"--class, --test, --from и --to са за summary и questions"));
        // receive may go without --database and then uses the default path, but an option given
        // with an empty value is refused.
        if (p.parser.isSet(p.database) && p.parser.value(p.database).isEmpty())
            return wrongUsage(err, s(u"след --database се очаква файл"));
        return receive(p, out, err);
    }
    // An option that was not given has an empty value as well, so this also stops an export
    // without --database.
    if (p.parser.value(p.database).isEmpty())
        return wrongUsage(err, s(u"след --database се очаква файл"));
    if (p.command == u"export") return exportResults(p, out, err);
    return printTable(p, out, err);
}

} // namespace izpit::lab
