// izpit-results without its window: reading result files back, the two tables, the
// discrimination index and the text forms of the tables.
#include "lang/cp1251.h"
#include "results/result_reader.h"
#include "results/statistics.h"
#include "results/table_io.h"
#include "results_files.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <atomic>
#include <chrono>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace izpit;
using namespace izpit::tally;
using namespace izpit::testing;

namespace {

ResultRun parse(const QByteArray& bytes) {
    return parseResultFile(bytes, QStringLiteral("/x/PROBA01.CSV"), QDateTime());
}

const ResultRun* byName(const QList<ResultRun>& runs, const QString& name) {
    for (const ResultRun& r : runs)
        if (r.name == name) return &r;
    return nullptr;
}

QList<QVariant> questionRow(const Table& t, const QString& code, int number) {
    for (const QList<QVariant>& row : t.rows)
        if (row[0] == code && row[1] == number) return row;
    return {};
}

} // namespace

TEST(ReadBack, WholeRunFilesGiveTheirCandidateScoreAndArguments) {
    const struct {
        const char* file;
        const char *name, *klass, *number, *grade;
        int percent, seconds, answered, right, wrong, hints;
        const char* argument;
    } cases[] = {
        {"PROBA07.CSV", "Иван Петров ?nal", "10б", "7", "Среден (3.00)", 58, 10, 4, 3, 1, 1,
         "Защото ? е навсякъде"},
        {"PROBA012.TXT", "Мария Георгиева", "11в", "12", "Добър (4.00)", 66, 35, 5, 3, 2, 0, "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ResultRun r = readResultFile(QStringLiteral(IZPIT_FIXTURES "/results/window/") +
                                           QString::fromLatin1(c.file));
        ASSERT_EQ(r.kind, RunKind::Complete) << r.problem.toStdString();
        EXPECT_EQ(r.testCode, QStringLiteral("PROBA"));
        EXPECT_EQ(r.name, u8(c.name));
        EXPECT_EQ(r.className, u8(c.klass));
        EXPECT_EQ(r.number, QString::fromLatin1(c.number));
        EXPECT_EQ(r.grade, u8(c.grade));
        EXPECT_EQ(r.percent, c.percent);
        ASSERT_EQ(r.questions.size(), 6);
        EXPECT_EQ(r.totalSeconds(), c.seconds);
        EXPECT_EQ(r.answered(), c.answered);
        EXPECT_EQ(r.right(), c.right);
        EXPECT_EQ(r.wrong(), c.wrong);
        EXPECT_EQ(r.hintsUsed(), c.hints);
        // Only question 3 asks for an argument; the row after it is still question 4.
        for (const QuestionRecord& q : r.questions)
            EXPECT_EQ(q.hasArgument, q.number == 3) << q.number;
        EXPECT_EQ(r.questions[2].argument, QStringList{u8(c.argument)});
        EXPECT_EQ(r.questions[3].number, 4);
    }
}

