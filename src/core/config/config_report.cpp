/*
 * Turns a decoded configuration into one block of Bulgarian text for the teacher. formatShow
 * appends to a single string in a fixed order: the record count and stored texts, the settings,
 * the grade scale, then notes on mismatches and damage, which appear only when there is something
 * to say. Setting names come from the schema table, and texts taken from the file's records pass
 * through printable first.
 */
#include "config/config_report.h"

#include "config/settings_schema.h"

namespace izpit {

namespace {

// Texts of a damaged file may hold control characters that would upset the terminal.
QString printable(QString text) {
    // Replaces character for character, so the length stays the same; a line feed inside a stored
    // name prints as "?" and cannot split its line.
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'?';
    return text;
}

// An absent record and an empty text look different: the first names the missing record, the
// second prints as a bare pair of quotes.
QString orMissing(const std::optional<QString>& text, int record) {
    return text ? QStringLiteral("\"%1\"").arg(printable(*text))
                : QStringLiteral(u"(липсва: файлът няма запис %1)").arg(record);
}

} // namespace

QString formatShow(const ConfigData& d, const QString& expectedCode) {
    QString out;
    out += QStringLiteral(u"Записи:       %1\n").arg(d.recordCount);
    out += QStringLiteral(u"Код на теста: %1\n").arg(orMissing(d.storedCode, kCodeRecord));
    out += QStringLiteral(u"Версия:       %1\n").arg(orMissing(d.storedVersion, kVersionRecord));

    out += QStringLiteral(u"\nНастройки (номер, име, стойност):\n");
    for (const SettingField* s : settingsByIndex())
        out += QStringLiteral("  %1  %2 %3\n")
                   .arg(s->index, 2)
                   .arg(QStringView(s->name), -22)
                   .arg(int(d.values[std::size_t(s->index)]), 6);
    // Values at indexes the schema does not name, listed only when not 0: a 3 at index 50 adds "
    // [50]=3".
    QString unnamed;
    for (int i = 0; i < kValueCount; ++i)
        if (!settingAt(i) && d.values[std::size_t(i)] != 0)
            unnamed += QStringLiteral(" [%1]=%2").arg(i).arg(int(d.values[std::size_t(i)]));
    if (!unnamed.isEmpty())
        out += QStringLiteral(u"  номера без настройка, в които има стойност:") + unnamed + u'\n';

    out += QStringLiteral(u"\nСкала за оценяване (най-нисък процент за всяка оценка):\n");
    out += QStringLiteral(u"  %1 %  Слаб (2.00)   (вградена)\n").arg(0, 3);
    bool ascending = true;
    for (int g = 1; g <= d.gradeCount; ++g) {
        out += QStringLiteral("  %1 %  %2\n")
                   .arg(int(d.gradeLimits[g]), 3)
                   .arg(printable(d.gradeNames[g]));
        // Equal limits count as out of order too. With 50, 63, 60 the third grade clears the flag,
        // since 60 is not above 63.
        if (g > 1 && d.gradeLimits[g] <= d.gradeLimits[g - 1]) ascending = false;
    }
    if (!ascending)
        out += QStringLiteral(
            u"  забележка: границите не са подредени от най-ниската към най-високата\n");

    // The reader keeps the last mismatch it meets, so a foreign version hides a foreign code.
    const bool foreignCode = d.storedCode && d.storedCode->toUpper() != expectedCode.toUpper();
    // cfgError holds a single record number, so this branch uses foreignCode to mention a code
    // mismatch as well.
    if (d.cfgError == kVersionRecord)
        out += QStringLiteral(
                   u"\nЗабележка: версията на програмата е %1, а във файла е записана друга%2;\n"
                   u"програмата би спряла със съобщение 58.\n")
                   .arg(QStringView(kProgramVersion),
                        foreignCode ? QStringLiteral(u" (и кодът на теста е друг)") : QString());
    else if (d.cfgError == kCodeRecord)
        out +=
            QStringLiteral(u"\nЗабележка: според името си файлът е за теста с код \"%1\",\n"
                           u"а в него е записан друг код; програмата би спряла със съобщение 54.\n")
                .arg(expectedCode);

    if (!d.damaged.empty()) {
        out += QStringLiteral(u"\nПовредени записи (на файла не може да се разчита; запишете го "
                              u"отново\nс izpit-setup write):\n");
        for (const ConfigDamage& x : d.damaged)
            out += QStringLiteral(u"  запис %1: %2\n").arg(x.record).arg(damagePhrase(x.kind));
    }
    return out;
}

} // namespace izpit
