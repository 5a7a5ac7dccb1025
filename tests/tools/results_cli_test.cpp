// The command line of izpit-results, run as the teacher runs it.
#include "lab/lab_client.h"
#include "lab/pg_test_server.h"
#include "labfile/lab_file.h"
#include "results/command_line.h"
#include "results_files.h"
#include "support/eventually.h"
#include "support/process_run.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTcpServer>
#include <span>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace izpit;
using namespace izpit::testing;

namespace {

using Output = ProcessOutput;

// Starts the built program as a process of its own, so a check sees what a shell would: exit code,
// standard output and standard error. It takes the program's path from IZPIT_RESULTS_EXE, a macro
// the build has to define.
Output run(const QStringList& args) {
    return runProcess(QStringLiteral(IZPIT_RESULTS_EXE), args);
}

// Every file under a folder with its size and time, to see that nothing was written there.
QStringList snapshot(const QString& folder) {
    QStringList files;
    // Folders are listed beside files because creating or deleting an entry changes its folder's
    // time, so a temporary file that came and went still shows. Hidden takes in dot files.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        files << fi.filePath() + u' ' + QString::number(fi.size()) + u' ' +
                     fi.lastModified().toString(Qt::ISODateWithMs);
    }
    // QDirIterator promises no order; sorting lets two snapshots be compared as plain lists.
    files.sort();
    return files;
}

} // namespace

// Runs both commands over the class folder and compares whole headings but just the start of one
// data line. The snapshots taken before and after show that reading results changes nothing in the
// teacher's folder.
TEST(ResultsCommandLine, SummaryAndQuestionsPrintTheTables) {
    const ClassFolder f;
    const QStringList before = snapshot(f.dir.path());
    const struct {
        const char* command;
        QStringList paths;
        // The rows do not count the heading. The whole folder gives exit code 1 because it also
        // holds a file that cannot be read, while the single classes give 0.
        int rows, code;
        const char* header;
        // Matched as a prefix, so a line may stop before the columns that vary, such as the path.
        // In the questions case 5 runs at 40.0, 40.0 and 20.0 per cent are 2 right, 2 wrong and 1
        // unanswered.
        const char* line; // one line the output holds
    } cases[] = {
        {"summary",
         {f.dir.path()},
         ClassFolder::kFiles,
         1,
         "Име\tКлас\t№ в клас\tТест\t%\tОценка\tСекунди\tОтговорени\tВерни\tГрешни\tПодсказки\t"
         "Обяснения\tФайл\tДата\tСъстояние\tАргументи",
         "Zo? ?мега\t9а\t2\tPROBA\t42\tСлаб (2.00)\t"},
        {"summary",
         {f.path(u8("11в"))},
         1,
         0,
         nullptr,
         "Ана Иванова\t11в\t1\tPROBA\t0\tСлаб (2.00)\t0\t0\t0\t0\t0\t0\t"},
        {"questions",
         {f.path(u8("10б")), f.path(u8("11в")), f.path(u8("9а Ωμέγα"))},
         21 + 6,
         0,
         "Тест\tВъпрос\tОтговаряли\tВерни %\tГрешни %\tБез отговор %\tСр. секунди\tПодсказка\t"
         "Помощ\tОбяснение\tДискриминация",
         "PROBA\t3\t5\t40.0\t40.0\t20.0\t9.2\t0\t0\t1\t1.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Output o = run(QStringList{QString::fromLatin1(c.command)} + c.paths);
        EXPECT_EQ(o.exitCode, c.code) << o.err.toStdString();
        QStringList lines = o.out.split(u'\n');
        // Splitting text that ends in a newline leaves an empty last piece. Taking it off checks
        // that ending and keeps it out of the row count below, hence an ASSERT.
        ASSERT_EQ(lines.takeLast(), QString()); // every line ends
        EXPECT_EQ(lines.size(), 1 + c.rows);
        // A null heading means this case does not compare it; the same command's heading is
        // checked in another case.
        if (c.header) {
            EXPECT_EQ(lines.value(0), u8(c.header));
        }
        const bool found = std::any_of(lines.begin(), lines.end(),
                                       [&](const QString& l) { return l.startsWith(u8(c.line)); });
        EXPECT_TRUE(found) << o.out.toStdString();
    }
    EXPECT_EQ(snapshot(f.dir.path()), before);
}

// One unreadable file must not hide the rest. The damaged file, the missing one and a good one go
// in one call, and each problem has to show on standard error with its path and reason.
TEST(ResultsCommandLine, AFileThatCannotBeReadIsNamedWithItsReason) {
    const ClassFolder f;
    const QString damaged = f.path(QStringLiteral("lab/TEST/PROBA06.CSV"));
    const QString missing = f.path(QStringLiteral("lab/TEST/PROBA99.CSV"));
    const Output o = run({QStringLiteral("summary"), damaged, missing,
                          f.path(QStringLiteral("lab/TEST/PROBA05.CSV"))});
    EXPECT_EQ(o.exitCode, 1);
    // Four newlines are the heading and three rows, as many as the paths given: a file that cannot
    // be read still takes up a row.
    EXPECT_EQ(o.out.count(u'\n'), 4);
    EXPECT_TRUE(o.out.contains(u8("\tпрекъснат (започнат 03-14-2025 09:30:00)\t")));
    EXPECT_TRUE(o.out.contains(u8("не се чете: ред 8: файлът свършва насред ред")));
    const QStringList errors = o.err.split(u'\n', Qt::SkipEmptyParts);
    // The messages are indexed next, so a wrong count has to end the test here. Their order
    // follows the arguments: damaged first, then missing.
    ASSERT_EQ(errors.size(), 2) << o.err.toStdString();
    EXPECT_EQ(errors[0], QString(u8("izpit-results: ") + damaged +
                                 u8(": не се чете: ред 8: файлът свършва насред ред")));
    EXPECT_EQ(errors[1], QString(u8("izpit-results: ") + missing +
                                 u8(": не се чете: няма такъв файл или папка")));
}

#ifndef _WIN32
// A name the system's encoding cannot hold once ended the program before it printed anything.
TEST(ResultsCommandLine, ANameInAnotherEncodingIsListedAndTheRestPrinted) {
    const ClassFolder f;
    // The name is put together as bytes because a QString would not keep bytes that are not UTF-8.
    // The literal is split after \xc0 since a hex escape swallows the hex digits after it, and the
    // 0 and 9 of "09.CSV" would join it.
    const QByteArray raw = QFile::encodeName(f.path(u8("11в/TEST"))) + "/\xcf\xd0\xce\xc1\xc0"
                                                                       "09.CSV";
    // One check covers both calls: when open fails it gives -1, and close(-1) fails too.
    ASSERT_EQ(::close(::open(raw.constData(), O_CREAT | O_WRONLY, 0644)), 0);
    // The odd file is deleted straight after this run, before an ASSERT can leave the test early.
    const Output o = run({QStringLiteral("summary"), f.path(u8("11в"))});
    ::unlink(raw.constData());
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.out.contains(u8("Ана Иванова\t11в\t1\tPROBA\t"))) << o.out.toStdString();
    const QStringList errors = o.err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(errors.size(), 1) << o.err.toStdString();
    // Just the end of the message is compared, which leaves open how the bytes that are not UTF-8
    // are shown.
    EXPECT_TRUE(errors[0].endsWith(u8("09.CSV: не се чете: името на файла не е в UTF-8 и той не "
                                      "може да се отвори: преименувайте го")))
        << errors[0].toStdString();
}
#endif

