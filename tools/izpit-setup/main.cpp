// izpit-setup: writes a test's configuration file and shows what one holds; writes and removes
// the lab file that sends a test's runs to the teacher's machine; checks whether a computer runs a
// test as designed.

#include "../print_line.h"
#include "check.h"
#include "config/config_file.h"
#include "config/config_report.h"
#include "config/settings_schema.h"
#include "config/settings_toml.h"
#include "labfile/lab_file.h"
#include "lang/basic.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>
#include <memory>

using namespace izpit;

namespace {

// The command was understood, but a file, a folder or a key stood in the way.
constexpr int kFailed = 1;
// The command line itself is wrong, including an option value that cannot be used.
constexpr int kWrongUsage = 2;

// One buffered stream shared by all commands. It is created on first use and flushed at the end of
// main, so text may stay in the buffer until then.
QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}

// Same arrangement as out(), for errors, warnings and the usage text of a wrong call.
QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

// Printed alone after a wrong call, and as the first part of help().
QString usage() {
    return QStringLiteral(u"Начин на използване: izpit-setup write [--any-version] НАСТРОЙКИ.toml "
                          u"ФАЙЛ.CFG\n"
                          u"                     izpit-setup show ФАЙЛ.CFG\n"
                          u"                     izpit-setup lab --receiver АДРЕС [--port N] "
                          u"[--name ИМЕ]\n"
                          u"                         [--key-from LAB.TOML] [--force] ПАПКА_TEST\n"
                          u"                     izpit-setup lab --remove ПАПКА_TEST\n"
                          u"                     izpit-setup check [--out ФАЙЛ] [ПАПКА]\n"
                          u"                     izpit-setup --help\n");
}

