#pragma once
// The lab file: a small TOML file in a machine's TEST folder that turns on the lab mode. It names
// the teacher's machine that receives the runs and holds the lab's key. The teacher's receiver
// reads the same file for the same key.

#include <QByteArray>
#include <QString>
#include <optional>

namespace izpit::lab {

// The file's name in the TEST folder, as the drive compares names (ignoring letter case).
inline constexpr char16_t kLabFileName[] = u"LAB.TOML";
inline constexpr quint16 kDefaultPort = 47361;
inline constexpr int kKeyBytes = 32;
// A lab file is a few lines; anything much larger is no lab file and is not read whole.
inline constexpr qint64 kMaxLabFileBytes = 64 * 1024;

struct LabFile {
    QString receiver; // host name or IP address of the teacher's machine
    quint16 port = kDefaultPort;
    QByteArray key; // kKeyBytes random bytes
    QString name;   // the lab's name for the teacher ("Кабинет 12"), may be empty
};

struct LabFileRead {
    std::optional<LabFile> lab; // set only when the file is whole and valid
    QString error;              // Bulgarian, with the file's name and the line and column
};

// Reads a lab file's bytes (UTF-8 TOML); path only names the file in a message.
LabFileRead parseLabFile(const QByteArray& utf8, const QString& path);
// Reads the lab file at path: a file that cannot be read, or is larger than kMaxLabFileBytes, is
// told in the same way as a fault inside it.
LabFileRead readLabFile(const QString& path);
// The path of testFolder's lab file, its name matched ignoring letter case; empty when there is
// none.
QString findLabFile(const QString& testFolder);
// The file's text: a comment that says what it is, then receiver, port, name and key.
QByteArray writeLabFile(const LabFile& lab);
// What is wrong with a receiver's address as a teacher wrote it (Bulgarian), empty when nothing.
QString receiverProblem(const QString& receiver);
// A short mark of a key for a teacher to compare between machines ("3f2a 91c0"); it tells
// nothing of the key itself.
QString keyFingerprint(const QByteArray& key);
// A new lab with a fresh random key from the system's secure source (libsodium).
LabFile newLab(const QString& receiver, quint16 port, const QString& name = {});

} // namespace izpit::lab
