/*
 * Holds one constant table that ties a setting's name to its numeric index and to a description of
 * its values, and gives read access to it. A caller can walk the whole table, turn a name into an
 * index, or go from an index back to the entry. Both lookups scan from the top and return the
 * first match, so a name or index entered twice would hide the later entry. No setting's current
 * value is kept here.
 */
#include "config/settings_table.h"

#include <array>

namespace izpit {

namespace {

// The position in the array is not the index: start_question is the 23rd entry but has index 30,
// and 22 to 29, 37 and 39 have no entry. Look entries up by their index field instead of
// subscripting. The size is written by hand and must change with the list: with too many entries
// the code does not compile, with too few the end is filled with blank ones.
constexpr std::array<SettingInfo, 32> kSettings{{
    {u"shuffle_questions", 0,
     u"not 0: the questions come in a shuffled order; 0: in the test's own order"},
    {u"shuffle_options", 1,
     u"not 0: the answer options are shuffled (one order for the whole run); 0: as written"},
    {u"allow_back", 2,
     u"1 or more: the student may go back to earlier questions; otherwise forward only"},
    {u"show_evaluation", 3,
     u"1 or more: the button \"Оцени\" shows the percentage and grade so far; answered questions "
     u"become read-only when revisited"},
    {u"highlight_answers", 4,
     u"above 0: \"Обясни\" shows the correct options in bold and wrongly marked ones underlined"},
    {u"training_mode", 5,
     u"above 0: training mode: explanations are offered and the student is reminded to read them"},
    {u"allow_skip", 6, u"above 0: the student may move on without answering"},
    {u"penalty_hold", 7,
     u"above 0: at every fifth question a student who is too fast must wait (see penalty_seconds)"},
    {u"auto_end", 8,
     u"above 0, with allow_back 0: the test ends when the student moves on after the mandatory "
     u"number of answers"},
    {u"show_time", 9, u"1 or more: the time is shown; not 0: it is updated every second"},
    {u"question_help", 10,
     u"above 0: help for each question (help menu entries, tool tips, help line)"},
    {u"help_button", 11,
     u"1 or more: after the start the first button becomes \"Помощ\" and the tool tip shows the "
     u"question's weight; otherwise it is hidden"},
    {u"allow_copy", 12,
     u"above 0: the student may copy text; 0 or less: selection and clipboard are cleared"},
    {u"time_bar", 13, u"above 0: the time bar advances every second"},
    {u"count_down", 14, u"not 0: times count down; 0: they count up"},
    {u"progress_bars", 15, u"above 0: the progress bars are updated when moving and evaluating"},
    {u"allow_appearance", 16,
     u"1 or more: the student may change colours and font (menu \"Цвят/шрифт\")"},
    {u"reveal_pictures", 17, u"above 0: explanation pictures appear tile by tile"},
    {u"require_details", 18,
     u"1 or more: name, number and class must be entered; otherwise an empty name becomes "
     u"\"Анонимен\""},
    {u"hint_button", 19,
     u"1 or more: the hint button \"?\" is offered (it removes one wrong option at a cost in "
     u"points)"},
    {u"require_arguments", 20,
     u"1: every question needs a written argument; above 0: the argument box has a tool tip"},
    {u"single_choice_buttons", 21,
     u"1: questions with at most one correct option use round option buttons; otherwise check "
     u"boxes"},
    {u"start_question", 30,
     u"2 or more: the questions keep their order but start at this question (wins over "
     u"shuffle_questions)"},
    {u"mandatory_count", 31,
     u"questions the student must answer; at least 5, at most the number of questions"},
    {u"result_number", 32, u"number in the result file name (7 gives CODE07)"},
    {u"minutes_per_question", 33, u"above 0: time limit of each question in minutes"},
    {u"minutes_per_test", 34,
     u"above 0: time limit of the whole test in minutes (wins over minutes_per_question)"},
    {u"penalty_seconds", 35,
     u"least number of seconds per question before penalty_hold makes the student wait"},
    {u"result_kind", 36,
     u"result file: 0 none, 1 or 2 .CSV with commas, 3 or more .TXT with tabs; none off a "
     u"fixed drive. Named after the test code and result_number (ABC07.CSV for 7)"},
    {u"repeat_interval", 38,
     u"with a result file: a start sooner than this after the last result refuses to run: 0 no "
     u"check, 1 40 minutes, 2 90 minutes, 3 one day, 4 one week, 5 30 days, 6 a year"},
    {u"numbering_style", 40,
     u"how option rows are numbered: 0 none, 1 -, 2 *, 3 1., 4 1), 5 A., 6 a), 7 А., 8 а), 9 I., "
     u"10 i); another value numbers like 3"},
    {u"hint_penalty", 41, u"percentage of a question's weight lost for each hint used"},
}};

} // namespace

// The view points into static storage, so it copies nothing and stays valid for the whole run.
std::span<const SettingInfo> settingsTable() {
    return kSettings;
}

// Names must match exactly, case included: "allow_back" gives 2, "Allow_Back" gives nothing. An
// unknown name comes back as an empty optional and not as 0, because 0 is the real index of
// shuffle_questions.
std::optional<int> settingIndex(QStringView name) {
    for (const SettingInfo& s : kSettings)
        if (QStringView(s.name) == name) return s.index;
    return std::nullopt;
}

// The pointer refers to the table itself, so the caller does not own it. 40 gives numbering_style,
// which stands at array position 30; a gap such as 37 gives null, which the caller has to test
// for.
const SettingInfo* settingAt(int index) {
    for (const SettingInfo& s : kSettings)
        if (s.index == index) return &s;
    return nullptr;
}

} // namespace izpit