// Words of text on lines of at most width characters, each line after indent.
QString wrapped(const QString& text, int indent, int width) {
    // "4 „1)“" and "1 — 40 минути" read wrongly when split, so a number or a dash keeps its
    // neighbour on the same line.
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    // A number holds on to the word after it, not the one before; a dash holds on to both sides.
    const auto glued = [](const QString& a, const QString& b) {
        return number.match(a).hasMatch() || a == u"—" || b == u"—";
    };
    // First pass: join words that must stay together into units. The second pass below breaks
    // lines only between units.
    QStringList units;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // Only the last word of the unit is compared, so units can grow in a chain: "1", "—", "40"
        // and "минути" end up as the single unit "1 — 40 минути".
        if (!units.isEmpty() && glued(units.back().section(u' ', -1), word))
            units.back() += u' ' + word;
        else
            units += word;
    }
    QString result, line;
    for (const QString& word : units) {
        // The 1 is the space before the next unit. With indent 6 and width 80 a line holds 74
        // characters. A longer unit gets a line of its own and sticks out, and the test for an
        // empty line avoids printing a blank line before it.
        if (!line.isEmpty() && indent + line.size() + 1 + word.size() > width) {
            result += QString(indent, u' ') + line + u'\n';
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // The last line has no unit after it to push it out. Empty text gives an empty result, with no
    // line at all.
    if (!line.isEmpty()) result += QString(indent, u' ') + line + u'\n';
    return result;
}

QString help() {
    QString h = usage();
    // The marker %1 stands in this text several times; a single arg call fills them all with the
    // program version.
    h += QStringLiteral(
             u"\n"
             u"izpit-setup е режим Настройка на теста: записва конфигурационния файл на теста и\n"
             u"показва какво има в него.\n"
             u"\n"
             u"Програмата за тестване чете настройките си от конфигурационен файл в папка с\n"
             u"име TEST. Тя търси такава папка в папката, от която е стартирана, а ако там\n"
             u"няма — в по-горните папки една по една до корена на диска; ако не намери,\n"
             u"използва папка TEST в корена на диска. Името на файла е кодът на теста с\n"
             u"добавено \".CFG\": за код на теста ABC е нужен файлът TEST/ABC.CFG. Във файла са\n"
             u"записани и кодът на теста, и версията на програмата (%1); тестът отказва да\n"
             u"започне с файл, направен за друг тест (съобщение 54) или за друга версия\n"
             u"(съобщение 58).\n"
             u"\n"
             u"write [--any-version] НАСТРОЙКИ.toml ФАЙЛ.CFG\n"
             u"  Създава конфигурационния файл по текстовия файл НАСТРОЙКИ.toml, написан\n"
             u"  например така:\n"
             u"\n"
             u"    code = \"ABC\"        # кодът на теста (задължително)\n"
             u"    version = \"%1\"    # може да липсва; по-добре не го пишете\n"
             u"\n"
             u"    [settings]\n"
             u"    shuffle_questions = 1\n"
             u"    mandatory_count = 10\n"
             u"    minutes_per_test = 30\n"
             u"\n"
             u"    [[grade]]\n"
             u"    limit = 50\n"
             u"    name = \"Среден (3.00)\"\n"
             u"\n"
             u"    [[grade]]\n"
             u"    limit = 65\n"
             u"    name = \"Добър (4.00)\"\n"
             u"\n"
             u"  Текстът след # до края на реда е бележка и не се чете. Пропусната настройка\n"
             u"  има стойност 0. Всяка стойност е цяло число в границите, дадени при\n"
             u"  настройката по-долу. Ако във файла има грешка, нищо не се записва, а всяка\n"
             u"  грешка се показва така: ФАЙЛ:РЕД:КОЛОНА: какво не е наред. Съществуващ\n"
             u"  файл се заменя само когато новият е записан изцяло.\n"
             u"\n"
             u"  Файлът се записва в папката на ФАЙЛ.CFG (или във ФАЙЛ.CFG, ако това е папка)\n"
             u"  с името, което тестът търси: кодът с главни букви и \".CFG\" (ABC.CFG за код\n"
             u"  abc). Ако ФАЙЛ.CFG е друго име, izpit-setup казва това.\n"
             u"\n"
             u"  Версия, различна от %1, се отказва: тестът не би започнал с такъв файл\n"
             u"  (съобщение 58). --any-version я записва все пак, за проба на такъв файл.\n"
             u"\n"
             u"show ФАЙЛ.CFG\n"
             u"  Показва всички настройки, кода на теста, версията и скалата за оценяване от\n"
             u"  конфигурационен файл и изброява записите в него, които не могат да бъдат\n"
             u"  прочетени. Завършва с код 1, когато файлът е повреден или не може да бъде\n"
             u"  прочетен.\n"
             u"\n"
             u"Настройки (име, номер, позволени стойности, значение):\n")
             .arg(QStringView(kProgramVersion));
    // The list comes from the settings schema, so a setting added there appears in the help
    // without a change here. The description is joined on after the arg calls, so a percent sign
    // in it is not taken for a marker.
    for (const SettingField* s : settingsByIndex())
        h += QStringLiteral(u"  %1 (%2), %3\n")
                 .arg(s->nameText())
                 .arg(s->index)
                 .arg(settingRangeText(*s)) +
             wrapped(s->descriptionText(), 6, 80);
    // The limits and the default port are filled in from the constants, in the order of the
    // markers %1 to %4. The percent sign in "0 %," stays as written because no digit follows it; a
    // new one directly before a digit would be taken for a marker.
    h += QStringLiteral(
             u"\n"
             u"Скала за оценяване:\n"
             u"  Всяка оценка [[grade]] има граница limit — най-ниският процент, който я носи\n"
             u"  (от 0 до 99), и име name от 3 до %1 знака. Пишете оценките от най-ниската\n"
             u"  граница към най-високата, най-много %2. Най-ниската оценка, \"Слаб (2.00)\" от\n"
             u"  0 %, е вградена: не я пишете.\n"
             u"\n"
             u"Текстовете (code, version, name) може да съдържат латински и кирилски букви и\n"
             u"другите знаци от кодовата таблица Windows-1251. Кодът на теста е най-много %3\n"
             u"знака и не съдържа никой от знаците \\ / : * ? \" < > |.\n"
             u"\n"
             u"lab --receiver АДРЕС [--port N] [--name ИМЕ] [--key-from LAB.TOML] [--force]\n"
             u"    ПАПКА_TEST\n"
             u"  Записва в ПАПКА_TEST файла на лабораторията LAB.TOML. С него тестът на\n"
             u"  ученическия компютър праща хода и резултата си на учителския компютър с\n"
             u"  име или IP адрес АДРЕС (порт N, ако не е даден — %4), където ги приема\n"
             u"  izpit-results receive --lab LAB.TOML. ИМЕ е името на лабораторията\n"
             u"  (например \"Кабинет 12\"), което учителят вижда.\n"
             u"\n"
             u"  Всички компютри на една лаборатория и учителският имат един и същ ключ.\n"
             u"  Първият файл получава нов ключ; за всеки следващ компютър дайте\n"
             u"  --key-from с първия файл (или просто копирайте файла). Ако в папката вече\n"
             u"  има файл на лабораторията, ключът му се запазва, а се сменят само адресът,\n"
             u"  портът и името. Файл с друг ключ се заменя само с --force; --force без\n"
             u"  --key-from дава нов ключ (тогава го копирайте и на другите компютри).\n"
             u"\n"
             u"  Ключът пази връзката от компютри без него: те не могат нито да четат\n"
             u"  имената и отговорите, нито да пращат резултати. Ученик, който прочете\n"
             u"  файла на своя компютър, може да праща от името на компютър от\n"
             u"  лабораторията; след изпита можете да смените ключа с --force.\n"
             u"\n"
             u"lab --remove ПАПКА_TEST\n"
             u"  Маха файла на лабораторията: тестът на този компютър вече не праща нищо.\n"
             u"  Неизпратените ходове в папката LABOUT остават.\n"
             u"\n"
             u"check [--out ФАЙЛ] [ПАПКА]\n"
             u"  Проверява дали този компютър ще изпълни тест, както е замислен, като го\n"
             u"  стартира ученик от ПАПКА (ако не е дадена — от текущата папка): дискът и\n"
             u"  видът му, къде е папката TEST, дали текущият потребител може да създава,\n"
             u"  заменя и трие файлове в нея, дали файлът срещу повторно стартиране спира\n"
             u"  втори процес, размерът и dpi на екрана и дали прозорецът на теста се\n"
             u"  събира, кои от шрифтовете на теста ги има и кои се показват вместо тях,\n"
             u"  дали клипбордът може да бъде изпразнен, версиите на програмата и на Qt.\n"
             u"  Всеки ред завършва с „наред“, „внимание“ или „проблем“ и казва какво да\n"
             u"  направите. Отчетът се показва и се записва в ФАЙЛ (ако не е даден — в\n"
             u"  izpit-check-КОМПЮТЪР-ДАТА.txt в ПАПКА), за да го изпратите на учителя.\n"
             u"  Проверката не променя нищо друго: пробните файлове в TEST се махат, а\n"
             u"  текстът в клипборда се връща. Завършва с код 0, когато няма ред\n"
             u"  „проблем“, и с код 1, когато има или отчетът не може да бъде записан.\n"
             u"\n"
             u"Кодове при завършване: 0 — готово, 1 — грешка във файл или повреден файл (за\n"
             u"check — има проблем), 2 — командата е написана неправилно.\n")
             .arg(kMaxGradeName)
             .arg(kMaxGrades)
             .arg(kMaxRecordText)
             .arg(lab::kDefaultPort);
    return h;
}

// Qt's own reasons can be English; these name what a teacher can put right.
QString readProblem(const QString& path, const QFileDevice& file) {
    // Called after an open has failed, to find the reason. The order matters: a missing file is
    // not readable either, so existence is tested first, and the system's own text is the last
    // resort.
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral(u"няма такъв файл");
    if (info.isDir()) return QStringLiteral(u"това е папка, а не файл");
    if (!info.isReadable()) return QStringLiteral(u"нямате право да го четете");
    return QStringLiteral(u"грешка при четене (%1)").arg(file.errorString());
}

// The counterpart of readProblem for a failed save. The folder is looked at first, since without
// it nothing said about the file would help.
QString writeProblem(const QString& path, const QFileDevice& file) {
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return QStringLiteral(u"няма папка %1").arg(QDir::toNativeSeparators(folder.filePath()));
    if (info.isDir()) return QStringLiteral(u"това е папка, а не файл");
    // A file that does not exist yet counts as not writable, so its own permission is asked only
    // when it exists; a new file needs just a writable folder.
    if (!folder.isWritable() || (info.exists() && !info.isWritable()))
        return QStringLiteral(u"нямате право да записвате там");
    return QStringLiteral(u"грешка при запис (%1)").arg(file.errorString());
}

// Runs as a chain: read, parse, encode, name, save. Each step returns early on failure, so the
// target is not touched until the settings have passed both the parser and the encoder.
int write(const QString& settingsPath, const QString& outArg, bool anyVersion) {
    QFile in(settingsPath);
    if (!in.open(QIODevice::ReadOnly)) {
        err() << settingsPath << QStringLiteral(u": файлът не може да бъде прочетен: ")
              << readProblem(settingsPath, in) << '\n';
        return kFailed;
    }
    const SettingsFile parsed = parseSettingsToml(in.readAll(), settingsPath, anyVersion);
    // All errors found are listed in one go, so the teacher can correct them together. Whether to
    // go on is decided by the missing settings, not by this list.
    for (const SettingsDiagnostic& d : parsed.errors)
        err() << settingsPath << ':' << d.line << ':' << d.column << ": " << d.message << '\n';
    if (!parsed.settings) return kFailed;

    QString problem;
    // Settings that parsed can still be refused here; the reason then comes back in problem.
    const std::optional<QByteArray> bytes = writeConfig(*parsed.settings, &problem);
    if (!bytes) {
        err() << settingsPath << ": " << problem << '\n';
        return kFailed;
    }
    // The test looks for exactly this name: whatever name was given, the file gets it, in the
    // folder given (or in OUT itself when that is a folder).
    const QString wanted = configFileName(parsed.settings->code);
    const QFileInfo given(outArg);
    // For code ABC, both the folder TEST and the path TEST/my.cfg lead to TEST/ABC.CFG.
    const QString outPath =
        given.isDir() ? QDir(outArg).filePath(wanted) : given.dir().filePath(wanted);
    // The comparison minds letter case, so abc.cfg draws the warning too when ABC.CFG is wanted.
    // It is only a warning: the command goes on and can still end with 0.
    if (!given.isDir() && given.fileName() != wanted)
        err() << QStringLiteral(u"внимание: тестът търси настройките си във файла %1 в папката "
                                u"TEST, затова те са записани в %2, а не в %3\n")
                     .arg(wanted, outPath, outArg);
    QSaveFile file(outPath);
    // A short write counts as a failure. Without a successful commit the existing file keeps its
    // old contents.
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        err() << outPath << QStringLiteral(u": файлът не може да бъде записан: ")
              << writeProblem(outPath, file) << '\n';
        return kFailed;
    }
    // Counts only the grades from the settings file; the built-in lowest one is not among them,
    // which is why the message says "над".
    const std::size_t grades = parsed.settings->grades.size();
    out() << QStringLiteral(u"Записан е конфигурационният файл %1 за теста %2 с %3 над "
                            u"\"Слаб (2.00)\".\n")
                 .arg(outPath, parsed.settings->code,
                      counted(static_cast<std::int64_t>(grades), QStringLiteral(u"оценка"),
                              QStringLiteral(u"оценки")));
    return 0;
}

