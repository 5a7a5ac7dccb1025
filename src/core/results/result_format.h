#pragma once
// The layout of a result file, shared by the program that writes it and by izpit-results that
// reads it back, so that the two cannot drift apart: the fixed texts of each kind of line and
// where each field stands in it. Fields are joined by the kind's separator; lines end in CR LF
// and are kept in Windows-1251.

#include <QStringView>

namespace izpit::results {

// Kinds 1 and 2 are read as CSV, the others as tab-separated text by a spreadsheet.
inline constexpr QStringView kCsvExtension = u".CSV";
inline constexpr QStringView kTxtExtension = u".TXT";
inline constexpr QStringView kCommaSeparator = u",";
inline constexpr QStringView kTabSeparator = u"\t";
inline constexpr char kLineEnd[] = "\r\n";

// The line the start of a run writes; the final write replaces it.
namespace header {
enum Field : int {
    TestCaption,
    ClassCaption,
    NumberCaption,
    NameCaption,
    Blank, // always empty
    DateCaption,
    Date,
    TimeCaption,
    Time,
    OptionOrderCaption,
    OptionOrder, // Option_Order of the run
    ExtraCaption,
    Count
};
inline constexpr QStringView kTestCaption = u"Име на теста";
inline constexpr QStringView kClassCaption = u"клас";
inline constexpr QStringView kNumberCaption = u"№ в клас";
inline constexpr QStringView kNameCaption = u"Име презиме фамилия";
inline constexpr QStringView kDateCaption = u" Дата ";
inline constexpr QStringView kTimeCaption = u" Час ";
inline constexpr QStringView kOptionOrderCaption = u" Вид пермутация ";
inline constexpr QStringView kExtraCaption = u" Допълнителни ";
inline constexpr QStringView kDateFormat = u"MM-dd-yyyy";
inline constexpr QStringView kTimeFormat = u"HH:mm:ss";
} // namespace header

// The first line of a finished run: its score, then the captions of the question rows.
namespace summary {
enum Field : int {
    PercentCaption,
    Percent, // number form and kPercentSign: " 85%"
    GradeCaption,
    Grade, // nothing keeps the separator out of a grade name: it may spread over more fields and
           // move the ones after it
    QuestionCaption,
    AnswerCaption,
    ValidityCaption,
    WeightCaption,
    SecondsCaption,
    AttemptsCaption,
    HelpCaption,
    Count
};
inline constexpr QStringView kPercentCaption = u"% успеваемост: ";
inline constexpr QStringView kGradeCaption = u"Словесна оценка ";
inline constexpr QStringView kQuestionCaption = u" Въпрос ";
inline constexpr QStringView kAnswerCaption = u" Отговор ";
inline constexpr QStringView kValidityCaption = u" Валидност ";
inline constexpr QStringView kWeightCaption = u"Тежест ";
inline constexpr QStringView kSecondsCaption = u" Секунди ";
inline constexpr QStringView kAttemptsCaption = u"Опити";
inline constexpr QStringView kHelpCaption = u" указания";
inline constexpr QStringView kPercentSign = u"%";
} // namespace summary

// The characters of the help-use field, one per kind of help; the run keeps them in Help_Usage.
namespace help {
enum Item : int { Hint, QuestionHelp, AnswerHelp, OtherInformation, Explanation, Count };
inline constexpr char16_t kNotOffered = u'0';
inline constexpr char16_t kOffered = u'1';
inline constexpr char16_t kUsed = u'2'; // the student opened it
} // namespace help

// One row per question in content order; the question's argument lines, when it asks for one,
// follow its row as typed, with nothing added.
namespace row {
enum Field : int {
    TestCode,
    Class,
    Number, // number in class
    Name,
    Question, // content number, in number form
    Given,    // marks given, kMarksWidth characters in content order
    Validity, // 1 right, -1 wrong, 0 unanswered, in number form; kKeySeparator; the right marks
    Weight,
    Seconds,
    Attempts,
    HelpUse, // kHelpMark and help::Count characters
    Count
};
// TestCode to Name: the same in every row of one file.
inline constexpr int kCandidateFields = Name + 1;
inline constexpr int kMarksWidth = 6;
inline constexpr QStringView kKeySeparator = u"_";
inline constexpr QStringView kHelpMark = u"_";
} // namespace row

} // namespace izpit::results