TEST(ReadBack, MadeUpRunsComeBackAsTheyWereAnswered) {
    const ClassFolder f;
    const ContentStore& c = f.small.store;
    sample::Answer hinted = right(c, 2, 40);
    hinted.hint = true;
    sample::Answer argued = wrongOn(7);
    argued.argument = u8("първи ред, със запетая\n\tвтори ред\n\nслед празен ред");
    sample::Answer emptyArgument = right(c, 3);
    emptyArgument.argument = QString();
    const struct {
        const char* label;
        std::int16_t kind;
        QList<sample::Answer> answers;
        QStringList argument; // of question 3
    } cases[] = {
        {"CSV",
         1,
         {right(c, 1), hinted, argued},
         u8("първи ред, със запетая|\tвтори ред||след празен ред").split(u'|')},
        {"TXT",
         3,
         {right(c, 1), hinted, argued},
         u8("първи ред, със запетая|\tвтори ред||след празен ред").split(u'|')},
        // A question that needs an argument and got none keeps the content's initial text.
        {"CSV, no argument typed", 1, {{}, {}, emptyArgument}, {c.justification(3)}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        const sample::Run run{u8("Zoë Ωмега"), QStringLiteral("2"), u8("9а"), k.kind, 4, k.answers};
        const ResultRun r = parse(sample::finishedFile(c, f.settings, run));
        ASSERT_EQ(r.kind, RunKind::Complete) << r.problem.toStdString();
        EXPECT_EQ(r.name, u8("Zo? ?мега")); // as the code page can keep it
        ASSERT_EQ(r.questions.size(), 6);
        for (int k2 = 1; k2 <= 6; ++k2) {
            const sample::Answer a = k.answers.value(k2 - 1);
            const QuestionRecord& q = r.questions[k2 - 1];
            const int validity = a.marks.isEmpty()                      ? 0
                                 : a.marks == sample::rightMarks(c, k2) ? 1
                                                                        : -1;
            EXPECT_EQ(q.validity, validity) << k2;
            EXPECT_EQ(q.seconds, a.seconds) << k2;
            EXPECT_EQ(q.hintUsed(), a.hint) << k2;
            EXPECT_EQ(q.given.trimmed(), a.marks.isEmpty() ? QStringLiteral("0000") : a.marks);
        }
        EXPECT_EQ(r.questions[2].argument, k.argument);
    }
}

// What the writer puts in each field comes back from the field the reader takes it from, with
// either separator. The values differ from field to field so that two fields mixed up show, and
// the grade has a comma in it, which spreads it over two fields of a CSV summary line.
TEST(ReadBack, EveryWrittenFieldIsReadFromItsPlace) {
    const LoadedContent small = loadTestSource(QStringLiteral(IZPIT_FIXTURES "/small"));
    ASSERT_TRUE(small.ok());
    const ContentStore& c = small.store;
    ConfigSettings settings = gradeScale();
    settings.grades = {{30, u8("Среден, но старателен")}, {60, u8("Добър (4.00)")}};

    const auto answer = [](const char* marks, int seconds) {
        sample::Answer a;
        a.marks = QString::fromLatin1(marks);
        a.seconds = seconds;
        return a;
    };
    sample::Answer hinted = right(c, 1, 11);
    hinted.hint = true;
    sample::Answer helped = answer("0001", 23);
    helped.help = true;
    sample::Answer argued = right(c, 3, 37);
    argued.explanation = true;
    argued.argument = u8("Защото, казано накратко,\n\tне липсва нищо");
    const QList<sample::Answer> answers = {hinted,         helped,          argued,
                                           answer("", 41), right(c, 5, 53), answer("1000", 67)};
    const struct {
        const char* given;
        int validity;
        const char* key;
        double weight;
        int seconds, attempts;
        const char* help;
    } rows[] = {
        {"0010  ", 1, "0010  ", 1, 11, 1, "20101"}, {"0001  ", -1, "1010  ", 2, 23, 1, "10201"},
        {"1000  ", 1, "1000  ", 1, 37, 1, "10102"}, {"0000  ", 0, "0100  ", 1, 41, 0, "10101"},
        {"0010  ", 1, "0010  ", 1, 53, 1, "10101"}, {"1000  ", -1, "0010  ", 1, 67, 1, "10101"},
    };
    const struct {
        const char* label;
        std::int16_t kind;
    } kinds[] = {{"CSV", 1}, {"TXT", 3}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.label);
        const sample::Run run{
            u8("Зоя Петрова"), QStringLiteral("17"), u8("8г"), k.kind, 5, answers};
        const ResultRun r = parse(sample::finishedFile(c, settings, run));
        ASSERT_EQ(r.kind, RunKind::Complete) << r.problem.toStdString();
        EXPECT_EQ(r.testCode, QStringLiteral("PROBA"));
        EXPECT_EQ(r.className, u8("8г"));
        EXPECT_EQ(r.number, QStringLiteral("17"));
        EXPECT_EQ(r.name, u8("Зоя Петрова"));
        EXPECT_EQ(r.percent, 35); // half of question 1 for the hint, 3 and 5: 2.5 of 7
        EXPECT_EQ(r.grade, u8("Среден, но старателен"));
        ASSERT_EQ(r.questions.size(), static_cast<qsizetype>(std::size(rows)));
        for (int i = 0; i < r.questions.size(); ++i) {
            SCOPED_TRACE(i + 1);
            const QuestionRecord& q = r.questions[i];
            EXPECT_EQ(q.number, i + 1);
            EXPECT_EQ(q.given, QString::fromLatin1(rows[i].given));
            EXPECT_EQ(q.validity, rows[i].validity);
            EXPECT_EQ(q.key, QString::fromLatin1(rows[i].key));
            EXPECT_EQ(q.weight, rows[i].weight);
            EXPECT_EQ(q.seconds, rows[i].seconds);
            EXPECT_EQ(q.attempts, rows[i].attempts);
            EXPECT_EQ(q.help, QString::fromLatin1(rows[i].help));
            EXPECT_EQ(q.hasArgument, i == 2);
        }
        EXPECT_EQ(r.questions[2].argument,
                  QStringList({u8("Защото, казано накратко,"), u8("\tне липсва нищо")}));

        const ResultRun started = parse(
            sample::startedFile(c, settings, run, QDateTime(QDate(2025, 11, 3), QTime(8, 7, 6))));
        EXPECT_EQ(started.kind, RunKind::Interrupted) << started.problem.toStdString();
        EXPECT_EQ(started.started, QStringLiteral("11-03-2025 08:07:06"));
    }
}

