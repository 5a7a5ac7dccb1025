#pragma once
// The settings of the two whole runs that are recorded as result files: the one through the
// window and the one through the run alone must be the same run to leave the same bytes.

#include "config/config_file.h"
#include "config/setting_index.h"

#include <QString>

namespace izpit::testing {

// Evaluation, ended by the exit menu: questions 2, 3, 4, 5, 6, 1, options shuffled.
inline void evaluatingRunSettings(ConfigSettings& settings) {
    auto& v = settings.values;
    v[cfg::ShuffleOptions] = 1;
    v[cfg::StartQuestion] = 2;
    v[cfg::SingleChoiceButtons] = 1;
    v[cfg::AllowBack] = 1;
    v[cfg::AllowSkip] = 1;
    v[cfg::ShowEvaluation] = 1;
    v[cfg::HintButton] = 1;
    v[cfg::HintPenalty] = 50;
    v[cfg::ResultKind] = 1;
    v[cfg::ResultNumber] = 3;
    settings.grades = {{40, QString::fromUtf8("Среден (3.00)")},
                       {60, QString::fromUtf8("Добър (4.00)")}};
}

// Training with highlighting, ended by the whole-test time of one minute.
inline void trainingRunSettings(ConfigSettings& settings) {
    auto& v = settings.values;
    v[cfg::ShuffleQuestions] = 1;
    v[cfg::ShuffleOptions] = 1;
    v[cfg::SingleChoiceButtons] = 1;
    v[cfg::AllowBack] = 1;
    v[cfg::TrainingMode] = 1;
    v[cfg::HighlightAnswers] = 1;
    v[cfg::HintButton] = 1;
    v[cfg::HintPenalty] = 25;
    v[cfg::ShowTime] = 1;
    v[cfg::MinutesPerTest] = 1;
    v[cfg::ResultKind] = 3;
    v[cfg::ResultNumber] = 12;
    settings.grades = {{50, QString::fromUtf8("Среден (3.00)")}};
}

} // namespace izpit::testing