int show(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err() << path << QStringLiteral(u": файлът не може да бъде прочетен: ")
              << readProblem(path, file) << '\n';
        return kFailed;
    }
    const QByteArray bytes = file.readAll();
    // The file is a row of records of equal size, so a remainder means a record is cut short or
    // something extra was added. The length is tested before any record is read. An empty file has
    // remainder 0 and passes on to readConfig.
    if (bytes.size() % kRecordSize != 0) {
        err() << path
              << QStringLiteral(u": дължината на файла, %1 байта, не е кратна на %2; тестът "
                                u"отказва да го използва (съобщение 1)\n")
                     .arg(bytes.size())
                     .arg(kRecordSize);
        return kFailed;
    }
    // The file name without its last extension serves as the test code: TEST/ABC.CFG is read as
    // the file of test ABC.
    const ConfigData data = readConfig(bytes, QFileInfo(path).completeBaseName());
    out() << formatShow(data, QFileInfo(path).completeBaseName());
    // The settings are shown even when records are damaged; the damage only changes the exit code.
    return data.damaged.empty() ? 0 : kFailed;
}

// --- The lab file --------------------------------------------------------------------------------

struct LabRequest {
    // main fills this struct by position, so the order of the fields here and of the values there
    // must change together.
    QString folder;
    QString receiver;
    // Kept as text so that writeLab can quote a wrong value back as it was typed.
    QString port; // as given; empty for the lab file's default
    QString name;
    QString keyFrom; // a lab file (or a folder holding one) whose key to copy
    // Allows a different key to replace the present one. Without keyFrom it also means a new key,
    // even when the old file could be read.
    bool force = false;
};

