// izpit-pack: builds a test source into a copy of the installed izpit, without a compiler.

#include "../print_line.h"
#include "content/loader.h"
#include "content/pack.h"
#include "lang/basic.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>

namespace {

constexpr int kFailed = 1;
constexpr int kWrongUsage = 2;

using izpit::printLine;

int usage(FILE* to) {
    printLine(
        to,
        QStringLiteral(
            "Използване: izpit-pack ПАПКА -o ПРОГРАМА [--izpit ИЗПИТ]\n"
            "\n"
            "Проверява източника на тест в ПАПКА точно както izpit-content check и, ако тестът\n"
            "е изправен, записва ПРОГРАМА: копие на инсталираната програма izpit с вграден\n"
            "тест, готово за пускане. Не са нужни компилатор, CMake или инструменти на Qt.\n"
            "\n"
            "  -o ПРОГРАМА    файлът, който да бъде записан (например mnozhestva)\n"
            "  --izpit ИЗПИТ  програмата, която да бъде копирана; без тази възможност се\n"
            "                 копира инсталираната /usr/lib/izpit/izpit, а ако я няма,\n"
            "                 izpit от папката на izpit-pack\n"
            "  -h, --help     показва това описание\n"
            "\n"
            "Тестът в ПРОГРАМА е компресиран и шифриран с ключ, направен за нея. Завършва с\n"
            "код 0 при успех, 1 при грешка в теста или във файловете и 2 при грешно извикване."));
    return to == stdout ? 0 : kWrongUsage;
}

int fail(const QString& message) {
    printLine(stderr, QStringLiteral("izpit-pack: ") + message);
    return kFailed;
}

// The package keeps the base program out of PATH (IZPIT_PACK_BASE, relative to this program's
// folder); an unpacked copy has it beside izpit-pack, a build folder at IZPIT_PACK_BUILT.
QString defaultIzpit() {
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("izpit.exe");
#else
    const QString name = QStringLiteral("izpit");
#endif
    const QString dir = QCoreApplication::applicationDirPath();
#ifdef IZPIT_PACK_BASE
    const QString installed = QDir::cleanPath(dir + u'/' + QStringLiteral(IZPIT_PACK_BASE));
    if (QFileInfo(installed).isFile()) return installed;
#endif
    const QString beside = dir + u'/' + name;
#ifdef IZPIT_PACK_BUILT
    // In the build folder the base program is built in a folder of its own.
    const QString built = QDir::cleanPath(dir + u'/' + QStringLiteral(IZPIT_PACK_BUILT));
    if (!QFileInfo(beside).isFile() && QFileInfo(built).isFile()) return built;
#endif
    return beside;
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
    const QString izpitPath =
        parser.isSet(izpitOption) ? parser.value(izpitOption) : defaultIzpit();

    const izpit::SourceFolder source = izpit::readSourceFolder(folder, izpit::PictureCheck::Decode);
    if (!source.content.ok()) {
        for (const QString& line : izpit::faultReport(source.content, folder))
            printLine(stderr, line);
        return kFailed;
    }
    if (!source.error.isEmpty()) return fail(source.error);

    const QFileInfo base(izpitPath), target(output);
    if (target.exists() && target.canonicalFilePath() == base.canonicalFilePath())
        return fail(QStringLiteral("%1 е самата програма izpit; изберете друго име").arg(output));
    QFile in(izpitPath);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("програмата izpit (%1) не може да бъде прочетена: %2; посочете "
                                   "я с --izpit")
                        .arg(QDir::toNativeSeparators(izpitPath), in.errorString()));
    QString error;
    const std::optional<QByteArray> program =
        izpit::packProgram(in.readAll(), source.files, &error);
    if (!program) return fail(QDir::toNativeSeparators(izpitPath) + QStringLiteral(": ") + error);

    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly) || out.write(*program) != program->size() || !out.commit())
        return fail(
            QStringLiteral("%1 не може да бъде записан: %2").arg(output, out.errorString()));
    QFile::setPermissions(output, in.permissions() | QFile::ExeOwner | QFile::ExeUser);

    const auto& s = source.content.store;
    printLine(stdout, QStringLiteral("%1: тестът \"%2\", код %3, е вграден в %4 (%5 KiB)")
                          .arg(folder, s.row(izpit::ListName::List_awtori, 0, izpit::ThemeRow),
                               s.row(izpit::ListName::List_awtori, 0, izpit::CodeRow).toUpper(),
                               QDir::toNativeSeparators(output))
                          .arg(program->size() / 1024));
    return 0;
}
