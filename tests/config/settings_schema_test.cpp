/*
 * Holds the table of settings to the configuration values it describes. Names and places must lead
 * to each other through settingIndex and settingAt, and unused places must lead nowhere. For a
 * number there are two kinds of answer: normalizedValue turns what is stored into a usable value
 * and must agree with settingOn, while settingValueProblem judges a value given for a setting and
 * refuses it with a text. So 2 for allow_back reads as 1 when stored, but is refused when given.
 */
#include "config/config_file.h"
#include "config/settings_schema.h"

#include <gtest/gtest.h>
#include <set>

using namespace izpit;

TEST(SettingsSchema, EverySettingOnceInAGroupFoundByNameAndIndex) {
    std::set<int> indexes;
    std::set<std::u16string_view> names;
    for (const SettingGroup& g : settingGroups()) {
        EXPECT_FALSE(g.fields.empty());
        for (const SettingField& f : g.fields) {
            const std::string name = f.nameText().toStdString();
            EXPECT_TRUE(indexes.insert(f.index).second) << name;
            EXPECT_TRUE(names.insert(f.name).second) << name;
            EXPECT_LT(f.index, kValueRecords) << name;
            EXPECT_EQ(settingIndex(QStringView(f.name)), f.index) << name;
            // Compares addresses: settingAt must point at the very entry held in the groups, not
            // at a copy.
            EXPECT_EQ(settingAt(f.index), &f) << name;
            EXPECT_FALSE(f.description.empty()) << name;
            EXPECT_FALSE(f.label.empty()) << name;
            // For example, mandatory_count runs from 5 to 70, so its default cannot be 0 and a
            // stored 0 has to normalize to something else.
            EXPECT_LE(f.minimum, f.defaultValue) << name;
            EXPECT_LE(f.defaultValue, f.maximum) << name;
            // A setting left out of a file is 0; the default is what the run makes of it.
            EXPECT_EQ(f.defaultValue, normalizedValue(f, 0)) << name;
            // Strictly rising also rules out two choices with the same value. Fields with fewer
            // than two choices skip the loop.
            for (std::size_t k = 1; k < f.choices.size(); ++k)
                EXPECT_LT(f.choices[k - 1].value, f.choices[k].value) << name;
        }
    }
    EXPECT_EQ(indexes.size(), 32u);
    // Starts at -1 so that place 0 counts as rising.
    int previous = -1;
    for (const SettingField* f : settingsByIndex()) {
        EXPECT_GT(f->index, previous);
        previous = f->index;
    }
    EXPECT_EQ(settingsByIndex().size(), indexes.size());
}

// A setting's place is its position in the stored values, so moving one would make files already
// written mean something else.
TEST(SettingsSchema, KnownPlacesAndGaps) {
    const struct {
        const char16_t* name;
        int index;
    } anchors[] = {{u"shuffle_questions", 0}, {u"single_choice_buttons", 21},
                   {u"start_question", 30},   {u"mandatory_count", 31},
                   {u"result_kind", 36},      {u"repeat_interval", 38},
                   {u"numbering_style", 40},  {u"hint_penalty", 41}};
    for (const auto& a : anchors)
        EXPECT_EQ(settingIndex(QStringView(a.name)), a.index);
    // Gaps next to known places, such as 22 after single_choice_buttons or 37 and 39 around
    // repeat_interval, must give nullptr rather than a neighbour.
    for (int unused : {-1, 22, 29, 37, 39, 42, 53, 57, 69, 70, 71})
        EXPECT_EQ(settingAt(unused), nullptr);
    // Names match whole and in exact case: capitals, a prefix or a trailing blank find nothing.
    for (const char16_t* unknown : {u"", u"Shuffle_Questions", u"shuffle", u"hint_penalty "})
        EXPECT_FALSE(settingIndex(QStringView(unknown)))
            << QStringView(unknown).toString().toStdString();
}

