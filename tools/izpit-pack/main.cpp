// izpit-pack: builds a test source into a copy of the installed izpit, without a compiler.

#include "../print_line.h"
#include "content/loader.h"
#include "content/pack.h"
#include "lang/basic.h"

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
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 1 && (args[0] == u"--help" || args[0] == u"-h")) return usage(stdout);
    QString folder, output, izpitPath = defaultIzpit();
    for (qsizetype i = 0; i < args.size(); ++i) {
        const bool valued = args[i] == u"-o" || args[i] == u"--izpit";
        if (valued && i + 1 >= args.size()) return usage(stderr);
        if (args[i] == u"-o")
            output = args[++i];
        else if (args[i] == u"--izpit")
            izpitPath = args[++i];
        else if (folder.isEmpty() && !args[i].startsWith(u'-'))
            folder = args[i];
        else
            return usage(stderr);
    }
    if (folder.isEmpty() || output.isEmpty()) return usage(stderr);

    const izpit::LoadedContent content = izpit::loadTestSource(folder, izpit::PictureCheck::Decode);
    if (!content.ok()) {
        for (const QString& line : izpit::faultReport(content, folder))
            printLine(stderr, line);
        return kFailed;
    }
    QString error;
    const std::optional<izpit::SourceFiles> files = izpit::readSourceFolder(folder, &error);
    if (!files) return fail(error);
    // What the packed program will load, checked as the folder was.
    const izpit::LoadedContent packed = izpit::loadSourceFiles(*files, izpit::PictureCheck::Decode);
    if (!packed.ok()) return fail(packed.faults.first().toString());

    const QFileInfo source(izpitPath), target(output);
    if (target.exists() && target.canonicalFilePath() == source.canonicalFilePath())
        return fail(QStringLiteral("%1 е самата програма izpit; изберете друго име").arg(output));
    QFile in(izpitPath);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("програмата izpit (%1) не може да бъде прочетена: %2; посочете "
                                   "я с --izpit")
                        .arg(QDir::toNativeSeparators(izpitPath), in.errorString()));
    const std::optional<QByteArray> program = izpit::packProgram(in.readAll(), *files, &error);
    if (!program) return fail(QDir::toNativeSeparators(izpitPath) + QStringLiteral(": ") + error);

    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly) || out.write(*program) != program->size() || !out.commit())
        return fail(
            QStringLiteral("%1 не може да бъде записан: %2").arg(output, out.errorString()));
    QFile::setPermissions(output, in.permissions() | QFile::ExeOwner | QFile::ExeUser);

    const auto& s = content.store;
    printLine(stdout, QStringLiteral("%1: тестът \"%2\", код %3, е вграден в %4 (%5 KiB)")
                          .arg(folder, s.row(izpit::ListName::List_awtori, 0, izpit::ThemeRow),
                               s.row(izpit::ListName::List_awtori, 0, izpit::CodeRow).toUpper(),
                               QDir::toNativeSeparators(output))
                          .arg(program->size() / 1024));
    return 0;
}