// A wrong value of an option: said, and the command counts as wrongly written.
int wrongValue(const QString& message) {
    err() << QStringLiteral(u"izpit-setup: ") << message << '\n';
    return kWrongUsage;
}

int labFolderProblem(const QString& folder) {
    // Callers have already found that the path is not a folder, so whatever exists there is
    // reported as a file.
    const QFileInfo info(folder);
    if (!info.exists())
        err() << folder << QStringLiteral(u": няма такава папка; дайте папката TEST на теста\n");
    else
        err() << folder
              << QStringLiteral(u": това е файл, а не папка; дайте папката TEST на теста\n");
    return kFailed;
}

// Checks the option values first, then the folder, then settles the key, and writes last. Each
// refusal returns before the save, so the present lab file stays as it was. The key comes from
// --key-from if given, else from the folder's own file unless --force is set, else it is new.
int writeLab(const LabRequest& r) {
    // An empty port counts as valid and takes the default; otherwise toUInt sets the flag. "abc"
    // fails in the conversion, while "0" and "70000" convert and then fail the range test.
    bool portOk = r.port.isEmpty();
    const uint portValue = portOk ? lab::kDefaultPort : r.port.toUInt(&portOk);
    if (!portOk || portValue < 1 || portValue > 65535)
        return wrongValue(
            QStringLiteral(u"портът „%1“ трябва да е цяло число от 1 до 65535").arg(r.port));
    // Exactly one colon means a port was attached, as in "pc1:5000". An IPv6 address has at least
    // two colons and goes on to receiverProblem.
    const QString receiver = r.receiver.trimmed();
    // On the command line the port has its own option.
    if (receiver.count(u':') == 1)
        return wrongValue(QStringLiteral(u"в адреса „%1“ е записан и порт: дайте само името или IP "
                                         u"адреса на учителския компютър, а порта с --port")
                              .arg(receiver));
    // An empty text from receiverProblem means the address is acceptable.
    if (const QString problem = lab::receiverProblem(receiver); !problem.isEmpty())
        return wrongValue(problem);
    // Comes after the option values, so a call with both a bad port and a bad folder counts as
    // wrong usage (2), not as a failure (1).
    if (!QFileInfo(r.folder).isDir()) return labFolderProblem(r.folder);

    // Stays empty without --key-from; the choices below depend on telling "no key given" from a
    // key.
    std::optional<QByteArray> givenKey;
    QString keySource;
    if (!r.keyFrom.isEmpty()) {
        // A folder is searched for its lab file, and an empty path means none was found. Any other
        // path is taken as the lab file itself.
        keySource = QFileInfo(r.keyFrom).isDir() ? lab::findLabFile(r.keyFrom) : r.keyFrom;
        if (keySource.isEmpty()) {
            err() << r.keyFrom
                  << QStringLiteral(u": в тази папка няма файл на лабораторията (LAB.TOML), от "
                                    u"който да се вземе ключът\n");
            return kFailed;
        }
        // A key source that cannot be read ends the command even with --force: going on would put
        // some other key in the file than the one asked for.
        const lab::LabFileRead from = lab::readLabFile(keySource);
        if (!from.lab) {
            err() << from.error << '\n';
            return kFailed;
        }
        givenKey = from.lab->key;
    }

    // An existing file keeps its key: the lab's other machines and the receiver share it.
    const QString existing = lab::findLabFile(r.folder);
    std::optional<QByteArray> oldKey;
    if (!existing.isEmpty()) {
        // An unreadable old file is an obstacle only when neither --key-from nor --force says
        // which key to use. Going on without them would quietly give this machine a new key and
        // cut it off from the rest of the lab.
        const lab::LabFileRead old = lab::readLabFile(existing);
        if (old.lab) {
            oldKey = old.lab->key;
        } else if (!givenKey && !r.force) {
            err() << old.error << '\n'
                  << QStringLiteral(u"%1: файлът не е заменен; поправете го, вземете ключа от "
                                    u"друг компютър на лабораторията с --key-from или направете "
                                    u"нов ключ с --force\n")
                         .arg(existing);
            return kFailed;
        }
    }
    // Equal keys pass, so repeating the command with the same --key-from to change the address
    // needs no --force.
    if (oldKey && givenKey && *oldKey != *givenKey && !r.force) {
        // The message shows fingerprints, so two files can be compared without printing the keys
        // themselves.
        err() << QStringLiteral(u"%1: в папката вече има файл на лабораторията с друг ключ "
                                u"(%2, а в %3 е %4); компютър с различен ключ не стига до "
                                u"учителския. Файлът не е заменен; за да го замените, добавете "
                                u"--force\n")
                     .arg(existing, lab::keyFingerprint(*oldKey), keySource,
                          lab::keyFingerprint(*givenKey));
        return kFailed;
    }

    // The new lab file starts with a key of its own, which stays only if neither branch below
    // replaces it.
    lab::LabFile labFile = lab::newLab(receiver, quint16(portValue), r.name);
    // The wording for a new key; each branch that puts in another key must replace this note as
    // well, or the final message would tell the teacher to copy the file for nothing.
    QString keyNote =
        QStringLiteral(u"нов ключ — копирайте файла на всеки компютър от "
                       u"лабораторията или давайте --key-from %1")
            .arg(existing.isEmpty() ? QDir(r.folder).filePath(QString::fromUtf16(lab::kLabFileName))
                                    : existing);
    // The given key wins over the old one. With --force alone neither branch is taken and the new
    // key remains.
    if (givenKey) {
        labFile.key = *givenKey;
        keyNote = QStringLiteral(u"ключът е от %1").arg(keySource);
    } else if (oldKey && !r.force) {
        labFile.key = *oldKey;
        keyNote = QStringLiteral(u"ключът на досегашния файл е запазен");
    }
    // An existing file is replaced under the path where it was found, so a name written in other
    // letter case does not leave two lab files side by side.
    const QString path = existing.isEmpty()
                             ? QDir(r.folder).filePath(QString::fromUtf16(lab::kLabFileName))
                             : existing;
    const QByteArray bytes = lab::writeLabFile(labFile);
    QSaveFile file(path);
    // As in write(): all bytes and the commit must succeed, otherwise the old lab file, and with
    // it the old key, remains.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        err() << path << QStringLiteral(u": файлът не може да бъде записан: ")
              << writeProblem(path, file) << '\n';
        return kFailed;
    }
    // The path is made absolute first, so a relative path or one with a slash at the end still
    // yields the folder's own name. The file has already been written by now; a folder with
    // another name only brings a warning.
    if (QFileInfo(QDir(r.folder).absolutePath()).fileName().compare(u"TEST", Qt::CaseInsensitive) !=
        0)
        err() << QStringLiteral(u"внимание: тестът търси файла на лабораторията в папката си "
                                u"TEST, а %1 се казва иначе; преместете файла там\n")
                     .arg(r.folder);
    // %4 stands right after the port: it is either empty or begins with its own comma, so a lab
    // without a name leaves no gap.
    out() << QStringLiteral(u"Записан е файлът на лабораторията %1: учителски компютър %2, порт "
                            u"%3%4; отпечатък на ключа %5 (%6).\n")
                 .arg(path, labFile.receiver)
                 .arg(labFile.port)
                 .arg(labFile.name.isEmpty()
                          ? QString()
                          : QStringLiteral(u", лаборатория „%1“").arg(labFile.name))
                 .arg(lab::keyFingerprint(labFile.key), keyNote);
    return 0;
}