// Covers the two ways a call ends before any work: help, with exit code 0 and text on standard
// output, and a wrong command line, with exit code 2 and text on standard error. In both the other
// stream stays empty.
TEST(ResultsCommandLine, HelpAndWrongUsage) {
    // This output is the reference: the calls below that mix help with other arguments must print
    // exactly the same text.
    const Output help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* part :
         {"Начин на използване: izpit-results summary ПЪТ...", "izpit-results questions ПЪТ...",
          "дискриминация", "27%", "Кодове на изхода"})
        EXPECT_TRUE(help.out.contains(u8(part))) << part;
    EXPECT_TRUE(help.err.isEmpty());
    const ClassFolder f;
    const QString path = f.path(u8("11в"));
    // Asked for anywhere, even beside a mistake, help is all that is done.
    for (const QStringList& args :
         {QStringList{QStringLiteral("-h")},
          QStringList{QStringLiteral("summary"), path, QStringLiteral("--help")},
          QStringList{QStringLiteral("--csv"), QStringLiteral("-h")},
          QStringList{QStringLiteral("--show"), QStringLiteral("charts"),
                      QStringLiteral("--help")}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const Output o = run(args);
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_EQ(o.out, help.out);
        EXPECT_TRUE(o.err.isEmpty()) << o.err.toStdString();
    }
    // Compared letter by letter with standard error, so a change to the program's short usage has
    // to be made here as well.
    const QString usage = u8("Начин на използване: izpit-results summary ПЪТ...\n"
                             "                     izpit-results questions ПЪТ...\n"
                             "                     izpit-results [--show runs|questions|charts] "
                             "[ПЪТ...]\n"
                             "                     izpit-results --help\n");
    const struct {
        QStringList args;
        const char* err; // the line after "izpit-results: "
        // True for a command without a path; the other mistakes get their one line alone, and the
        // exact comparison below fails if the usage is added to them.
        bool usage;      // the usage follows it
    } cases[] = {
        {{QStringLiteral("summary")}, "не е посочен файл или папка", true},
        {{QStringLiteral("questions")}, "не е посочен файл или папка", true},
        {{QStringLiteral("--show"), QStringLiteral("всичко")},
         "след --show се очаква runs, questions или charts",
         false},
        {{path, QStringLiteral("--show")},
         "след --show се очаква runs, questions или charts",
         false},
        {{QStringLiteral("--show"), QStringLiteral("charts"), QStringLiteral("--show"),
          QStringLiteral("all")},
         "след --show се очаква runs, questions или charts",
         false},
        {{QStringLiteral("--csv")}, "непозната настройка --csv", false},
        {{QStringLiteral("--csv=1"), path}, "непозната настройка --csv", false},
        // A mistyped option opens no window on a file of its name.
        {{QStringLiteral("-x")}, "непозната настройка -x", false},
        {{QStringLiteral("-shw"), QStringLiteral("charts")}, "непозната настройка -shw", false},
        // Nor is it read as a file by the commands.
        {{QStringLiteral("summary"), QStringLiteral("--csv"), path},
         "непозната настройка --csv",
         false},
        {{QStringLiteral("questions"), path, QStringLiteral("-x")},
         "непозната настройка -x",
         false},
        {{QStringLiteral("summary"), QStringLiteral("--show"), QStringLiteral("charts"), path},
         "--show не се използва със summary и questions",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Output o = run(c.args);
        // Exit code 2 means the command line was wrong; 1, as in the tests above, means that some
        // input could not be read.
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_EQ(o.err, u8("izpit-results: ") + u8(c.err) + u'\n' + (c.usage ? usage : QString()));
        EXPECT_TRUE(o.out.isEmpty());
    }
}

// Calls the parser inside the test process instead of starting the program, because most of these
// arguments ask for the window.
TEST(ResultsCommandLine, TheArgumentsNameTheCommandThePathsAndTheFirstPage) {
    using Kind = tally::Request::Kind;
    const QString a = QStringLiteral("a"), b = QStringLiteral("b");
    // Among the rules held here: the later of two --show options wins, --show=questions equals the
    // form in two words, and a lone "-" is a path and not an option.
    const struct {
        QStringList args;
        Kind kind;
        QStringList paths;
        // Null for summary and questions, where the page is not compared.
        const char* page; // for the window
    } cases[] = {
        {{}, Kind::Window, {}, "runs"},
        {{a, b}, Kind::Window, {a, b}, "runs"},
        {{QStringLiteral("--show"), QStringLiteral("charts"), a}, Kind::Window, {a}, "charts"},
        {{a, QStringLiteral("--show=questions")}, Kind::Window, {a}, "questions"},
        {{QStringLiteral("--show"), QStringLiteral("questions"), QStringLiteral("--show"),
          QStringLiteral("charts")},
         Kind::Window,
         {},
         "charts"},
        // A command is the first word only; after "--" everything is a path.
        {{a, QStringLiteral("summary")}, Kind::Window, {a, QStringLiteral("summary")}, "runs"},
        {{QStringLiteral("--"), QStringLiteral("--show"), QStringLiteral("-h")},
         Kind::Window,
         {QStringLiteral("--show"), QStringLiteral("-h")},
         "runs"},
        {{QStringLiteral("-")}, Kind::Window, {QStringLiteral("-")}, "runs"},
        {{QStringLiteral("summary"), a, b}, Kind::Summary, {a, b}, nullptr},
        {{QStringLiteral("questions"), QStringLiteral("--"), QStringLiteral("-a")},
         Kind::Questions,
         {QStringLiteral("-a")},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const tally::Request r = tally::parseArguments(c.args);
        // The parser's own complaint is printed with a mismatch, which tells a refused command
        // line from one read as the wrong kind.
        EXPECT_EQ(r.kind, c.kind) << r.problem.toStdString();
        EXPECT_EQ(r.paths, c.paths);
        if (c.page) {
            EXPECT_EQ(r.page, QString::fromLatin1(c.page));
        }
    }
}

// --- The lab's commands ------------------------------------------------------------------------

namespace {

// Listening without a port number makes the system choose one. The probe closes when the function
// returns, which leaves the number for the receiver started later.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Empty pieces are skipped, so the final newline makes no row. Output without any text gives an
// empty list, and so does a table of a heading alone.
QStringList tableRows(const QString& out) {
    QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    if (!lines.isEmpty()) lines.removeFirst(); // the headings
    return lines;
}

// A row without its file, date and state: what a run is, wherever it was read from.
QString runOf(const QString& row) {
    // Keeps columns 0 to 11, from the name to the explanations. The last column, the arguments, is
    // dropped along with the three named above.
    return row.split(u'\t').mid(0, 12).join(u'\t');
}

// A call izpit-results refuses: its exit code and what its message on standard error says.
struct Refused {
    QStringList args;
    int code;
    // A part of the message, not the whole of it: usually the phrase, path or port number that
    // tells this refusal from the others.
    QString says;
};

// Shared by the lab tests. It checks the exit code, the program's name at the start of standard
// error and the telling part anywhere after that, so wording around that part may change freely.
void expectEachRefused(std::span<const Refused> cases) {
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Output o = run(c.args);
        EXPECT_EQ(o.exitCode, c.code);
        EXPECT_TRUE(o.err.startsWith(u8("izpit-results: "))) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(c.says)) << o.err.toStdString();
    }
}

// A lab of its own for one test: a new key, a port on this machine and a lab file on disk. The
// order of the fields matters, as the two paths are built from dir, which must exist first and is
// destroyed last.
struct LabFolder {
    QTemporaryDir dir;
    lab::LabFile lab = lab::newLab(QStringLiteral("127.0.0.1"), freePort(), u8("Кабинет 12"));
    QString labPath = dir.filePath(QStringLiteral("LAB.TOML"));
    // Just a path: the constructor makes neither the database nor its "data" folder. Tests use
    // this to see whether a command created something.
    QString database = dir.filePath(QStringLiteral("data/lab.sqlite"));
    LabFolder() { writeFile(labPath, lab::writeLabFile(lab)); }
};

} // namespace

