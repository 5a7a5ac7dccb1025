/*
 * Checks how the platform code tells what kind of drive a path lies on, finds the TEST folder, and
 * locks, appends to and replaces files. The mount and Windows-drive tables are plain text, so
 * those cases need no real mounts and no Windows host. The file cases use a TestPlatform on real
 * files in a temporary folder that is removed when the test returns. The rest pin the range of the
 * random numbers and the scripted messages of the test platform.
 */
#include "platform/mounts.h"
#include "platform/system_platform.h"
#include "platform/windows_drive.h"
#include "support/test_platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

using namespace izpit;

namespace {

// A mount table as the kernel writes it; the removable USB stick is block device 8:17.
const char* kMountInfo = "22 1 0:21 / / rw,relatime - overlay overlay rw,lowerdir=/l\n"
                         "30 22 8:2 / /home rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
                         "31 22 0:45 / /mnt/nfs rw - nfs4 srv:/export rw,vers=4.2\n"
                         "32 22 0:46 / /mnt/school\\040share rw - cifs //srv/share rw\n"
                         "33 22 0:47 / /mnt/ssh rw,nosuid master:7 - fuse.sshfs user@host: rw\n"
                         "34 22 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
                         "35 22 11:1 / /media/dvd ro - udf /dev/sr1 ro\n"
                         "36 22 0:48 / /tmp rw - tmpfs tmpfs rw\n"
                         "37 22 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n"
                         "38 30 8:3 / /home/lab rw - xfs /dev/sda3 rw\n";

// Answers for the system whether a block device is removable. driveTypeOf gets it as a callback,
// so 8:17 comes out removable while 8:2 and 8:3 stay fixed.
bool usbOnly(unsigned major, unsigned minor) {
    return major == 8 && minor == 17;
}

} // namespace

// For /home/lab/tests the points /, /home and /home/lab all match, and the longest one has to win.
// The table writes a blank as the octal escape \040, so a mount point must be decoded before it is
// compared with the path.
TEST(Mounts, DriveTypeOfEveryKindOfMount) {
    const struct {
        const char* path;
        const char* mount;
        DriveType type;
    } cases[] = {
        {"/opt/izpit", "/", DriveType::Fixed},              // overlay (a container)
        {"/home/ana", "/home", DriveType::Fixed},           // ext4
        {"/home/lab/tests", "/home/lab", DriveType::Fixed}, // the deeper mount wins
        {"/mnt/nfs/izpit", "/mnt/nfs", DriveType::Network},
        {"/mnt/school share/x", "/mnt/school share", DriveType::Network}, // cifs, escaped blank
        {"/mnt/ssh", "/mnt/ssh", DriveType::Network},
        {"/media/cdrom/izpit", "/media/cdrom", DriveType::CdRom},
        {"/media/dvd", "/media/dvd", DriveType::CdRom},
        {"/tmp/run", "/tmp", DriveType::RamDisk},
        {"/media/usb/TEST", "/media/usb", DriveType::Removable},
        {"/media/usbx", "/", DriveType::Fixed}, // a prefix is not a parent
    };
    for (const auto& c : cases) {
        const auto m = mountOf(QString::fromLatin1(kMountInfo), QString::fromLatin1(c.path));
        ASSERT_TRUE(m.has_value()) << c.path;
        EXPECT_EQ(m->mountPoint, QString::fromLatin1(c.mount)) << c.path;
        EXPECT_EQ(driveTypeOf(*m, usbOnly), c.type) << c.path;
    }
}

// Both rows name the same mount point, so its length cannot decide. Trying both orders rules out a
// fixed preference for the stick or the tmpfs.
TEST(Mounts, AMountPointListedTwiceTakesTheLaterMount) {
    // A USB stick mounted over a tmpfs, then a tmpfs over the stick: the later one is on top.
    const QString stickOverTmp = QStringLiteral("40 22 0:50 / /media/x rw - tmpfs tmpfs rw\n"
                                                "41 22 8:17 / /media/x rw - vfat /dev/sdb1 rw\n");
    const QString tmpOverStick = QStringLiteral("41 22 8:17 / /media/x rw - vfat /dev/sdb1 rw\n"
                                                "42 41 0:51 / /media/x rw - tmpfs tmpfs rw\n");
    for (const auto& [table, type] : {std::pair{stickOverTmp, DriveType::Removable},
                                      std::pair{tmpOverStick, DriveType::RamDisk}}) {
        const auto m = mountOf(table, QStringLiteral("/media/x/TEST"));
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(driveTypeOf(*m, usbOnly), type) << table.toStdString();
    }
}

