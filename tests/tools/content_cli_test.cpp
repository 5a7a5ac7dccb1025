// The command line of izpit-content, run as a teacher runs it.
#include "content/test_source.h"
#include "support/process_run.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace izpit::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Starts the built program as a separate process, so exit codes and both output streams are those
// a shell would see.
ProcessOutput content(const QStringList& args) {
    return runProcess(QStringLiteral(IZPIT_CONTENT_EXE), args);
}

// The macro is a string literal, so the path is joined at compile time, as QStringLiteral needs.
// This fixture is only read: the tests check, export and print it but give it to import only in
// calls that must be refused.
QString small() {
    return QStringLiteral(IZPIT_FIXTURES "/small");
}

// Compared whole, both as the answer to a help request and after the reason for a wrong value. A
// change to the program's usage text, even in spacing or a line break, has to be made here as
// well.
const QString kUsage = QString::fromUtf8(
    "Използване:\n"
    "  izpit-content check ПАПКА\n"
    "  izpit-content import ФАЙЛ ПАПКА [--format moodle|gift|aiken|csv] [--code КОД] [--force]\n"
    "  izpit-content export ПАПКА ФАЙЛ\n"
    "  izpit-content paper ПАПКА ФАЙЛ.pdf [--variants N]\n"
    "\n"
    "check  проверява източника на тест в ПАПКА (test.toml и картинките към него) и\n"
    "       съобщава всяка грешка с файл, ред и колона. Код 0: тестът е изправен, 1: има\n"
    "       грешки. Форматът е описан в content/FORMAT.md.\n"
    "import внася въпросите от банка (Moodle XML, GIFT, Aiken или таблица, записана като\n"
    "       CSV) като тест в ПАПКА и изброява пропуснатите и променените въпроси. Форматът\n"
    "       се разпознава по съдържанието, кодът на теста се прави от името на файла.\n"
    "       Съществуващ test.toml се заменя само с --force. Код 0: има внесени въпроси,\n"
    "       1: няма (файлът не може да бъде прочетен, нито един въпрос не става за тест\n"
    "       или в ПАПКА вече има тест), и тогава нищо не е записано.\n"
    "export записва теста от ПАПКА като Moodle XML (ФАЙЛ.xml) или GIFT (ФАЙЛ.gift, .txt).\n"
    "paper  записва теста за отпечатване (PDF, A4) с ключа на отделна страница; с\n"
    "       --variants N: N варианта с разбъркани въпроси и отговори, всеки със свой ключ.\n"
    "Грешно извикване завършва с код 2.\n");

QString bank(const char* name) {
    return QStringLiteral(IZPIT_FIXTURES "/import/") + QString::fromUtf8(name);
}

