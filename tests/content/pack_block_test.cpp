// A packed program's content block as the program reads its own file at start-up: a block that
// passes the integrity check is still refused when what it holds is damaged, and nothing it
// promises is allocated first. (izpit-pack's own tests are in tests/tools/pack_test.cpp.)
#include "content/pack.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace izpit;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype kCipherAt = 8 + 32 + 32; // magic, key, integrity code

// The block with the cipher's bytes at `at` XORed with `flip`, signed again under its own key,
// as someone who read the key from the program could make it.
QByteArray resigned(QByteArray block, qsizetype at, const QByteArray& flip) {
    for (qsizetype i = 0; i < flip.size(); ++i)
        block[kCipherAt + at + i] = static_cast<char>(block[kCipherAt + at + i] ^ flip[i]);
    const QByteArray key = block.mid(8, 32);
    block.replace(
        40, 32,
        QMessageAuthenticationCode::hash(block.mid(kCipherAt), key, QCryptographicHash::Sha256));
    return block;
}

} // namespace

TEST(PackedContent, ABlockPastItsCheckIsReadOnlyWhenWhole) {
    SourceFiles files;
    files.toml = "[test]\ncode = \"A\"\n";
    files.pictures.insert(u"a.png"_s, "png");
    const QByteArray block = makeContentBlock(files, QByteArray(32, 'k'));
    QByteArray changedCode = block;
    changedCode[kCipherAt] = static_cast<char>(changedCode[kCipherAt] ^ 1);
    const struct {
        const char* name;
        QByteArray block;
        QString reason; // empty: read
    } cases[] = {
        {"as packed", block, {}},
        {"the cipher changed, the code not", changedCode, u"контролната сума не съвпада"_s},
        // The compressed archive's first byte is its length's highest: 0xFF... promises 4 GiB,
        // which qUncompress allocated before it found out (a fuzzing finding).
        {"a length of 4 GiB", resigned(block, 0, "\xFF"), u"не може да бъде разчетено"_s},
        // 16 MiB more than the archive, from some 100 bytes: more than deflate can give (1032 to
        // 1), and under the sanitizers allocating such promises took over 10 s (fuzz/packed).
        {"a length the rest cannot inflate to", resigned(block, 0, "\x01"),
         u"не може да бъде разчетено"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"izpit"_s);
        QFile f(path);
        const QByteArray program = "izpit" + c.block;
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(program) == program.size());
        f.close();
        const PackedContent read = readPackedProgram(
            path, {static_cast<quint64>(c.block.size()), static_cast<quint64>(program.size())});
        if (c.reason.isEmpty()) {
            ASSERT_TRUE(read.files.has_value()) << read.error.toStdString();
            EXPECT_EQ(read.files->toml, files.toml);
            EXPECT_EQ(read.files->pictures, files.pictures);
        } else {
            EXPECT_FALSE(read.files.has_value());
            EXPECT_TRUE(read.error.contains(c.reason)) << read.error.toStdString();
        }
    }
}