TEST(ReadBack, InterruptedDamagedAndForeignFilesSayWhat) {
    const ClassFolder f;
    const ContentStore& c = f.small.store;
    const sample::Run run{u8("Иво"), QStringLiteral("1"),       u8("9а"), 1,
                          1,         {right(c, 1), right(c, 2)}};
    const QByteArray whole = sample::finishedFile(c, f.settings, run);
    const QByteArray header =
        sample::startedFile(c, f.settings, run, QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7)));
    const QList<QByteArray> lines = whole.split('\n');
    const QByteArray withoutQuestion2 = lines.mid(0, 2).join('\n') + '\n' + lines.mid(3).join('\n');
    QList<QByteArray> otherStudent = lines;
    otherStudent[2].replace(encode1251(u8("Иво")), "Ivo");
    QString badPercent = decode1251(whole);
    badPercent.replace(QRegularExpression(QStringLiteral(" \\d+%")), u8(" сто%"));
    const struct {
        const char* label;
        QByteArray bytes;
        RunKind kind;
        const char* says; // part of the problem, or of the state text
    } cases[] = {
        {"header only", header, RunKind::Interrupted, "прекъснат (започнат 03-14-2025 09:05:07)"},
        {"header with LF only", QByteArray(header).replace("\r\n", "\n"), RunKind::Interrupted,
         "прекъснат"},
        {"empty", QByteArray(), RunKind::Unreadable, "празен файл"},
        {"foreign text", "a,b,c\r\n1,2,3\r\n", RunKind::Unreadable, "не е файл с резултати"},
        {"cut in a row", whole.left(whole.size() - 12), RunKind::Unreadable, "свършва насред ред"},
        {"summary only", lines[0] + '\n', RunKind::Unreadable, "няма нито един ред с въпрос"},
        {"a row missing", withoutQuestion2, RunKind::Unreadable,
         "ред 3: въпрос 3 на мястото на въпрос 2"},
        {"percentage damaged", encode1251(badPercent), RunKind::Unreadable, "процентът"},
        {"another student's row", otherStudent.join('\n'), RunKind::Unreadable,
         "ред 3: друг тест или друг ученик"},
        {"header left before the results", header + whole, RunKind::Complete, "със заглавен ред"},
        {"saved again as UTF-8", decode1251(whole).toUtf8(), RunKind::Complete, "UTF-8"},
        {"a header cut short", header.left(20), RunKind::Unreadable, "заглавният ред е непълен"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        const ResultRun r = parse(k.bytes);
        EXPECT_EQ(r.kind, k.kind) << r.problem.toStdString();
        EXPECT_TRUE(kindText(r).contains(u8(k.says))) << kindText(r).toStdString();
        if (r.kind == RunKind::Unreadable) {
            EXPECT_TRUE(r.questions.isEmpty());
        }
    }
}

