// izpit-content: checks a test source folder before it is built into the program, imports a
// teacher's question bank into one, exports one for Moodle and prints one on paper.

#include "../print_line.h"
#include "bank/export.h"
#include "bank/import.h"
#include "bank/paper.h"
#include "content/loader.h"
#include "lang/basic.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>
#include <memory>

namespace {

using izpit::printLine;
using namespace Qt::Literals::StringLiterals;

// A count as the test source writes it, with its noun.
QString counted(const QString& number, const QString& one, const QString& many) {
    // The store keeps its counts as text, so the text is read as a number and cast to a whole one
    // before the noun is chosen to match it.
    return izpit::counted(static_cast<std::int64_t>(izpit::numericValue(number)), one, many);
}

// Prints the usage text, after a line with the reason when there is one, and gives the exit code,
// so that a caller can end with return usage(...).
int usage(FILE* to, const QString& why = {}) {
    if (!why.isEmpty()) printLine(to, why);
    printLine(
        to,
        u"Използване:\n"
        u"  izpit-content check ПАПКА\n"
        u"  izpit-content import ФАЙЛ ПАПКА [--format moodle|gift|aiken|csv] [--code КОД] "
        u"[--force]\n"
        u"  izpit-content export ПАПКА ФАЙЛ\n"
        u"  izpit-content paper ПАПКА ФАЙЛ.pdf [--variants N]\n"
        u"\n"
        u"check  проверява източника на тест в ПАПКА (test.toml и картинките към него) и\n"
        u"       съобщава всяка грешка с файл, ред и колона. Код 0: тестът е изправен, 1: има\n"
        u"       грешки. Форматът е описан в content/FORMAT.md.\n"
        u"import внася въпросите от банка (Moodle XML, GIFT, Aiken или таблица, записана като\n"
        u"       CSV) като тест в ПАПКА и изброява пропуснатите и променените въпроси. Форматът\n"
        u"       се разпознава по съдържанието, кодът на теста се прави от името на файла.\n"
        u"       Съществуващ test.toml се заменя само с --force. Код 0: има внесени въпроси,\n"
        u"       1: няма (файлът не може да бъде прочетен, нито един въпрос не става за тест\n"
        u"       или в ПАПКА вече има тест), и тогава нищо не е записано.\n"
        u"export записва теста от ПАПКА като Moodle XML (ФАЙЛ.xml) или GIFT (ФАЙЛ.gift, .txt).\n"
        u"paper  записва теста за отпечатване (PDF, A4) с ключа на отделна страница; с\n"
        u"       --variants N: N варианта с разбъркани въпроси и отговори, всеки със свой ключ.\n"
        u"Грешно извикване завършва с код 2."_s);
    // The stream decides the code: help that was asked for goes to stdout and is a success, while
    // a wrong call goes to stderr and ends with 2.
    return to == stdout ? 0 : 2;
}

// What check prints for a folder: the faults, or one line on the test.
bool reportCheck(const QString& folder) {
    // Loading does not stop the program on a bad folder: the faults come back inside content, so
    // ok() has to be asked before the store is read.
    const izpit::LoadedContent content = izpit::loadTestSource(folder, izpit::PictureCheck::Decode);
    if (!content.ok()) {
        for (const QString& line : izpit::faultReport(content, folder))
            printLine(stderr, line);
        return false;
    }
    const auto& s = content.store;
    int pictures = 0;
    // Both ends are included, so slot 0 is counted along with slots 1 to kQuestionSlots. A slot
    // with a picture in both lists adds two.
    for (int k = 0; k <= izpit::kQuestionSlots; ++k)
        pictures += s.hasPicture(izpit::PictureStore::Test_GraW, k) +
                    s.hasPicture(izpit::PictureStore::Test_GraO, k);
    // All six values go into one arg() call, which replaces the places in a single pass. With
    // chained calls a theme containing "%3" would be taken for a place to fill.
    printLine(stdout, QStringLiteral("%1: изправен тест \"%2\", код %3, %4 по %5, %6")
                          .arg(folder, s.row(izpit::ListName::List_awtori, 0, izpit::ThemeRow),
                               s.row(izpit::ListName::List_awtori, 0, izpit::CodeRow).toUpper(),
                               counted(s.row(izpit::ListName::List_awtori, 0, izpit::QuestionsRow),
                                       QStringLiteral("въпрос"), QStringLiteral("въпроса")),
                               counted(s.row(izpit::ListName::List_awtori, 0, izpit::OptionsRow),
                                       QStringLiteral("отговор"), QStringLiteral("отговора")),
                               izpit::counted(pictures, QStringLiteral("картинка"),
                                              QStringLiteral("картинки"))));
    return true;
}

// Works in the order read, compare, write: every target file is looked at before the first one is
// written, so a refusal leaves the folder as it was. Returns 0 once the questions are written and
// 1 for each way of failing.
int import(const QString& file, const QString& folder, const izpit::ImportSettings& given,
           bool force) {
    QFile f(file);
    if (QFileInfo(file).isDir() || !f.open(QIODevice::ReadOnly)) {
        printLine(stderr, file + u": файлът не може да бъде отворен"_s);
        return 1;
    }
    izpit::ImportSettings settings = given;
    // The base name keeps all but the last ending, so "bank.v2.xml" gives "bank.v2". It is set on
    // a copy, since the caller's settings hold only what was given as options.
    settings.name = QFileInfo(file).completeBaseName();
    // Read a piece at a time: a large bank is never held whole (the size limits are importBank's).
    const izpit::ImportResult result = izpit::importBank(f, settings);
    f.close();
    const QStringList report = result.report(file);
    // With nothing imported the report is an error and goes to stderr. The closing line about the
    // untouched folder is added only when the result has no fault of its own to explain the
    // failure.
    if (result.imported == 0) {
        for (const QString& line : report)
            printLine(stderr, line);
        if (result.fault.isEmpty())
            printLine(
                stderr,
                u"Няма въпрос, който да може да бъде внесен; %1 не е променена."_s.arg(folder));
        return 1;
    }
    // The names of all the files that would be written: the pictures by their keys, and test.toml
    // in front. The loop below needs the full list to refuse before anything is changed.
    QStringList written = result.source.pictures.keys();
    written.prepend(u"test.toml"_s);
    // The canonical path has links and ".." resolved, so the input is recognised even when the
    // folder reaches it by another route, as with "a/../q/test.toml" and the folder "q".
    const QString input = QFileInfo(file).canonicalFilePath();
    for (const QString& name : written) {
        const QFileInfo target(folder + u'/' + name);
        // A pipe has no path, and neither has a file not yet written.
        if (!input.isEmpty() && target.canonicalFilePath() == input) {
            for (const QString& line : report)
                printLine(stderr, line);
            printLine(stderr, u"%1 би заменил самия внасян файл; изберете друга папка."_s.arg(
                                  target.filePath()));
            return 1;
        }
        // This comes after the comparison with the input, so --force allows old files to be
        // replaced but not the bank that is being imported.
        if (!force && target.exists()) {
            for (const QString& line : report)
                printLine(stderr, line);
            printLine(stderr, u"%1 вече съществува и не е заменен; добавете --force, за да бъде "
                              u"заменен."_s.arg(target.filePath()));
            return 1;
        }
    }
    for (const QString& line : report)
        printLine(stdout, line);
    // An empty string means success. The report has been printed by now, so a failure here adds
    // its reason on stderr and turns the exit code into 1.
    if (const QString fault = izpit::writeSourceFolder(result.source, folder, force);
        !fault.isEmpty()) {
        printLine(stderr, fault);
        return 1;
    }
    // The new folder is checked as the check command would do it, but the answer does not change
    // the exit code: questions were imported, and any faults in them are printed for the teacher
    // to correct.
    reportCheck(folder);
    return 0;
}

// The test of a folder, or nothing when it has faults (they are printed).
std::optional<izpit::TestSource> readChecked(const QString& folder) {
    // The folder is read twice. This first load serves only to find faults; the store it builds is
    // dropped, and the second read gives the TestSource that the exports and the paper are made
    // from.
    const izpit::LoadedContent content = izpit::loadTestSource(folder, izpit::PictureCheck::Decode);
    if (!content.ok()) {
        for (const QString& line : izpit::faultReport(content, folder))
            printLine(stderr, line);
        return std::nullopt;
    }
    izpit::ReadSource read = izpit::readTestSourceFolder(folder);
    // The second read can fail by itself, and its error is printed after the folder and a slash.
    if (!read.error.isEmpty()) {
        printLine(stderr, folder + u"/"_s + read.error);
        return std::nullopt;
    }
    return read.source;
}

int exportBank(const QString& folder, const QString& file) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    const bool moodle = suffix == u"xml";
    if (!moodle && suffix != u"gift" && suffix != u"txt")
        return usage(stderr, u"%1: файлът трябва да завършва на .xml (Moodle XML), .gift или .txt "
                             u"(GIFT)"_s.arg(file));
    const auto source = readChecked(folder);
    if (!source) return 1;
    const izpit::BankExport out =
        moodle ? izpit::exportMoodle(*source) : izpit::exportGift(*source);
    QSaveFile f(file);
    // QSaveFile writes to a temporary file and puts it in place only in commit(). If opening,
    // writing or committing fails, a file that was already there keeps its old contents.
    if (!f.open(QIODevice::WriteOnly) || f.write(out.bytes) != out.bytes.size() || !f.commit()) {
        printLine(stderr, file + u": файлът не може да бъде записан"_s);
        return 1;
    }
    for (const QString& n : out.notes)
        printLine(stdout, file + u": "_s + n);
    printLine(stdout, u"%1: %2 от „%3“ във формат %4"_s.arg(
                          file, izpit::counted(source->questions.size(), u"въпрос"_s, u"въпроса"_s),
                          source->theme, moodle ? u"Moodle XML"_s : u"GIFT"_s));
    return 0;
}

