#pragma once
// Names of the settings indexes of Cfg_Values. The record of the configuration file that
// carries a setting is its index + 1; the numbers are those of the file format, so they are
// written out here and never change. Indexes not named (22..29, 37, 39, 42..70) are not used.

namespace izpit::cfg {

enum Index : int {
    ShuffleQuestions = 0,     // not 0: question order shuffled
    ShuffleOptions = 1,       // not 0: one shuffled option order for the whole run
    AllowBack = 2,            // at least 1: back to earlier questions
    ShowEvaluation = 3,       // at least 1: "Оцени", percentage and grade
    HighlightAnswers = 4,     // above 0: "Обясни" marks right and wrong options
    TrainingMode = 5,         // above 0: explanations offered, message 26
    AllowSkip = 6,            // above 0: moving on from an unanswered question
    PenaltyHold = 7,          // above 0: hold at every fifth question
    AutoEnd = 8,              // above 0 (with AllowBack below 1): ends at the mandatory count
    ShowTime = 9,             // at least 1: time label shown; not 0: updated
    QuestionHelp = 10,        // above 0: per-question help
    HelpButton = 11,          // at least 1: cmdTest(0) becomes "Помощ"
    AllowCopy = 12,           // above 0: copying allowed
    TimeBar = 13,             // above 0: time bar stepped every second
    CountDown = 14,           // not 0: time texts count down
    ProgressBars = 15,        // above 0: bars refreshed on moving and evaluating
    AllowAppearance = 16,     // below 1: "Цвят/шрифт" disabled
    RevealPictures = 17,      // above 0: explanation pictures revealed tile by tile
    RequireDetails = 18,      // at least 1: name, number and class required
    HintButton = 19,          // at least 1: hint button "?"
    RequireArguments = 20,    // 1: every question needs an argument; above 0: panel tooltip
    SingleChoiceButtons = 21, // 1: option buttons where at most one option is right
    StartQuestion = 30,       // 2 or more: fixed rotation starting at this question
    MandatoryCount = 31,      // questions to answer, before clamping
    ResultNumber = 32,        // number in the result file's name
    MinutesPerQuestion = 33,  // above 0
    MinutesPerTest = 34,      // above 0; wins over MinutesPerQuestion
    PenaltySeconds = 35,      // minimum seconds per question for the hold
    ResultKind = 36,          // 0 or less: no result file; 1, 2 CSV; 3 and up TXT
    RepeatInterval = 38,      // age check of the result file
    NumberingStyle = 40,      // option row prefixes, 0..10
    HintPenalty = 41,         // percent of the question's weight per hint
};

} // namespace izpit::cfg