TEST(ReadBack, TheCodeOfAnInterruptedRunFromItsFileName) {
    const struct {
        const char* base;
        QStringList known;
        const char* code;
    } cases[] = {
        {"PROBA07", {}, "PROBA"},
        {"proba07", {QStringLiteral("PROBA")}, "PROBA"},
        {"ABC-3", {}, "ABC"},
        {"ABC00", {}, "ABC"},
        {"ABC100", {}, "ABC1"},                   // 100 would be written 0100
        {"X10105", {}, "X101"},                   // the shorter number is the likelier
        {"X10105", {QStringLiteral("X1")}, "X1"}, // but a known code wins
        {"T2007", {QStringLiteral("T2")}, "T20"}, // T2 cannot be followed by 007
        {"README", {}, "README"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codeFromFileName(QString::fromLatin1(c.base), c.known),
                  QString::fromLatin1(c.code))
            << c.base;
}

TEST(Collect, EveryFileOnceAndNothingSkippedSilently) {
    const ClassFolder f;
    // The same folder twice, one of its files by name, a link back up the tree, a missing path.
    ASSERT_TRUE(QFile::link(f.dir.path(), f.path(QStringLiteral("lab/loop"))));
    const Collection c =
        collectRuns({f.dir.path(), f.path(u8("10б")), f.path(u8("10б/TEST/PROBA07.CSV")),
                     f.path(QStringLiteral("нищо/PROBA09.CSV"))});
    ASSERT_EQ(c.runs.size(), ClassFolder::kFiles + 1);
    QStringList paths;
    for (const ResultRun& r : c.runs)
        paths << QFileInfo(r.path).canonicalFilePath();
    paths.removeAll(QString());
    EXPECT_EQ(paths.size(), QSet<QString>(paths.begin(), paths.end()).size());

    int finished = 0;
    for (const ResultRun& r : c.runs)
        finished += r.kind == RunKind::Complete;
    EXPECT_EQ(finished, ClassFolder::kFinished);
    const auto state = [&](const char* fileName) -> QString {
        for (const ResultRun& r : c.runs)
            if (r.path.endsWith(u8(fileName))) return kindText(r) + u'|' + r.testCode;
        return QStringLiteral("<none>");
    };
    EXPECT_EQ(state("PROBA05.CSV"), u8("прекъснат (започнат 03-14-2025 09:30:00)|PROBA"));
    EXPECT_TRUE(state("PROBA06.CSV").startsWith(u8("не се чете: ред 8: файлът свършва насред ред")))
        << state("PROBA06.CSV").toStdString();
    EXPECT_EQ(state("нищо/PROBA09.CSV"), u8("не се чете: няма такъв файл или папка|"));
    // The runs from the folder whose name the code page lacks are there too.
    EXPECT_NE(byName(c.runs, u8("Мила Тодорова")), nullptr);
    EXPECT_TRUE(c.folders.contains(QFileInfo(f.dir.path()).canonicalFilePath()));
}

#ifndef _WIN32
// Folders as a teacher may be handed them: each odd entry is listed with its reason, the rest
// read, and the reading ends.
TEST(Collect, OddEntriesEndInTheListWithTheirReason) {
    const ClassFolder f;
    const QString odd = f.path(QStringLiteral("odd"));
    const QByteArray whole = fileBytes(f.path(u8("10б/TEST/PROBA07.CSV")));
    writeFile(odd + QStringLiteral("/PROBA01.CSV"), whole);
    const QByteArray at = QFile::encodeName(odd) + '/';
    const auto link = [&](const char* target, const char* name) {
        ASSERT_EQ(::symlink(target, QByteArray(at + name).constData()), 0);
    };
    const auto touch = [](const QByteArray& name) {
        ASSERT_EQ(::close(::open(name.constData(), O_CREAT | O_WRONLY, 0644)), 0);
    };
    QDir().mkpath(odd + QStringLiteral("/sub"));
    link("..", "sub/back");   // a folder link back up the tree
    link("A2.CSV", "A1.CSV"); // two links pointing at each other
    link("A1.CSV", "A2.CSV");
    link("SELF.CSV", "SELF.CSV");
    link("NONE.CSV", "GONE.CSV");
    link("deeper", "deeper"); // a folder link to itself, no result name
    // 2 GB without writing them: the size says no result file, nothing is read.
    {
        QFile big(odd + QStringLiteral("/BIG.CSV"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64(2) << 30));
    }
    ASSERT_EQ(::mkfifo(QByteArray(at + "PIPE.CSV").constData(), 0644), 0);
    // Names in Windows-1251, as a USB stick from a Windows machine may bring them.
    touch(at + "\xc8\xc2\xc0\xcd"
               "01.CSV");
    const QByteArray rawFolder = at + "\xea\xeb\xe0\xf1";
    ASSERT_EQ(::mkdir(rawFolder.constData(), 0755), 0);
    touch(rawFolder + "/PROBA02.CSV");
    // Many empty files: the year's folder of a machine whose disk filled up.
    constexpr int kEmpty = 20000;
    const QByteArray many = at + "many";
    ASSERT_EQ(::mkdir(many.constData(), 0755), 0);
    for (int k = 0; k < kEmpty; ++k)
        touch(many + "/E" + QByteArray::number(k) + ".CSV");

    const Collection c = collectRuns({odd});
    QMap<QString, QString> state; // by name below odd, but the empty files
    int empty = 0;
    for (const ResultRun& r : c.runs) {
        if (r.path.startsWith(odd + QStringLiteral("/many/"))) {
            empty += r.kind == RunKind::Unreadable && r.problem == u8("празен файл");
            continue;
        }
        EXPECT_FALSE(state.contains(r.path.mid(odd.size() + 1))) << r.path.toStdString();
        state[r.path.mid(odd.size() + 1)] = kindText(r);
    }
    EXPECT_EQ(empty, kEmpty);
    const QString replaced = QString(QChar::ReplacementCharacter);
    const struct {
        QString name;
        const char* says;
    } cases[] = {
        {QStringLiteral("PROBA01.CSV"), "завършен"},
        {QStringLiteral("A1.CSV"), "не се чете: символната връзка води в кръг"},
        {QStringLiteral("A2.CSV"), "не се чете: символната връзка води в кръг"},
        {QStringLiteral("SELF.CSV"), "не се чете: символната връзка води в кръг"},
        {QStringLiteral("GONE.CSV"), "не се чете: символната връзка сочи към файл, който го няма"},
        {QStringLiteral("BIG.CSV"),
         "не се чете: твърде голям за файл с резултати (2147483648 байта)"},
        {QStringLiteral("PIPE.CSV"), "не се чете: не е обикновен файл"},
        {replaced.repeated(4) + QStringLiteral("01.CSV"),
         "не се чете: името на файла не е в UTF-8 и той не може да се отвори: преименувайте го"},
        {replaced.repeated(4),
         "не се чете: името на папката не е в UTF-8 и тя не може да се прочете: преименувайте я"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name.toStdString());
        EXPECT_EQ(state.take(k.name), u8(k.says));
    }
    // Nothing else: the folder reached again through "back" and "deeper" adds no entry.
    EXPECT_TRUE(state.isEmpty()) << QStringList(state.keys()).join(u' ').toStdString();
    // Qt cannot name these to remove them with the folder.
    ::unlink(QByteArray(rawFolder + "/PROBA02.CSV").constData());
    ::rmdir(rawFolder.constData());
    ::unlink(QByteArray(at + "\xc8\xc2\xc0\xcd"
                             "01.CSV")
                 .constData());
}
#endif

// A file still being copied grows while it is read: what was read of it is no run, though each
// piece of it would read as a finished one. Whether a read falls on a growth is the scheduler's
// choice: it is read again and again until some do, and every read ends.
TEST(ReadBack, AFileThatGrowsWhileReadIsNoRun) {
    const ClassFolder f;
    const QString path = f.path(QStringLiteral("copy/PROBA01.CSV"));
    const QByteArray whole = fileBytes(f.path(u8("10б/TEST/PROBA07.CSV")));
    writeFile(path, whole);
    ASSERT_EQ(readResultFile(path).kind, RunKind::Complete);
    // Whole lines of an argument: the file read at any moment ends on a line break.
    QByteArray chunk;
    while (chunk.size() < 64 * 1024)
        chunk += encode1251(u8("още един ред от аргумента\r\n"));
    std::atomic<bool> stop = false;
    std::thread copier([&] {
        QFile out(path);
        if (!out.open(QIODevice::Append | QIODevice::Unbuffered)) return;
        for (int k = 1; !stop; ++k) {
            out.write(chunk);
            if (k % 32 == 0) out.resize(whole.size()); // and again, staying below 2 MB
        }
    });
    const QString changing = u8("файлът се променя, докато се чете (още се копира?)");
    int seen = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen < 3 && std::chrono::steady_clock::now() < until) {
        const ResultRun r = readResultFile(path);
        // A piece cut in a line, read while the size stood still, says so instead.
        if (r.kind == RunKind::Unreadable && r.problem != changing) {
            EXPECT_TRUE(r.problem.endsWith(u8("файлът свършва насред ред")))
                << r.problem.toStdString();
        }
        seen += r.problem == changing;
    }
    stop = true;
    copier.join();
    EXPECT_GT(seen, 0);
}

