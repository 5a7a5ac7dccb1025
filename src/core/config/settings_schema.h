#pragma once
// The one table of the configuration's settings: for each its name in a settings file, its
// Cfg_Values index, the Bulgarian description and label, its kind, range and default, and how
// the run reads it as on or off. izpit-setup (checks and --help), the editor's settings page
// and the run all take a setting's meaning from here.

#include "config/config_file.h"
#include "config/setting_index.h"

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace izpit {

enum class SettingKind {
    OnOff,  // 1 or 0
    Number, // minimum..maximum
    Choice, // one of choices
};

// When a stored value counts as on: the run tests each setting its own way, and a value
// outside 0..1 (from an older file) must mean what the run makes of it.
enum class OnWhen { NotZero, Positive, ExactlyOne };

struct SettingChoice {
    int value;
    std::u16string_view text;
};

struct SettingField {
    std::u16string_view name; // in a settings file and izpit-setup's help ("shuffle_questions")
    int index;                // Cfg_Values index; the record number is index + 1
    std::u16string_view description; // what each value does, as the run reads it
    std::u16string_view label;       // the editor's short caption
    SettingKind kind;
    int minimum;
    int maximum;
    int defaultValue; // what the run makes of a setting left out (0)
    OnWhen onWhen = OnWhen::Positive;
    std::span<const SettingChoice> choices = {};
    // Choice: a stored value not in choices reads as this one; below 0, as the nearest
    // choice below it (or the first).
    int otherValue = -1;
    std::u16string_view suffix = {}; // " мин" after a number
    std::u16string_view minimumText = {}; // shown instead of the minimum ("без ограничение")

    QString nameText() const { return QStringView(name).toString(); }
    QString descriptionText() const { return QStringView(description).toString(); }
    QString labelText() const { return QStringView(label).toString(); }
};

struct SettingGroup {
    std::u16string_view title;
    std::span<const SettingField> fields;
};

// The settings in the editor's groups, each named setting once.
std::span<const SettingGroup> settingGroups();
// Every named setting once, in the order of the groups.
std::vector<const SettingField*> allSettingFields();
// Every named setting once, by ascending index.
std::span<const SettingField* const> settingsByIndex();
std::optional<int> settingIndex(QStringView name);
const SettingField* settingAt(int index); // nullptr for an unused index

// Whether the run takes value as on, by the field's rule.
bool settingOn(const SettingField& field, int value);
// The on/off setting at index, as the run reads it from Cfg_Values.
bool settingOn(const std::array<std::int16_t, kValueCount>& values, cfg::Index index);

// "0 или 1", "от 5 до 70": the values a settings file may give.
QString settingRangeText(const SettingField& field);
// Why a settings file may not give value, in Bulgarian, or nothing when it may.
std::optional<QString> settingValueProblem(const SettingField& field, long long value);

// What the run would do with value, as the field stores it: clamped into the range, an on/off
// value as 1 or 0, a choice as one of its values.
std::int16_t normalizedValue(const SettingField& field, int value);

} // namespace izpit
