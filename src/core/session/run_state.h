#pragma once
// The whole state of one test run, in one place. The main window owns one of these; every
// routine reads and changes it there.

#include "config/config_file.h"
#include "content/limits.h"
#include "platform/platform.h"
#include "session/marks.h"

#include <QString>
#include <array>
#include <cstdint>

namespace izpit {

constexpr int kLayoutRows = 71;

// The elements of Nav, the navigation values several parts share.
namespace nav {
enum Index : int {
    HoldStart, // test time at which the running penalty hold began, 0 when none
    Position,  // running position of the question on screen, 0 before the first
    Highest,   // highest position reached
    OnScreen,  // content number of the question on screen, 0 before the first
    Percent,   // current percentage
    Count
};
} // namespace nav

struct RunState {
    // The run itself.
    std::uint8_t Question_Count = 0;
    std::uint8_t Option_Count = 0;
    QString Test_Code;
    QString Cfg_Path;
    QString Lock_Path;
    DriveType Drive_Type = DriveType::Unknown; // of the current directory
    std::uint8_t Mandatory_Count = 0;

    // Settings and grade scale from the configuration file.
    std::array<std::int16_t, kValueCount> Cfg_Values{};
    std::array<std::uint8_t, kGradeSlots> Grade_Limits{};
    std::array<QString, kGradeSlots> Grade_Names;
    std::uint8_t Grade_Count = 0;
    std::uint8_t Cfg_Error = 0;

    std::array<std::int16_t, nav::Count> Nav{};

    // Per-question records, indexed by the stored question number (0 belongs to no question).
    std::array<Marks, kMaxQuestions + 1> Answer_Given;
    std::array<Marks, kMaxQuestions + 1> Answer_Key;
    std::array<std::uint8_t, kMaxQuestions + 1> Hints_Used{};
    std::array<std::uint8_t, kMaxQuestions + 1> Attempts{};
    std::array<QString, kMaxQuestions + 1> Help_Usage;
    // The question on screen: 1 needs a written argument, 2 option buttons (1) or check boxes.
    std::array<std::uint8_t, 3> Question_Flags{};

    // Order of questions and options.
    QString Option_Order;
    QString Option_Pool;
    std::uint8_t Order_Offset = 0;
    std::uint8_t Order_Step = 1;

    // Results and time.
    QString Result_Path;
    std::array<std::int16_t, kMaxQuestions> Question_Seconds{}; // element k-1 for question k
    std::int32_t Limit_Clock = 0;
    std::int32_t Test_Clock = 0;
    std::int16_t Time_Limit = 0;

    // The layout, which the bars scale from.
    std::array<std::array<float, 4>, kLayoutRows> Layout_Ratios{};
    std::uint8_t Bar_Ratio_Row = 0;
};

} // namespace izpit
