/*
 * Turns a decoded configuration into one plain-text report, built from top to bottom in a single
 * string. Stored texts that come from the file pass through a filter for control characters, and a
 * missing one is replaced by a remark naming its record. Mismatches and damage only add notes
 * after the values, so a damaged configuration still gets its full listing.
 */
#include "show.h"

#include "config/settings_table.h"

namespace izpit {

namespace {

QString damageText(DamageKind kind) {
    switch (kind) {
    case DamageKind::TextLength:
        return QStringLiteral("the text's length character lies outside 0..36");
    case DamageKind::ValueNotFinite:
        return QStringLiteral("the value is not a number (NaN or infinite)");
    case DamageKind::ValueOutOfRange:
        return QStringLiteral("the value lies outside -32768..32767");
    case DamageKind::GradeLimitNegative:
        return QStringLiteral("the grade limit is negative");
    case DamageKind::GradeLimitNotNumber:
        return QStringLiteral("the grade limit is not a number");
    }
    // Reached only by a value outside the cases above; the damage line then ends after its colon.
    return {};
}

// Texts of a damaged file may hold control characters that would upset the terminal.
QString printable(QString text) {
    // The parameter is a copy, so the caller's text keeps its characters. Tab and line feed become
    // '?' too, which holds each value on its own line; Cyrillic is untouched.
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'?';
    return text;
}

QString orMissing(const std::optional<QString>& text, int record) {
    return text ? QStringLiteral("\"%1\"").arg(printable(*text))
                : QStringLiteral("(none: the file has no record %1)").arg(record);
}

} // namespace

QString formatShow(const ConfigData& d, const QString& expectedCode) {
    QString out;
    out += QStringLiteral("Records:   %1\n").arg(d.recordCount);
    out += QStringLiteral("Test code: %1\n").arg(orMissing(d.storedCode, kCodeRecord));
    out += QStringLiteral("Version:   %1\n").arg(orMissing(d.storedVersion, kVersionRecord));

    out += QStringLiteral("\nSettings (index, name, value):\n");
    for (const SettingInfo& s : settingsTable())
        out += QStringLiteral("  %1  %2 %3\n")
                   .arg(s.index, 2)
                   .arg(QStringView(s.name), -22)
                   .arg(int(d.values[std::size_t(s.index)]), 6);
    // Nonzero values at indexes without a table entry would otherwise go unseen: 7 at such an
    // index 3 adds " [3]=7". Zeros there are not reported.
    QString unnamed;
    for (int i = 0; i < kValueCount; ++i)
        if (!settingAt(i) && d.values[std::size_t(i)] != 0)
            unnamed += QStringLiteral(" [%1]=%2").arg(i).arg(int(d.values[std::size_t(i)]));
    if (!unnamed.isEmpty())
        out += QStringLiteral("  unused indexes holding a value:") + unnamed + u'\n';

    out += QStringLiteral("\nGrade scale (lowest percentage that earns each grade):\n");
    out += QStringLiteral(u"  %1 %  Слаб (2.00)   (built in)\n").arg(0, 3);
    bool ascending = true;
    // Grades count from 1, since the built-in lowest grade takes the 0 % row. Equal neighbours
    // also break the order: limits 50, 50 bring the note.
    for (int g = 1; g <= d.gradeCount; ++g) {
        out += QStringLiteral("  %1 %  %2\n")
                   .arg(int(d.gradeLimits[g]), 3)
                   .arg(printable(d.gradeNames[g]));
        if (g > 1 && d.gradeLimits[g] <= d.gradeLimits[g - 1]) ascending = false;
    }
    if (!ascending) out += QStringLiteral("  note: the limits are not in ascending order\n");

    // Case is ignored here, while the version below must match exactly. An absent text brings no
    // note, as its line above already says so.
    if (d.storedCode && d.storedCode->toUpper() != expectedCode.toUpper())
        out += QStringLiteral("\nNote: the file name is for test code \"%1\"; the program would "
                              "stop with message 54.\n")
                   .arg(expectedCode);
    if (d.storedVersion && *d.storedVersion != QStringView(kProgramVersion))
        out +=
            QStringLiteral("\nNote: this program version is %1; it would stop with message 58.\n")
                .arg(QStringView(kProgramVersion));

    if (!d.damaged.empty()) {
        out += QStringLiteral("\nDamaged records (the file cannot be trusted):\n");
        for (const ConfigDamage& x : d.damaged)
            out += QStringLiteral("  record %1: %2\n").arg(x.record).arg(damageText(x.kind));
    }
    return out;
}

} // namespace izpit