// Takes one result the whole way: a real receiver process, a client sending over the network, the
// database, and then summary and questions reading that database. The stored run must come out
// equal to the file it was sent from.
TEST(ResultsCommandLine, ReceiveStoresWhatTheLabSendsAndSummaryReadsItAsAFolder) {
    const ClassFolder f;
    const LabFolder l;
    const QString file = f.path(u8("10б/TEST/PROBA07.CSV"));
    QProcess receiver;
    receiver.start(QStringLiteral(IZPIT_RESULTS_EXE),
                   {QStringLiteral("receive"), QStringLiteral("--lab"), l.labPath,
                    QStringLiteral("--database"), l.database, QStringLiteral("--port"),
                    QString::number(l.lab.port)});
    QString out;
    // Output may arrive in pieces, so each poll adds what is new to out and searches the whole.
    // Text that arrived early is therefore still found by a later call.
    const auto printed = [&](const QString& text) {
        return eventually([&] {
            out += QString::fromUtf8(receiver.readAllStandardOutput());
            return out.contains(text);
        });
    };
    // Clients may connect only after this line is printed; before it the port need not be open.
    ASSERT_TRUE(printed(u8("слуша на порт ") + QString::number(l.lab.port)))
        << out.toStdString() << receiver.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QDir::toNativeSeparators(l.database)));

    const QString id = runId(7);
    LabClient pc(l.lab.key, l.lab.port, QStringLiteral("PC07"));
    pc.send(makeEvent(id, 1, QString::fromUtf16(lab::event::kStarted)));
    pc.send(resultEvent(id, 2, QStringLiteral("PROBA07.CSV"), fileBytes(file)));
    // A second lab is made just for its key. This client reaches the right port with the wrong
    // key, and the receiver is expected to close the connection.
    LabClient stranger(lab::newLab(QStringLiteral("x"), 1).key, l.lab.port);
    stranger.send(makeEvent(runId(9), 1, QString::fromUtf16(lab::event::kStarted)));
    // Both outcomes are awaited before the receiver is stopped; otherwise the totals it prints at
    // the end could miss an event or the refused client.
    ASSERT_TRUE(eventually([&] { return pc.acks().size() == 2 && stranger.closed(); }));
    EXPECT_TRUE(printed(u8("Записан резултат: PC07 PROBA07.CSV\n")));
