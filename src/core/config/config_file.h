#pragma once
// The configuration file: fixed 48-byte records of type T. The program reads it; the set-up
// tool writes it. Both go through this one layout.

#include "config/scramble.h"
#include "config/setting_index.h"
#include "version.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace izpit {

inline constexpr int kRecordSize = 48;
inline constexpr int kValueCount = 71;   // Cfg_Values indexes 0..70
inline constexpr int kValueRecords = 70; // records 1..70 carry Cfg_Values[0..69]
inline constexpr int kCodeRecord = 54;
inline constexpr int kVersionRecord = 58;
inline constexpr int kFirstGradeRecord = 71;
inline constexpr int kLastGradeRecord = 83;
inline constexpr int kMaxGrades = kLastGradeRecord - kFirstGradeRecord + 1;
inline constexpr int kGradeSlots = 16; // Grade_Limits / Grade_Names indexes 0..15
inline constexpr int kWrittenRecords = kLastGradeRecord;
inline constexpr int kGradeNameStart = 6; // grade entry characters 7..end, counted from 1
inline constexpr int kMaxGradeName = kMaxGradeEntry - kGradeNameStart;

enum class DamageKind {
    TextLength,         // record 54 or 58: length character outside 0..36
    ValueNotFinite,     // records 1..70: NaN or infinite
    ValueOutOfRange,    // records 1..70: outside the 16-bit signed range after rounding
    GradeLimitNegative, // records 71..83
};

struct ConfigDamage {
    int record = 0;
    DamageKind kind = DamageKind::TextLength;
    friend bool operator==(const ConfigDamage&, const ConfigDamage&) = default;
};

struct ConfigData {
    std::array<std::int16_t, kValueCount> values{}; // Cfg_Values
    std::array<std::uint8_t, kGradeSlots> gradeLimits{};
    std::array<QString, kGradeSlots> gradeNames;
    std::uint8_t gradeCount = 0;
    std::uint8_t cfgError = 0; // 0, 54 or 58
    int recordCount = 0;
    std::optional<QString> storedCode;    // record 54's text, when the record is there
    std::optional<QString> storedVersion; // record 58's text, when the record is there
    std::vector<ConfigDamage> damaged;
    // Bulgarian lines (CR LF between them), one per damaged record, for the start-up message;
    // nothing when the file is sound.
    std::optional<QString> damage;
};

// Reads every whole record of bytes; a trailing partial record is ignored (the caller
// rejects such a file with message 1). A damaged value reads as 0; a damaged record
// text reads as empty; a damaged grade limit reads as 0.
ConfigData readConfig(const QByteArray& bytes, const QString& testCode);

// What is wrong with a damaged record, in words for the teacher.
QString damagePhrase(DamageKind kind);
QString describeDamage(const std::vector<ConfigDamage>& damaged);

// Mandatory_Count: value31 raised to 5, then lowered to questionCount.
std::uint8_t Set_Mandatory_Count(std::int16_t value31, int questionCount);

// Cfg_Values[cfg::StartQuestion] below 1 becomes 1 (start question of the fixed rotation).
void raiseStartQuestion(std::array<std::int16_t, kValueCount>& values);

struct GradeEntry {
    int limit = 0; // lowest percentage that earns the grade, 0..99
    QString name;
};

struct ConfigSettings {
    QString code;
    QString version = QStringView(kProgramVersion).toString();
    std::array<std::int16_t, kValueCount> values{};
    std::vector<GradeEntry> grades; // ascending limits, at most kMaxGrades
};

// The name of a test's configuration file in its TEST folder: the code in upper case and ".CFG".
QString configFileName(const QString& testCode);

// Why a value cannot be written, or nothing when it can. Messages are English, for the tool.
std::optional<QString> testCodeProblem(const QString& code);
std::optional<QString> versionProblem(const QString& version);
std::optional<QString> gradeLimitProblem(long long limit);
std::optional<QString> gradeNameProblem(const QString& name);

// The grade entry text: limit in two characters, four blanks, the name.
QString gradeEntryText(const GradeEntry& grade);

// 83 records, or nothing with *error set when a value cannot be stored.
std::optional<QByteArray> writeConfig(const ConfigSettings& settings, QString* error = nullptr);

} // namespace izpit
