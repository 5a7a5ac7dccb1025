/*
 * Works out what the arguments of izpit-results ask for and carries out the commands that print.
 * runCommand handles help and the two tables and returns an exit code, or nothing when the first
 * argument is not one of its commands. The same arguments can then go to windowRequest, which
 * sorts them into paths and the page to show but opens nothing itself. Texts go to the streams the
 * caller passes in, so neither function touches the console directly.
 */
#include "command_line.h"

#include "result_reader.h"
#include "statistics.h"
#include "table_io.h"

namespace izpit::tally {

namespace {

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The first entry is also the page shown when --show is absent, so the order matters.
const QStringList kPages = {QStringLiteral("runs"), QStringLiteral("questions"),
                            QStringLiteral("charts")};

// Shared by the full help and the message about a missing path, so the two agree on the calls.
QString usage() {
    return s(u"Начин на използване: izpit-results summary ПЪТ...\n"
             u"                     izpit-results questions ПЪТ...\n"
             u"                     izpit-results [--show runs|questions|charts] [ПЪТ...]\n"
             u"                     izpit-results --help\n");
}

} // namespace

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

std::optional<int> runCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    // Help wins wherever it stands: "summary --help" prints the help and reads no files.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out << helpText();
        return 0;
    }
    // value(0) is an empty text when there are no arguments, which matches neither command and so
    // leads to the window.
    const QString command = args.value(0);
    if (command != u"summary" && command != u"questions") return std::nullopt;
    const QStringList paths = args.mid(1);
    if (paths.isEmpty()) {
        err << s(u"izpit-results: не е посочен файл или папка\n") << usage();
        return kWrongUsage;
    }
    // All the paths are read before the first line is printed, so the table covers the whole class
    // at once.
    const Collection c = collectRuns(paths);
    out << tabSeparated(command == u"summary" ? runsTable(c.runs) : questionsTable(c.runs));
    int code = 0;
    // Unreadable runs are already rows of the runs table; here each is also named on the error
    // stream. One is enough for exit code 1, but none stops the others.
    for (const ResultRun& r : c.runs) {
        if (r.kind != RunKind::Unreadable) continue;
        err << QStringLiteral("izpit-results: ") + r.path + u": " + kindText(r) + u'\n';
        code = kReadFault;
    }
    return code;
}

WindowRequest windowRequest(const QStringList& args) {
    WindowRequest req;
    req.page = kPages[0];
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--show") {
            // With --show as the last argument value(i + 1) is empty, which is no page, so the
            // missing name is reported the same way as a wrong one.
            if (!kPages.contains(args.value(i + 1))) {
                req.problem = s(u"след --show се очаква runs, questions или charts");
                return req;
            }
            // Moving the index on keeps the page's name from being taken for a path as well. If
            // --show is repeated, the last one counts.
            req.page = args[++i];
        } else if (args[i].startsWith(u"--")) {
            // Only two dashes mark a setting; a word such as -x is taken as a path. After a
            // problem the request is incomplete, so a caller has to look at problem before the
            // paths.
            req.problem = s(u"непозната настройка %1").arg(args[i]);
            return req;
        } else {
            req.paths << args[i];
        }
    }
    return req;
}

} // namespace izpit::tally