#ifndef _WIN32
    receiver.terminate(); // as systemd or Ctrl+C end it
    ASSERT_TRUE(receiver.waitForFinished(10000));
    EXPECT_EQ(receiver.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(receiver.exitCode(), 0);
    // Collects what was written after the last poll, including the closing line checked next.
    out += QString::fromUtf8(receiver.readAllStandardOutput());
    const QString last = out.split(u'\n', Qt::SkipEmptyParts).last();
    // The 2 connections are the PC and the stranger. The 2 events are the PC's start and result,
    // so the stranger's event is not among them and shows up just as one foreign key.
    for (const char* part : {"Връзки: 2", "събития: 2", "нови файлове с резултати: 1",
                             "с чужд ключ: 1", "неуспешни записи в базата: 0"})
        EXPECT_TRUE(last.contains(u8(part))) << part << ": " << last.toStdString();
#else
    // On Windows terminate() sends a window message instead of a signal, so the process is ended
    // outright here and its closing totals are not checked.
    receiver.kill();
    receiver.waitForFinished(10000);
#endif

    // The store as a folder: the same run; beside the folder it came from, counted once.
    const Output fromFile = run({QStringLiteral("summary"), file});
    const Output stored =
        run({QStringLiteral("summary"), QStringLiteral("--database"), l.database});
    EXPECT_EQ(stored.exitCode, 0) << stored.err.toStdString();
    ASSERT_EQ(tableRows(stored.out).size(), 1);
    // The ASSERT above makes index 0 valid for the stored row. For the other table value(0) gives
    // an empty string if there is no row, which fails the comparison without a crash.
    EXPECT_EQ(runOf(tableRows(stored.out)[0]), runOf(tableRows(fromFile.out).value(0)));
    // A stored file is shown as if the database were a folder: database, then machine, then file
    // name.
    EXPECT_TRUE(tableRows(stored.out)[0].contains(u8("lab.sqlite/PC07/PROBA07.CSV")))
        << stored.out.toStdString();
    const Output folder = run({QStringLiteral("summary"), f.path(u8("10б"))});
    const Output both = run(
        {QStringLiteral("summary"), QStringLiteral("--database"), l.database, f.path(u8("10б"))});
    // Compared with the plain folder's exit code and not with 0, so the check does not depend on
    // whether every file of the class can be read.
    EXPECT_EQ(both.exitCode, folder.exitCode);
    QStringList a = tableRows(folder.out), b = tableRows(both.out);
    // The place a run was read from may differ between the two tables, so it is cut away. The rows
    // are not sorted: their order has to agree too.
    std::transform(a.begin(), a.end(), a.begin(), runOf);
    std::transform(b.begin(), b.end(), b.begin(), runOf);
    // The class folder already holds the run that was stored. Had it been counted from both
    // places, the second table would be one row longer.
    EXPECT_EQ(b, a);
    const Output questions =
        run({QStringLiteral("questions"), QStringLiteral("--database"), l.database});
    EXPECT_EQ(questions.exitCode, 0);
    EXPECT_TRUE(questions.out.startsWith(u8("Тест\tВъпрос\t")));
    EXPECT_GT(tableRows(questions.out).size(), 0);
}