// Each on/off setting as the run tests it: 0 is off and 1 on for all, so -1 and 2 tell the
// tests apart ("not 0", "above 0" or "at least 1", "exactly 1").
TEST(SettingsSchema, OnOffSettingsAreReadAsTheRunTestsThem) {
    const struct {
        const char16_t* name;
        bool minusOne;
        bool two;
    } cases[] = {
        {u"shuffle_questions", true, true},
        {u"shuffle_options", true, true},
        {u"allow_back", false, true},
        {u"show_evaluation", false, true},
        {u"highlight_answers", false, true},
        {u"training_mode", false, true},
        {u"allow_skip", false, true},
        {u"penalty_hold", false, true},
        {u"auto_end", false, true},
        {u"show_time", false, true},
        {u"question_help", false, true},
        {u"help_button", false, true},
        {u"allow_copy", false, true},
        {u"time_bar", false, true},
        {u"count_down", true, true},
        {u"progress_bars", false, true},
        {u"allow_appearance", false, true},
        {u"reveal_pictures", false, true},
        {u"require_details", false, true},
        {u"hint_button", false, true},
        {u"single_choice_buttons", false, false},
    };
    // Collects the places covered, so that the last loop fails when the schema gains an on/off
    // setting that has no row here.
    std::set<int> tested;
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringView(c.name).toString().toStdString());
        const std::optional<int> index = settingIndex(QStringView(c.name));
        ASSERT_TRUE(index);
        const SettingField& f = *settingAt(*index);
        ASSERT_EQ(f.kind, SettingKind::OnOff);
        tested.insert(*index);
        // The lowest 16-bit value must read the same as -1.
        const std::pair<int, bool> readings[] = {
            {-32768, c.minusOne}, {-1, c.minusOne}, {0, false}, {1, true}, {2, c.two}};
        for (const auto& [stored, on] : readings) {
            // The other values stay 0, so the reading depends on this one alone.
            std::array<std::int16_t, kValueCount> values{};
            values[std::size_t(*index)] = static_cast<std::int16_t>(stored);
            EXPECT_EQ(settingOn(values, cfg::Index(*index)), on) << stored;
            EXPECT_EQ(normalizedValue(f, stored), on ? 1 : 0) << stored;
        }
    }
    for (const SettingField* f : settingsByIndex()) {
        EXPECT_TRUE(f->kind != SettingKind::OnOff || tested.count(f->index))
            << f->nameText().toStdString();
    }
}

TEST(SettingsSchema, ASettingsFileMayGiveOnlyValuesInTheRange) {
    const struct {
        const char16_t* name;
        // Wider than the 16-bit storage, because the check has to come before any narrowing: 1LL
        // << 40 cut to 32 bits would be 0, which the range 0 to 100 accepts.
        long long value;
        const char16_t* problem; // nullptr: accepted
    } cases[] = {
        {u"allow_back", 0, nullptr},
        {u"allow_back", 1, nullptr},
        {u"allow_back", 2, u"настройката „allow_back“ е 2, а трябва да е 0 или 1"},
        {u"allow_back", -1, u"настройката „allow_back“ е -1, а трябва да е 0 или 1"},
        {u"mandatory_count", 5, nullptr},
        {u"mandatory_count", 70, nullptr},
        {u"mandatory_count", 4, u"настройката „mandatory_count“ е 4, а трябва да е от 5 до 70"},
        {u"minutes_per_test", 546, nullptr},
        {u"minutes_per_test", 547, u"от 0 до 546"},
        {u"result_kind", 2, nullptr}, // .CSV, as 1
        {u"result_kind", 4, u"от 0 до 3"},
        {u"numbering_style", 11, u"от 0 до 10"},
        {u"penalty_seconds", 40000, u"е 40000, а трябва да е от 0 до 600"},
        {u"hint_penalty", 1LL << 40, u"от 0 до 100"},
    };
    for (const auto& c : cases) {
        const SettingField* f = settingAt(*settingIndex(QStringView(c.name)));
        const std::optional<QString> problem = settingValueProblem(*f, c.value);
        if (!c.problem) {
            EXPECT_FALSE(problem) << problem->toStdString();
            continue;
        }
        ASSERT_TRUE(problem) << c.value;
        EXPECT_TRUE(problem->contains(QStringView(c.problem))) << problem->toStdString();
    }
}
