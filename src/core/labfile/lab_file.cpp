/*
 * Turns the TOML text of a lab file into a checked LabFile and back into text, and makes new labs
 * with a random key. Reading goes from readLabFile to parseLabFile, which runs the TOML parser and
 * then Reader over the parsed table. A problem on the way becomes a Fault with its place, and the
 * lab is handed out only when no fault was collected. receiverProblem serves the parser here and
 * is also open to callers that check an address before writing it. No call leaves state behind for
 * the next.
 */
#include "labfile/lab_file.h"

#include "lang/toml_errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <sodium.h>
#include <toml++/toml.h>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace izpit::lab {

namespace {

// The length goes along because a string_view need not end in a zero byte.
QString fromStd(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// One problem and its place, counted from 1 as editors do; parseLabFile turns it into a
// "path:line:column: message" line.
struct Fault {
    int line = 1;
    int column = 1;
    QString message;
};

// Collects faults instead of stopping at the first, so one reading tells the user all that is
// wrong. The LabFile from read is meaningful only while faults is empty; parseLabFile checks that.
class Reader {
  public:
    std::vector<Fault> faults;

    // A region without a position has line and column 0; raising both to 1 keeps the printed place
    // a real one.
    void fault(const toml::source_region& at, const QString& message) {
        faults.push_back(
            {std::max(1, int(at.begin.line)), std::max(1, int(at.begin.column)), message});
    }

    LabFile read(const toml::table& root) {
        LabFile lab;
        // A name outside the four is a fault rather than skipped, so a misspelt "prot" cannot
        // silently leave the default port in force.
        for (auto&& [key, node] : root) {
            const std::string_view name = key.str();
            if (name == "receiver")
                readReceiver(node, lab);
            else if (name == "port")
                readPort(node, lab);
            else if (name == "name")
                readName(node, lab);
            else if (name == "key")
                readKey(node, lab);
            else
                fault(key.source(), u"непознато име „%1“ (позволени са receiver, port, name и "
                                    u"key); поправете или махнете реда"_s.arg(fromStd(name)));
        }
        // Only receiver and key are required; without port and name the defaults of LabFile stay.
        // The test is for presence alone: a receiver that is there but wrong was already reported
        // by readReceiver and gets no second message.
        if (!root.contains("receiver"))
            fault(root.source(), u"липсва адресът на учителския компютър: добавете ред receiver "
                                 u"= \"име или IP адрес\""_s);
        if (!root.contains("key"))
            fault(root.source(), u"липсва ключът на лабораторията (key): копирайте файла отново "
                                 u"от учителския компютър или създайте нов с izpit-setup lab"_s);
        return lab;
    }

  private:
    // Null means the fault is already recorded, so callers simply return. The pointer leads into
    // the parsed table and lives no longer than it.
    const toml::value<std::string>* text(const toml::node& node, const char16_t* what) {
        const toml::value<std::string>* s = node.as_string();
        if (!s) fault(node.source(), u"„%1“ трябва да е текст в кавички"_s.arg(QStringView(what)));
        return s;
    }

    void readReceiver(const toml::node& node, LabFile& lab) {
        const auto* s = text(node, u"receiver");
        if (!s) return;
        // Spaces around the address are dropped before the check; spaces inside it still fail in
        // receiverProblem.
        lab.receiver = fromStd(s->get()).trimmed();
        if (const QString problem = receiverProblem(lab.receiver); !problem.isEmpty())
            fault(node.source(), problem);
    }

    void readPort(const toml::node& node, LabFile& lab) {
        const toml::value<std::int64_t>* v = node.as_integer();
        // The range is tested on the 64-bit value, before narrowing: 65537 cast to quint16 would
        // pass as port 1.
        if (!v || v->get() < 1 || v->get() > 65535) {
            fault(node.source(), u"портът (port) трябва да е цяло число от 1 до 65535; ако не "
                                 u"знаете друг, махнете реда (тогава е %1)"_s.arg(kDefaultPort));
            return;
        }
        lab.port = quint16(v->get());
    }

    void readName(const toml::node& node, LabFile& lab) {
        if (const auto* s = text(node, u"name")) lab.name = fromStd(s->get());
    }

    void readKey(const toml::node& node, LabFile& lab) {
        const auto* s = text(node, u"key");
        if (!s) return;
        const QByteArray hex = QByteArray::fromStdString(s->get());
        const bool allHex = std::all_of(hex.begin(), hex.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        });
        // 32 bytes make 64 hex digits. Both tests must come before fromHex, which skips characters
        // that are not hex digits and would quietly give a shorter key.
        if (hex.size() != 2 * kKeyBytes || !allHex) {
            const QString seen = hex.size() != 2 * kKeyBytes
                                     ? u"а тук има %1 знака"_s.arg(QString::fromUtf8(hex).size())
                                     : u"а тук има и други знаци"_s;
            fault(node.source(),
                  u"ключът (key) трябва да е точно %1 шестнадесетични цифри (0-9, "
                  u"a-f), %2; копирайте файла отново от учителския компютър"_s.arg(2 * kKeyBytes)
                      .arg(seen));
            return;
        }
        lab.key = QByteArray::fromHex(hex);
    }
};

} // namespace

