/*
 * Reads and writes a configuration made of fixed-size records, each holding a number and a
 * scrambled text field. readConfig takes what it can from the bytes, notes each damaged record and
 * goes on; describeDamage then words the list. writeConfig works the other way round: it checks
 * all the settings first and builds the bytes only when every check passes. Both depend on the
 * same offsets, so a change to the layout must be made for reading and writing together.
 * readConfig leaves the numbers as stored; Set_Mandatory_Count and raiseStartQuestion bring them
 * into range separately.
 */
#include "config/config_file.h"

#include "config/scramble_constants.h"
#include "lang/basic.h"

#include <QStringList>
#include <QtEndian>
#include <bit>
#include <cmath>

namespace izpit {

namespace {

constexpr int kValueOffset = 0;
// The number takes bytes 0 to 7. Bytes 8 to 11 are not read, and writeConfig leaves them zero.
constexpr int kTextOffset = 12;
constexpr int kGradeLimitChars = 2;
constexpr int kShortestGrade = 8; // an entry must be longer than this to count

// The text field must end exactly where the record does, or writing a full field would run into
// the next record.
static_assert(kTextOffset + scramble::kTextFieldSize == kRecordSize);

double valueField(const char* record) {
    // The bits go through an integer of fixed byte order, so the file reads the same on any
    // processor.
    return std::bit_cast<double>(qFromLittleEndian<quint64>(record + kValueOffset));
}

QByteArray textField(const char* record) {
    return QByteArray(record + kTextOffset, scramble::kTextFieldSize);
}

bool hasControlCharacter(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    return false;
}

std::optional<QString> storedTextProblem(const QString& text, int longest) {
    // Worded to follow any subject: "кодът на теста", "версията", "името на оценката".
    if (text.size() > longest) return QStringLiteral(u"има повече от %1 знака").arg(longest);
    if (!fits1251(text)) return QStringLiteral(u"съдържа знак извън кодовата таблица Windows-1251");
    if (hasControlCharacter(text))
        return QStringLiteral(u"съдържа непечатаем знак (например табулация или нов ред)");
    return std::nullopt;
}

// Records count from 1, so record 1 starts at byte 0. The text must not be longer than its field,
// because all of it is copied without a check.
void writeRecord(QByteArray& file, int record, double value, const QByteArray& text) {
    char* r = file.data() + (record - 1) * kRecordSize;
    qToLittleEndian(std::bit_cast<quint64>(value), r + kValueOffset);
    std::copy(text.begin(), text.end(), r + kTextOffset);
}

} // namespace

QString damagePhrase(DamageKind kind) {
    switch (kind) {
    case DamageKind::TextLength:
        return QStringLiteral(u"записаната дължина на текста не е от 0 до 36");
    case DamageKind::ValueNotFinite:
        return QStringLiteral(u"стойността не е число (NaN или безкрайност)");
    case DamageKind::ValueOutOfRange:
        return QStringLiteral(u"стойността не е от -32768 до 32767");
    case DamageKind::GradeLimitNegative:
        return QStringLiteral(u"границата на оценката е отрицателна");
    }
    return {};
}

ConfigData readConfig(const QByteArray& bytes, const QString& testCode) {
    ConfigData d;
    // The division drops an incomplete record at the end, and the cap is applied before the count
    // is narrowed to int.
    d.recordCount = static_cast<int>(std::min<qsizetype>(bytes.size() / kRecordSize, 1 << 30));
    // The next free grade slot. It moves on only when an entry is accepted, so skipped records
    // leave no gaps: entries in the first and third grade records land in slots 1 and 2.
    int g = 1;
    const int last = std::min(d.recordCount, kLastGradeRecord); // later records carry nothing
    for (int i = 1; i <= last; ++i) {
        const char* record = bytes.constData() + qsizetype(i - 1) * kRecordSize;
        if (i <= kValueRecords) {
            const double v = valueField(record);
            // A refused number leaves its slot at the default. A finite one is noted as out of
            // range, NaN and infinity as not a number.
            if (const std::optional<std::int16_t> n = toInt16(v))
                d.values[i - 1] = *n;
            else
                d.damaged.push_back({i, std::isfinite(v) ? DamageKind::ValueOutOfRange
                                                         : DamageKind::ValueNotFinite});
        }
        if (i == kCodeRecord || i == kVersionRecord) {
            const QByteArray field = textField(record);
            // A bad length is only noted; the text is still unscrambled, stored and compared.
            if (!scrambledTextLength(field, scramble::kTextFieldSize))
                d.damaged.push_back({i, DamageKind::TextLength});
            const QString t = Unscramble_Text(field, scramble::kTextFieldSize);
            if (i == kCodeRecord) {
                d.storedCode = t;
                // The code is compared without regard to case, the version below exactly. cfgError
                // holds one record number, so when both differ the later record's number remains.
                if (t.toUpper() != testCode.toUpper()) d.cfgError = kCodeRecord;
            } else {
                d.storedVersion = t;
                if (t != QStringView(kProgramVersion)) d.cfgError = kVersionRecord;
            }
        }
        if (i >= kFirstGradeRecord) {
            // Trailing blanks go first, so that padding cannot make a short entry look long enough
            // to count.
            const QString s = stripTrailingBlanks(Fn_Decrypt(textField(record)));
            if (s.size() <= kShortestGrade || s.startsWith(QStringLiteral("   "))) continue;
            // Two characters with no leading number give the limit 0, like any other text.
            std::uint8_t limit = 0;
            // A negative limit is noted as damage, yet the grade is kept, with the limit 0. Other
            // values are held to 0 to 255 to fit the byte.
            if (const double v = numericValue(s.left(kGradeLimitChars)); v < 0)
                d.damaged.push_back({i, DamageKind::GradeLimitNegative});
            else
                limit = static_cast<std::uint8_t>(roundClamped(v, 0, 255));
            d.gradeLimits[g] = limit;
            d.gradeNames[g] = s.mid(kGradeNameStart);
            d.gradeCount = static_cast<std::uint8_t>(g);
            ++g;
        }
    }
    if (!d.damaged.empty()) d.damage = describeDamage(d.damaged);
    return d;
}

QString describeDamage(const std::vector<ConfigDamage>& damaged) {
    QStringList lines;
    for (const ConfigDamage& x : damaged)
        lines += QStringLiteral(u"Запис %1: %2.").arg(x.record).arg(damagePhrase(x.kind));
    return lines.join(QStringLiteral("\r\n"));
}

// The order matters: the minimum of 5 comes first and the number of questions has the last word. A
// value of 0 with 20 questions gives 5, but with 3 questions gives 3. The final clamp keeps the
// result within a byte, and a negative count gives 0.
std::uint8_t Set_Mandatory_Count(std::int16_t value31, int questionCount) {
    int n = value31;
    if (n < 5) n = 5;
    if (n > questionCount) n = questionCount;
    return static_cast<std::uint8_t>(std::clamp(n, 0, 255));
}

void raiseStartQuestion(std::array<std::int16_t, kValueCount>& values) {
    if (values[cfg::StartQuestion] < 1) values[cfg::StartQuestion] = 1;
}

QString configFileName(const QString& testCode) {
    return testCode.toUpper() + QStringLiteral(".CFG");
}

std::optional<QString> testCodeProblem(const QString& code) {
    // Must stay first, since front() and back() below need at least one character.
    if (code.isEmpty()) return QStringLiteral(u"кодът на теста е празен");
    if (auto p = storedTextProblem(code, kMaxRecordText))
        return QStringLiteral(u"кодът на теста ") + *p;
    // The code names the file CODE.CFG on a Windows drive.
    if (code.front() == u' ' || code.back() == u' ' || code.back() == u'.')
        return QStringLiteral(
            u"кодът на теста започва или завършва с интервал или завършва с точка");
    for (QChar c : QStringLiteral("\\/:*?\"<>|"))
        if (code.contains(c))
            return QStringLiteral(u"кодът на теста съдържа знака %1, който не е позволен в имена "
                                  u"на файлове")
                .arg(c);
    return std::nullopt;
}

std::optional<QString> versionProblem(const QString& version) {
    if (auto p = storedTextProblem(version, kMaxRecordText))
        return QStringLiteral(u"версията ") + *p;
    return std::nullopt;
}

std::optional<QString> gradeLimitProblem(long long limit) {
    // The two-digit form pads but does not cut: 100 would take three characters and push the name
    // out of its place.
    if (limit < 0 || limit > 99)
        return QStringLiteral(
                   u"границата на оценката е %1, а трябва да е от 0 до 99 (записва се с две цифри)")
            .arg(limit);
    return std::nullopt;
}

std::optional<QString> gradeNameProblem(const QString& name) {
    // Shorter names or trailing blanks would read back as a different name or an empty slot.
    if (name.size() < kShortestGrade - kGradeNameStart + 1)
        return QStringLiteral(u"името на оценката има по-малко от 3 знака");
    // The length test above has already ruled out an empty name, which back() requires.
    if (name.back() == u' ') return QStringLiteral(u"името на оценката завършва с интервал");
    if (auto p = storedTextProblem(name, kMaxGradeName))
        return QStringLiteral(u"името на оценката ") + *p;
    return std::nullopt;
}

// Puts the limit and the name at the positions readConfig takes them from. A limit of 7 becomes
// "07", then blanks fill up to kGradeNameStart, where the name begins.
QString gradeEntryText(const GradeEntry& grade) {
    return QStringLiteral("%1").arg(grade.limit, kGradeLimitChars, 10, QChar(u'0')) +
           QString(kGradeNameStart - kGradeLimitChars, u' ') + grade.name;
}

// Returns no bytes at the first problem found and puts its wording in error, which may be null
// when the caller does not want it.
std::optional<QByteArray> writeConfig(const ConfigSettings& settings, QString* error) {
    auto fail = [error](const QString& message) -> std::optional<QByteArray> {
        if (error) *error = message;
        return std::nullopt;
    };
    if (auto p = testCodeProblem(settings.code)) return fail(*p);
    if (auto p = versionProblem(settings.version)) return fail(*p);
    if (settings.grades.size() > std::size_t(kMaxGrades))
        return fail(QStringLiteral(u"записани са повече от %1 оценки").arg(kMaxGrades));
    for (std::size_t k = 0; k < settings.grades.size(); ++k) {
        const GradeEntry& grade = settings.grades[k];
        if (auto p = gradeLimitProblem(grade.limit)) return fail(*p);
        if (auto p = gradeNameProblem(grade.name)) return fail(*p);
        // Limits must rise strictly: 50 followed by 50 is refused just like 50 followed by 40.
        if (k > 0 && grade.limit <= settings.grades[k - 1].limit)
            return fail(QStringLiteral(
                u"границите на оценките не са подредени от най-ниската към най-високата"));
    }

    const QByteArray blanks(scramble::kTextFieldSize, ' ');
    // Starting from zeros gives the bytes between the number and the text a fixed value, so equal
    // settings give equal files there.
    QByteArray file(kWrittenRecords * kRecordSize, '\0');
    for (int i = 1; i <= kWrittenRecords; ++i) {
        const double value = i <= kValueRecords ? settings.values[i - 1] : 0.0;
        // Records that hold neither the code, the version nor a grade keep this field of plain
        // blanks, not scrambled.
        QByteArray text = blanks;
        // The result is used without a test, so the checks at the top must run before this loop.
        if (i == kCodeRecord) text = *scrambleText(settings.code);
        if (i == kVersionRecord) text = *scrambleText(settings.version);
        // An unused grade slot is stored like an entry, with its filler: a field of blanks
        // alone has no filler to remove.
        const std::size_t k = std::size_t(i - kFirstGradeRecord);
        // For records before the first grade, k wraps round to a huge unsigned number; it is used
        // only under this condition, where it counts from 0.
        if (i >= kFirstGradeRecord)
            text = *scrambleGrade(k < settings.grades.size() ? gradeEntryText(settings.grades[k])
                                                             : QString());
        writeRecord(file, i, value, text);
    }
    return file;
}

} // namespace izpit
