#pragma once
// The settings of a test's configuration file as the teacher sees them: in groups, each with a
// Bulgarian label, a kind, a range and a default; three presets; the grade scale; reading and
// writing CODE.CFG. No widgets: the settings page shows this and its tests drive it.

#include "config/config_file.h"

#include <QString>
#include <span>
#include <string_view>
#include <vector>

namespace izpit::editor {

enum class SettingKind {
    OnOff,  // a check box: 1 or 0
    Number, // a spin box: minimum..maximum
    Choice, // a list: one of choices
};

// When a stored on/off value counts as on: the program tests each setting its own way.
enum class OnWhen { NotZero, Positive, ExactlyOne };

struct SettingChoice {
    int value;
    std::u16string_view text;
};

struct SettingField {
    int index; // Cfg_Values index (cfg::Index)
    std::u16string_view label;
    SettingKind kind;
    int minimum;
    int maximum;
    int defaultValue;
    OnWhen onWhen = OnWhen::Positive;
    std::span<const SettingChoice> choices = {};
    // Choice: a stored value not in choices reads as this one; below 0, as the nearest
    // choice below it (or the first).
    int otherValue = -1;
    std::u16string_view suffix = {}; // " мин" after a number
    std::u16string_view minimumText = {}; // shown instead of the minimum ("без ограничение")

    QString name() const;        // English name of the settings table ("shuffle_questions")
    QString description() const; // Bulgarian description of the settings table
    QString labelText() const { return QStringView(label).toString(); }
};

struct SettingGroup {
    std::u16string_view title;
    std::span<const SettingField> fields;
};

std::span<const SettingGroup> settingGroups();
// Every named setting once, in the order of the groups.
std::vector<const SettingField*> allSettingFields();

// What the program would do with value, as the field stores it: clamped into the range, an
// on/off value as 1 or 0, a choice as one of its values.
std::int16_t normalizedValue(const SettingField& field, int value);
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

} // namespace izpit::editor