// Gives the first problem found, so the order of the tests decides the message. It judges only the
// form of the address and looks nothing up on the network.
QString receiverProblem(const QString& receiver) {
    if (receiver.isEmpty())
        return u"адресът на учителския компютър (receiver) е празен: впишете името или IP адреса "
               u"му"_s;
    if (std::any_of(receiver.begin(), receiver.end(), [](QChar c) {
            return c.isSpace() || c == u'/' || c == u'\\' || c.category() == QChar::Other_Control;
        }))
        return u"адресът на учителския компютър (receiver) „%1“ не е име или IP адрес: без "
               u"интервали, „/“ и „\\“, например 192.168.1.10 или uchitel-pc"_s.arg(receiver);
    // One colon is a port written into the address; an IPv6 address has several.
    if (receiver.count(u':') == 1)
        return u"в адреса на учителския компютър (receiver) „%1“ е записан и порт: впишете само "
               u"името или IP адреса, а порта на отделен ред port = ..."_s.arg(receiver);
    return {};
}

namespace {

// A TOML basic string: the receiver and the name come from the teacher and may hold anything.
QByteArray tomlString(const QString& text) {
    QByteArray out = "\"";
    // Goes by whole code points, so a character outside the basic plane becomes one UTF-8 sequence
    // and not two broken halves.
    for (const char32_t c : text.toUcs4()) {
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7f) {
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QChar(u'0')).toLatin1();
        } else {
            out += QString::fromUcs4(&c, 1).toUtf8();
        }
    }
    return out + '"';
}

// Each line of this text must begin with "#", or the written file would no longer parse as TOML.
const char16_t kHeader[] =
    u"# Izpit: файл на лабораторията (LAB.TOML).\n"
    u"# С него тестът на ученическия компютър праща хода и резултата си на учителския компютър.\n"
    u"# Копие на файла се слага в папката TEST на всеки компютър от лабораторията; едно копие\n"
    u"# остава при учителя, за да може izpit-results да приема резултатите.\n"
    u"# Ключът (key) е общ за лабораторията: без него никой в мрежата не може нито да чете, нито\n"
    u"# да праща съобщенията ѝ. Ученик, който прочете файла на своя компютър, може да се "
    u"представи\n"
    u"# за компютър от лабораторията; след изпита можете да смените ключа на всички компютри\n"
    u"# (izpit-setup lab --force ... или бутона „Нов ключ“ в редактора).\n";

} // namespace

