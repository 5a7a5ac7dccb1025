#pragma once
// Names of the Cfg_Values indexes the program uses, for the set-up tool and its files.

#include <QStringView>
#include <optional>
#include <span>
#include <string_view>

namespace izpit {

struct SettingInfo {
    std::u16string_view name;
    int index; // Cfg_Values index; the record number is index + 1
    std::u16string_view description;
};

std::span<const SettingInfo> settingsTable(); // ascending indexes
std::optional<int> settingIndex(QStringView name);
const SettingInfo* settingAt(int index); // nullptr for an unused index

} // namespace izpit
