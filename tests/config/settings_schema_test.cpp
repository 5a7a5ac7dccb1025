#include "config/config_file.h"
#include "config/settings_table.h"

#include <gtest/gtest.h>
#include <set>

using namespace izpit;

TEST(SettingsTable, NamesAndIndexesMapBothWays) {
    std::set<int> indexes;
    std::set<std::u16string_view> names;
    int previous = -1;
    for (const SettingInfo& s : settingsTable()) {
        EXPECT_TRUE(indexes.insert(s.index).second) << s.index;
        EXPECT_TRUE(names.insert(s.name).second) << s.index;
        EXPECT_GT(s.index, previous);
        EXPECT_LT(s.index, kValueRecords);
        EXPECT_FALSE(s.description.empty()) << s.index;
        EXPECT_EQ(settingIndex(QStringView(s.name)), s.index);
        EXPECT_EQ(settingAt(s.index), &s);
        previous = s.index;
    }
    EXPECT_EQ(indexes.size(), 32u);
}

TEST(SettingsTable, KnownPlacesAndGaps) {
    const struct {
        const char16_t* name;
        int index;
    } anchors[] = {{u"shuffle_questions", 0}, {u"single_choice_buttons", 21},
                   {u"start_question", 30},   {u"mandatory_count", 31},
                   {u"result_kind", 36},      {u"repeat_interval", 38},
                   {u"numbering_style", 40},  {u"hint_penalty", 41}};
    for (const auto& a : anchors)
        EXPECT_EQ(settingIndex(QStringView(a.name)), a.index);
    for (int unused : {22, 29, 37, 39, 42, 53, 57, 69, 70})
        EXPECT_EQ(settingAt(unused), nullptr);
    for (const char16_t* unknown : {u"", u"Shuffle_Questions", u"shuffle", u"hint_penalty "})
        EXPECT_FALSE(settingIndex(QStringView(unknown)))
            << QStringView(unknown).toString().toStdString();
}
