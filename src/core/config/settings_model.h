#pragma once
// The settings of a test's configuration file as the teacher edits them: the schema's values
// made what the run makes of them, three presets, the grade scale, reading and writing
// CODE.CFG. The editor's settings page shows this.

#include "config/config_file.h"
#include "config/settings_schema.h"

#include <QString>
#include <optional>
#include <vector>

namespace izpit {

// Every named setting normalized; unnamed indexes, code, version and grades kept.
ConfigSettings normalized(ConfigSettings settings);

// The values izpit-setup gives a setting left out (0), raised into each range, and the usual
// grade scale: without one every result would be "Слаб".
ConfigSettings defaultSettings(const QString& code = {});
// The presets carry the usual grade scale.
// "Обучение": every help, explanation and hint on, no time limit, questions in order.
ConfigSettings trainingPreset(const QString& code = {});
// "Изпит": no help, explanation or hint, questions and options shuffled, a time limit.
ConfigSettings examPreset(const QString& code = {});
// "Случайни N от M въпроса": as "Изпит", but each student gets count questions drawn from the
// test and cannot go back; the forward move from the last of them ends the test.
ConfigSettings randomPreset(int count, const QString& code = {});

// The usual Bulgarian scale above the built-in "Слаб (2.00)".
std::vector<GradeEntry> standardGrades();
// The grades ordered by limit, the order the file needs.
std::vector<GradeEntry> sortedGrades(std::vector<GradeEntry> grades);
// Why the grades cannot be written, in Bulgarian naming the grade, or nothing.
std::optional<QString> gradesProblem(const std::vector<GradeEntry>& grades);

struct LoadedSettings {
    std::optional<ConfigSettings> settings; // nothing when the file cannot be used
    QString message;                        // why not, or what to know about it; Bulgarian
};

// Reads a CODE.CFG back: the code is the one stored in it (else the file's name).
LoadedSettings readSettingsFile(const QString& path);

struct WrittenSettings {
    bool ok = false;
    QString path;    // the file written, or that would have been
    QString message; // Bulgarian, for the teacher
};

// Writes CODE.CFG (the code in upper case) into folder, whole or not at all; the grades are
// ordered by limit first.
WrittenSettings writeSettingsFile(const ConfigSettings& settings, const QString& folder);

} // namespace izpit