// A file that cannot be opened gives the same empty array as an empty file, so a test that relies
// on the contents has to check first that they are not empty.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ContentTool, HelpGoesToTheOutputAndAWrongCallToErrorsWithCode2) {
    // Code 2 is kept for calls the program cannot make sense of: a missing or extra argument, an
    // unknown command or option, or an option of another command, such as --force after check. A
    // fault in the data named by a well-formed call gives 1 instead.
    const struct {
        QStringList args;
        int exitCode; // 0: the text on the output; 2: on errors
    } cases[] = {
        {{QStringLiteral("--help")}, 0},
        {{QStringLiteral("-h")}, 0},
        {{}, 2},
        {{QStringLiteral("check")}, 2},
        {{small()}, 2},
        {{QStringLiteral("chek"), small()}, 2},
        {{QStringLiteral("check"), small(), small()}, 2},
        {{QStringLiteral("--frobnicate")}, 2},
        // An option is not a folder: it used to be checked as one and fail with code 1.
        {{QStringLiteral("check"), QStringLiteral("-x")}, 2},
        {{QStringLiteral("check"), small(), QStringLiteral("--strict")}, 2},
        // Help goes alone, and takes no value.
        {{QStringLiteral("check"), small(), QStringLiteral("--help")}, 2},
        {{QStringLiteral("--help"), QStringLiteral("check"), small()}, 2},
        {{QStringLiteral("-h"), QStringLiteral("-h")}, 2},
        {{QStringLiteral("--help=yes")}, 2},
        {{QStringLiteral("help")}, 2},
        {{QStringLiteral("import"), bank("aiken.txt")}, 2},
        {{QStringLiteral("import"), bank("aiken.txt"), small(), small()}, 2},
        {{QStringLiteral("check"), small(), QStringLiteral("--force")}, 2},
        {{QStringLiteral("export"), small()}, 2},
        {{QStringLiteral("paper"), small(), QStringLiteral("a.pdf"), QStringLiteral("--code=X")},
         2},
        {{QStringLiteral("import"), bank("aiken.txt"), small(), QStringLiteral("--variants=2")}, 2},
        {{QStringLiteral("import"), bank("aiken.txt"), small(), QStringLiteral("--format")}, 2},
    };
    for (const auto& c : cases) {
        // Names the arguments in a failure message, since the rows differ in nothing else.
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ProcessOutput r = content(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(c.exitCode == 0 ? r.out : r.err, kUsage);
        // The other stream must stay empty, so that redirected output never mixes help with
        // errors.
        EXPECT_EQ(c.exitCode == 0 ? r.err : r.out, QString());
    }
}

