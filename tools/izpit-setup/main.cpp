// izpit-setup: writes a test's configuration file and shows what one holds.

#include "config/config_file.h"
#include "config/settings_table.h"
#include "settings_toml.h"
#include "show.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

using namespace izpit;

namespace {

constexpr int kFailed = 1;
constexpr int kWrongUsage = 2;

QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}

QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

QString usage() {
    return QStringLiteral("usage: izpit-setup write SETTINGS.toml OUT.CFG\n"
                          "       izpit-setup show FILE.CFG\n"
                          "       izpit-setup --help\n");
}

// Words of text on lines of at most width characters, each line after indent.
QString wrapped(const QString& text, int indent, int width) {
    QString result, line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && indent + line.size() + 1 + word.size() > width) {
            result += QString(indent, u' ') + line + u'\n';
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty()) result += QString(indent, u' ') + line + u'\n';
    return result;
}

QString help() {
    QString h = usage();
    h += QStringLiteral(
             "\n"
             "The test program reads its settings from a configuration file in its TEST folder:\n"
             "the first folder named TEST in the folder the program is started from or one of\n"
             "its parents, up to the root of that disk (without one, TEST at the root of the\n"
             "disk). The file is named after the test code with \".CFG\" added: test code ABC\n"
             "needs TEST/ABC.CFG. The file also holds the test code and the program version\n"
             "(%1); the test refuses to start with a file made for another test (message 54)\n"
             "or another version (message 58).\n"
             "\n"
             "write SETTINGS.toml OUT.CFG\n"
             "  Makes the configuration file OUT.CFG from SETTINGS.toml, a text file such as:\n"
             "\n"
             "    code = \"ABC\"        # the test code (required)\n"
             "    version = \"%1\"     # optional; best left out\n"
             "\n"
             "    [settings]\n"
             "    shuffle_questions = 1\n"
             "    mandatory_count = 10\n"
             "    minutes_per_test = 30\n"
             "\n"
             "    [[grade]]\n"
             "    limit = 50\n"
             "    name = \"Среден (3.00)\"\n"
             "\n"
             "    [[grade]]\n"
             "    limit = 65\n"
             "    name = \"Добър (4.00)\"\n"
             "\n"
             "  A setting left out is 0. Every value is a whole number from -32768 to 32767.\n"
             "  Nothing is written when the file has a mistake: each mistake is reported as\n"
             "  FILE:LINE:COLUMN: what is wrong. An existing OUT.CFG is replaced only when the\n"
             "  new one is complete.\n"
             "\n"
             "show FILE.CFG\n"
             "  Prints every setting, the test code, the version and the grade scale of a\n"
             "  configuration file, and lists records that cannot be read. It ends with exit\n"
             "  code 1 when the file is damaged or cannot be read.\n"
             "\n"
             "Settings (name, number, meaning):\n")
             .arg(QStringView(kProgramVersion));
    for (const SettingInfo& s : settingsTable())
        h += QStringLiteral("  %1 (%2)\n").arg(QStringView(s.name)).arg(s.index) +
             wrapped(QStringView(s.description).toString(), 6, 80);
    h += QStringLiteral(
             "\n"
             "Grade scale:\n"
             "  Each [[grade]] has a limit, the lowest percentage that earns it (0 to 99), and\n"
             "  a name of 3 to %1 characters. List the grades from the lowest limit up, at most\n"
             "  %2 of them. The lowest grade, \"Слаб (2.00)\" from 0 %, is built in: do not\n"
             "  list it.\n"
             "\n"
             "Texts (code, version, names) may use Latin and Cyrillic letters and the other\n"
             "characters of the Windows-1251 code page. The test code has at most %3\n"
             "characters and none of \\ / : * ? \" < > |.\n"
             "\n"
             "Exit codes: 0 done, 1 a mistake in a file or a damaged file, 2 wrong usage.\n")
             .arg(kMaxGradeName)
             .arg(kMaxGrades)
             .arg(kMaxRecordText);
    return h;
}

int write(const QString& settingsPath, const QString& outPath) {
    QFile in(settingsPath);
    if (!in.open(QIODevice::ReadOnly)) {
        err() << settingsPath << ": cannot read: " << in.errorString() << '\n';
        return kFailed;
    }
    const SettingsFile parsed = parseSettingsToml(in.readAll(), settingsPath);
    for (const SettingsDiagnostic& d : parsed.errors)
        err() << settingsPath << ':' << d.line << ':' << d.column << ": " << d.message << '\n';
    if (!parsed.settings) return kFailed;

    QString problem;
    const std::optional<QByteArray> bytes = writeConfig(*parsed.settings, &problem);
    if (!bytes) {
        err() << settingsPath << ": " << problem << '\n';
        return kFailed;
    }
    QSaveFile file(outPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        err() << outPath << ": cannot write: " << file.errorString() << '\n';
        return kFailed;
    }
    const QString wanted = parsed.settings->code + QStringLiteral(".CFG");
    if (QFileInfo(outPath).fileName().toUpper() != wanted.toUpper())
        err() << "warning: the test looks for its settings in \\TEST\\" << wanted << '\n';
    out() << "wrote " << outPath << " for test " << parsed.settings->code << " with "
          << parsed.settings->grades.size() << " grade(s)\n";
    return 0;
}

int show(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err() << path << ": cannot read: " << file.errorString() << '\n';
        return kFailed;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() % kRecordSize != 0) {
        err() << path << ": its length, " << bytes.size() << " bytes, is not a multiple of "
              << kRecordSize << "; the test refuses it (message 1)\n";
        return kFailed;
    }
    const ConfigData data = readConfig(bytes, QFileInfo(path).completeBaseName());
    out() << formatShow(data, QFileInfo(path).completeBaseName());
    return data.damaged.empty() ? 0 : kFailed;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    int rc = kWrongUsage;
    if (args.size() == 1 && (args[0] == u"--help" || args[0] == u"-h" || args[0] == u"help")) {
        out() << help();
        rc = 0;
    } else if (args.size() == 3 && args[0] == u"write") {
        rc = write(args[1], args[2]);
    } else if (args.size() == 2 && args[0] == u"show") {
        rc = show(args[1]);
    } else {
        err() << usage();
    }
    out().flush();
    err().flush();
    return rc;
}
