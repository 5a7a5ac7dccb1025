/*
 * Holds the names and Bulgarian descriptions of the Cfg_Values settings and finds an entry by its
 * name or by its index. The functions only read the constant array kSettings and hand out views,
 * indexes or pointers into it. settingIndex takes a name to its index, and settingAt takes that
 * index back to the whole entry. Nothing here is built or changed at run time, so no set-up call
 * is needed and the functions can be called in any order.
 */
#include "config/settings_table.h"

#include "config/setting_index.h"

#include <array>

namespace izpit {

namespace {

// The size 32 has to change together with the entries. One entry too many does not compile, but
// one too few does: the array then ends in a blank entry with index 0, which settingsTable hands
// out and both lookups search. Adjacent literals join into one text, so a piece needs its own
// space where two words meet. The descriptions differ on purpose in when a value counts as on:
// above 0, exactly 1, or anything but 0.
constexpr std::array<SettingInfo, 32> kSettings{{
    {u"shuffle_questions", cfg::ShuffleQuestions,
     u"различно от 0: въпросите идват в разбъркан ред; 0: в реда, в който са в теста"},
    {u"shuffle_options", cfg::ShuffleOptions,
     u"различно от 0: отговорите на въпросите се разбъркват (с една и съща подредба за целия "
     u"тест); 0: остават както са написани"},
    {u"allow_back", cfg::AllowBack,
     u"1 или повече: ученикът може да се връща към предишни въпроси; иначе — само напред"},
    {u"show_evaluation", cfg::ShowEvaluation,
     u"1 или повече: бутонът \"Оцени\" показва процента и оценката до момента; на въпрос с "
     u"даден отговор отговорът вече не може да се променя при връщане към него"},
    {u"highlight_answers", cfg::HighlightAnswers,
     u"над 0: бутонът \"Обясни\" показва верните отговори с удебелен шрифт, а погрешно "
     u"отбелязаните — подчертани"},
    {u"training_mode", cfg::TrainingMode,
     u"над 0: обучителен режим: предлагат се обяснения и ученикът получава напомняне да ги "
     u"прочете"},
    {u"allow_skip", cfg::AllowSkip, u"над 0: ученикът може да продължи, без да отговори"},
    {u"penalty_hold", cfg::PenaltyHold,
     u"над 0: на всеки пети въпрос ученик, който отговаря твърде бързо, трябва да изчака (вижте "
     u"penalty_seconds)"},
    {u"auto_end", cfg::AutoEnd,
     u"над 0, заедно с allow_back 0: тестът свършва, когато ученикът продължи напред, след като е "
     u"дал задължителния брой отговори"},
    {u"show_time", cfg::ShowTime,
     u"1 или повече: времето се показва; различно от 0: обновява се всяка секунда"},
    {u"question_help", cfg::QuestionHelp,
     u"над 0: помощ към всеки въпрос (в менюто за помощ, в изскачащите подсказки и в реда за "
     u"помощ)"},
    {u"help_button", cfg::HelpButton,
     u"1 или повече: след започване първият бутон става \"Помощ\", а изскачащата подсказка "
     u"показва тежестта на въпроса; иначе бутонът е скрит"},
    {u"allow_copy", cfg::AllowCopy,
     u"над 0: ученикът може да копира текст; 0 или по-малко: маркираното и клипбордът се "
     u"изчистват"},
    {u"time_bar", cfg::TimeBar, u"над 0: лентата за времето напредва всяка секунда"},
    {u"count_down", cfg::CountDown,
     u"различно от 0: времето се отброява назад (колко остава); 0: напред (колко е минало)"},
    {u"progress_bars", cfg::ProgressBars,
     u"над 0: лентите за напредъка се обновяват при преминаване между въпросите и при "
     u"оценяване"},
    {u"allow_appearance", cfg::AllowAppearance,
     u"1 или повече: ученикът може да сменя цветовете и шрифта (меню \"Цвят/шрифт\")"},
    {u"reveal_pictures", cfg::RevealPictures,
     u"над 0: картинките към обясненията се появяват постепенно, на части"},
    {u"require_details", cfg::RequireDetails,
     u"1 или повече: името, номерът и класът трябва да бъдат попълнени; иначе празно име става "
     u"\"Анонимен\""},
    {u"hint_button", cfg::HintButton,
     u"1 или повече: има бутон за подсказка \"?\" (той премахва един грешен отговор, но отнема "
     u"точки)"},
    {u"require_arguments", cfg::RequireArguments,
     u"1: за всеки въпрос се изисква писмена обосновка на отговора; над 0: полето за обосновка "
     u"има изскачаща подсказка"},
    {u"single_choice_buttons", cfg::SingleChoiceButtons,
     u"1: въпросите с най-много един верен отговор са с кръгли бутони за избор; иначе — с "
     u"квадратчета за отметка"},
    {u"start_question", cfg::StartQuestion,
     u"2 или повече: въпросите запазват реда си, но започват от този въпрос (има предимство пред "
     u"shuffle_questions)"},
    {u"mandatory_count", cfg::MandatoryCount,
     u"на колко въпроса ученикът трябва да отговори; най-малко 5, най-много колкото са въпросите"},
    {u"result_number", cfg::ResultNumber,
     u"номер в името на файла с резултатите (при 7 и код на теста ABC името е ABC07)"},
    {u"minutes_per_question", cfg::MinutesPerQuestion, u"над 0: време за всеки въпрос в минути"},
    {u"minutes_per_test", cfg::MinutesPerTest,
     u"над 0: време за целия тест в минути (има предимство пред minutes_per_question)"},
    {u"penalty_seconds", cfg::PenaltySeconds,
     u"най-малко секунди за един въпрос; при penalty_hold по-бързият ученик трябва да изчака"},
    {u"result_kind", cfg::ResultKind,
     u"файл с резултатите: 0 — без файл, 1 или 2 — .CSV със запетаи, 3 или повече — .TXT с "
     u"табулации; файл няма, ако програмата не работи от твърд диск. Името е от кода на теста и "
     u"result_number (ABC07.CSV при 7)"},
    {u"repeat_interval", cfg::RepeatInterval,
     u"ако има файл с резултатите: тестът отказва да започне, ако от последния резултат е минало "
     u"по-малко от: 0 — без проверка, 1 — 40 минути, 2 — 90 минути, 3 — един ден, 4 — една "
     u"седмица, 5 — 30 дни, 6 — една година"},
    {u"numbering_style", cfg::NumberingStyle,
     u"как се номерират редовете с отговори: 0 без номер, 1 „-“, 2 „*“, 3 „1.“, 4 „1)“, 5 „A.“, "
     u"6 „a)“ (латински букви), 7 „А.“, 8 „а)“ (кирилски букви), 9 „I.“, 10 „i)“; друга "
     u"стойност номерира като 3"},
    {u"hint_penalty", cfg::HintPenalty,
     u"процент от тежестта на въпроса, който се губи за всяка използвана подсказка"},
}};

} // namespace

// The span covers static data, so a caller may keep it, and the text views inside it, for as long
// as the program runs. The order is that of kSettings; nothing sorts it here.
std::span<const SettingInfo> settingsTable() {
    return kSettings;
}

// Searches from the start and takes the first match, so a second entry with the same name would
// never be found.
std::optional<int> settingIndex(QStringView name) {
    // Names compare exactly, letter case included: "allow_back" gives cfg::AllowBack, while
    // "Allow_Back" matches nothing.
    for (const SettingInfo& s : kSettings)
        if (QStringView(s.name) == name) return s.index;
    // An unknown name gives nullopt and not 0, since 0 is itself a possible index.
    return std::nullopt;
}

// Compares index with the stored field and does not use it as a position in kSettings, so a gap or
// a negative number simply finds nothing.
const SettingInfo* settingAt(int index) {
    // The loop variable has to stay a reference: the address returned is that of the entry in
    // kSettings, which outlives the call, while the address of a copy would dangle.
    for (const SettingInfo& s : kSettings)
        if (s.index == index) return &s;
    return nullptr;
}

} // namespace izpit
