// izpit-pack: builds a test source into a copy of the installed izpit, without a compiler.

#include "../print_line.h"
#include "content/pack.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

// One code covers both faults found in the source and errors while packing; the lines printed
// before it tell them apart.
constexpr int kFailed = 1;
constexpr int kWrongUsage = 2;

using izpit::printLine;

// The options whose help differs: on Windows a program's name ends in .exe, and the base program
// is the one beside izpit-pack.
#ifdef Q_OS_WIN
constexpr char kProgramOptions[] =
    "  -o ПРОГРАМА    файлът, който да бъде записан (например mnozhestva.exe); към\n"
    "                 име без .exe в края се добавя .exe\n"
    "  --izpit ИЗПИТ  програмата, която да бъде копирана; без тази възможност се\n"
    "                 копира izpit.exe от папката на izpit-pack\n";
#else
constexpr char kProgramOptions[] =
    "  -o ПРОГРАМА    файлът, който да бъде записан (например mnozhestva)\n"
    "  --izpit ИЗПИТ  програмата, която да бъде копирана; без тази възможност се\n"
    "                 копира инсталираната /usr/lib/izpit/izpit, а ако я няма,\n"
    "                 izpit от папката на izpit-pack\n";
#endif

int usage(FILE* to) {
    printLine(
        to,
        QStringLiteral(
            "Използване: izpit-pack ПАПКА -o ПРОГРАМА [--izpit ИЗПИТ]\n"
            "\n"
            "Проверява източника на тест в ПАПКА точно както izpit-content check и, ако тестът\n"
            "е изправен, записва ПРОГРАМА: копие на инсталираната програма izpit с вграден\n"
            "тест, готово за пускане. Не са нужни компилатор, CMake или инструменти на Qt.\n"
            "\n") +
            QString::fromUtf8(kProgramOptions) +
            QStringLiteral(
                "  -h, --help     показва това описание\n"
                "\n"
                "Тестът в ПРОГРАМА е компресиран и шифриран с ключ, направен за нея. Завършва с\n"
                "код 0 при успех, 1 при грешка в теста или във файловете и 2 при грешно "
                "извикване."));
    return to == stdout ? 0 : kWrongUsage;
}

// Windows starts a program only by a name that ends in .exe: a teacher who leaves it out still
// gets one that starts. Elsewhere the name is the teacher's.
QString programName(const QString& output) {
#ifdef Q_OS_WIN
    if (!output.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        return output + QStringLiteral(".exe");
#endif
    return output;
}

int fail(const QString& message) {
    printLine(stderr, QStringLiteral("izpit-pack: ") + message);
    return kFailed;
}

} // namespace

int main(int argc, char** argv) {
    izpit::prepareConsole();
    QCoreApplication app(argc, argv);
    // The parser's own messages and help are English: a teacher gets the usage above instead.
    QCommandLineParser parser;
    const QCommandLineOption outputOption(QStringLiteral("o"), QString(),
                                          QStringLiteral("ПРОГРАМА"));
    const QCommandLineOption izpitOption(QStringLiteral("izpit"), QString(),
                                         QStringLiteral("ИЗПИТ"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({outputOption, izpitOption, helpOption});
    const QStringList args = app.arguments();
    const bool parsed = parser.parse(args);
    if (parsed && parser.isSet(helpOption) && args.size() == 2) return usage(stdout);
    const QStringList folders = parser.positionalArguments();
    const QString output = parser.value(outputOption);
    if (!parsed || parser.isSet(helpOption) || folders.size() != 1 || folders[0].isEmpty() ||
        output.isEmpty())
        return usage(stderr);
    const QString& folder = folders[0];
    const QString base = parser.isSet(izpitOption)
                             ? parser.value(izpitOption)
                             : izpit::findBaseProgram(QCoreApplication::applicationDirPath(),
                                                      QStringLiteral(IZPIT_PACK_BUILT));

    const izpit::PackOutcome packed = izpit::packFolder(folder, programName(output), base);
    for (const QString& line : packed.faults)
        printLine(stderr, line);
    if (!packed.error.isEmpty()) return fail(packed.error);
    if (!packed.ok()) return kFailed;
    printLine(stdout, packed.made);
    return 0;
}
