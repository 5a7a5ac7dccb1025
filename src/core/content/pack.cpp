/*
 * Builds a copy of the program with a test source appended at its end, and reads that source back
 * out of such a copy. packFolder checks the folder, packProgram appends the block from
 * makeContentBlock and writes two lengths into a slot already present in the program's bytes. When
 * reading, ownPackSlot takes those lengths from the running program's memory, and
 * readPackedProgram uses them to check the file and find the block at its tail. openBlock undoes
 * makeContentBlock step by step, so the header layout, the stream version and the order of the
 * archive's fields must change in both together.
 */
#include "content/pack.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtEndian>

namespace izpit {

namespace {

constexpr qsizetype kMarkerSize = 24;
// The 24-byte marker is followed by two little-endian 64-bit numbers: the block's length at offset
// 24 and the whole packed file's length at offset 32, 40 bytes in all.
constexpr qsizetype kSlotSize = kMarkerSize + 16;

// Volatile so that the compiler neither folds the zeros into the code nor copies the marker
// elsewhere: the packer must find these bytes once in the file and the program must read what
// the packer wrote there.
const volatile unsigned char packSlot[kSlotSize] = {'I',  'Z',  'P',  'I',  'T',  '-',  'P',  'A',
                                                    'C',  'K',  '-',  'S',  'L',  'O',  'T',  0x01,
                                                    0x9e, 0x37, 0x79, 0xb9, 0x7f, 0x4a, 0x7c, 0x15};

constexpr char kMagic[] = "IZPITPK1";
constexpr qsizetype kMagicSize = 8;
// Also the length of a SHA-256 digest, which applyKeystream relies on when it indexes one digest
// per kKeySize bytes; a larger value would read past the digest.
constexpr qsizetype kKeySize = 32;
constexpr qsizetype kCodeSize = 32;
// 8 + 32 + 32 = 72 bytes, so the enciphered archive starts at offset 72 of the block.
constexpr qsizetype kHeaderSize = kMagicSize + kKeySize + kCodeSize;
// First value in the archive. openBlock accepts this number alone, so raising it makes the program
// refuse blocks packed under the old one.
constexpr quint32 kArchiveVersion = 1;
// A slot promising more than this is damaged, not a test.
constexpr quint64 kMaxBlockBytes = quint64(1) << 30;

// Copies the slot byte by byte, since each read must go through the volatile array to see what the
// packer wrote.
QByteArray slotBytes() {
    QByteArray bytes(kSlotSize, '\0');
    for (qsizetype i = 0; i < kSlotSize; ++i)
        bytes[i] = static_cast<char>(packSlot[i]);
    return bytes;
}

// fields must point at 16 readable bytes; they need not be aligned, which matters because the
// marker may lie at any offset in a file.
PackSlot decodeSlot(const char* fields) {
    return {qFromLittleEndian<quint64>(fields), qFromLittleEndian<quint64>(fields + 8)};
}

// SHA-256 in counter mode: the same call enciphers and deciphers.
QByteArray applyKeystream(const QByteArray& data, const QByteArray& key) {
    QByteArray out = data;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char counter[8];
    QByteArray block;
    // Byte 70, for example, is combined with byte 6 of the digest for counter 2, computed when i
    // was 64. Empty data never enters the loop.
    for (qsizetype i = 0; i < out.size(); ++i) {
        const qsizetype at = i % kKeySize;
        if (at == 0) {
            // A fixed width and byte order give the same keystream on every machine, so a program
            // packed on one can be read on another.
            qToLittleEndian<quint64>(static_cast<quint64>(i / kKeySize), counter);
            hash.reset();
            hash.addData(key);
            hash.addData(QByteArrayView(counter, 8));
            block = hash.result();
        }
        out[i] = static_cast<char>(out[i] ^ block[at]);
    }
    return out;
}

// HMAC-SHA256 over the enciphered bytes, so openBlock can compare it before deciphering or
// inflating anything. Both parameters have the same type: swapping them compiles but gives another
// code.
QByteArray integrityCode(const QByteArray& cipher, const QByteArray& key) {
    return QMessageAuthenticationCode::hash(cipher, key, QCryptographicHash::Sha256);
}

std::optional<SourceFiles> openBlock(const QByteArray& block, QString* reason) {
    // The size test comes first so that the cuts below have their full lengths. A block of exactly
    // 72 bytes passes with an empty cipher and is refused further down as too short to inflate.
    if (block.size() < kHeaderSize || !block.startsWith(QByteArrayView(kMagic, kMagicSize))) {
        *reason = QStringLiteral("непознат запис");
        return std::nullopt;
    }
    const QByteArray key = block.mid(kMagicSize, kKeySize);
    const QByteArray code = block.mid(kMagicSize + kKeySize, kCodeSize);
    const QByteArray cipher = block.mid(kHeaderSize);
    if (integrityCode(cipher, key) != code) {
        *reason = QStringLiteral("контролната сума не съвпада");
        return std::nullopt;
    }
    // qUncompress allocates the size the first four bytes promise before it inflates anything: a
    // promise beyond what the rest can inflate to (deflate's most is 1032 to 1) is damage, not a
    // test (up to 4 GiB otherwise).
    const QByteArray compressed = applyKeystream(cipher, key);
    constexpr quint64 kMostInflation = 1032;
    // The first four bytes are the big-endian size that qCompress puts in front. With 100 bytes
    // here, a promise of up to 103200 is let through.
    if (compressed.size() < 4 || qFromBigEndian<quint32>(compressed.constData()) >
                                     kMostInflation * static_cast<quint64>(compressed.size())) {
        *reason = QStringLiteral("съдържанието не може да бъде разчетено");
        return std::nullopt;
    }
    // Gives an empty array when the data cannot be inflated; reading from that sets the stream's
    // status, so the test below refuses it too.
    const QByteArray archive = qUncompress(compressed);
    QDataStream in(archive);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 version = 0;
    SourceFiles files;
    in >> version >> files.toml >> files.pictures;
    // atEnd also refuses an archive with bytes left over after the pictures.
    if (version != kArchiveVersion || in.status() != QDataStream::Ok || !in.atEnd() ||
        files.toml.isEmpty()) {
        *reason = QStringLiteral("съдържанието не може да бъде разчетено");
        return std::nullopt;
    }
    return files;
}

} // namespace

PackSlot ownPackSlot() {
    return decodeSlot(slotBytes().constData() + kMarkerSize);
}

// Exactly one marker must be present, with room for both fields after it. The marker is compared
// without the fields, so a program that is already packed is found as well and packProgram can
// tell the two cases apart.
std::optional<FoundSlot> findPackSlot(const QByteArray& program) {
    const QByteArray marker = slotBytes().left(kMarkerSize);
    const qsizetype at = program.indexOf(marker);
    if (at < 0 || program.indexOf(marker, at + 1) >= 0 || at + kSlotSize > program.size())
        return std::nullopt;
    return FoundSlot{at, decodeSlot(program.constData() + at + kMarkerSize)};
}

// Reports in two ways: content.faults holds what the check finds, error the first picture that
// could not be read. A caller must look at both before using files.
SourceFolder readSourceFolder(const QString& dir, PictureCheck pictures) {
    static const QRegularExpression picture(QStringLiteral("\\.(jpe?g|png)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    SourceFolder out;
    out.files.origin = dir + QStringLiteral("/test.toml");
    // Refused as the check refuses it, so izpit-pack and izpit-content say the same.
    SourceText toml = readSourceText(out.files.origin);
    if (!toml.fault.isEmpty()) {
        out.content.faults.append({out.files.origin, 0, 0, toml.fault});
        return out;
    }
    out.files.toml = std::move(toml.bytes);
    for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
        if (!picture.match(name).hasMatch()) continue;
        QFile f(dir + u'/' + name);
        // Kept empty when unreadable, so that a test naming it fails the check as it does on the
        // disk; one that no question names is still refused, as the build refuses it.
        QByteArray& bytes = out.files.pictures[name];
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
        else if (out.error.isEmpty())
            out.error = QStringLiteral("%1: файлът не може да бъде прочетен").arg(f.fileName());
    }
    // The check runs on the very bytes that will be packed, not on a second reading of the disk.
    out.content = loadSourceFiles(out.files, pictures);
    return out;
}

// key must be kKeySize bytes, because openBlock cuts the header at fixed offsets. Compression has
// to come before enciphering, as enciphered bytes hardly shrink.
QByteArray makeContentBlock(const SourceFiles& files, const QByteArray& key) {
    QByteArray archive;
    {
        QDataStream out(&archive, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << kArchiveVersion << files.toml << files.pictures;
    }
    const QByteArray cipher = applyKeystream(qCompress(archive, 9), key);
    return QByteArray(kMagic, kMagicSize) + key + integrityCode(cipher, key) + cipher;
}

std::optional<QByteArray> packProgram(const QByteArray& program, const SourceFiles& files,
                                      QString* error) {
    const std::optional<FoundSlot> found = findPackSlot(program);
    if (!found) {
        *error = QStringLiteral("това не е програмата izpit: в нея няма място за тест");
        return std::nullopt;
    }
    if (found->slot.packed()) {
        *error = QStringLiteral("в тази програма вече има вграден тест; посочете инсталираната "
                                "програма izpit");
        return std::nullopt;
    }
    QByteArray key(kKeySize, '\0');
    // A fresh key for each packing, so the same folder packed twice gives different blocks.
    QRandomGenerator::system()->generate(key.begin(), key.end());
    const QByteArray block = makeContentBlock(files, key);
    QByteArray out = program;
    // Points into out, so both fields must be written before the block is appended: the append may
    // move the buffer.
    char* fields = out.data() + found->offset + kMarkerSize;
    qToLittleEndian<quint64>(static_cast<quint64>(block.size()), fields);
    // A program of 1000000 bytes with a block of 50000 gets the fields 50000 and 1050000; the
    // reader then seeks to 1050000 - 50000 = 1000000, where the block begins.
    qToLittleEndian<quint64>(static_cast<quint64>(program.size() + block.size()), fields + 8);
    out += block;
    return out;
}

// Tries the installed place, then the tool's own folder, then built, which is taken relative to
// toolFolder unless absolute. When none exists the path beside the tool is returned anyway, so
// opening it fails with a path to show.
QString findBaseProgram(const QString& toolFolder, const QString& built) {
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("izpit.exe");
#else
    const QString name = QStringLiteral("izpit");
#endif
    // The packages keep the base program out of PATH: src/app installs it under lib/izpit, the
    // tools under bin.
    const QString installed = QDir::cleanPath(toolFolder + QStringLiteral("/../lib/izpit/izpit"));
    if (QFileInfo(installed).isFile()) return installed;
    const QString beside = toolFolder + u'/' + name;
    if (!built.isEmpty()) {
        const QString fromBuild = QDir::cleanPath(QDir(toolFolder).filePath(built));
        if (!QFileInfo(beside).isFile() && QFileInfo(fromBuild).isFile()) return fromBuild;
    }
    return beside;
}

QString PackOutcome::problem() const {
    return faults.isEmpty() ? error : faults.join(u'\n');
}

// Everything is read, checked and packed in memory before output is touched, so a failure up to
// then leaves no file behind.
PackOutcome packFolder(const QString& folder, const QString& output, const QString& base) {
    PackOutcome out;
    const SourceFolder source = readSourceFolder(folder, PictureCheck::Decode);
    if (!source.content.ok()) {
        out.faults = faultReport(source.content, folder);
        return out;
    }
    if (!source.error.isEmpty()) {
        out.error = source.error;
        return out;
    }

    const QFileInfo baseInfo(base), target(output);
    // Canonical paths see through links and relative names. They are empty for a missing file,
    // hence the exists test first: two missing files would otherwise compare equal.
    if (target.exists() && target.canonicalFilePath() == baseInfo.canonicalFilePath()) {
        out.error = QStringLiteral("%1 е самата програма izpit; изберете друго име").arg(output);
        return out;
    }
    QFile in(base);
    if (!in.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("програмата izpit (%1) не може да бъде прочетена: %2; посочете "
                                   "я с --izpit")
                        .arg(QDir::toNativeSeparators(base), in.errorString());
        return out;
    }
    QString error;
    const std::optional<QByteArray> program = packProgram(in.readAll(), source.files, &error);
    if (!program) {
        out.error = QDir::toNativeSeparators(base) + QStringLiteral(": ") + error;
        return out;
    }

    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves an earlier output as it was.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(*program) != program->size() ||
        !file.commit()) {
        out.error =
            QStringLiteral("%1 не може да бъде записан: %2").arg(output, file.errorString());
        return out;
    }
    // The new file does not inherit the base program's permissions; without the execute bits it
    // could not be started on Unix.
    QFile::setPermissions(output, in.permissions() | QFile::ExeOwner | QFile::ExeUser);

    // One pass of arg(): a theme with "%1" in it stays as the teacher wrote it.
    const ContentStore& s = source.content.store;
    out.made = QStringLiteral("%1: тестът \"%2\", код %3, е вграден в %4 (%5 KiB)")
                   .arg(folder, s.row(ListName::List_awtori, 0, ThemeRow),
                        s.row(ListName::List_awtori, 0, CodeRow).toUpper(),
                        QDir::toNativeSeparators(output), QString::number(program->size() / 1024));
    return out;
}

PackedContent readPackedProgram(const QString& path, const PackSlot& slot) {
    const QString name = QDir::toNativeSeparators(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {std::nullopt,
                QStringLiteral("Файлът на програмата „%1“ не може да бъде прочетен: %2")
                    .arg(name, f.errorString())};
    const quint64 size = static_cast<quint64>(f.size());
    // Compared exactly, so a copy cut short or with bytes added gets this message before the block
    // is looked at.
    if (size != slot.fileLength)
        return {std::nullopt,
                QStringLiteral("Файлът на програмата „%1“ е непълен или променен (%2 байта "
                               "вместо %3): тестът в него не може да бъде зареден. Копирайте "
                               "програмата отново.")
                    .arg(name)
                    .arg(size)
                    .arg(slot.fileLength)};
    // Stands when the block cannot be located or read in full; openBlock replaces it with its own
    // reason.
    QString reason = QStringLiteral("мястото на теста е невярно");
    std::optional<SourceFiles> files;
    // The first test keeps the unsigned subtraction below from wrapping round, and the second
    // bounds the memory the read may take.
    if (slot.blockLength <= size && slot.blockLength <= kMaxBlockBytes &&
        f.seek(static_cast<qint64>(size - slot.blockLength))) {
        const QByteArray block = f.read(static_cast<qint64>(slot.blockLength));
        if (static_cast<quint64>(block.size()) == slot.blockLength)
            files = openBlock(block, &reason);
    }
    if (!files)
        return {std::nullopt, QStringLiteral("Тестът във файла на програмата „%1“ е повреден "
                                             "(%2). Копирайте програмата отново.")
                                  .arg(name, reason)};
    // The archive does not carry origin, so it is set here for faults to name the program file.
    files->origin = name;
    return {std::move(files), QString()};
}

} // namespace izpit