TEST(Statistics, DiscriminationIndex) {
    const auto answers = [](const QList<int>& percents, const QList<int>& rightOnes) {
        QList<Answer> out;
        for (int i = 0; i < percents.size(); ++i)
            out << Answer{percents[i], rightOnes.contains(i)};
        return out;
    };
    const QList<int> ten = {90, 80, 70, 60, 50, 40, 30, 20, 10, 0};
    const QList<int> tiedAtEdge = {100, 80, 80, 80, 50, 40, 30, 20, 10, 0};
    const struct {
        const char* label;
        QList<Answer> answers;
        std::optional<double> index;
    } cases[] = {
        {"no runs", {}, std::nullopt},
        {"one run", answers({70}, {0}), std::nullopt},
        {"two runs: groups of one", answers({60, 40}, {0}), 1.0},
        {"best three right of ten", answers(ten, {0, 1, 2}), 1.0},
        {"worst three right of ten", answers(ten, {7, 8, 9}), -1.0},
        {"middle only", answers(ten, {3, 4, 5, 6}), 0.0},
        {"one of the top three", answers(ten, {1}), 1.0 / 3},
        {"all tied, half right", answers({50, 50, 50, 50}, {0, 1}), 0.0},
        // Three runs tie for the last two upper places; one of them right: 2/3 of a place.
        {"tie at the edge", answers(tiedAtEdge, {0, 2}), (1 + 2.0 / 3) / 3},
        {"tie at the edge, other one right", answers(tiedAtEdge, {0, 3}), (1 + 2.0 / 3) / 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<double> d = discriminationIndex(c.answers);
        ASSERT_EQ(d.has_value(), c.index.has_value());
        if (d) {
            EXPECT_NEAR(*d, *c.index, 1e-9);
        }
        // The order the runs come in never matters.
        QList<Answer> reversed(c.answers.rbegin(), c.answers.rend());
        const std::optional<double> r = discriminationIndex(reversed);
        if (d) {
            EXPECT_NEAR(*r, *d, 1e-9);
        }
    }
}

TEST(Statistics, TablesOverSeveralClassesAndTests) {
    const ClassFolder f;
    const QList<ResultRun> runs = collectRuns({f.dir.path()}).runs;

    const Table t = runsTable(runs);
    ASSERT_EQ(t.rows.size(), ClassFolder::kFiles);
    ASSERT_EQ(t.columns.size(), 16);
    // Finished runs by test, class and number; the unfinished ones last.
    QStringList order;
    for (const QList<QVariant>& row : t.rows)
        order << row[3].toString() + u' ' + row[1].toString() + u' ' + row[2].toString();
    EXPECT_EQ(order, QStringList({u8("MNOZH 9а 5"), u8("MNOZH 9а 6"), u8("PROBA 10б 3"),
                                  u8("PROBA 10б 7"), u8("PROBA 11в 1"), u8("PROBA 11в 12"),
                                  u8("PROBA 9а 2"), u8("PROBA  "), u8("  ")}));
    const QList<QVariant> petar = t.rows[2];
    EXPECT_EQ(petar[0], u8("Петър Колев"));
    EXPECT_EQ(petar[4], 85); // all right; the hint halves question 2's weight of 2 out of 7
    EXPECT_EQ(petar[5], u8("Добър (4.00)"));
    EXPECT_EQ(petar[6], 10 + 20 + 30 + 5 + 5 + 5);
    EXPECT_EQ((QList<QVariant>{petar[7], petar[8], petar[9], petar[10], petar[11]}),
              (QList<QVariant>{6, 6, 0, 1, 1}));
    EXPECT_EQ(petar[15], u8("3: Защото, казано накратко, / е вярно \"винаги\""));

    const Table q = questionsTable(runs);
    ASSERT_EQ(q.rows.size(), 21 + 6);
    // Question 3 of PROBA: right for Петър and Zoë, wrong in both whole runs, none for Ана.
    const QList<QVariant> q3 = questionRow(q, QStringLiteral("PROBA"), 3);
    ASSERT_FALSE(q3.isEmpty());
    EXPECT_EQ(q3[2], 5);
    EXPECT_DOUBLE_EQ(q3[3].toDouble(), 40);
    EXPECT_DOUBLE_EQ(q3[4].toDouble(), 40);
    EXPECT_DOUBLE_EQ(q3[5].toDouble(), 20);
    EXPECT_DOUBLE_EQ(q3[6].toDouble(), (30 + 5 + 0 + 7 + 4) / 5.0);
    EXPECT_EQ((QList<QVariant>{q3[7], q3[8], q3[9]}), (QList<QVariant>{0, 0, 1}));
    // Of five runs the groups are one each: Петър (85%) right, Ана (0%) not.
    EXPECT_DOUBLE_EQ(q3[10].toDouble(), 1.0);
    const QList<QVariant> q1 = questionRow(q, QStringLiteral("PROBA"), 1);
    EXPECT_EQ(q1[8], 1); // Zoë opened the answer help
    // The shipped test: one run all right, one the first ten only.
    EXPECT_DOUBLE_EQ(questionRow(q, QStringLiteral("MNOZH"), 10)[3].toDouble(), 100);
    EXPECT_DOUBLE_EQ(questionRow(q, QStringLiteral("MNOZH"), 11)[5].toDouble(), 50);
    EXPECT_DOUBLE_EQ(questionRow(q, QStringLiteral("MNOZH"), 11)[10].toDouble(), 1.0);

    EXPECT_EQ(testCodes(runs), QStringList({QStringLiteral("MNOZH"), QStringLiteral("PROBA")}));
    QStringList grades;
    for (const GradeCount& g : gradeDistribution(runs, QStringLiteral("PROBA")))
        grades << g.grade + u' ' + QString::number(g.count);
    EXPECT_EQ(grades,
              QStringList({u8("Слаб (2.00) 2"), u8("Среден (3.00) 1"), u8("Добър (4.00) 2")}));
    EXPECT_EQ(readingSummary(runs),
              u8("Прочетени файлове: 9 — завършени: 7, прекъснати: 1, не се четат: 1"));
}

TEST(TableText, TabSeparatedAndCsv) {
    const Table t{{{QStringLiteral("Име")}, {QStringLiteral("Дял"), 1}, {QStringLiteral("N")}},
                  {{u8("Иван, \"Вани\"\tПетров"), 12.24, 3},
                   {QVariant(), 100.0, QVariant()},
                   {u8("ред\nдва"), 0.0, -1}}};
    EXPECT_EQ(tabSeparated(t), u8("Име\tДял\tN\nИван, \"Вани\" Петров\t12.2\t3\n\t100.0\t\n"
                                  "ред два\t0.0\t-1\n"));
    const QByteArray csv = csvUtf8(t);
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(csv.mid(3)),
              u8("Име,Дял,N\r\n\"Иван, \"\"Вани\"\"\tПетров\",12.2,3\r\n,100.0,\r\n"
                 "\"ред\nдва\",0.0,-1\r\n"));
}
