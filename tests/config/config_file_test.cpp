/*
 * Checks the reader and the writer of the configuration file, and two helpers that bring settings
 * into range. The file is a row of 48-byte records counted from 1, each with a number in its first
 * 8 bytes and a 36-byte text from byte 12. Records 1 to 70 hold settings, with the code in the
 * text of 54 and the version in that of 58; records 71 to 83 hold the grade scale. The reader
 * tests feed bytes laid out by hand, while the writer tests look at the written bytes and pass
 * them back through readConfig.
 */
#include "config/config_file.h"
#include "config/scramble.h"

#include <QStringList>
#include <QtEndian>
#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace izpit;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A configuration file built record by record, independent of writeConfig.
class CfgFile {
  public:
    explicit CfgFile(int records) : bytes_(records * kRecordSize, '\0') {
        // The first twelve bytes of each record stay zero, which reads as the value 0.0, so an
        // untouched record causes no damage report.
        for (int i = 1; i <= records; ++i)
            setText(i, QByteArray(36, ' '));
    }
    CfgFile& value(int record, double v) {
        // The bits are stored as they are, low byte first on any host, so NaN and infinities reach
        // the reader unchanged.
        qToLittleEndian(std::bit_cast<quint64>(v), at(record));
        return *this;
    }
    CfgFile& setText(int record, const QByteArray& field) {
        // A field shorter than 36 bytes leaves the rest of the old text; a longer one would run
        // into the next record.
        std::copy(field.begin(), field.end(), at(record) + 12);
        return *this;
    }
    CfgFile& text(int record, const QString& t) { return setText(record, *scrambleText(t)); }
    CfgFile& grade(int record, const QString& entry) {
        return setText(record, *scrambleGrade(entry));
    }
    const QByteArray& bytes() const { return bytes_; }

  private:
    // Records count from 1: record 54 starts at byte 53 * 48 = 2544 and its text at byte 2556.
    char* at(int record) { return bytes_.data() + (record - 1) * kRecordSize; }
    QByteArray bytes_;
};

CfgFile withIdentity(int records, const QString& code = QStringLiteral("ABC"),
                     const QString& version = QStringLiteral("1.36")) {
    CfgFile f(records);
    // A file too short for a record simply lacks that text: 57 records give a code and no version.
    if (records >= kCodeRecord) f.text(kCodeRecord, code);
    if (records >= kVersionRecord) f.text(kVersionRecord, version);
    return f;
}

} // namespace

TEST(ReadConfig, EmptyFileGivesDefaults) {
    const ConfigData d = readConfig(QByteArray(), QStringLiteral("ABC"));
    EXPECT_EQ(d.recordCount, 0);
    for (std::int16_t v : d.values)
        EXPECT_EQ(v, 0);
    EXPECT_EQ(d.gradeCount, 0);
    EXPECT_EQ(d.cfgError, 0);
    // Texts that were never in the file are absent, not empty, and their absence is no error.
    EXPECT_FALSE(d.storedCode);
    EXPECT_FALSE(d.storedVersion);
    EXPECT_TRUE(d.damaged.empty());
    EXPECT_FALSE(d.damage);
}

TEST(ReadConfig, ValuesRoundHalvesToEven) {
    // Rounding comes before the range check: 2.5 becomes 2 and 3.5 becomes 4, while 32767.4
    // becomes 32767 and still fits.
    const struct {
        double stored;
        std::int16_t read;
    } cases[] = {{2.5, 2},  {3.5, 4},         {-1.5, -2},         {0.49, 0},  {7.0, 7},
                 {-0.5, 0}, {32767.4, 32767}, {-32768.0, -32768}, {1e-300, 0}};
    CfgFile f = withIdentity(83);
    int record = 1;
    for (const auto& c : cases)
        f.value(record++, c.stored);
    f.value(71, 5.0); // grade records' values are not settings
    const ConfigData d = readConfig(f.bytes(), QStringLiteral("ABC"));
    record = 1;
    for (const auto& c : cases)
        EXPECT_EQ(d.values[record++ - 1], c.read) << c.stored;
    // Index 70 would be the place of record 71, whose value of 5.0 must not show up there.
    EXPECT_EQ(d.values[70], 0);
    EXPECT_TRUE(d.damaged.empty());
}

