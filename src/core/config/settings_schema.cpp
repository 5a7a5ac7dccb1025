/*
 * Holds the table of named settings: for each one its index in Cfg_Values, texts, range, default
 * and the rule that says when it is on. The helpers onOff, number and choice fill the fields, five
 * group arrays hold them in display order, and kGroups joins the groups. byIndex derives a second,
 * index-ordered view on first use, which the look-up functions share. Everything handed out points
 * into these constant tables, so the pointers stay valid for the whole run. Range checks, on/off
 * tests and normalizedValue work from the field alone, so a new setting needs only a table entry.
 */
#include "config/settings_schema.h"

#include "content/limits.h"

#include <algorithm>

namespace izpit {

namespace {

using K = SettingKind;

// The time limit is kept in seconds in a 16-bit value.
constexpr int kMaxMinutes = 32767 / 60;
// Ten minutes, the upper end of penalty_seconds.
constexpr int kMaxPenaltySeconds = 600;
// The result file's name carries the number in two digits ("ABC07").
constexpr int kMaxResultNumber = 99;

// Values must ascend: choice takes the first and last as the range, and normalizedValue looks for
// the nearest one below. 2 is not offered because it means the same as 1.
constexpr std::array<SettingChoice, 3> kResultKinds{{
    {0, u"без файл"},
    {1, u"файл .CSV (със запетаи)"},
    {3, u"файл .TXT (с табулации)"},
}};

// The list has no gaps, so only a value below 0 or above 6 needs the fallback its field sets, 0.
constexpr std::array<SettingChoice, 7> kRepeatIntervals{{
    {0, u"без проверка"},
    {1, u"40 минути"},
    {2, u"90 минути"},
    {3, u"един ден"},
    {4, u"една седмица"},
    {5, u"30 дни"},
    {6, u"една година"},
}};

// Covers 0 to 10 without gaps; 11 or -1 falls back to 3, the style "1.".
constexpr std::array<SettingChoice, 11> kNumberingStyles{{
    {0, u"без номер"},
    {1, u"„-“"},
    {2, u"„*“"},
    {3, u"„1.“"},
    {4, u"„1)“"},
    {5, u"„A.“ (латински букви)"},
    {6, u"„a)“ (латински букви)"},
    {7, u"„А.“ (кирилица)"},
    {8, u"„а)“ (кирилица)"},
    {9, u"„I.“"},
    {10, u"„i)“"},
}};

// 2 stands for every larger value as well: a stored 5 normalizes to 2, which keeps the tooltip
// without making the argument compulsory.
constexpr std::array<SettingChoice, 3> kArgumentModes{{
    {0, u"не се иска"},
    {1, u"задължителна за всеки въпрос"},
    {2, u"по желание, с подсказка в полето"},
}};

// The initializer goes by position and its order differs from the parameters: the name comes
// before the index, and the description before the label. The last three numbers are minimum 0,
// maximum 1 and default 0.
constexpr SettingField onOff(int index, std::u16string_view name, std::u16string_view label,
                             OnWhen onWhen, std::u16string_view description) {
    return {name, index, description, label, K::OnOff, 0, 1, 0, onWhen};
}

constexpr SettingField number(int index, std::u16string_view name, std::u16string_view label,
                              int minimum, int maximum, std::u16string_view description,
                              std::u16string_view suffix = {},
                              std::u16string_view minimumText = {}) {
    // A setting left out of the file is 0; the run raises it into the range.
    const int byDefault = std::clamp(0, minimum, maximum);
    // The empty choices and the -1 only fill positions a number has no use for. The Positive rule
    // does count: settingOn calls a number on when it is above 0. minimumText is what to show in
    // place of the minimum, such as "без ограничение" for 0 minutes.
    return {name,       index,     description,      label, K::Number, minimum,
            maximum,    byDefault, OnWhen::Positive, {},    -1,        suffix,
            minimumText};
}

// N lets lists of different lengths share one helper. The first choice serves as both minimum and
// default, the last as maximum. otherValue is the replacement for a value not in the list; -1 asks
// for the nearest listed value below it instead.
template <std::size_t N>
constexpr SettingField choice(int index, std::u16string_view name, std::u16string_view label,
                              const std::array<SettingChoice, N>& choices, int otherValue,
                              std::u16string_view description) {
    return {name,
            index,
            description,
            label,
            K::Choice,
            choices.front().value,
            choices.back().value,
            choices.front().value,
            OnWhen::Positive,
            choices,
            otherValue};
}

// Each on/off rule is the run's own test of the setting; the mode description of the help menu
// alone tests indexes 0, 1, 2, 5, 20 and 21 for exactly 1, on purpose.
constexpr std::array<SettingField, 7> kOrder{{
    onOff(cfg::ShuffleQuestions, u"shuffle_questions", u"Разбъркани въпроси", OnWhen::NotZero,
          u"различно от 0: въпросите идват в разбъркан ред; 0: в реда, в който са в теста"),
    onOff(cfg::ShuffleOptions, u"shuffle_options", u"Разбъркани отговори", OnWhen::NotZero,
          u"различно от 0: отговорите на въпросите се разбъркват (с една и съща подредба за целия "
          u"тест); 0: остават както са написани"),
    number(cfg::StartQuestion, u"start_question", u"Начален въпрос (без разбъркване)", 0,
           kMaxQuestions,
           u"2 или повече: въпросите запазват реда си, но започват от този въпрос (има предимство "
           u"пред shuffle_questions)",
           {}, u"няма"),
    onOff(cfg::AllowBack, u"allow_back", u"Връщане към предишни въпроси", OnWhen::Positive,
          u"1 или повече: ученикът може да се връща към предишни въпроси; иначе — само напред"),
    onOff(cfg::AllowSkip, u"allow_skip", u"Продължаване без отговор", OnWhen::Positive,
          u"над 0: ученикът може да продължи, без да отговори"),
    number(cfg::MandatoryCount, u"mandatory_count", u"Задължителни отговори", kMinQuestions,
           kMaxQuestions,
           u"на колко въпроса ученикът трябва да отговори; най-малко 5, най-много колкото са "
           u"въпросите"),
    onOff(cfg::AutoEnd, u"auto_end", u"Край след задължителните отговори", OnWhen::Positive,
          u"над 0, заедно с allow_back 0: тестът свършва, когато ученикът продължи напред, след "
          u"като е дал задължителния брой отговори"),
}};

// The array size must match the number of entries: one entry too many does not compile, while one
// too few leaves an empty field at the end that would still be listed as a setting. The same holds
// for the other groups.
constexpr std::array<SettingField, 8> kHelp{{
    onOff(cfg::TrainingMode, u"training_mode", u"Обучителен режим с обяснения", OnWhen::Positive,
          u"над 0: обучителен режим: предлагат се обяснения и ученикът получава напомняне да ги "
          u"прочете"),
    onOff(cfg::HighlightAnswers, u"highlight_answers", u"Бутон „Обясни“ (верните отговори)",
          OnWhen::Positive,
          u"над 0: бутонът \"Обясни\" показва верните отговори с удебелен шрифт, а погрешно "
          u"отбелязаните — подчертани"),
    onOff(cfg::ShowEvaluation, u"show_evaluation", u"Бутон „Оцени“ (оценка до момента)",
          OnWhen::Positive,
          u"1 или повече: бутонът \"Оцени\" показва процента и оценката до момента; на въпрос с "
          u"даден отговор отговорът вече не може да се променя при връщане към него"),
    onOff(cfg::QuestionHelp, u"question_help", u"Помощ към всеки въпрос", OnWhen::Positive,
          u"над 0: помощ към всеки въпрос (в менюто за помощ, в изскачащите подсказки и в реда "
          u"за помощ)"),
    onOff(cfg::HelpButton, u"help_button", u"Бутон „Помощ“", OnWhen::Positive,
          u"1 или повече: след започване първият бутон става \"Помощ\", а изскачащата подсказка "
          u"показва тежестта на въпроса; иначе бутонът е скрит"),
    onOff(cfg::HintButton, u"hint_button", u"Бутон за подсказка „?“", OnWhen::Positive,
          u"1 или повече: има бутон за подсказка \"?\" (той премахва един грешен отговор, но "
          u"отнема точки)"),
    number(cfg::HintPenalty, u"hint_penalty", u"Отнети точки за подсказка", 0, 100,
           u"процент от тежестта на въпроса, който се губи за всяка използвана подсказка", u" %"),
    onOff(cfg::RevealPictures, u"reveal_pictures", u"Картинките се показват на части",
          OnWhen::Positive, u"над 0: картинките към обясненията се появяват постепенно, на части"),
}};

// The minute limits stop at 546: 546 * 60 = 32760 seconds still fits in 16 bits, while 547 * 60 =
// 32820 does not. A limit of 0 is shown as "без ограничение". count_down is on for a negative
// value too, unlike the other switches in this group.
constexpr std::array<SettingField, 7> kTime{{
    // Shown from 1; the run also stops updating the label only at exactly 0, which a hidden
    // label makes no difference to.
    onOff(cfg::ShowTime, u"show_time", u"Показване на времето", OnWhen::Positive,
          u"1 или повече: времето се показва; различно от 0: обновява се всяка секунда"),
    onOff(cfg::CountDown, u"count_down", u"Обратно отброяване", OnWhen::NotZero,
          u"различно от 0: времето се отброява назад (колко остава); 0: напред (колко е "
          u"минало)"),
    onOff(cfg::TimeBar, u"time_bar", u"Лента за времето", OnWhen::Positive,
          u"над 0: лентата за времето напредва всяка секунда"),
    number(cfg::MinutesPerTest, u"minutes_per_test", u"Време за целия тест", 0, kMaxMinutes,
           u"над 0: време за целия тест в минути (има предимство пред minutes_per_question)",
           u" мин", u"без ограничение"),
    number(cfg::MinutesPerQuestion, u"minutes_per_question", u"Време за един въпрос", 0,
           kMaxMinutes, u"над 0: време за всеки въпрос в минути", u" мин", u"без ограничение"),
    onOff(cfg::PenaltyHold, u"penalty_hold", u"Изчакване при твърде бързи отговори",
          OnWhen::Positive,
          u"над 0: на всеки пети въпрос ученик, който отговаря твърде бързо, трябва да изчака "
          u"(вижте penalty_seconds)"),
    number(cfg::PenaltySeconds, u"penalty_seconds", u"Най-малко време за въпрос", 0,
           kMaxPenaltySeconds,
           u"най-малко секунди за един въпрос; при penalty_hold по-бързият ученик трябва да "
           u"изчака",
           u" с"),
}};

// Both fallback styles meet here: result_kind 9 becomes 3, the nearest choice below, while
// repeat_interval 9 becomes 0, no check, rather than the longest interval.
constexpr std::array<SettingField, 5> kResults{{
    // 2 writes .CSV as 1 does; 4 and up write .TXT as 3 does.
    choice(cfg::ResultKind, u"result_kind", u"Файл с резултатите", kResultKinds, -1,
           u"файл с резултатите: 0 — без файл, 1 или 2 — .CSV със запетаи, 3 или повече — .TXT "
           u"с табулации; файл няма, ако програмата не работи от твърд диск. Името е от кода на "
           u"теста и result_number (ABC07.CSV при 7)"),
    number(cfg::ResultNumber, u"result_number", u"Номер на файла с резултатите", 0,
           kMaxResultNumber,
           u"номер в името на файла с резултатите (при 7 и код на теста ABC името е ABC07)"),
    // Any other value makes no check.
    choice(cfg::RepeatInterval, u"repeat_interval", u"Ново явяване не по-рано от", kRepeatIntervals,
           0,
           u"ако има файл с резултатите: тестът отказва да започне, ако от последния резултат е "
           u"минало по-малко от: 0 — без проверка, 1 — 40 минути, 2 — 90 минути, 3 — един ден, "
           u"4 — една седмица, 5 — 30 дни, 6 — една година"),
    onOff(cfg::RequireDetails, u"require_details", u"Задължителни име, номер и клас",
          OnWhen::Positive,
          u"1 или повече: името, номерът и класът трябва да бъдат попълнени; иначе празно име "
          u"става \"Анонимен\""),
    // Read twice by the run: exactly 1 asks every question for an argument, above 0 gives the
    // argument box its tooltip; 2 is the tooltip alone.
    choice(cfg::RequireArguments, u"require_arguments", u"Писмена обосновка на отговора",
           kArgumentModes, -1,
           u"1: за всеки въпрос се изисква писмена обосновка на отговора; над 0: полето за "
           u"обосновка има изскачаща подсказка"),
}};

// single_choice_buttons is the one setting with the ExactlyOne rule: a stored 2 counts as off and
// normalizes to 0, where the other switches would take it as on.
constexpr std::array<SettingField, 5> kLook{{
    // Any other value numbers as "1.".
    choice(cfg::NumberingStyle, u"numbering_style", u"Номериране на отговорите", kNumberingStyles,
           3,
           u"как се номерират редовете с отговори: 0 без номер, 1 „-“, 2 „*“, 3 „1.“, 4 „1)“, "
           u"5 „A.“, 6 „a)“ (латински букви), 7 „А.“, 8 „а)“ (кирилски букви), 9 „I.“, 10 „i)“; "
           u"друга стойност номерира като 3"),
    onOff(cfg::SingleChoiceButtons, u"single_choice_buttons",
          u"Кръгли бутони при един верен отговор", OnWhen::ExactlyOne,
          u"1: въпросите с най-много един верен отговор са с кръгли бутони за избор; иначе — с "
          u"квадратчета за отметка"),
    onOff(cfg::ProgressBars, u"progress_bars", u"Ленти за напредъка", OnWhen::Positive,
          u"над 0: лентите за напредъка се обновяват при преминаване между въпросите и при "
          u"оценяване"),
    onOff(cfg::AllowAppearance, u"allow_appearance", u"Смяна на цветовете и шрифта",
          OnWhen::Positive,
          u"1 или повече: ученикът може да сменя цветовете и шрифта (меню \"Цвят/шрифт\")"),
    onOff(cfg::AllowCopy, u"allow_copy", u"Копиране на текст", OnWhen::Positive,
          u"над 0: ученикът може да копира текст; 0 или по-малко: маркираното и клипбордът се "
          u"изчистват"),
}};

// The order of the groups, and of the fields within them, is the order allSettingFields returns. A
// new group has to be added here, or none of its settings can be found by name or index.
constexpr std::array<SettingGroup, 5> kGroups{{
    {u"Ред на въпросите и отговорите", kOrder},
    {u"Помощ и обяснения", kHelp},
    {u"Време", kTime},
    {u"Резултати и ученик", kResults},
    {u"Вид", kLook},
}};

// For a look-up by index on every tick of the run.
struct ByIndex {
    // Both members point to the same fields: sorted is for walking in index order, at for direct
    // access, with null at each index that has no setting.
    std::vector<const SettingField*> sorted;
    std::array<const SettingField*, kValueCount> at{};
};

// The table is built once, on the first call, and later calls return the same object. The language
// makes this first build happen once even when several threads arrive together.
const ByIndex& byIndex() {
    static const ByIndex table = [] {
        ByIndex t;
        t.sorted = allSettingFields();
        // Sorts only this copy of the pointers; the groups keep their display order.
        std::sort(t.sorted.begin(), t.sorted.end(),
                  [](const SettingField* a, const SettingField* b) { return a->index < b->index; });
        // Each field needs an index of its own within 0..70: of two fields sharing one, only the
        // later would be found here.
        for (const SettingField* f : t.sorted)
            t.at[std::size_t(f->index)] = f;
        return t;
    }();
    return table;
}

} // namespace

std::span<const SettingGroup> settingGroups() {
    return kGroups;
}

// Builds a new vector on each call, in display order rather than index order. The pointers lead
// into the constant tables and outlive the vector.
std::vector<const SettingField*> allSettingFields() {
    std::vector<const SettingField*> fields;
    for (const SettingGroup& g : kGroups)
        for (const SettingField& f : g.fields)
            fields.push_back(&f);
    return fields;
}

// A view into the shared table, so nothing is copied and the caller has nothing to keep alive.
std::span<const SettingField* const> settingsByIndex() {
    return byIndex().sorted;
}

// The match is exact and minds case: "allow_back" gives 2, "Allow_Back" gives nothing.
std::optional<int> settingIndex(QStringView name) {
    for (const SettingField* f : byIndex().sorted)
        if (QStringView(f->name) == name) return f->index;
    return std::nullopt;
}

// Null has two causes: an index outside 0..70, or one without a setting, such as 25. Callers need
// the null test before they use the field.
const SettingField* settingAt(int index) {
    if (index < 0 || index >= kValueCount) return nullptr;
    return byIndex().at[std::size_t(index)];
}

// The rules part on unusual values: -1 is on for NotZero but off for Positive, and 2 is on for
// both but off for ExactlyOne.
bool settingOn(const SettingField& field, int value) {
    switch (field.onWhen) {
    case OnWhen::NotZero:
        return value != 0;
    case OnWhen::Positive:
        return value > 0;
    case OnWhen::ExactlyOne:
        return value == 1;
    }
    return false;
}

// The look-up comes first, so the array is read only at an index known to be within its bounds. An
// index without a setting counts as off.
bool settingOn(const std::array<std::int16_t, kValueCount>& values, cfg::Index index) {
    const SettingField* field = settingAt(index);
    return field && settingOn(*field, values[std::size_t(index)]);
}

// A range of just two numbers reads as a pair, "0 или 1"; a wider one reads as "от 0 до 99".
QString settingRangeText(const SettingField& field) {
    if (field.maximum == field.minimum + 1)
        return QStringLiteral(u"%1 или %2").arg(field.minimum).arg(field.maximum);
    return QStringLiteral(u"от %1 до %2").arg(field.minimum).arg(field.maximum);
}

// Takes a long long so that a number too big for an int is compared, and shown, as it was given.
// Only the two ends are tested: result_kind 2 passes, being within 0..3, although it is not a
// listed choice.
std::optional<QString> settingValueProblem(const SettingField& field, long long value) {
    if (value >= field.minimum && value <= field.maximum) return std::nullopt;
    return QStringLiteral(u"настройката „%1“ е %2, а трябва да е %3")
        .arg(field.nameText())
        .arg(value)
        .arg(settingRangeText(field));
}

// Turns whatever number is stored into the one value that stands for its effect, instead of
// refusing it as settingValueProblem does.
std::int16_t normalizedValue(const SettingField& field, int value) {
    switch (field.kind) {
    case SettingKind::OnOff:
        // Follows the field's own rule: -3 becomes 1 for shuffle_questions (NotZero) but 0 for
        // allow_back (Positive).
        return settingOn(field, value) ? 1 : 0;
    case SettingKind::Number:
        // std::clamp needs minimum not above maximum, so a table entry has to keep them in that
        // order.
        return static_cast<std::int16_t>(std::clamp(value, field.minimum, field.maximum));
    case SettingKind::Choice: {
        // Starts at the first choice, so a value below all of them still gets a listed result:
        // result_kind -4 becomes 0.
        int nearestBelow = field.choices.front().value;
        for (const SettingChoice& c : field.choices) {
            if (c.value == value) return static_cast<std::int16_t>(value);
            // Keeps the last smaller choice seen, which is the nearest one only because the lists
            // ascend. For result_kind 7 it moves through 0 and 1 and ends at 3.
            if (c.value < value) nearestBelow = c.value;
        }
        // A fallback of 0 or more wins over the nearest choice: numbering_style 12 gives 3, not
        // 10.
        return static_cast<std::int16_t>(field.otherValue >= 0 ? field.otherValue : nearestBelow);
    }
    }
    // The three kinds return above; this line serves only a kind outside them.
    return 0;
}

} // namespace izpit