// A null table, an empty line and lines with too few fields give no value, which keeps an unknown
// mount apart from a fixed drive.
TEST(Mounts, UnreadableTableGivesNoMount) {
    EXPECT_FALSE(mountOf(QString(), QStringLiteral("/home")).has_value());
    EXPECT_FALSE(
        mountOf(QStringLiteral("garbage line\n\n1 2 3"), QStringLiteral("/home")).has_value());
}

// The search climbs from the start folder to the mount root and takes the first TEST it meets. Two
// exist here, so the nearest can be told from the topmost.
TEST(Mounts, TestFolderIsTheNearestOneUpToTheMountRoot) {
    QTemporaryDir tmp;
    const QString root = tmp.path();
    QDir(root).mkpath(QStringLiteral("school/TEST"));
    QDir(root).mkpath(QStringLiteral("school/class/deep"));
    QDir(root).mkpath(QStringLiteral("TEST"));
    auto isDir = [](const QString& p) { return QDir(p).exists(); };
    // Neither deep nor class holds a TEST, so the climb stops at school, before it reaches the one
    // at the root.
    EXPECT_EQ(findTestFolder(root + QStringLiteral("/school/class/deep"), root, isDir),
              root + QStringLiteral("/school/TEST"));
    EXPECT_EQ(findTestFolder(root + QStringLiteral("/school"), root, isDir),
              root + QStringLiteral("/school/TEST"));
    QDir(root).rmdir(QStringLiteral("school/TEST"));
    EXPECT_EQ(findTestFolder(root + QStringLiteral("/school/class"), root, isDir),
              root + QStringLiteral("/TEST"));
    // No TEST anywhere: the one at the mount root, even though it does not exist yet.
    EXPECT_EQ(findTestFolder(root + QStringLiteral("/school"), root + QStringLiteral("/school"),
                             [](const QString&) { return false; }),
              root + QStringLiteral("/school/TEST"));
    // This mount root already ends in a slash; joining must not give //TEST.
    EXPECT_EQ(findTestFolder(QStringLiteral("/a/b"), QStringLiteral("/"),
                             [](const QString&) { return false; }),
              QStringLiteral("/TEST"));
}

// Follows one lock file through its life: an older file is taken over, held empty, closed with a
// short line, then taken again and deleted. Length 0 marks a lock not yet closed, length 3 a
// closed one.
TEST(SystemFiles, LockFileIsEmptyWhileHeldAndHoldsOneLineAfterClose) {
    QTemporaryDir tmp;
    izpit::testing::TestPlatform p;
    const QString path = tmp.filePath(QStringLiteral("ABC.0AS"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("stale content");
    old.close();

    auto lock = p.createLockFile(path);
    ASSERT_TRUE(lock);
    EXPECT_EQ(p.fileLength(path), std::optional<qint64>(0)); // truncated
    // Another process cannot take the file while the run holds it.
#ifdef _WIN32
    // Others may read the held file, but neither write nor delete it.
    QFile reader(path);
    EXPECT_TRUE(reader.open(QIODevice::ReadOnly));
    reader.close();
    QFile writer(path);
    EXPECT_FALSE(writer.open(QIODevice::WriteOnly | QIODevice::Append));
    EXPECT_FALSE(QFile::remove(path));
    EXPECT_FALSE(p.readFileExclusive(path).has_value());
#else
    // flock belongs to the open file description, so a second open conflicts with the held lock
    // even within this process and can play the other one. Read-only access is enough for it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Without LOCK_NB the call would wait forever for a lock this same thread holds.
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(p.readFileExclusive(path).has_value());
    ::close(fd);
#endif

    EXPECT_TRUE(lock->close());
    {
        // Closed before the file is deleted below, which Windows refuses while anyone holds it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray(" \r\n"));
    }
    lock.reset(); // closing twice writes nothing more
    // A blank, CR and LF make 3 bytes; a second closing line would give 6.
    EXPECT_EQ(p.fileLength(path), std::optional<qint64>(3));

    auto again = p.createLockFile(path);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->closeAndDelete());
    EXPECT_FALSE(p.fileExists(path));
}

// The parent folder is missing, so the caller gets a null pointer to test for.
TEST(SystemFiles, LockFileThatCannotBeCreatedIsRefused) {
    QTemporaryDir tmp;
    izpit::testing::TestPlatform p;
    EXPECT_EQ(p.createLockFile(tmp.filePath(QStringLiteral("missing/A.0AS"))), nullptr);
}

TEST(SystemFiles, AppendsWindows1251LinesWithCrLf) {
    QTemporaryDir tmp;
    izpit::testing::TestPlatform p;
    const QString path = tmp.filePath(QStringLiteral("R.CSV"));
    ASSERT_TRUE(p.appendLines(path, {QStringLiteral("Име,Я"), QStringLiteral("x中")}));
    ASSERT_TRUE(p.appendLines(path, {QString()}));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Име,Я becomes C8 EC E5 2C DF, and 中, which has no Windows-1251 code, becomes a question
        // mark. The second call adds its null string after these lines as a bare CR LF.
        EXPECT_EQ(f.readAll(), QByteArray("\xC8\xEC\xE5,\xDF\r\nx?\r\n\r\n"));
    }
    EXPECT_TRUE(p.fileExists(path));
    EXPECT_FALSE(p.fileExists(tmp.filePath(QStringLiteral("none"))));
    EXPECT_FALSE(p.fileExists(tmp.path())); // a folder is no file
    EXPECT_TRUE(p.lastWriteTime(path).has_value());
    EXPECT_TRUE(p.deleteFile(path));
    EXPECT_FALSE(p.fileLength(path).has_value());
}

