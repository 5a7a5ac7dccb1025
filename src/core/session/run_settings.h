#pragma once
// What the configuration and the test fix for the whole run: set at the start, then only read.

#include "config/config_file.h"
#include "config/setting_index.h"

#include <QString>
#include <array>
#include <cstdint>

namespace izpit {

struct RunSettings {
    std::uint8_t Question_Count = 0;
    std::uint8_t Option_Count = 0;
    std::uint8_t Mandatory_Count = 0;
    QString Test_Code;
    std::array<std::int16_t, kValueCount> Cfg_Values{};
    std::array<std::uint8_t, kGradeSlots> Grade_Limits{};
    std::array<QString, kGradeSlots> Grade_Names;
    std::uint8_t Grade_Count = 0;

    // An on/off setting by the settings table's rule for it, so that a stored value outside
    // 0..1 means the same everywhere in the run.
    bool on(cfg::Index index) const;
};

} // namespace izpit