// Deletes the lab file and then reports what still waits in LABOUT; nothing in that folder is
// touched.
int removeLab(const QString& folder) {
    if (!QFileInfo(folder).isDir()) return labFolderProblem(folder);
    const QString existing = lab::findLabFile(folder);
    // Nothing to remove counts as success, so the command can be repeated without an error.
    if (existing.isEmpty()) {
        out() << QStringLiteral(u"В папката %1 няма файл на лабораторията; нищо не е махнато.\n")
                     .arg(folder);
        return 0;
    }
    if (!QFile::remove(existing)) {
        err() << existing
              << QStringLiteral(u": файлът не може да бъде махнат: нямате право да "
                                u"променяте папката или файлът е отворен\n");
        return kFailed;
    }
    out() << QStringLiteral(u"Махнат е файлът на лабораторията %1: тестът на този компютър вече "
                            u"не праща нищо на учителския.\n")
                 .arg(existing);
    // The outbox stays: put the file back and the next start sends what is waiting.
    QDir dir(folder);
    // The folders are listed and compared by name, so that LABOUT is found in any letter case also
    // where the file system tells cases apart.
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.compare(u"LABOUT", Qt::CaseInsensitive) != 0) continue;
        // A file that matches both patterns is still listed once, so the number is not doubled.
        const qsizetype waiting =
            QDir(dir.filePath(entry))
                .entryList({QStringLiteral("*.OUT"), QStringLiteral("*.out")}, QDir::Files)
                .size();
        if (waiting > 0)
            out() << QStringLiteral(u"В %1 остават %2, които още не са стигнали до учителския "
                                    u"компютър; ще бъдат изпратени, ако файлът бъде върнат.\n")
                         .arg(dir.filePath(entry),
                              counted(waiting, QStringLiteral(u"неизпратен ход на тест"),
                                      QStringLiteral(u"неизпратени хода на тестове")));
    }
    return 0;
}