// Goes through calls that must be refused, then makes sure that none of them created a database
// and that help still wins over everything else.
TEST(ResultsCommandLine, LabCommandsSayWhatIsWrongAndWhere) {
    const LabFolder l;
    const QString damaged = l.dir.filePath(QStringLiteral("BROKEN.TOML"));
    // A key without a value is not valid TOML, so this file exists but cannot be parsed, unlike
    // the missing one.
    writeFile(damaged, "receiver = \n");
    const QString missing = l.dir.filePath(QStringLiteral("NOWHERE.TOML"));
    QTcpServer busy;
    // Stays open to the end of the test, so the call that is given this port finds it taken.
    ASSERT_TRUE(busy.listen(QHostAddress::Any));
    const QString r = QStringLiteral("receive"), labOption = QStringLiteral("--lab"),
                  db = QStringLiteral("--database"), port = QStringLiteral("--port");
    // Code 2 marks a command line that cannot be right; code 1 marks a sound one that failed on a
    // file, a database or a port. For code 1 the message must name the very path or port, in the
    // system's own notation for paths.
    const Refused cases[] = {
        {{r}, 2, u8("receive иска --lab ФАЙЛ")},
        {{r, labOption}, 2, u8("липсва стойността")},
        {{r, labOption, l.labPath, port, QStringLiteral("0")},
         2,
         u8("след --port се очаква число")},
        {{r, labOption, l.labPath, QStringLiteral("--bogus")},
         2,
         u8("непозната настройка --bogus")},
        {{r, labOption, l.labPath, QStringLiteral("PATH")}, 2, u8("receive не чете файлове")},
        {{r, labOption, missing}, 1, QDir::toNativeSeparators(missing)},
        {{r, labOption, damaged}, 1, QDir::toNativeSeparators(damaged)},
        {{r, labOption, l.labPath, db, l.dir.path()}, 1, QDir::toNativeSeparators(l.dir.path())},
        {{r, labOption, l.labPath, db, l.database, port, QString::number(busy.serverPort())},
         1,
         u8("порт ") + QString::number(busy.serverPort())},
        {{QStringLiteral("summary"), db, l.database}, 1, QDir::toNativeSeparators(l.database)},
        {{QStringLiteral("questions"), db, l.database, port, QStringLiteral("1")},
         2,
         u8("--port е за receive")},
    };
    expectEachRefused(cases);
    // Nothing was made where nothing could be stored.
    EXPECT_FALSE(QFile::exists(l.database));
    const Output help = run({QStringLiteral("--help")});
    EXPECT_TRUE(help.out.contains(u8("izpit-results receive --lab ФАЙЛ")));
    EXPECT_EQ(run({r, QStringLiteral("--help")}).out, help.out);
    // The database does not exist, yet the call prints help: -h is honoured before anything is
    // opened.
    EXPECT_EQ(run({QStringLiteral("summary"), db, l.database, QStringLiteral("-h")}).out, help.out);
}

namespace {

// izpit-results receive on a lab's database, until the test is done with it.
struct RunningReceiver {
    QProcess process;
    QString out;
    // Returns without waiting for the program to be ready. Call printed() with the listening line
    // before connecting a client.
    explicit RunningReceiver(const LabFolder& l) {
        process.start(QStringLiteral(IZPIT_RESULTS_EXE),
                      {QStringLiteral("receive"), QStringLiteral("--lab"), l.labPath,
                       QStringLiteral("--database"), l.database, QStringLiteral("--port"),
                       QString::number(l.lab.port)});
    }
    // Polls until the text has appeared and gives false when eventually() gives up. What was read
    // stays in out, ready for a failure message.
    bool printed(const QString& text) {
        return eventually([&] {
            out += QString::fromUtf8(process.readAllStandardOutput());
            return out.contains(text);
        });
    }
    // Runs on every way out of the scope, a failed ASSERT included. The wait after the kill lets
    // the process go before another one opens the same database.
    ~RunningReceiver() {
        process.kill();
        process.waitForFinished(10000);
    }
};

struct Sent {
    QString machine, file;
    QByteArray bytes;
};

// Each file from its machine as a run of its own, all stored before it returns.
void deliver(const LabFolder& l, const QList<Sent>& files) {
    // Declared before the clients, so it is destroyed after them: the connections go first, then
    // the receiver.
    RunningReceiver receiver(l);
    // An ASSERT returns just from this helper, which must therefore be void; the failure is still
    // recorded for the running test.
    ASSERT_TRUE(receiver.printed(u8("слуша на порт ")))
        << receiver.process.readAllStandardError().toStdString();
    // Kept to the end of the function, so that a connection stays open while the others are still
    // waiting for their answer.
    std::vector<std::unique_ptr<LabClient>> machines;
    for (qsizetype i = 0; i < files.size(); ++i) {
        machines.push_back(std::make_unique<LabClient>(l.lab.key, l.lab.port, files[i].machine));
        // A client is made per file, even when machine names repeat. The run numbers are 1, 2, 3
        // and so on, and start again at 1 in the next call, so two labs can send runs with the
        // same numbers.
        machines.back()->send(resultEvent(runId(int(i) + 1), 1, files[i].file, files[i].bytes));
    }
    // The destructor kills the receiver, so returning before all the acknowledgements are in could
    // lose files.
    const bool acked = eventually([&] {
        return std::all_of(machines.begin(), machines.end(),
                           [](const auto& m) { return m->acks().size() == 1; });
    });
    // Counted for the message alone: it tells a receiver that stored nothing from one that missed
    // a few files.
    qsizetype unacked = 0;
    for (const auto& m : machines)
        unacked += m->acks().isEmpty() ? 1 : 0;
    ASSERT_TRUE(acked) << unacked << " not stored: " << receiver.out.toStdString()
                       << receiver.process.readAllStandardError().toStdString();
}

// Every file under a folder, by its path inside it, with its bytes.
QMap<QString, QByteArray> filesUnder(const QString& folder) {
    // QMap keeps its keys in order, so the keys() of two maps can be compared directly.
    QMap<QString, QByteArray> files;
    // Folders are not listed, so an empty one goes unnoticed, and the walk does not descend into
    // linked folders. Hidden and System bring in leftovers that a plain listing would miss.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), fileBytes(path));
    }
    return files;
}

} // namespace