TEST(ContentTool, ChecksTheFolderNamedAfterCheck) {
    // A path below the fixture that does not exist, so check has a folder name but no test.toml to
    // open.
    const QString none = small() + QStringLiteral("/none");
    const struct {
        QStringList args;
        int exitCode;
        QString out, err;
    } cases[] = {
        {{QStringLiteral("check"), small()},
         0,
         small() + QString::fromUtf8(": изправен тест \"Малък тест\", код PROBA, 6 въпроса по 4 "
                                     "отговора, 1 картинка\n"),
         QString()},
        // After "--" even a name like an option is a folder.
        {{QStringLiteral("check"), QStringLiteral("--"), QStringLiteral("--help")},
         1,
         QString(),
         QString::fromUtf8(
             "--help/test.toml: файлът не може да бъде отворен\n1 грешка в --help\n")},
        {{QStringLiteral("check"), none},
         1,
         QString(),
         none + QString::fromUtf8("/test.toml: файлът не може да бъде отворен\n1 грешка в ") +
             none + u'\n'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ProcessOutput r = content(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// A test.toml a teacher got wrong in its TOML: izpit-content check, the editor's reader and
// izpit-setup (given the same text as settings) all say the same, in Bulgarian, with line and
// column; never the reader's English.
TEST(ContentTool, ATomlFaultIsToldInBulgarianWithItsPlaceByEveryTool) {
    // Columns count characters, not bytes: in the first row the quote is at 11, the nine Cyrillic
    // letters fill 12 to 20, and the line end is reported at 21. In the array row the second
    // quoted text starts at 16, just where the comma is missing. An unclosed multi-line text is
    // reported at the end of the file, here 3:6.
    const struct {
        const char* toml;
        const char* place;
        const char* says;
    } cases[] = {
        {"[test]\nsubject = \"Множества\n", "2:21",
         "в текста в кавички: непечатаеми знаци (освен табулация) не са позволени; може би "
         "текстът не е затворен преди края на реда"},
        {"[test\nsubject = \"S\"\n", "1:6",
         "в заглавието в квадратни скоби: очаква се „]“, а тук е краят на реда"},
        {"[test]\ntheme = Множества\n", "2:9",
         "стойността не е разпозната: текстът се пише в кавички (\"...\"), а числото — само с "
         "цифри"},
        {"[test]\ncode = \"A\"\ncode = \"B\"\n", "3:8",
         "„code“ е зададено втори път (първия път като текст)"},
        {"[test]\n[[question]]\noptions = [\"a\" \"b\"]\n", "3:16",
         "в списъка в [ ]: очаква се запетая или затваряща скоба ], а тук има кавички"},
        {"[test]\nremarks = \"\"\"\nнещо\n", "3:6",
         "в текста в кавички: файлът свършва, преди текстът да е затворен"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString toml = dir.filePath(u"test.toml"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toml);
        const QByteArray bytes(c.toml);
        {
            // The inner scope closes the file, so its bytes are on disk before another process
            // reads it. Opening for writing also empties it of the previous row's text.
            QFile f(toml);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // Place and message are built once and compared with all three readers, so they cannot
        // drift apart in wording; only what stands before and after may differ.
        const QString said = QString::fromUtf8(c.place) + u": "_s + QString::fromUtf8(c.says);

        const ProcessOutput check = content({u"check"_s, dir.path()});
        EXPECT_EQ(check.exitCode, 1);
        // check puts the full path in front and ends with a count of the errors in the folder.
        EXPECT_EQ(check.err, toml + u':' + said + u"\n1 грешка в "_s + dir.path() + u'\n');

        // Called in this process with bytes alone, so there is no path to show and the error
        // starts with the bare file name.
        EXPECT_EQ(izpit::readTestSourceText(bytes).error, u"test.toml:"_s + said);

        // The same file passed as settings. A_CFG aside, the message carries the path as given and
        // no closing count.
        const ProcessOutput setup = runProcess(QStringLiteral(IZPIT_SETUP_EXE),
                                               {u"write"_s, toml, dir.filePath(u"A.CFG"_s)});
        EXPECT_EQ(setup.exitCode, 1);
        EXPECT_EQ(setup.err, toml + u':' + said + u'\n');
    }
}

TEST(ContentTool, AWrongValueSaysWhichBeforeTheUsage) {
    // Each row is well formed apart from one value: an unknown format, a space in the code, a
    // number of variants below 1, or a file ending that selects no export format. The value is
    // quoted in the message, so the teacher sees which one was refused.
    const struct {
        QStringList args;
        QString first;
    } cases[] = {
        {{u"import"_s, bank("aiken.txt"), u"x"_s, u"--format=word"_s},
         u"непознат формат „word“: moodle, gift, aiken или csv"_s},
        {{u"import"_s, bank("aiken.txt"), u"x"_s, u"--code"_s, u"две думи"_s},
         u"кодът „две думи“ трябва да е от 1 до 20 букви, цифри, \"_\" или \"-\""_s},
        {{u"paper"_s, small(), u"x.pdf"_s, u"--variants=0"_s},
         u"броят варианти трябва да е от 1 до 9, а е „0“"_s},
        {{u"export"_s, small(), u"x.doc"_s},
         u"x.doc: файлът трябва да завършва на .xml (Moodle XML), .gift или .txt (GIFT)"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ProcessOutput r = content(c.args);
        EXPECT_EQ(r.exitCode, 2);
        // The reason comes first and the full usage after it, with nothing between or behind them.
        EXPECT_EQ(r.err, c.first + u'\n' + kUsage);
        EXPECT_EQ(r.out, QString());
    }
}

TEST(ContentTool, ImportsEachBankIntoATestThatCheckAccepts) {
    // Without --code the code is the file name in capitals, so aiken.txt gives AIKEN, while
    // --code=LOGIKA replaces it. The title comes from the bank where it has one, as in bank.xml,
    // and otherwise from the file name. The encodings and line endings differ on purpose, and
    // --format is given in both its forms, with a space and with an equals sign.
    const struct {
        const char* file;
        QStringList extra;
        QString firstLine, lastLine;
    } cases[] = {
        {"bank.xml",
         {},
         u"bank.xml: Moodle XML, кодировка UTF-8, редове LF"_s,
         u"изправен тест \"Множества\", код BANK, 6 въпроса по 4 отговора, 3 картинки"_s},
        {"bank.gift",
         {u"--code=LOGIKA"_s},
         u"bank.gift: GIFT, кодировка UTF-8, редове LF"_s,
         u"изправен тест \"Логика\", код LOGIKA, 5 въпроса по 4 отговора, 0 картинки"_s},
        {"aiken.txt",
         {u"--format"_s, u"aiken"_s},
         u"aiken.txt: Aiken, кодировка UTF-8, редове LF"_s,
         u"изправен тест \"aiken\", код AIKEN, 6 въпроса по 6 отговора, 0 картинки"_s},
        {"aiken-1251-cr.txt",
         {},
         u"aiken-1251-cr.txt: Aiken, кодировка Windows-1251, редове CR"_s,
         u"изправен тест \"aiken-1251-cr\", код AIKEN-1251-CR, 5 въпроса по 4 отговора, 0 "
         u"картинки"_s},
        {"bank-semicolon.csv",
         {},
         u"bank-semicolon.csv: CSV, кодировка UTF-8 с BOM, редове CR LF"_s,
         u"изправен тест \"bank-semicolon\", код BANK-SEMICOLON, 5 въпроса по 4 отговора, 0 "
         u"картинки"_s},
        {"bank-comma-utf16.csv",
         {u"--format=csv"_s},
         u"bank-comma-utf16.csv: CSV, кодировка UTF-16 LE с BOM, редове LF"_s,
         u"изправен тест \"bank-comma-utf16\", код BANK-COMMA-UTF16, 5 въпроса по 3 отговора, 0 "
         u"картинки"_s},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString input = bank(c.file);
        const QByteArray before = bytesOf(input);
        // Each bank gets a folder of its own, because import refuses one that already holds a
        // test.
        const QString folder = dir.path() + u'/' + QString::fromUtf8(c.file);
        const ProcessOutput r = content(QStringList{u"import"_s, input, folder} + c.extra);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, QString());
        // The output ends with a line break; without skipping empty parts the last element would
        // be an empty string and not the summary.
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        // The first line, the one before the last and the last are read below, so a shorter report
        // must stop the test here.
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.first(), IZPIT_FIXTURES "/import/"_L1 + c.firstLine);
        EXPECT_TRUE(lines[lines.size() - 2].startsWith(u"Внесени: "_s));
        EXPECT_EQ(lines.last(), folder + u": "_s + c.lastLine);
        EXPECT_EQ(bytesOf(input), before); // the input stays as it was
        // A second process reads what was written and must reach the same summary, which shows
        // that the files on disk hold the test and not just the report.
        const ProcessOutput check = content({u"check"_s, folder});
        EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
        EXPECT_EQ(check.out, folder + u": "_s + c.lastLine + u'\n');
    }
}

// One folder goes through all five imports, so the order matters: the first creates the test, the
// next three must leave it as it was, and the last replaces it.
TEST(ContentTool, ImportReplacesATestOnlyWithForceAndFailsWhenNothingFits) {
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/t"_s;
    const QString none = dir.path() + u"/none.gift"_s;
    {
        QFile f(none);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A true/false question is the only one in the bank, and import cannot turn it into a
        // choice of answers, so nothing is left to write.
        f.write("::a::Земята е плоска.{F}\n");
    }
    const ProcessOutput first = content({u"import"_s, bank("bank.gift"), folder});
    EXPECT_EQ(first.exitCode, 0);
    const QByteArray written = bytesOf(folder + u"/test.toml"_s);
    // Guards the comparisons below: two failed reads would both be empty and would look like an
    // unchanged file.
    ASSERT_FALSE(written.isEmpty());

    const ProcessOutput again = content({u"import"_s, bank("aiken.txt"), folder});
    EXPECT_EQ(again.exitCode, 1);
    // Only the end is compared, since the report on the bank may come before the refusal.
    EXPECT_TRUE(again.err.endsWith(folder + u"/test.toml вече съществува и не е заменен; добавете "
                                            u"--force, за да бъде заменен.\n"_s))
        << again.err.toStdString();
    EXPECT_EQ(bytesOf(folder + u"/test.toml"_s), written);

    // Even with --force the old test survives, because it is replaced only when there is something
    // to put in its place.
    const ProcessOutput nothing = content({u"import"_s, none, folder, u"--force"_s});
    EXPECT_EQ(nothing.exitCode, 1);
    EXPECT_TRUE(nothing.err.contains(u"„a“: пропуснат — въпросът е от вид „вярно/невярно“"_s))
        << nothing.err.toStdString();
    EXPECT_TRUE(nothing.err.endsWith(u"Няма въпрос, който да може да бъде внесен; "_s + folder +
                                     u" не е променена.\n"_s));
    EXPECT_EQ(bytesOf(folder + u"/test.toml"_s), written);

    // The folder already has a test and --force is not given, yet the one message is about the
    // file that cannot be opened.
    const ProcessOutput missing = content({u"import"_s, dir.path() + u"/no.xml"_s, folder});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, dir.path() + u"/no.xml: файлът не може да бъде отворен\n"_s);

    const ProcessOutput forced = content({u"import"_s, bank("aiken.txt"), folder, u"--force"_s});
    EXPECT_EQ(forced.exitCode, 0);
    EXPECT_NE(bytesOf(folder + u"/test.toml"_s), written);
}

TEST(ContentTool, ExportsForMoodleAndImportsItBack) {
    QTemporaryDir dir;
    // The ending selects the format, and .txt is written as GIFT just like .gift. On the way back
    // no format is given, so import has to recognise it from the contents.
    for (const QString& name : {u"proba.xml"_s, u"proba.gift"_s, u"proba.txt"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QString file = dir.path() + u'/' + name;
        const ProcessOutput out = content({u"export"_s, small(), file});
        EXPECT_EQ(out.exitCode, 0) << out.err.toStdString();
        EXPECT_TRUE(out.out.endsWith(file + u": 6 въпроса от „Малък тест“ във формат "_s +
                                     (name.endsWith(u".xml"_s) ? u"Moodle XML\n"_s : u"GIFT\n"_s)))
            << out.out.toStdString();
        const QString folder = dir.path() + u"/back-"_s + name;
        // Given in small letters but reported as PROBA below: import turns the code into capitals.
        const ProcessOutput in = content({u"import"_s, file, folder, u"--code=proba"_s});
        EXPECT_EQ(in.exitCode, 0) << in.err.toStdString();
        EXPECT_TRUE(
            in.out.contains(u"Внесени: 6 въпроса по 4 отговора; пропуснати: 0; променени: 0"_s))
            << in.out.toStdString();
        // The Moodle XML file carries the picture inside it and gives it back; the GIFT file does
        // not, so the same test returns with 0 pictures and still counts 0 changed questions.
        EXPECT_TRUE(
            in.out.endsWith(folder +
                            u": изправен тест \"Малък тест\", код PROBA, 6 "_s
                            u"въпроса по 4 отговора, "_s +
                            (name.endsWith(u".xml"_s) ? u"1 картинка\n"_s : u"0 картинки\n"_s)))
            << in.out.toStdString();
    }
    const ProcessOutput faulty =
        content({u"export"_s, small() + u"/none"_s, dir.path() + u"/x.xml"_s});
    EXPECT_EQ(faulty.exitCode, 1);
    // A failed export must not leave behind a file that could be taken for a finished one.
    EXPECT_FALSE(QFile::exists(dir.path() + u"/x.xml"_s));
}

TEST(ContentTool, PaperReadsBackWithItsKey) {
#ifdef _WIN32
    GTEST_SKIP() << "pdftotext is a Linux tool";
#endif
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    // The PDF is read back with an outside program, so a machine without it skips the test instead
    // of failing it.
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    auto text = [&](const QString& pdf) {
        // The dash sends the text to the standard output, and -layout keeps the columns of a row
        // on one line, which the key table below depends on.
        return runProcess(pdftotext, {u"-layout"_s, pdf, u"-"_s}).out;
    };
    const QString pdf = dir.path() + u"/proba.pdf"_s;
    const ProcessOutput r = content({u"paper"_s, small(), pdf});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, pdf + u": „Малък тест“ за отпечатване, 6 въпроса, ключът е на отделна "_s
                           u"страница\n"_s);
    const QString t = text(pdf);
    // pdftotext ends a page with a form feed, so this gives one string for each page.
    const QStringList pages = t.split(u'\f');
    ASSERT_GE(pages.size(), 2) << t.toStdString();
    EXPECT_TRUE(pages[0].contains(u"Проба - Малък тест"_s)) << t.toStdString();
    EXPECT_TRUE(pages[0].contains(u"Име:"_s));
    EXPECT_TRUE(pages[0].contains(u"Клас:"_s));
    EXPECT_TRUE(pages[0].contains(u"1. Колко елемента има {1, 2, 3}?"_s)) << t.toStdString();
    for (const QString& option : {u"А) 1"_s, u"Б) 2"_s, u"В) 3"_s, u"Г) 4"_s})
        EXPECT_TRUE(pages[0].contains(option)) << option.toStdString();
    // The key is a page of its own, and question 2 of the fixture has two right answers.
    qsizetype keyPage = -1;
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (pages[i].contains(u"Ключ с верните отговори"_s)) keyPage = i;
    // Stops both when no page has the heading, which leaves -1, and when the key is on the first
    // page, index 0, together with the questions.
    ASSERT_GT(keyPage, 0);
    EXPECT_FALSE(pages[keyPage].contains(u"Колко елемента"_s));
    // Runs of spaces and line breaks become single spaces, so the table reads as one row after
    // another: question, right answers, weight. "1 В 1" is question 1 with answer В, the option 3
    // for the number of elements in {1, 2, 3}, and weight 1.
    const QString key = pages[keyPage].simplified();
    EXPECT_TRUE(key.contains(u"Въпрос Верни отговори Тежест 1 В 1 2 А, В 2 3 А 1"_s))
        << key.toStdString();

    const QString two = dir.path() + u"/dve.pdf"_s;
    EXPECT_EQ(content({u"paper"_s, small(), two, u"--variants=2"_s}).exitCode, 0);
    const QString t2 = text(two);
    EXPECT_TRUE(t2.contains(u"Вариант 1"_s));
    EXPECT_TRUE(t2.contains(u"Вариант 2"_s));
    // One key for each variant, as the shuffled answers give each its own right letters.
    EXPECT_EQ(t2.count(u"Ключ с верните отговори"_s), 2);
}

namespace {

// Every file below a folder, by its path from there.
QStringList filesBelow(const QString& root) {
    QStringList out;
    // Hidden files are included, so a stray one is noticed too. Folders are not listed, so an
    // empty folder makes no difference to a comparison.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(root).relativeFilePath(it.next()));
    // The iterator promises no order, and callers compare whole lists.
    out.sort();
    return out;
}

QString moodleWith(const QString& prolog, const QString& text, const QString& files = {}) {
    return u"<?xml version=\"1.0\"?>\n"_s + prolog +
           u"<quiz>\n<question type=\"multichoice\"><name><text>q</text></name>"_s
           u"<questiontext format=\"html\"><text>"_s +
           text + u"</text>"_s + files +
           u"</questiontext><answer fraction=\"100\"><text>да</text></answer>"_s
           u"<answer fraction=\"0\"><text>не</text></answer></question>\n</quiz>\n"_s;
}

} // namespace

// Banks downloaded from the internet: each ends quickly with code 0 or 1 and a reason in its
// line, writes only into the folder named, and leaves a test already there as it was.
TEST(ContentTool, HostileBanksChangeNothingButTheFolderNamed) {
    // A real, tiny picture, used both as the file embedded in walk.xml and as a bank that is not
    // text at all.
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    QByteArray rows("Въпрос;А;Б;Верен\n");
    for (int i = 1; i <= 200000; ++i)
        rows += "Въпрос " + QByteArray::number(i) + ";а;б;Б\n";
    const QString doctype =
        u"  ред 2: пропуснат — файлът има <!DOCTYPE> с определения или външен "_s
        u"файл, каквито банка на Moodle няма; те не се четат и нищо не е "_s
        u"прочетено"_s;
    // Exit code 0 means at least one question was taken, even if others were skipped or changed.
    // walk.xml names a picture two folders up, which is stored as q01.png beside test.toml.
    // huge.gift is one byte over 64 MiB: 64 << 20 is 67108864.
    const struct {
        const char* file;
        QByteArray bytes;
        qint64 size; // grown to this size with zeros, when larger
        // The code for an import into the new folder; into the folder that already holds a test
        // the result is 1 for every row.
        int exitCode;
        QString line;        // a line of the report
        QStringList written; // into a new folder
    } cases[] = {
        {"laughs.xml",
         moodleWith(u"<!DOCTYPE quiz [\n<!ENTITY a \"ха\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;\">\n"_s
                    u"<!ENTITY c \"&b;&b;&b;&b;&b;&b;\">\n]>\n"_s,
                    u"&c;"_s)
             .toUtf8(),
         0,
         1,
         doctype,
         {}},
        {"passwd.xml",
         moodleWith(u"<!DOCTYPE quiz [\n<!ENTITY x SYSTEM \"file:///etc/passwd\">\n]>\n"_s,
                    u"&x;"_s)
             .toUtf8(),
         0,
         1,
         doctype,
         {}},
        {"walk.xml",
         moodleWith({}, u"<![CDATA[Какво има тук?<img src=\"@@PLUGINFILE@@/../../x.png\">]]>"_s,
                    u"<file name=\"../../x.png\" encoding=\"base64\">"_s +
                        QString::fromLatin1(png.toBase64()) + u"</file>"_s)
             .toUtf8(),
         0,
         0,
         u"  ред 3, „q“: променен — картинката „../../x.png“ е записана в папката на теста като "_s
         u"„q01.png“"_s,
         {u"q01.png"_s, u"test.toml"_s}},
        {"deep.xml",
         moodleWith({}, u"<![CDATA["_s + u"<div>"_s.repeated(100000) + u"Дълбоко]]>"_s).toUtf8(),
         0,
         0,
         u"Внесени: 1 въпрос по 2 отговора; пропуснати: 0; променени: 0"_s,
         {u"test.toml"_s}},
        {"braces.gift",
         "::a::Въпрос " + QByteArray(100000, '{') + "\n",
         0,
         1,
         u"  ред 1, „a“: пропуснат — липсва затварящата скоба } на отговорите"_s,
         {}},
        {"rows.csv",
         rows,
         0,
         0,
         u"  ред 52 и нататък: пропуснат — тестът може да има най-много 40 въпроса; още 199950 "_s
         u"въпроса до края на файла не са прочетени"_s,
         {u"test.toml"_s}},
        {"picture.csv",
         png,
         0,
         1,
         u"файлът не е текст (или е в UTF-16 без BOM): ред 3 има нулев байт; запишете го като "_s
         u"UTF-8"_s,
         {}},
        {"half.txt",
         QByteArray("\xFF\xFE") +
             QByteArray(reinterpret_cast<const char*>(u"Въпрос?\nA) да\nB) не\nANSWER: A\n"),
                        2 * 30) +
             QByteArray("\x00\xD8", 2),
         0,
         1,
         u"файлът започва с BOM на UTF-16, но ред 5 не е в UTF-16 (знак без своята двойка или "_s
         u"нечетен брой байтове)"_s,
         {}},
        {"huge.gift",
         "::a::Въпрос{=да ~не}\n",
         (64 << 20) + 1,
         1,
         u"файлът е по-голям от 64 MiB"_s,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh tree for each bank, so that the file list of one row cannot hide a stray file of
        // another.
        QTemporaryDir root;
        const QString input = root.path() + u"/in/"_s + QString::fromUtf8(c.file);
        ASSERT_TRUE(QDir().mkpath(root.path() + u"/in"_s));
        // The target folders lie two levels down, so a file written to ../../x.png from there
        // would still land inside the root and appear in the list.
        ASSERT_TRUE(QDir().mkpath(root.path() + u"/a/b/old"_s));
        {
            QFile f(input);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
            if (c.size > c.bytes.size()) {
                ASSERT_TRUE(f.resize(c.size));
            }
            QFile old(root.path() + u"/a/b/old/test.toml"_s);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("# mine\n");
        }
        // Taken after the bank and the old test are in place; anything that differs from this list
        // later was written by the program.
        const QStringList before = filesBelow(root.path());

        // A folder with a test: nothing changes, whatever the file.
        const ProcessOutput kept = content({u"import"_s, input, root.path() + u"/a/b/old"_s});
        EXPECT_EQ(kept.exitCode, 1) << kept.err.toStdString();
        // Only a bank with usable questions gets as far as this refusal; the others fail with a
        // reason of their own.
        if (c.exitCode == 0) {
            EXPECT_TRUE(kept.err.endsWith(root.path() + u"/a/b/old/test.toml вече съществува и "_s
                                                        u"не е заменен; добавете --force, за да "_s
                                                        u"бъде заменен.\n"_s))
                << kept.err.toStdString();
        }
        EXPECT_EQ(filesBelow(root.path()), before);
        EXPECT_EQ(bytesOf(root.path() + u"/a/b/old/test.toml"_s), QByteArray("# mine\n"));

        const QString folder = root.path() + u"/a/b/new"_s;
        const ProcessOutput r = content({u"import"_s, input, folder});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        // A successful import reports on the output, a failed one on errors.
        const QString said = c.exitCode == 0 ? r.out : r.err;
        // A remark on a line or the summary stands alone, while a fault of the whole file follows
        // the path of the input, so either form is accepted.
        EXPECT_TRUE(said.split(u'\n').contains(c.line) ||
                    said.split(u'\n').contains(input + u": "_s + c.line))
            << said.left(2000).toStdString();
        QStringList after = before;
        for (const QString& name : c.written)
            after.append(u"a/b/new/"_s + name);
        // The new names were added at the end, while the list they are compared with is sorted.
        after.sort();
        EXPECT_EQ(filesBelow(root.path()), after);
    }
}

// A bank piped in, as `curl ... | izpit-content import /dev/stdin drobi` gives it.
TEST(ContentTool, ImportsABankFromAPipe) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "no /dev/stdin on Windows";
#else
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/piped"_s;
    // QProcess is used directly because the bank has to be written to the program's standard input
    // while it runs.
    QProcess p;
    p.start(QStringLiteral(IZPIT_CONTENT_EXE),
            {u"import"_s, u"/dev/stdin"_s, folder, u"--code=PIPE"_s});
    ASSERT_TRUE(p.waitForStarted());
    p.write(bytesOf(bank("bank.gift")));
    // Marks the end of the input. With the channel left open the program would keep waiting for
    // more, and the wait below would run out after 60 seconds.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The title and the numbers match those of the same bank read from a file, so nothing is lost
    // when the input has no size known in advance.
    EXPECT_TRUE(out.endsWith(folder + u": изправен тест \"Логика\", код PIPE, 5 въпроса по 4 "
                                      u"отговора, 0 картинки\n"_s))
        << out.toStdString();
    const ProcessOutput check = content({u"check"_s, folder});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
#endif
}
