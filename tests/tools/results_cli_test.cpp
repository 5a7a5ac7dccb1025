// The command line of izpit-results, run as the teacher runs it.
#include "results_files.h"
#include "support/process_run.h"

#include <QDirIterator>

using namespace izpit;
using namespace izpit::testing;

namespace {

using Output = ProcessOutput;

Output run(const QStringList& args) {
    return runProcess(QStringLiteral(IZPIT_RESULTS_EXE), args);
}

// Every file under a folder with its size and time, to see that nothing was written there.
QStringList snapshot(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        files << fi.filePath() + u' ' + QString::number(fi.size()) + u' ' +
                     fi.lastModified().toString(Qt::ISODateWithMs);
    }
    files.sort();
    return files;
}

} // namespace

TEST(ResultsCommandLine, SummaryAndQuestionsPrintTheTables) {
    const ClassFolder f;
    const QStringList before = snapshot(f.dir.path());
    const struct {
        const char* command;
        QStringList paths;
        int rows, code;
        const char* header;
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
        ASSERT_EQ(lines.takeLast(), QString()); // every line ends
        EXPECT_EQ(lines.size(), 1 + c.rows);
        if (c.header) EXPECT_EQ(lines.value(0), u8(c.header));
        const bool found = std::any_of(lines.begin(), lines.end(),
                                       [&](const QString& l) { return l.startsWith(u8(c.line)); });
        EXPECT_TRUE(found) << o.out.toStdString();
    }
    EXPECT_EQ(snapshot(f.dir.path()), before);
}

TEST(ResultsCommandLine, AFileThatCannotBeReadIsNamedWithItsReason) {
    const ClassFolder f;
    const QString damaged = f.path(QStringLiteral("lab/TEST/PROBA06.CSV"));
    const QString missing = f.path(QStringLiteral("lab/TEST/PROBA99.CSV"));
    const Output o = run({QStringLiteral("summary"), damaged, missing,
                          f.path(QStringLiteral("lab/TEST/PROBA05.CSV"))});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.out.count(u'\n'), 4);
    EXPECT_TRUE(o.out.contains(u8("\tпрекъснат (започнат 03-14-2025 09:30:00)\t")));
    EXPECT_TRUE(o.out.contains(u8("не се чете: ред 8: файлът свършва насред ред")));
    const QStringList errors = o.err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(errors.size(), 2) << o.err.toStdString();
    EXPECT_EQ(errors[0], QString(u8("izpit-results: ") + damaged +
                                 u8(": не се чете: ред 8: файлът свършва насред ред")));
    EXPECT_EQ(errors[1], QString(u8("izpit-results: ") + missing +
                                 u8(": не се чете: няма такъв файл или папка")));
}

TEST(ResultsCommandLine, HelpAndWrongUsage) {
    const Output help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* part :
         {"Начин на използване: izpit-results summary ПЪТ...", "izpit-results questions ПЪТ...",
          "дискриминация", "27%", "Кодове на изхода"})
        EXPECT_TRUE(help.out.contains(u8(part))) << part;
    const struct {
        QStringList args;
        const char* err;
    } cases[] = {
        {{QStringLiteral("summary")}, "не е посочен файл или папка"},
        {{QStringLiteral("questions")}, "не е посочен файл или папка"},
        {{QStringLiteral("--show"), QStringLiteral("всичко")}, "след --show се очаква"},
        {{QStringLiteral("--csv")}, "непозната настройка --csv"},
    };
    for (const auto& c : cases) {
        const Output o = run(c.args);
        EXPECT_EQ(o.exitCode, 2) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(o.err.contains(u8(c.err))) << o.err.toStdString();
        EXPECT_TRUE(o.out.isEmpty());
    }
}
