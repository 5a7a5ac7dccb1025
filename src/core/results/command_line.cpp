/*
 * Turns the arguments of izpit-results into a Request and prints the table for the two requests
 * that need no window. parseArguments settles help first, then unknown options, then the values of
 * --show, and only then looks for a command among the remaining words, so the first case that
 * applies decides the answer. It opens none of the paths but hands them on as typed. printTable
 * later passes them to collectRuns, sends the table to one stream and the faults to the other, and
 * returns the exit code.
 */
#include "results/command_line.h"

#include "results/result_reader.h"
#include "results/statistics.h"
#include "results/table_io.h"

#include <QCommandLineParser>

#include <algorithm>

namespace izpit::tally {

namespace {

// No length is passed, so the text must end in a null character, as a u"" literal does.
QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The values --show accepts, compared with regard to letter case. The first one is the page shown
// when the option is absent.
const QStringList kPages = {QStringLiteral("runs"), QStringLiteral("questions"),
                            QStringLiteral("charts")};

// Shared by the full help and by the answer to a command without paths, so both show the same
// forms of the call.
QString usage() {
    return s(u"Начин на използване: izpit-results summary ПЪТ...\n"
             u"                     izpit-results questions ПЪТ...\n"
             u"                     izpit-results [--show runs|questions|charts] [ПЪТ...]\n"
             u"                     izpit-results --help\n");
}

// An option's name with the dashes it was typed with, without a value after "=".
QString asTyped(const QStringList& args, const QString& name) {
    // The parser reports an unknown option without its dashes, so the spelling is looked up in the
    // arguments: "-foo=3" is cut to "-foo" and matches the name "foo".
    for (const QString& arg : args) {
        const QString typed = arg.section(u'=', 0, 0);
        if (typed == u'-' + name || typed == QStringLiteral("--") + name) return typed;
    }
    return QStringLiteral("--") + name;
}

} // namespace

// The exit codes in the last lines repeat the values of kReadFault and kWrongUsage as plain text,
// so they must change together with those constants.
QString helpText() {
    return usage() +
           s(u"\n"
             u"izpit-results чете файловете с резултати, които програмата за тестване оставя\n"
             u"в папка TEST (.CSV със запетаи или .TXT с табулации, кодова таблица\n"
             u"Windows-1251), и показва на учителя резултатите на целия клас.\n"
             u"\n"
             u"ПЪТ е файл или папка. Папките се претърсват заедно с подпапките им за файлове\n"
             u".CSV и .TXT; файл, посочен изрично, се чете каквото и да е името му. Може да\n"
             u"се четат наведнъж няколко класа и няколко теста: въпросите се групират по кода\n"
             u"на теста.\n"
             u"\n"
             u"  summary    извежда таблицата на опитите: по един ред за всеки файл, с име,\n"
             u"             клас, номер в класа, тест, процент, оценка, общо секунди,\n"
             u"             отговорени, верни и грешни въпроси, използвани подсказки,\n"
             u"             прочетени обяснения, файла, датата му, състоянието и написаните\n"
             u"             аргументи.\n"
             u"  questions  извежда таблицата на въпросите: за всеки тест и всеки въпрос дял\n"
             u"             на верните, грешните и неотговорените, средно секунди, колко\n"
             u"             ученици са ползвали подсказка, помощ и обяснение, и индекс на\n"
             u"             дискриминация (делът верни в най-добрите 27% от опитите минус\n"
             u"             делът верни в най-слабите 27%; при поне два опита).\n"
             u"\n"
             u"Таблиците излизат на стандартния изход с табулации между полетата, в UTF-8,\n"
             u"с ред със заглавия отгоре. Файл само със заглавния ред е прекъснат опит: той\n"
             u"е в таблицата на опитите, без резултат. Файл, който не може да се прочете,\n"
             u"също е в таблицата, с причината, и се съобщава на стандартния изход за грешки;\n"
             u"тогава кодът на изхода е 1.\n"
             u"\n"
             u"Без summary и questions се отваря прозорец с двете таблици и графики на\n"
             u"оценките и на дела верни отговори по въпроси; от него таблиците се записват\n"
             u"като CSV, а отчетът — като PDF или на принтер. --show избира коя част на\n"
             u"прозореца се вижда първа. Програмата не записва нищо в папките, които чете.\n"
             u"\n"
             u"Кодове на изхода: 0 — всичко е прочетено; 1 — някой файл или папка не се\n"
             u"чете; 2 — грешно извикване.\n");
}

Request parseArguments(const QStringList& args) {
    // The parser's own messages and help are English: a teacher gets these instead.
    QCommandLineParser parser;
    // A word after one dash is one option, not letters, so an unknown one is named whole.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    // The value name is what makes the option take a value. Without it, "--show runs" would leave
    // "runs" among the paths.
    const QCommandLineOption showOption(QStringLiteral("show"), QString(), QStringLiteral("ЧАСТ"));
    parser.addOptions({helpOption, showOption});
    // The parser skips the first element as the program's name, so one is put in front to keep the
    // first real argument. parse() reports an error through its result, where process() would
    // print its own message and exit.
    const bool parsed = parser.parse(QStringList{QStringLiteral("izpit-results")} + args);
    Request req;
    const auto wrong = [&req](const QString& problem, const QString& then = QString()) {
        req.kind = Request::Kind::WrongUsage;
        req.problem = QStringLiteral("izpit-results: ") + problem + u'\n' + then;
        return req;
    };
    // Help is what a puzzled teacher asks for, whatever else was typed.
    if (parser.isSet(helpOption)) {
        req.kind = Request::Kind::Help;
        return req;
    }
    // Tested before the result of the parse, because an unknown option makes the parse fail too
    // and would otherwise be answered with the text about --show.
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty())
        return wrong(s(u"непозната настройка %1").arg(asTyped(args, unknown[0])));
    // Anything else the parser refuses is a --show without its value.
    const QStringList shown = parser.values(showOption);
    // Each value must be a known page, even one that a later --show overrides: "--show x --show
    // runs" is refused. Without the option the list is empty and passes.
    if (!parsed || !std::all_of(shown.begin(), shown.end(),
                                [](const QString& p) { return kPages.contains(p); }))
        return wrong(s(u"след --show се очаква runs, questions или charts"));
    QStringList words = parser.positionalArguments();
    // value(0) gives an empty string when there are no words, where an index would be out of
    // range. Only the first word can be a command: in "class summary" both words are paths for the
    // window.
    const QString command = words.value(0);
    if (command == u"summary" || command == u"questions") {
        if (!shown.isEmpty()) return wrong(s(u"--show не се използва със summary и questions"));
        words.removeFirst();
        if (words.isEmpty()) return wrong(s(u"не е посочен файл или папка"), usage());
        req.kind = command == u"summary" ? Request::Kind::Summary : Request::Kind::Questions;
        req.paths = words;
        return req;
    }
    // Unlike the two commands, the window may start without paths. The kind is still the initial
    // Window, and the last of several --show options wins.
    req.paths = words;
    req.page = shown.isEmpty() ? kPages[0] : shown.last();
    return req;
}

// A kind other than Summary prints the questions table, so callers must pass only Summary or
// Questions requests.
int printTable(const Request& request, QTextStream& out, QTextStream& err) {
    const Collection c = collectRuns(request.paths);
    if (request.kind == Request::Kind::Summary)
        writeRunsTabSeparated(c.runs, out);
    else
        out << tabSeparated(questionsTable(c.runs));
    int code = 0;
    // Unreadable runs are reported after the table is written, so one bad file costs neither the
    // other rows nor the remaining reports.
    for (const ResultRun& r : c.runs) {
        if (r.kind != RunKind::Unreadable) continue;
        err << QStringLiteral("izpit-results: ") + r.path + u": " + kindText(r) + u'\n';
        code = kReadFault;
    }
    return code;
}

} // namespace izpit::tally