TEST(ReadConfig, CodeAndVersionChecks) {
    // The error is the number of the record that fails. Letter case makes no difference, in
    // Cyrillic too, but a trailing blank does. When code and version are both wrong the version
    // wins: XYZ with 1.37 gives 58, not 54.
    const struct {
        const char16_t* code;
        const char16_t* version;
        const char16_t* testCode;
        int error;
    } cases[] = {
        {u"ABC", u"1.36", u"ABC", 0},   {u"abc", u"1.36", u"ABC", 0},
        {u"тест", u"1.36", u"ТЕСТ", 0}, {u"XYZ", u"1.36", u"ABC", 54},
        {u"ABC", u"1.37", u"ABC", 58},  {u"XYZ", u"1.37", u"ABC", 58},
        {u"ABC", u"1.36 ", u"ABC", 58}, {u"ABC ", u"1.36", u"ABC", 54},
        {u"", u"1.36", u"ABC", 54},
    };
    for (const auto& c : cases) {
        const QString code = QString::fromUtf16(c.code), version = QString::fromUtf16(c.version);
        const ConfigData d =
            readConfig(withIdentity(83, code, version).bytes(), QString::fromUtf16(c.testCode));
        EXPECT_EQ(d.cfgError, c.error) << code.toStdString() << ' ' << version.toStdString();
        EXPECT_EQ(d.storedCode, code);
        EXPECT_EQ(d.storedVersion, version);
    }
}

TEST(ReadConfig, ShortFilesSkipTheMissingChecks) {
    // 53 records: neither text is there, whatever the file holds.
    CfgFile shortest(53);
    // A wrong code in the last record must not be taken for the code record, while the record's
    // value still counts.
    shortest.text(53, QStringLiteral("XYZ")).value(53, 9);
    const ConfigData a = readConfig(shortest.bytes(), QStringLiteral("ABC"));
    EXPECT_EQ(a.cfgError, 0);
    EXPECT_FALSE(a.storedCode);
    EXPECT_EQ(a.values[52], 9);
    // Record 54 is past the end of the file, so its setting keeps the default 0.
    EXPECT_EQ(a.values[53], 0);

    // 57 records: the code is checked, the version is not.
    const ConfigData b =
        readConfig(withIdentity(57, QStringLiteral("XYZ")).bytes(), QStringLiteral("ABC"));
    EXPECT_EQ(b.cfgError, 54);
    EXPECT_FALSE(b.storedVersion);
    EXPECT_EQ(readConfig(withIdentity(57).bytes(), QStringLiteral("ABC")).cfgError, 0);
}

TEST(ReadConfig, GradeScale) {
    CfgFile f = withIdentity(83);
    const char16_t* entries[] = {u"50    Среден (3.00)", u"65    Добър (4.00)",
                                 u"80    Мн. добър (5.00)", u"90    Отличен (6.00)"};
    // Entry k goes to record 71 + k and comes back in place k + 1; place 0 stays unused.
    for (int k = 0; k < 4; ++k)
        f.grade(71 + k, QString::fromUtf16(entries[k]));
    const ConfigData d = readConfig(f.bytes(), QStringLiteral("ABC"));
    ASSERT_EQ(d.gradeCount, 4);
    const std::uint8_t limits[] = {50, 65, 80, 90};
    for (int g = 1; g <= 4; ++g) {
        EXPECT_EQ(d.gradeLimits[g], limits[g - 1]);
        // Two characters of limit and four blanks come before the name: mid(6) of the first entry
        // is Среден (3.00).
        EXPECT_EQ(d.gradeNames[g], QString::fromUtf16(entries[g - 1]).mid(6));
    }
    EXPECT_EQ(d.gradeNames[0], QString());
    EXPECT_EQ(d.gradeNames[5], QString());
    EXPECT_TRUE(d.damaged.empty());
}