// Here variants is 0 for the plain test with one key, or the number of shuffled variants. main()
// lets through only 0 and 1 to 9.
int paper(const QString& folder, const QString& file, int variants) {
    const auto source = readChecked(folder);
    if (!source) return 1;
    if (const QString fault = izpit::writePaper(*source, file, variants); !fault.isEmpty()) {
        printLine(stderr, file + u": "_s + fault);
        return 1;
    }
    printLine(stdout, u"%1: „%2“ за отпечатване, %3, %4"_s.arg(
                          file, source->theme,
                          izpit::counted(source->questions.size(), u"въпрос"_s, u"въпроса"_s),
                          variants > 0 ? izpit::counted(variants, u"вариант"_s, u"варианта"_s) +
                                             u", всеки с ключ на отделна страница"_s
                                       : u"ключът е на отделна страница"_s));
    return 0;
}

} // namespace

// Chooses the kind of application from the first argument, parses the line, then hands over to one
// command. Every command checks its number of words and its options before it touches a file, so
// wrong calls end with 2 and failed work with 1.
int main(int argc, char** argv) {
    izpit::prepareConsole();
    // Drawing the paper version needs fonts, so a GUI application, which needs no screen here.
    const QStringList raw = izpit::commandArguments(argc, argv);
    std::unique_ptr<QCoreApplication> app;
    if (!raw.isEmpty() && raw.first() == u"paper") {
#ifndef _WIN32
        // The platform is chosen while QGuiApplication is being constructed, so the variable has
        // to be set before that.
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
        // The platform's own notes (a missing runtime folder, say) are no concern of a teacher.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            // Only critical and fatal messages are passed on, and they go to stderr. The handler
            // is installed ahead of the application because its start is when the platform speaks.
            if (type == QtCriticalMsg || type == QtFatalMsg) printLine(stderr, m);
        });
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The parser's own messages and help are English: a teacher gets the usage above instead.
    QCommandLineParser parser;
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption formatOption(u"format"_s, {}, u"format"_s);
    const QCommandLineOption codeOption(u"code"_s, {}, u"code"_s);
    const QCommandLineOption forceOption(u"force"_s);
    const QCommandLineOption variantsOption(u"variants"_s, {}, u"n"_s);
    parser.addOptions({helpOption, formatOption, codeOption, forceOption, variantsOption});
    const QStringList args = app->arguments();
    // parse() only reports whether the line was understood, whereas process() would print its own
    // text and end the program.
    const bool parsed = parser.parse(args);
    // The list starts with the program's name, so a size of 2 means that help stands alone. Help
    // together with anything else falls through to the next test and ends with 2.
    if (parsed && parser.isSet(helpOption) && args.size() == 2) return usage(stdout);
    const QStringList words = parser.positionalArguments();
    if (!parsed || parser.isSet(helpOption) || words.isEmpty()) return usage(stderr);
    const QString& command = words[0];
    // Each option belongs to one command, and once.
    auto only = [&](const QList<const QCommandLineOption*>& allowed) {
        for (const QCommandLineOption* o :
             {&formatOption, &codeOption, &forceOption, &variantsOption}) {
            // An option with a value counts once for each value: "--format csv --format gift"
            // gives 2 and is refused. The option --force takes no value, so its list is empty and
            // isSet() supplies the 1.
            const qsizetype times =
                parser.values(*o).size() + (o == &forceOption && parser.isSet(*o));
            if (times > 1 || (times > 0 && !allowed.contains(o))) return false;
        }
        return true;
    };

    if (command == u"check") {
        if (words.size() != 2 || !only({})) return usage(stderr);
        return reportCheck(words[1]) ? 0 : 1;
    }
    if (command == u"import") {
        if (words.size() != 3 || !only({&formatOption, &codeOption, &forceOption}))
            return usage(stderr);
        // What is not given stays at its default here. A format left unset is for importBank to
        // settle, and a code is tested only when the teacher wrote one.
        izpit::ImportSettings settings;
        if (parser.isSet(formatOption)) {
            settings.format = izpit::bankFormatNamed(parser.value(formatOption));
            if (!settings.format)
                return usage(stderr, u"непознат формат „%1“: moodle, gift, aiken или csv"_s.arg(
                                         parser.value(formatOption)));
        }
        if (parser.isSet(codeOption)) {
            settings.code = parser.value(codeOption);
            if (!izpit::isTestCode(settings.code))
                return usage(stderr, u"кодът „%1“ трябва да е от 1 до 20 букви, цифри, \"_\" или "
                                     u"\"-\""_s.arg(settings.code));
        }
        return import(words[1], words[2], settings, parser.isSet(forceOption));
    }
    if (command == u"export") {
        if (words.size() != 3 || !only({})) return usage(stderr);
        return exportBank(words[1], words[2]);
    }
    if (command == u"paper") {
        if (words.size() != 3 || !only({&variantsOption})) return usage(stderr);
        // Zero stands for "no --variants", which is why a written 0 is refused below. Text such as
        // "3x" leaves ok false and is refused as well.
        int variants = 0;
        if (parser.isSet(variantsOption)) {
            bool ok = false;
            variants = parser.value(variantsOption).toInt(&ok);
            if (!ok || variants < 1 || variants > 9)
                return usage(stderr, u"броят варианти трябва да е от 1 до 9, а е „%1“"_s.arg(
                                         parser.value(variantsOption)));
        }
        return paper(words[1], words[2], variants);
    }
    // Reached only when the first word is none of the four commands.
    return usage(stderr);
}