LabFileRead parseLabFile(const QByteArray& utf8, const QString& path) {
    LabFileRead result;
    // Exactly 64 KB still passes. readLabFile reads one byte past the limit so that a larger file
    // is caught here.
    if (utf8.size() > kMaxLabFileBytes) {
        result.error =
            u"%1:1:1: файлът е по-голям от %2 KB, а файлът на лабораторията е от няколко "
            u"реда; махнете го или го създайте наново с izpit-setup lab"_s.arg(path)
                .arg(kMaxLabFileBytes / 1024);
        return result;
    }
    Reader reader;
    const std::string_view doc(utf8.constData(), std::size_t(utf8.size()));
    toml::table root;
#if TOML_EXCEPTIONS
    // toml++ reports a syntax error by exception or by result, depending on how it is built; both
    // branches record the same fault.
    try {
        root = toml::parse(doc, path.toStdString());
    } catch (const toml::parse_error& e) {
        reader.fault(e.source(), bulgarianTomlError(fromStd(e.description())));
    }
#else
    toml::parse_result parsed = toml::parse(doc, path.toStdString());
    if (!parsed)
        reader.fault(parsed.error().source(),
                     bulgarianTomlError(fromStd(parsed.error().description())));
    else
        root = std::move(parsed).table();
#endif
    LabFile lab;
    // After a syntax error root is empty, and reading it would add false messages about a missing
    // receiver and key.
    if (reader.faults.empty()) lab = reader.read(root);
    // Tables iterate in key order; report in file order.
    std::stable_sort(reader.faults.begin(), reader.faults.end(), [](const auto& a, const auto& b) {
        // Compares the line first and then the column, so 2:9 comes before 10:1.
        return std::pair(a.line, a.column) < std::pair(b.line, b.column);
    });
    QStringList lines;
    for (const Fault& f : reader.faults)
        lines += u"%1:%2:%3: %4"_s.arg(path).arg(f.line).arg(f.column).arg(f.message);
    result.error = lines.join(u'\n');
    // Exactly one of the two is filled: the lab when there are no faults, otherwise the error
    // text.
    if (lines.isEmpty()) result.lab = std::move(lab);
    return result;
}

// The values are written as given, so lab must already hold a valid receiver and a key of
// kKeyBytes bytes.
QByteArray writeLabFile(const LabFile& lab) {
    QByteArray out = QString::fromUtf16(kHeader).toUtf8();
    out += "\nreceiver = " + tomlString(lab.receiver) + '\n';
    out += "port = " + QByteArray::number(lab.port) + '\n';
    out += "name = " + tomlString(lab.name) + '\n';
    // Hex digits need no escaping, unlike the receiver and the name.
    out += "key = \"" + lab.key.toHex() + "\"\n";
    return out;
}

LabFileRead readLabFile(const QString& path) {
    QFile file(path);
    LabFileRead result;
    if (!file.open(QIODevice::ReadOnly)) {
        // Tells a missing file, a folder and a refused reading apart, since each asks something
        // else of the user.
        const QFileInfo info(path);
        const QString why = !info.exists() ? u"няма такъв файл"_s
                            : info.isDir()
                                ? u"това е папка, а не файл"_s
                                : u"нямате право да го четете (%1)"_s.arg(file.errorString());
        result.error = u"%1: файлът на лабораторията не може да бъде прочетен: %2"_s.arg(path, why);
        return result;
    }
    // One byte more than the limit is enough to tell that it is too large.
    return parseLabFile(file.read(kMaxLabFileBytes + 1), path);
}

// Lists the folder instead of opening the name directly, because a case-sensitive file system
// would not find "lab.toml" as LAB.TOML. Hidden files count too; a subfolder of that name does
// not.
QString findLabFile(const QString& testFolder) {
    const QDir dir(testFolder);
    const QString wanted = QString::fromUtf16(kLabFileName);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return {};
}

QString keyFingerprint(const QByteArray& key) {
    // The fixed prefix makes this hash differ from a plain SHA-256 of the key.
    const QByteArray marked = QByteArray("izpit-lab-fingerprint") + key;
    const QByteArray hash =
        QCryptographicHash::hash(marked, QCryptographicHash::Sha256).left(4).toHex();
    // Four bytes of the hash give eight digits, split in the middle for reading aloud.
    return QString::fromLatin1(hash.left(4) + ' ' + hash.mid(4));
}

LabFile newLab(const QString& receiver, quint16 port, const QString& name) {
    // sodium_init is safe to call from any thread and more than once.
    if (sodium_init() < 0) qFatal("libsodium could not start");
    // The key gets its full length first, because randombytes_buf fills existing bytes in place
    // and does not grow the array.
    LabFile lab{receiver, port, QByteArray(kKeyBytes, '\0'), name};
    randombytes_buf(lab.key.data(), std::size_t(lab.key.size()));
    return lab;
}

} // namespace izpit::lab