TEST(SystemFiles, ReplaceFileSwapsTheWholeContent) {
    QTemporaryDir tmp;
    izpit::testing::TestPlatform p;
    const QString path = tmp.filePath(QStringLiteral("R.TXT"));
    ASSERT_TRUE(p.appendLines(path, {QStringLiteral("header")}));
    // The bytes go in as given, with no line end added, and the old header must not remain in
    // front of them.
    ASSERT_TRUE(p.replaceFile(path, "header\r\nrows\r\n"));
    EXPECT_EQ(p.readFileExclusive(path), std::optional<QByteArray>("header\r\nrows\r\n"));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 1); // no temporary file left behind
}

TEST(Random, UnitFloatStaysBelowOne) {
    EXPECT_EQ(unitFloat(0), 0.0f);
    // A float has 24 significant bits, so 0xFFFFFFFF converted directly rounds up to 2^32, and
    // dividing that by 2^32 gives exactly 1. The mapping must stay below it.
    EXPECT_LT(unitFloat(0xFFFFFFFFu), 1.0f);
    izpit::testing::TestPlatform p;
    for (int i = 0; i < 10000; ++i) {
        const float r = p.random();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
}

// The tests' own platform: a message scripted for a step that never showed it fails the test,
// so a test cannot pass without seeing what it meant to test.
TEST(TestPlatform, AScriptedMessageThatNeverAppearsFailsTheTest) {
    // The failure is raised when p is destroyed, so p lives in a block of its own inside the
    // macro, which catches it there.
    EXPECT_NONFATAL_FAILURE(
        {
            izpit::testing::TestPlatform p;
            p.expectMessage(8);
        },
        "message 8 was scripted but never appeared");
    izpit::testing::TestPlatform shown;
    shown.expectMessage(8, MessageAnswer::Yes);
    EXPECT_EQ(shown.messageBox(MessageRequest{8, {}, {}, MessageButtons::YesNo}),
              MessageAnswer::Yes);
}

// 2 to 6 are the drive kinds of the Windows call GetDriveType. Its 0 (unknown) and 1 (no such
// root), like values above 6, become Unknown.
TEST(WindowsDrive, GetDriveTypeAnswersAsDriveTypes) {
    const struct {
        unsigned answer;
        DriveType type;
    } cases[] = {
        {0, DriveType::Unknown}, {1, DriveType::Unknown}, {2, DriveType::Removable},
        {3, DriveType::Fixed},   {4, DriveType::Network}, {5, DriveType::CdRom},
        {6, DriveType::RamDisk}, {7, DriveType::Unknown}, {0xFFFFFFFFu, DriveType::Unknown}};
    for (const auto& c : cases)
        EXPECT_EQ(driveTypeFromWindows(c.answer), c.type) << c.answer;
}

TEST(WindowsDrive, RootAndTestFolderOfAPath) {
    const struct {
        const char* path;
        const char* root;
    } cases[] = {
        {"E:\\", "E:\\"},
        {"e:\\Тестове\\Математика", "E:\\"},
        {"C:/Users/ученик", "C:\\"},
        {"D:", "D:\\"},
        {"\\\\server\\share\\TEST\\x", "\\\\server\\share\\"},
        {"//server/share", "\\\\server\\share\\"},
        {"\\\\?\\E:\\long\\path", "E:\\"},
        {"\\\\?\\UNC\\server\\share\\x", "\\\\server\\share\\"},
        {"\\\\server", ""},
        {"\\\\server\\", ""},
        {"relative\\path", ""},
        {"/home/lab", ""},
        {"", ""},
        {"Я:\\x", ""}, // not a drive letter
    };
    for (const auto& c : cases) {
        const QString root = windowsDriveRoot(QString::fromUtf8(c.path));
        EXPECT_EQ(root, QString::fromUtf8(c.root)) << c.path;
        // An empty root must give an empty folder, since a bare TEST would be relative to the
        // current directory.
        EXPECT_EQ(windowsTestFolder(root), root.isEmpty() ? QString() : root + u"TEST") << c.path;
    }
}