// The machine check looks at the screen, the fonts and the clipboard: it alone needs the GUI,
// so the application is made again as one once the command is known to be the check.
int checkOnScreen(std::unique_ptr<QCoreApplication>& app, int& argc, char** argv,
                  const QString& folder, const QString& outPath) {
    // Qt allows one application object at a time, so the old one must be gone before the next is
    // made. The folder and the output path were read from the command line earlier and do not
    // depend on it.
    app.reset();
#ifndef _WIN32
    // Without a desktop the check still runs, on a screen of its own, and says so.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // Qt keeps a reference to argc, so it has to be the variable of main, which outlives the
    // application, and not a copy local to this function. The new object is owned by main as well
    // and lives until main returns.
    app = std::make_unique<QGuiApplication>(argc, argv);
    return setup::runCheck(folder, outPath);
}

} // namespace

// Parses the command line, sums it up in a few flags and takes the first branch that fits. Each
// branch states the full shape of its command, so a surplus word or an option of another command
// falls through to the usage text.
int main(int argc, char** argv) {
    izpit::prepareConsole();
    // Held through the base class so that checkOnScreen can put a QGuiApplication in its place.
    // The other commands stay without a GUI and work on a machine with no desktop.
    std::unique_ptr<QCoreApplication> app = std::make_unique<QCoreApplication>(argc, argv);
    // The parser's own messages and help are English: a teacher gets the usage above instead.
    QCommandLineParser parser;
    // Declared by hand, not through addHelpOption, which would bring in Qt's own description.
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption anyVersionOption(QStringLiteral("any-version"));
    // The third argument names a value, and that is what makes the option take one; the options
    // built without it are plain switches.
    const auto valued = [](const char* name) {
        return QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    };
    const QCommandLineOption receiverOption = valued("receiver");
    const QCommandLineOption portOption = valued("port");
    const QCommandLineOption nameOption = valued("name");
    const QCommandLineOption keyFromOption = valued("key-from");
    const QCommandLineOption forceOption(QStringLiteral("force"));
    const QCommandLineOption removeOption(QStringLiteral("remove"));
    const QCommandLineOption outOption = valued("out");
    // Internal: the machine check's second process, started by the check itself.
    const QCommandLineOption secondStartOption = valued("second-start");
    parser.addOptions({helpOption, anyVersionOption, receiverOption, portOption, nameOption,
                       keyFromOption, forceOption, removeOption, outOption, secondStartOption});
    // The program's own name is the first element, so help alone makes 2 elements and the second
    // start makes 4: program, check, --second-start and the path.
    const QStringList args = QCoreApplication::arguments();
    // parse() only returns false for a mistake such as an unknown option, where process() would
    // print its own message and end the program.
    const bool parsed = parser.parse(args);
    const QStringList words = parser.positionalArguments();
    // Help is asked for alone; with anything else it is a wrong call, as a mistyped command is.
    const bool helpAlone =
        parsed && args.size() == 2 &&
        (parser.isSet(helpOption) || words == QStringList{QStringLiteral("help")});
    // Kept apart from the flag below because --out and --second-start belong to this command
    // alone.
    const bool checkCommand =
        parsed && !parser.isSet(helpOption) && !words.isEmpty() && words[0] == u"check";
    // The common ground of write, show and lab: a clean parse, no help asked for and none of the
    // options that belong to check.
    const bool command = parsed && !parser.isSet(helpOption) && !parser.isSet(outOption) &&
                         !parser.isSet(secondStartOption);
    // Counts how many of the listed options are present, not how often each was given.
    const auto setCount = [&](const QList<const QCommandLineOption*>& options) {
        return std::count_if(options.begin(), options.end(),
                             [&](const QCommandLineOption* o) { return parser.isSet(*o); });
    };
    // An option given twice is a mistake, not a choice of the last one.
    const auto once = [&](const QCommandLineOption& o) { return parser.values(o).size() <= 1; };
    // One option of lab is enough to rule out write, show and check.
    const bool labOptions = setCount({&receiverOption, &portOption, &nameOption, &keyFromOption,
                                      &forceOption, &removeOption}) > 0;
    // Only the options with a value are tested: giving --force or --remove twice changes nothing.
    const bool labOptionsOnce =
        once(receiverOption) && once(portOption) && once(nameOption) && once(keyFromOption);
    // Wrong usage is the starting point, so the last branch has only to print the usage.
    int rc = kWrongUsage;
    if (helpAlone) {
        out() << help();
        rc = 0;
    } else if (checkCommand && words.size() == 1 && parser.isSet(secondStartOption) &&
               args.size() == 4) {
        // The child of the lock trial ends here, still on the plain QCoreApplication; the parent
        // reads this result as the exit code.
        rc = setup::playSecondStart(parser.value(secondStartOption));
    } else if (checkCommand && words.size() <= 2 && !parser.isSet(secondStartOption) &&
               !parser.isSet(anyVersionOption) && !labOptions && once(outOption)) {
        // Without a folder words.value(1) is an empty string, and so is the value of an absent
        // --out; runCheck takes both as "use the default".
        rc = checkOnScreen(app, argc, argv, words.value(1), parser.value(outOption));
    } else if (command && words.size() == 3 && words[0] == u"write" && !labOptions) {
        // The three words are the command, the settings file and the target.
        rc = write(words[1], words[2], parser.isSet(anyVersionOption));
    } else if (command && words.size() == 2 && words[0] == u"show" &&
               !parser.isSet(anyVersionOption) && !labOptions) {
        rc = show(words[1]);
    } else if (command && words.size() == 2 && words[0] == u"lab" &&
               !parser.isSet(anyVersionOption) && parser.isSet(removeOption) &&
               setCount({&receiverOption, &portOption, &nameOption, &keyFromOption,
                         &forceOption}) == 0) {
        // Removal takes no other lab option: together with an address or --force it would be
        // unclear what was wanted, so that is a wrong call.
        rc = removeLab(words[1]);
    } else if (command && words.size() == 2 && words[0] == u"lab" &&
               !parser.isSet(anyVersionOption) && !parser.isSet(removeOption) &&
               parser.isSet(receiverOption) && labOptionsOnce) {
        // The receiver is the one option that must be present; the others arrive as empty strings
        // when absent, and writeLab gives those their meaning.
        rc = writeLab({words[1], parser.value(receiverOption), parser.value(portOption),
                       parser.value(nameOption), parser.value(keyFromOption),
                       parser.isSet(forceOption)});
    } else {
        err() << usage();
    }
    // Whatever is still buffered goes out now, results first. With short output to one console, a
    // warning raised during the work therefore appears below the result.
    out().flush();
    err().flush();
    return rc;
}