TEST(ReadConfig, GradeLimitIsTheLeadingNumberOfTwoCharacters) {
    // Two characters are looked at, and reading stops at the first that is no part of a number:
    // 123 gives 12 and 7a gives 7. No number at all gives 0 without being damage.
    const struct {
        const char16_t* entry;
        int limit;
    } cases[] = {
        {u"ab    Среден", 0}, {u"-.    Среден", 0}, {u".x    Среден", 0}, {u"7a    Среден", 7},
        {u" 5    Среден", 5}, {u"+9    Среден", 9}, {u"4.    Среден", 4}, {u"123   Среден", 12},
    };
    for (const auto& c : cases) {
        CfgFile f = withIdentity(83);
        f.grade(71, QString::fromUtf16(c.entry));
        const ConfigData d = readConfig(f.bytes(), QStringLiteral("ABC"));
        ASSERT_EQ(d.gradeCount, 1) << QString::fromUtf16(c.entry).toStdString();
        EXPECT_EQ(d.gradeLimits[1], c.limit) << QString::fromUtf16(c.entry).toStdString();
        EXPECT_TRUE(d.damaged.empty()) << QString::fromUtf16(c.entry).toStdString();
    }
}

TEST(ReadConfig, EmptySlotsLeaveNoGap) {
    // Slots that do not count: blanks only (no filler: files written by earlier set-up tools),
    // filler only, exactly 8 characters,
    // three leading blanks, 8 characters once trailing blanks are gone.
    const QByteArray emptySlots[] = {QByteArray(36, ' '), *scrambleGrade(QString()),
                                     *scrambleGrade(QStringLiteral("50    Ab")),
                                     *scrambleGrade(QStringLiteral("   50 Abcdef")),
                                     *scrambleGrade(QStringLiteral("50    Ab      "))};
    // Each slot stands in record 72 between two real grades. The grade of record 73 must move up
    // to place 2, and a slot wrongly counted would show as a count of 3.
    for (const QByteArray& slot : emptySlots) {
        CfgFile f = withIdentity(83);
        f.grade(71, QStringLiteral("40    Среден")).setText(72, slot);
        f.grade(73, QStringLiteral("7     Добър  ")); // 9 characters once stripped: counts
        const ConfigData d = readConfig(f.bytes(), QStringLiteral("ABC"));
        ASSERT_EQ(d.gradeCount, 2) << slot.toHex().data();
        EXPECT_EQ(d.gradeLimits[1], 40);
        EXPECT_EQ(d.gradeLimits[2], 7);
        EXPECT_EQ(d.gradeNames[2], QStringLiteral("Добър"));
        EXPECT_TRUE(d.damaged.empty());
    }
}

TEST(ReadConfig, RecordsAfter83AndPartialRecordsAreIgnored) {
    CfgFile f = withIdentity(90);
    f.grade(83, QStringLiteral("95    Last one"));
    // Records 84 to 90 get infinite values and grade texts, the first of which a foreign code then
    // replaces. If the reader looked at them, the count, the damage list or the error would tell.
    for (int i = 84; i <= 90; ++i)
        f.grade(i, QStringLiteral("99    Too far")).value(i, kInf);
    f.text(84, QStringLiteral("XYZ"));
    // The tail is one byte short of a record, so the count stays at 90.
    QByteArray bytes = f.bytes() + QByteArray(47, '\xff');
    const ConfigData d = readConfig(bytes, QStringLiteral("ABC"));
    EXPECT_EQ(d.recordCount, 90);
    EXPECT_EQ(d.gradeCount, 1);
    EXPECT_EQ(d.gradeNames[1], QStringLiteral("Last one"));
    EXPECT_EQ(d.cfgError, 0);
    EXPECT_TRUE(d.damaged.empty());
}

