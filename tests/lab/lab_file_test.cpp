// The lab file a teacher copies into each machine's TEST folder: written, read back, and its faults
// told in Bulgarian with the line where they are.

#include "labfile/lab_file.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace izpit::lab;

namespace {

// Pins down the lab file's text format and its reader from both sides. Labs made by newLab go
// through writeLabFile and parseLabFile and must come back equal; hand-written texts, good and
// faulty, go to parseLabFile alone, with a path that serves as the prefix of its messages. The
// last test takes the same round trip through a real folder with findLabFile and readLabFile. A
// successful read has a lab and an empty error, a refused one has an error and no lab.
const QString kPath = u"TEST/LAB.TOML"_s;
// Sixty-four hex digits, the length a key must have; each pair "aa" decodes to the byte 0xaa.
const QByteArray kKeyHex = QByteArray(64, 'a');

TEST(LabFile, ReadsBackWhatItWrote) {
    // The ports include both ends of the allowed range, 1 and 65535. The last name holds quotes, a
    // backslash and a tab, which the writer has to escape for the text to parse back unchanged.
    const LabFile cases[] = {
        newLab(u"teacher-pc"_s, kDefaultPort, u"Кабинет 12"_s),
        newLab(u"192.168.1.10"_s, 1),
        newLab(u"fe80::1"_s, 65535, u"\"кавички\" и \\ и \tтаб"_s),
    };
    for (const LabFile& lab : cases) {
        ASSERT_EQ(lab.key.size(), kKeyBytes);
        const QByteArray text = writeLabFile(lab);
        // The file tells the teacher what it is and that its key is private.
        EXPECT_TRUE(text.startsWith("# Izpit:"));
        EXPECT_TRUE(QString::fromUtf8(text).contains(u"TEST"_s));
        const LabFileRead back = parseLabFile(text, kPath);
        // Fatal, because the lines below dereference the lab.
        ASSERT_TRUE(back.lab) << back.error.toStdString();
        EXPECT_TRUE(back.error.isEmpty());
        EXPECT_EQ(back.lab->receiver, lab.receiver);
        EXPECT_EQ(back.lab->port, lab.port);
        EXPECT_EQ(back.lab->name, lab.name);
        EXPECT_EQ(back.lab->key, lab.key);
    }
    // The same arguments twice still give two keys, so a key is made afresh for each lab and not
    // derived from its receiver or port.
    EXPECT_NE(newLab(u"a"_s, 1).key, newLab(u"a"_s, 1).key);
}

TEST(LabFile, PortAndNameMayBeLeftOut) {
    const LabFileRead read = parseLabFile("receiver = \"pc\"\nkey = \"" + kKeyHex + "\"\n", kPath);
    ASSERT_TRUE(read.lab) << read.error.toStdString();
    EXPECT_EQ(read.lab->port, kDefaultPort);
    EXPECT_TRUE(read.lab->name.isEmpty());
    // 64 digits make 32 bytes, so this also ties kKeyBytes to the length of the hex text.
    EXPECT_EQ(read.lab->key, QByteArray(kKeyBytes, '\xaa'));
}

TEST(LabFile, FaultsAreToldWithTheirPlace) {
    struct Case {
        const char* what;
        QByteArray text;
        // Compared as a prefix. The closing colon matters: "1:1:" does not match a fault at 1:12.
        // Where the column is left open, the place ends after the line.
        const char16_t* place; // file:line:column
        const char16_t* says;
    };
    // A valid key line, ending in a newline so that it can stand before or after other lines
    // without adding a fault of its own.
    const QByteArray key = "key = \"" + kKeyHex + "\"\n";
    // A bad value is placed at its first character: in `port = 0` that is column 8, in `key = ...`
    // column 7. An unknown name is placed at column 1, and something missing at 1:1. The non-hex
    // key is 63 digits and a "g", so its length is right and only the digit is wrong. The
    // oversized text is a valid file followed by one long # comment, so size is its only fault.
    const Case cases[] = {
        {"missing receiver", "port = 47361\n" + key, u"TEST/LAB.TOML:1:1:", u"receiver"},
        {"empty receiver", "receiver = \"  \"\n" + key, u"TEST/LAB.TOML:1:12:", u"празен"},
        {"receiver as a number", "receiver = 10\n" + key, u"TEST/LAB.TOML:1:12:",
         u"текст в кавички"},
        {"port 0", "receiver = \"pc\"\n" + key + "port = 0\n", u"TEST/LAB.TOML:3:8:",
         u"от 1 до 65535"},
        {"port 70000", "receiver = \"pc\"\nport = 70000\n" + key, u"TEST/LAB.TOML:2:8:",
         u"от 1 до 65535"},
        {"port as text", "receiver = \"pc\"\nport = \"47361\"\n" + key, u"TEST/LAB.TOML:2:8:",
         u"от 1 до 65535"},
        {"missing key", "receiver = \"pc\"\n", u"TEST/LAB.TOML:1:1:", u"липсва ключът"},
        {"receiver with a space", "receiver = \"teacher pc\"\n" + key, u"TEST/LAB.TOML:1:12:",
         u"не е име или IP адрес"},
        {"receiver as a path", "receiver = \"\\\\\\\\teacher\\\\share\"\n" + key,
         u"TEST/LAB.TOML:1:12:", u"не е име или IP адрес"},
        {"receiver with its port", "receiver = \"192.168.1.10:47361\"\n" + key,
         u"TEST/LAB.TOML:1:12:", u"порта на отделен ред"},
        {"short key", "receiver = \"pc\"\nkey = \"" + kKeyHex.left(62) + "\"\n",
         u"TEST/LAB.TOML:2:7:", u"тук има 62 знака"},
        {"long key", "receiver = \"pc\"\nkey = \"" + kKeyHex + "00\"\n", u"TEST/LAB.TOML:2:7:",
         u"тук има 66 знака"},
        {"key as a number", "receiver = \"pc\"\nkey = 12\n", u"TEST/LAB.TOML:2:7:",
         u"текст в кавички"},
        {"non-hex key", "receiver = \"pc\"\nkey = \"" + kKeyHex.left(63) + "g\"\n",
         u"TEST/LAB.TOML:2:7:", u"64 шестнадесетични цифри"},
        {"unknown name", "receiver = \"pc\"\nreciever = \"pc\"\n" + key, u"TEST/LAB.TOML:2:1:",
         u"непознато име „reciever“"},
        {"broken TOML", "receiver = \"pc\n" + key, u"TEST/LAB.TOML:1:", u"в текста в кавички"},
        {"not TOML at all", "\xff\xfe", u"TEST/LAB.TOML:1:", u""},
        {"far too large", "receiver = \"pc\"\n" + key + QByteArray(kMaxLabFileBytes, '#'),
         u"TEST/LAB.TOML:1:1:", u"по-голям от 64 KB"},
    };
    for (const Case& c : cases) {
        const LabFileRead read = parseLabFile(c.text, kPath);
        EXPECT_FALSE(read.lab) << c.what;
        EXPECT_TRUE(read.error.startsWith(QStringView(c.place)))
            << c.what << ": " << read.error.toStdString();
        EXPECT_TRUE(read.error.contains(QStringView(c.says)))
            << c.what << ": " << read.error.toStdString();
        // Bulgarian, not the reader's English.
        EXPECT_FALSE(read.error.contains(u"Error"_s)) << c.what;
    }
}

TEST(LabFile, EveryFaultIsToldInFileOrder) {
    // The faults are in key, port and receiver, one on each line, so reading must go on past the
    // first one and report them by position.
    const LabFileRead read = parseLabFile("key = \"12\"\nport = 0\nreceiver = \"\"\n", kPath);
    EXPECT_FALSE(read.lab);
    const QStringList lines = read.error.split(u'\n');
    // Fatal, since the checks below index three lines.
    ASSERT_EQ(lines.size(), 3) << read.error.toStdString();
    EXPECT_TRUE(lines[0].startsWith(u"TEST/LAB.TOML:1:"_s));
    EXPECT_TRUE(lines[1].startsWith(u"TEST/LAB.TOML:2:"_s));
    EXPECT_TRUE(lines[2].startsWith(u"TEST/LAB.TOML:3:"_s));
}

TEST(LabFile, AnIPv6ReceiverIsNoPort) {
    const LabFileRead read =
        parseLabFile("receiver = \"fe80::1\"\nkey = \"" + kKeyHex + "\"\n", kPath);
    ASSERT_TRUE(read.lab) << read.error.toStdString();
    EXPECT_EQ(read.lab->receiver, u"fe80::1"_s);
}

TEST(LabFile, IsFoundIgnoringCaseAndReadFromTheDrive) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An empty folder gives an empty path, not an error.
    EXPECT_TRUE(findLabFile(dir.path()).isEmpty());
    const LabFileRead missing = readLabFile(dir.filePath(u"LAB.TOML"_s));
    EXPECT_FALSE(missing.lab);
    EXPECT_TRUE(missing.error.contains(u"няма такъв файл"_s)) << missing.error.toStdString();

    const LabFile lab = newLab(u"pc"_s, 4000);
    QFile file(dir.filePath(u"Lab.toml"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(writeLabFile(lab));
    // Closing flushes the buffered text to disk before the file is read back by path.
    file.close();
    const QString found = findLabFile(dir.path());
    // The path returned carries the name as spelled on disk, not the capitals of LAB.TOML.
    EXPECT_EQ(found, dir.filePath(u"Lab.toml"_s));
    const LabFileRead read = readLabFile(found);
    ASSERT_TRUE(read.lab) << read.error.toStdString();
    EXPECT_EQ(read.lab->key, lab.key);
    // A folder of that name is no lab file.
    const LabFileRead folder = readLabFile(dir.path());
    EXPECT_FALSE(folder.lab);
    EXPECT_TRUE(folder.error.contains(u"папка"_s)) << folder.error.toStdString();
}

} // namespace
