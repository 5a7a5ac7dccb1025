#pragma once
// The records of one test run. The run controller owns them and hands each part of the run
// only the records it works on.

#include "platform/platform.h"
#include "session/answers.h"
#include "session/clocks.h"
#include "session/navigation.h"
#include "session/order.h"
#include "session/run_settings.h"

#include <QString>
#include <cstdint>

namespace izpit {

// The files of the run in the TEST folder.
struct RunFiles {
    QString Cfg_Path;
    QString Lock_Path;
    QString Result_Path;
    std::uint8_t Cfg_Error = 0;
};

struct RunState {
    RunSettings settings;
    Navigation Nav{};
    QuestionOrder order;
    AnswerSheet answers;
    HelpRecord help;
    Clocks clocks;
    RunFiles files;
    DriveType Drive_Type = DriveType::Unknown; // of the current directory
};

} // namespace izpit