TEST(ReadConfig, DamagedRecordsAreNamed) {
    // The last byte of a text field carries its length plus 65: these two claim 37 characters,
    // more than the 35 bytes before it, and -1.
    const QByteArray badLength = QByteArray(35, 'x') + char(65 + 37);
    const QByteArray negativeLength = QByteArray(35, 'x') + char(64);
    const struct {
        int record;
        double value;     // written when not 0
        QByteArray field; // written when not empty
        DamageKind kind;
        int cfgError;
    } cases[] = {
        {3, std::nan(""), {}, DamageKind::ValueNotFinite, 0},
        {4, kInf, {}, DamageKind::ValueNotFinite, 0},
        {5, -kInf, {}, DamageKind::ValueNotFinite, 0},
        {6, 40000.0, {}, DamageKind::ValueOutOfRange, 0},
        {7, -32769.0, {}, DamageKind::ValueOutOfRange, 0},
        {8, 32767.5, {}, DamageKind::ValueOutOfRange, 0},
        {70, 1e300, {}, DamageKind::ValueOutOfRange, 0},
        {54, 0, badLength, DamageKind::TextLength, 54},
        {54, 0, negativeLength, DamageKind::TextLength, 54},
        {58, 0, badLength, DamageKind::TextLength, 58},
        {72, 0, *scrambleGrade(QStringLiteral("-5    Слаб и нещо")), DamageKind::GradeLimitNegative,
         0},
    };
    for (const auto& c : cases) {
        CfgFile f = withIdentity(83);
        // A sound grade in record 71 makes the damaged one of record 72 the second in the scale.
        f.grade(71, QStringLiteral("30    Среден"));
        // NaN compares unequal to 0, so it is written as well.
        if (c.value != 0) f.value(c.record, c.value);
        if (!c.field.isEmpty()) f.setText(c.record, c.field);
        const ConfigData d = readConfig(f.bytes(), QStringLiteral("ABC"));
        ASSERT_EQ(d.damaged.size(), 1u) << c.record;
        EXPECT_EQ(d.damaged[0], (ConfigDamage{c.record, c.kind})) << c.record;
        EXPECT_EQ(d.cfgError, c.cfgError) << c.record;
        ASSERT_TRUE(d.damage);
        EXPECT_TRUE(d.damage->startsWith(QStringLiteral(u"Запис %1: ").arg(c.record))) << c.record;
        // A value that cannot be used is read as 0, not clamped: 40000 does not become 32767.
        if (c.record <= 70) {
            EXPECT_EQ(d.values[c.record - 1], 0);
        }
        if (c.record >= 71) {
            // The entry still takes its place in the scale, with limit 0.
            EXPECT_EQ(d.gradeCount, 2);
            EXPECT_EQ(d.gradeLimits[2], 0);
        }
    }
}

TEST(ReadConfig, RandomBytesNeverBreakTheReader) {
    std::mt19937 random(1251);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 300; ++round) {
        // Between 0 and 47 spare bytes follow the 83 records, never a whole record, so the count
        // does not change.
        QByteArray bytes(83 * kRecordSize + round % kRecordSize, '\0');
        for (char& b : bytes)
            b = static_cast<char>(byte(random));
        const ConfigData d = readConfig(bytes, QStringLiteral("ABC"));
        EXPECT_EQ(d.recordCount, 83);
        EXPECT_LE(d.gradeCount, kMaxGrades);
        EXPECT_EQ(d.damage.has_value(), !d.damaged.empty());
        if (d.damage) {
            // The message has one line per damage entry, joined without a trailing line break.
            EXPECT_EQ(d.damage->split(QStringLiteral("\r\n")).size(), qsizetype(d.damaged.size()));
        }
        for (const ConfigDamage& x : d.damaged) {
            const bool valueRecord = x.record >= 1 && x.record <= 70;
            const bool gradeRecord = x.record >= 71 && x.record <= 83;
            switch (x.kind) {
            case DamageKind::ValueNotFinite:
            case DamageKind::ValueOutOfRange:
                EXPECT_TRUE(valueRecord) << x.record;
                break;
            case DamageKind::TextLength:
                EXPECT_TRUE(x.record == 54 || x.record == 58);
                break;
            default:
                EXPECT_TRUE(gradeRecord) << x.record;
            }
        }
        for (int g = 1; g <= d.gradeCount; ++g) {
            EXPECT_LE(d.gradeLimits[g], 99);
            // A counted entry has at least 9 characters and its name starts after 6 of them, which
            // leaves 3 or more.
            EXPECT_GT(d.gradeNames[g].size(), 2);
        }
    }
}

