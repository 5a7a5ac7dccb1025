// A packed program's content block as the program reads its own file at start-up
// (readPackedProgram, then loadSourceFiles as src/app/main.cpp does), past the integrity check:
// the harness enciphers and signs what the input gives, as izpit-pack would, under a fixed key.
// The first byte says what the rest is:
//   0: the archive (version, test.toml, pictures as QDataStream writes them), compressed here;
//   1: the compressed archive (as qCompress writes it: length, then zlib);
//   2: the whole content block (magic, key, code, cipher), so the check itself is fuzzed too.
// The program file is a short stand-in for izpit with the block after it, in a memory file.
#include "content/loader.h"
#include "content/pack.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QLoggingCategory>
#include <QMessageAuthenticationCode>
#include <QtEndian>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace izpit;

const QByteArray kKey = QCryptographicHash::hash("izpit-fuzz", QCryptographicHash::Sha256);
const QByteArray kProgram = QByteArray("\x7f"
                                       "ELF izpit stand-in ") +
                            QByteArray(45, 'x');

// The packer's keystream (content/pack.cpp); LLVMFuzzerInitialize checks that the two agree.
QByteArray keystream(const QByteArray& data) {
    QByteArray out = data;
    QByteArray block;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (i % 32 == 0) {
            char counter[8];
            qToLittleEndian<quint64>(static_cast<quint64>(i / 32), counter);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(kKey);
            hash.addData(QByteArrayView(counter, 8));
            block = hash.result();
        }
        out[i] = static_cast<char>(out[i] ^ block[i % 32]);
    }
    return out;
}

QByteArray signedBlock(const QByteArray& compressed) {
    const QByteArray cipher = keystream(compressed);
    return QByteArray("IZPITPK1") + kKey +
           QMessageAuthenticationCode::hash(cipher, kKey, QCryptographicHash::Sha256) + cipher;
}

QByteArray archiveOf(const SourceFiles& files) {
    QByteArray archive;
    QDataStream out(&archive, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << quint32(1) << files.toml << files.pictures;
    return archive;
}

int memoryFile = -1;
QString memoryPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // qUncompress warns about every damaged stream; printing them would be most of the work.
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    memoryFile = memfd_create("izpit-packed", 0);
    if (memoryFile < 0) __builtin_trap();
    memoryPath = QStringLiteral("/proc/self/fd/%1").arg(memoryFile);
    // The harness's block must be the packer's, else every input would stop at the check.
    SourceFiles files;
    files.toml = "[test]\n";
    files.pictures.insert(QStringLiteral("a.png"), "png");
    if (makeContentBlock(files, kKey) != signedBlock(qCompress(archiveOf(files), 9)))
        __builtin_trap();
    // IZPIT_PACKED_SEEDS=FOLDER writes the seeds, one of each kind, and ends: the small fixture's
    // test.toml with a small PNG as its picture (fuzz/corpus/packed/ was made so).
    if (const char* seeds = std::getenv("IZPIT_PACKED_SEEDS")) {
        QFile toml(QStringLiteral(IZPIT_FIXTURES "/small/test.toml"));
        QFile png(QStringLiteral(IZPIT_FIXTURES "/../../fuzz/corpus/picture/small.png"));
        if (!toml.open(QIODevice::ReadOnly) || !png.open(QIODevice::ReadOnly)) std::exit(1);
        SourceFiles small;
        small.toml = toml.readAll();
        small.pictures.insert(QStringLiteral("pic.png"), png.readAll());
        const QByteArray archive = archiveOf(small);
        const QByteArray kinds[] = {'\0' + archive, '\1' + qCompress(archive, 9),
                                    '\2' + makeContentBlock(small, kKey)};
        for (int i = 0; i < 3; ++i) {
            QFile f(QStringLiteral("%1/small-%2").arg(QString::fromLocal8Bit(seeds)).arg(i));
            if (!f.open(QIODevice::WriteOnly) || f.write(kinds[i]) != kinds[i].size()) std::exit(1);
        }
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1,
                          static_cast<qsizetype>(size - 1));
    QByteArray block;
    switch (data[0] % 3) {
    case 0:
        block = signedBlock(qCompress(rest, 1));
        break;
    case 1:
        block = signedBlock(rest);
        break;
    default:
        block = rest;
    }
    const QByteArray program = kProgram + block;
    if (ftruncate(memoryFile, 0) != 0 ||
        pwrite(memoryFile, program.constData(), static_cast<size_t>(program.size()), 0) !=
            program.size())
        __builtin_trap();
    const PackSlot slot{static_cast<quint64>(block.size()), static_cast<quint64>(program.size())};
    const PackedContent packed = readPackedProgram(memoryPath, slot);
    // A test or a message naming the file, never both or neither.
    if (packed.files.has_value() == !packed.error.isEmpty()) __builtin_trap();
    if (!packed.files) return 0;
    const LoadedContent content = loadSourceFiles(*packed.files, PictureCheck::None);
    for (const ContentFault& f : content.faults)
        f.toString();
    return 0;
}