// The same lab commands on a SQLite file and on a database of the test's own on a PostgreSQL
// server (IZPIT_TEST_PG_URL).
class LabDatabase : public ::testing::TestWithParam<const char*> {
  protected:
    // Sqlite needs no preparation. For PostgreSQL the server object is made only when
    // postgresReady() agrees, and place() later reads the outcome from whether server_ is filled.
    void SetUp() override {
        if (std::string_view(GetParam()) != "postgresql") return;
        if (postgresReady()) server_.emplace();
    }
    // The lab's receivers store into the server when there is one: false when the case is to
    // end (PostgreSQL skipped or missing).
    bool place(LabFolder& l) const {
        // A SQLite case keeps the file path that LabFolder chose; a PostgreSQL case has it
        // replaced by the server's location, which then goes to --database in the same way.
        if (std::string_view(GetParam()) != "postgresql") return true;
        if (!server_) return false;
        l.database = server_->location();
        return true;
    }

  private:
    // Belongs to the fixture, so the database outlives the test body and the receivers and
    // commands run in it.
    std::optional<PostgresDatabase> server_;
};

// The parameter becomes the end of the test's name, as in LabDatabase.<test>/sqlite. GoogleTest
// allows just letters, digits and underscores there, so new values must keep to that.
INSTANTIATE_TEST_SUITE_P(ResultsCommandLine, LabDatabase, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

// Files by their path with any " (2)" left out, each name's bytes sorted: which of two files of
// one name arrived first is the network's business.
QMap<QString, QList<QByteArray>> byName(const QMap<QString, QByteArray>& files) {
    QMap<QString, QList<QByteArray>> names;
    // The number counts only right before the extension or at the end: "PC07/PROBA07 (2).CSV"
    // becomes "PC07/PROBA07.CSV", while a " (2)" at the end of a folder's name is left alone.
    static const QRegularExpression suffix(QStringLiteral(" \\(\\d+\\)(?=\\.[^./]*$|$)"));
    // remove() changes the string it is called on, so it works on a copy of the key. Names that
    // become equal gather their bytes in one list.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        names[QString(it.key()).remove(suffix)] << it.value();
    for (QList<QByteArray>& bytes : names)
        std::sort(bytes.begin(), bytes.end());
    return names;
}

// Sends files with awkward names from awkwardly named machines, exports them into a folder that
// already holds two files, and compares the result by names, bytes and times. A second export must
// then change nothing.
TEST_P(LabDatabase, ExportWritesEveryStoredFileAsItArrivedUnderSafeNames) {
    const ClassFolder f;
    LabFolder l;
    if (!place(l)) return;
    const QByteArray a = fileBytes(f.path(u8("10б/TEST/PROBA07.CSV")));
    const QByteArray b = fileBytes(f.path(u8("10б/TEST/PROBA012.TXT")));
    ASSERT_FALSE(a.isEmpty() || b.isEmpty());
    const QString lab = l.lab.name; // the receiver's lab file names the lab of what it stores
    // The bytes differ from case to case, mostly by a digit at the end, so a file written under
    // another's name is noticed.
    const struct {
        const char* machine;
        const char* file;
        QByteArray bytes;
        // Separators and characters Windows forbids become "_", and a device name such as CON gets
        // one in front. In the PC<1> case ?, *, | and the quote give four underscores, and the dot
        // and space at the end are dropped: x____.CSV.
        const char* written; // where it is, below the lab's folder
    } cases[] = {
        {"PC07", "PROBA07.CSV", a, "PC07/PROBA07.CSV"},
        // The same name with other bytes (the student's second run): beside it.
        {"PC07", "PROBA07.CSV", b, "PC07/PROBA07 (2).CSV"},
        {"PC07", "PROBA07.CSV", a + "x", "PC07/PROBA07 (3).CSV"},
        {"../x", "../../y.CSV", a + "1", ".._x/.._.._y.CSV"},
        {"..", "..", a + "2", "_/_"},
        {"C:", "C:\\WINDOWS\\z.CSV", a + "3", "C_/C__WINDOWS_z.CSV"},
        {"a/b", "a/b.CSV", a + "4", "a_b/a_b.CSV"},
        {"CON", "nul.csv", a + "5", "_CON/_nul.csv"},
        {"PC<1>", "x?*|\".CSV. ", a + "6", "PC_1_/x____.CSV"},
        // A file already in the folder with other bytes stays as it is.
        {"PC08", "PROBA08.CSV", a + "7", "PC08/PROBA08 (2).CSV"},
        // One with these very bytes is not written again.
        {"PC09", "PROBA09.CSV", a + "8", "PC09/PROBA09.CSV"},
    };
    QList<Sent> sent;
    for (const auto& c : cases)
        sent << Sent{u8(c.machine), u8(c.file), c.bytes};
    // This time and the one taken after deliver() enclose the arrival of the files; the exported
    // file's time is checked against both.
    const QDateTime sending = QDateTime::currentDateTime();
    deliver(l, sent);
    const QDateTime stored = QDateTime::currentDateTime();

    QTemporaryDir target;
    const QString folder = target.filePath(QStringLiteral("export"));
    // Placed before the export: PC08's file has other bytes and must survive beside the new one,
    // PC09's has the same bytes and must be recognised.
    writeFile(folder + u'/' + lab + QStringLiteral("/PC08/PROBA08.CSV"), "other bytes");
    writeFile(folder + u'/' + lab + QStringLiteral("/PC09/PROBA09.CSV"), a + "8");
    QMap<QString, QByteArray> expected;
    // The 11 cases and this older file make 12 expected files.
    expected.insert(lab + QStringLiteral("/PC08/PROBA08.CSV"), "other bytes");
    for (const auto& c : cases)
        expected.insert(lab + u'/' + u8(c.written), c.bytes);

    const QStringList args{QStringLiteral("export"), QStringLiteral("--database"), l.database,
                           folder};
    const Output first = run(args);
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.err.isEmpty()) << first.err.toStdString();
    // Of the 11 stored files 10 are written; PC09's is the one already there.
    EXPECT_TRUE(first.out.endsWith(u8("записани 10, вече там със същото съдържание 1, "
                                      "незаписани 0.\n")))
        << first.out.toStdString();
    // Nothing outside the folder, nothing else inside it, every file byte for byte.
    EXPECT_EQ(filesUnder(target.path()).keys().size(), expected.size());
    const QMap<QString, QByteArray> exported = filesUnder(folder);
    // The names must match exactly, numbers included. Just the bytes are compared by group, as the
    // three PROBA07 files come over separate connections and any of them may be stored first.
    EXPECT_EQ(exported.keys(), expected.keys());
    EXPECT_EQ(byName(exported), byName(expected));
    // Each with the time it arrived, as the database dates it, not the time of the export.
    const QDateTime written =
        QFileInfo(folder + u'/' + lab + QStringLiteral("/PC07/PROBA07.CSV")).lastModified();
    EXPECT_GE(written, sending.addSecs(-2)); // FAT keeps even seconds only
    EXPECT_LE(written, stored);

    // Again: everything is there already, nothing is written.
    const Output again = run(args);
    EXPECT_EQ(again.exitCode, 0);
    // All 11 are recognised now, including those written as " (2)" and " (3)"; they do not get
    // further numbers.
    EXPECT_TRUE(again.out.contains(u8("записани 0, вече там със същото съдържание 11")))
        << again.out.toStdString();
    EXPECT_EQ(filesUnder(folder), exported);
}