TEST(MandatoryCount, ClampedToFiveThenQuestionCount) {
    // The result lies between 5 and the number of questions: 3 becomes 5, 40 with 21 questions
    // becomes 21, and 6 with 5 questions becomes 5.
    const struct {
        std::int16_t value31;
        int questions;
        int count;
    } cases[] = {{3, 21, 5},      {15, 21, 15},    {40, 21, 21}, {5, 5, 5},
                 {-32768, 70, 5}, {32767, 70, 70}, {0, 5, 5},    {6, 5, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(Set_Mandatory_Count(c.value31, c.questions), c.count) << c.value31;
}

TEST(StartQuestion, RaisedToOne) {
    const struct { std::int16_t in, out; } cases[] = {{-32768, 1}, {-3, 1}, {0, 1}, {1, 1}, {7, 7}};
    for (const auto& c : cases) {
        std::array<std::int16_t, kValueCount> values{};
        values[cfg::StartQuestion] = c.in;
        // A second setting holds a negative number to show that the raising does not touch it.
        values[29] = -4;
        raiseStartQuestion(values);
        EXPECT_EQ(values[cfg::StartQuestion], c.out);
        EXPECT_EQ(values[29], -4);
    }
}

namespace {

// Builds settings at the edges of what can be stored: all grade places used, limits from 0 to 99
// and a longest name in the last grade.
ConfigSettings fullSettings() {
    ConfigSettings s;
    s.code = QStringLiteral(u"ФИЗ-7а");
    // A different number for each index, from -16000 at 0 to 15809 at 69, so swapped records would
    // show.
    for (int i = 0; i < kValueCount; ++i)
        s.values[std::size_t(i)] = static_cast<std::int16_t>(i * 461 - 16000);
    s.values[70] = 0; // index 70 has no record
    // Limits rise by 7, and the last of the 13 gets 15 more: 12 * 7 + 15 = 99.
    for (int k = 0; k < kMaxGrades; ++k)
        s.grades.push_back(
            {k * 7 + (k == kMaxGrades - 1 ? 15 : 0), QStringLiteral(u"Оценка №%1").arg(k + 1)});
    s.grades.front().limit = 0;
    s.grades.back().name = QString(kMaxGradeName, u'я');
    return s;
}

} // namespace

TEST(WriteConfig, ReadsBackThroughTheReader) {
    const ConfigSettings s = fullSettings();
    ASSERT_EQ(s.grades.back().limit, 99);
    QString error;
    const std::optional<QByteArray> bytes = writeConfig(s, &error);
    ASSERT_TRUE(bytes) << error.toStdString();
    ASSERT_EQ(bytes->size(), kWrittenRecords * kRecordSize);

    const ConfigData d = readConfig(*bytes, QStringLiteral(u"физ-7А"));
    EXPECT_EQ(d.values, s.values);
    EXPECT_EQ(d.cfgError, 0);
    EXPECT_EQ(d.storedCode, s.code);
    EXPECT_EQ(d.storedVersion, QStringLiteral("1.36"));
    EXPECT_TRUE(d.damaged.empty());
    ASSERT_EQ(d.gradeCount, s.grades.size());
    for (std::size_t k = 0; k < s.grades.size(); ++k) {
        EXPECT_EQ(d.gradeLimits[k + 1], s.grades[k].limit);
        EXPECT_EQ(d.gradeNames[k + 1], s.grades[k].name);
    }
}

TEST(WriteConfig, UnusedFieldsAreZeroAndBlank) {
    ConfigSettings s;
    s.code = QStringLiteral("ABC");
    s.values[cfg::ShuffleQuestions] = 1;
    s.grades = {{50, QStringLiteral("Среден")}};
    const QByteArray bytes = *writeConfig(s);
    for (int i = 1; i <= kWrittenRecords; ++i) {
        const QByteArray r = bytes.mid((i - 1) * kRecordSize, kRecordSize);
        EXPECT_EQ(r.mid(8, 4), QByteArray(4, '\0')) << i;
        if (i > 70) {
            EXPECT_EQ(r.left(8), QByteArray(8, '\0')) << i;
        }
        if (i < 71 && i != 54 && i != 58) {
            EXPECT_EQ(r.mid(12), QByteArray(36, ' ')) << i;
        }
        if (i > 71) { // an unused grade slot: blanks and the filler
            EXPECT_EQ(r.mid(12), QByteArray(35, ' ') + '*') << i;
        }
    }
    EXPECT_EQ(readConfig(bytes, QStringLiteral("ABC")).gradeCount, 1);
}

TEST(WriteConfig, EveryGradeFieldCarriesItsFiller) {
    // A grade field of blanks alone cannot be interpreted, so a strict reader would call
    // the file damaged: the writer never leaves one, however many grades there are.
    for (int count : {0, 1, kMaxGrades}) {
        ConfigSettings s;
        s.code = QStringLiteral("ABC");
        for (int g = 0; g < count; ++g)
            s.grades.push_back({g * 7, QStringLiteral(u"Оценка %1").arg(g + 1)});
        const QByteArray bytes = *writeConfig(s);
        for (int i = kFirstGradeRecord; i <= kLastGradeRecord; ++i) {
            const QByteArray field = bytes.mid((i - 1) * kRecordSize + 12, 36);
            EXPECT_NE(field, QByteArray(36, ' ')) << count << " grades, record " << i;
        }
        const ConfigData d = readConfig(bytes, QStringLiteral("ABC"));
        EXPECT_TRUE(d.damaged.empty()) << count;
        EXPECT_EQ(d.gradeCount, count);
        if (count > 0) {
            EXPECT_EQ(d.gradeNames[count], QStringLiteral(u"Оценка %1").arg(count));
        }
    }
}

TEST(WriteConfig, RefusesWhatCannotBeStored) {
    // Starts from settings that can be stored and applies one change, so a refusal has one cause.
    const auto with = [](auto change) {
        ConfigSettings s;
        s.code = QStringLiteral("ABC");
        s.grades = {{50, QStringLiteral("Среден")}, {80, QStringLiteral("Отличен")}};
        change(s);
        return s;
    };
    // A code must not be empty, too long or end in a blank, and characters such as 日 or ☃ cannot
    // be stored. Limits lie in 0..99 and rise strictly, so 50 after 50 is refused as well as 40.
    // Names need three characters or more, with no blank at the end and no line break.
    const ConfigSettings cases[] = {
        with([](ConfigSettings& s) { s.code.clear(); }),
        with([](ConfigSettings& s) { s.code = QString(kMaxRecordText + 1, u'A'); }),
        with([](ConfigSettings& s) { s.code = QStringLiteral(u"AB日"); }),
        with([](ConfigSettings& s) { s.code = QStringLiteral("A/B"); }),
        with([](ConfigSettings& s) { s.code = QStringLiteral("ABC "); }),
        with([](ConfigSettings& s) { s.version = QString(kMaxRecordText + 1, u'1'); }),
        with([](ConfigSettings& s) { s.version = QStringLiteral(u"1.36\u2603"); }),
        with([](ConfigSettings& s) { s.grades[1].limit = 100; }),
        with([](ConfigSettings& s) { s.grades[0].limit = -1; }),
        with([](ConfigSettings& s) { s.grades[1].limit = 50; }),
        with([](ConfigSettings& s) { s.grades[1].limit = 40; }),
        with([](ConfigSettings& s) { s.grades[0].name = QStringLiteral("Ab"); }),
        with([](ConfigSettings& s) { s.grades[0].name = QStringLiteral("Abc "); }),
        with([](ConfigSettings& s) { s.grades[0].name = QString(kMaxGradeName + 1, u'a'); }),
        with([](ConfigSettings& s) { s.grades[0].name = QStringLiteral("Abc\nd"); }),
        with([](ConfigSettings& s) {
            s.grades.clear();
            // One grade too many, with rising limits and a usable name, so the count alone is the
            // cause.
            for (int k = 0; k <= kMaxGrades; ++k)
                s.grades.push_back({k, QStringLiteral("Name")});
        }),
    };
    int n = 0;
    for (const ConfigSettings& s : cases) {
        // A fresh string for each case, so its text comes from this call.
        QString error;
        EXPECT_FALSE(writeConfig(s, &error)) << n;
        EXPECT_FALSE(error.isEmpty()) << n;
        ++n;
    }
    // The unchanged settings are accepted, which shows that the refusals above come from the
    // changes.
    EXPECT_TRUE(writeConfig(with([](ConfigSettings&) {})));
    EXPECT_TRUE(
        writeConfig(with([](ConfigSettings& s) { s.code = QString(kMaxRecordText, u'Я'); })));
}