// Covers refused command lines and paths first. On systems other than Windows it also covers links
// inside the export folder that lead elsewhere, where the export must fail without writing through
// them.
TEST(ResultsCommandLine, ExportSaysWhatIsWrong) {
    const LabFolder l;
    deliver(l, {Sent{QStringLiteral("PC01"), QStringLiteral("PROBA01.CSV"), "bytes"}});
    QTemporaryDir target;
    const QString aFile = target.filePath(QStringLiteral("file"));
    writeFile(aFile, "x");
    const QString e = QStringLiteral("export"), db = QStringLiteral("--database");
    const QString missing = target.filePath(QStringLiteral("none.sqlite"));
    // The last case asks for a folder below a plain file, which cannot be created, so the error
    // names that file. The two calls with target.path() are refused before anything is put there.
    const Refused cases[] = {
        {{e, db, l.database}, 2, u8("export иска папка")},
        {{e, db, l.database, target.path(), aFile}, 2, u8("в една папка, а са посочени 2")},
        {{e, db, l.database, QStringLiteral("--class"), QStringLiteral("10б"), target.path()},
         2,
         u8("не се използват с него")},
        {{e, db, missing, target.path()}, 1, QDir::toNativeSeparators(missing)},
        {{e, db, l.database, aFile + QStringLiteral("/x")}, 1, QDir::toNativeSeparators(aFile)},
    };
    expectEachRefused(cases);
    EXPECT_FALSE(QFile::exists(missing));
    // The plain file made above is the single thing left, so the refused calls wrote nothing into
    // the folder they were given.
    EXPECT_EQ(filesUnder(target.path()).keys(), QStringList{QStringLiteral("file")});
#ifndef _WIN32
    // A machine's folder that is a link out of the export: nothing goes through it.
    QTemporaryDir outside;
    const QString folder = target.filePath(QStringLiteral("export"));
    // The lab's folder is a real one here; the link sits a level lower, at the name the export
    // would use for the machine.
    ASSERT_TRUE(QDir().mkpath(folder + u'/' + l.lab.name));
    ASSERT_TRUE(QFile::link(outside.path(), folder + u'/' + l.lab.name + QStringLiteral("/PC01")));
    const Output linked = run({e, db, l.database, folder});
    EXPECT_EQ(linked.exitCode, 1);
    EXPECT_TRUE(linked.err.contains(u8("води извън"))) << linked.err.toStdString();
    // The stored file is counted as not written, so the totals still account for it.
    EXPECT_TRUE(linked.out.contains(u8("записани 0, вече там със същото съдържание 0, "
                                       "незаписани 1")))
        << linked.out.toStdString();
    EXPECT_TRUE(filesUnder(outside.path()).isEmpty());
    // The lab's folder a link out: not even the machine's folder is made through it.
    QTemporaryDir beyond;
    const QString other = target.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(QFile::link(beyond.path(), other + u'/' + l.lab.name));
    const Output throughLab = run({e, db, l.database, other});
    EXPECT_EQ(throughLab.exitCode, 1);
    EXPECT_TRUE(throughLab.err.contains(u8("води извън"))) << throughLab.err.toStdString();
    // Looks for folders as well as files: filesUnder() would not notice an empty machine folder
    // created through the link.
    EXPECT_TRUE(
        QDir(beyond.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
#endif
    const Output help = run({QStringLiteral("--help")});
    EXPECT_TRUE(help.out.contains(u8("izpit-results export --database БАЗА ПАПКА")));
    EXPECT_EQ(run({e, QStringLiteral("--help")}).out, help.out);
}

// Fills one database from two labs and checks the filters of summary against the unfiltered table:
// the expected rows are those of the whole table that a condition written in the test accepts.
TEST_P(LabDatabase, SummaryOfTheDatabaseKeepsTheRunsOfALabClassTestAndDays) {
    const ClassFolder f;
    LabFolder first, second;
    if (!place(first)) return;
    second.lab.name = u8("Кабинет 7");
    // The constructor has already written the file with the first name, so it is written again
    // before the receiver reads it. Key and port stay this lab's own.
    writeFile(second.labPath, lab::writeLabFile(second.lab));
    // Set after place(), which may have changed the first lab's location to the server's.
    second.database = first.database; // two labs, one database
    // The 9а runs through the second lab, the others through the first.
    QList<Sent> a, b;
    QDirIterator it(f.dir.path(), {QStringLiteral("*.CSV"), QStringLiteral("*.TXT")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        // A reference to one of the two lists; its address then decides the machine's prefix, B-PC
        // for the second lab and A-PC for the first. The --lab cases recognise the rows by that
        // prefix.
        QList<Sent>& through = file.filePath().contains(u8("9а")) ? b : a;
        // The sum of both sizes is taken before the file is added, so the machine numbers run from
        // 0 without repeats across the two labs.
        through << Sent{(&through == &b ? QStringLiteral("B-PC") : QStringLiteral("A-PC")) +
                            QString::number(a.size() + b.size()),
                        file.fileName(), fileBytes(file.filePath())};
    }
    ASSERT_EQ(a.size() + b.size(), ClassFolder::kFiles);
    ASSERT_FALSE(a.isEmpty() || b.isEmpty());
    // Each call ends its receiver before returning, so the two labs store one after the other.
    deliver(first, a);
    deliver(second, b);

    const QStringList summary{QStringLiteral("summary"), QStringLiteral("--database"),
                              first.database};
    const Output all = run(summary);
    // Rows are counted and the exit code is left alone, since the class folder holds a file that
    // cannot be read. Both labs must be in the table, although their run numbers overlap.
    ASSERT_EQ(tableRows(all.out).size(), ClassFolder::kFiles) << all.err.toStdString();
    // The days are those of arrival. The class folder has a run started on 03-14-2025, yet a range
    // from today to today keeps all the rows, which also shows that both ends are included.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    // Columns count from 0: 1 is the class, 3 the test, 12 the file and 14 the state. A row that
    // is too short gives an empty string.
    const auto column = [](const QString& row, int n) { return row.split(u'\t').value(n); };
    const struct {
        QStringList options;
        // The condition is written apart from the program's filter. It compares with the spelling
        // in the table, while the options say "10Б" and "proba", so the program has to ignore
        // case.
        std::function<bool(const QString& row)> keeps; // a row of the whole table
    } cases[] = {
        {{QStringLiteral("--class"), u8("10Б")},
         [&](auto& r) { return column(r, 1) == u8("10б"); }},
        {{QStringLiteral("--test"), QStringLiteral("proba")},
         [&](auto& r) { return column(r, 3) == u8("PROBA"); }},
        {{QStringLiteral("--lab"), u8("Кабинет 7")},
         [&](auto& r) { return column(r, 12).contains(u8("/B-PC")); }},
        {{QStringLiteral("--lab"), first.lab.name, QStringLiteral("--class"), u8("11в")},
         [&](auto& r) { return column(r, 12).contains(u8("/A-PC")) && column(r, 1) == u8("11в"); }},
        {{QStringLiteral("--lab"), u8("Кабинет 99")}, [](auto&) { return false; }},
        {{QStringLiteral("--from"), today, QStringLiteral("--to"), today},
         [](auto&) { return true; }},
        {{QStringLiteral("--to"), yesterday}, [](auto&) { return false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        // Built in the order of the whole table, so a filter may drop rows but not rearrange them.
        QStringList expected;
        for (const QString& row : tableRows(all.out))
            // A file that cannot be read is said whatever was asked.
            if (c.keeps(row) || column(row, 14).startsWith(u8("не се чете"))) expected << row;
        const Output o = run(summary + c.options);
        EXPECT_EQ(tableRows(o.out), expected) << o.out.toStdString();
        // The heading is printed even when the filter leaves no run.
        EXPECT_EQ(o.out.section(u'\n', 0, 0), all.out.section(u'\n', 0, 0));
    }
    // The questions of the runs kept only.
    const Output questions = run({QStringLiteral("questions"), QStringLiteral("--database"),
                                  first.database, QStringLiteral("--test"), QStringLiteral("X")});
    // No run belongs to a test named X, so no question may be listed either.
    EXPECT_EQ(tableRows(questions.out), QStringList());

    // The wrong values fail in different ways: another date format, a day that does not exist, a
    // range that ends before it starts, and an option with nothing after it.
    for (const auto& [options, says] :
         {std::pair{QStringList{QStringLiteral("--from"), QStringLiteral("14.03.2025")},
                    u8("след --from се очаква дата ГГГГ-ММ-ДД")},
          std::pair{QStringList{QStringLiteral("--to"), QStringLiteral("2025-02-30")},
                    u8("след --to се очаква дата ГГГГ-ММ-ДД")},
          std::pair{QStringList{QStringLiteral("--from"), today, QStringLiteral("--to"), yesterday},
                    u8("няма ден между тях")},
          std::pair{QStringList{QStringLiteral("--class")}, u8("липсва стойността")}}) {
        SCOPED_TRACE(options.join(u' ').toStdString());
        const Output o = run(summary + options);
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_TRUE(o.err.contains(says)) << o.err.toStdString();
        // The options are checked before any part of the table is printed.
        EXPECT_TRUE(o.out.isEmpty());
    }
}
