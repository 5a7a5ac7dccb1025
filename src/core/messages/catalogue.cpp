/*
 * Builds the requests for the program's message boxes from a message code. catalogueEntry gives
 * the buttons, icon and default button as one number of combined flags, messagePrompt gives the
 * text with values from the context put in, and messageRequest joins the two and splits the number
 * into separate fields. The two switches list the same codes and have to be kept in step.
 * plainMessage goes round both for texts the caller supplies. Nothing here shows a box or keeps
 * state.
 */
#include "messages/catalogue.h"

namespace izpit {

namespace {
// The prompts break their lines with this pair on every platform, so code that splits them at "\n"
// alone would keep a "\r" at the line ends.
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

// A code added here needs its text in messagePrompt as well, or its box comes out with the right
// buttons and no words.
std::optional<CatalogueEntry> catalogueEntry(int code) {
    switch (code) {
    case kConfigMissing:
        // The one entry that has both the stop icon and the second button as default; the other
        // stop messages leave the default flag out.
        return CatalogueEntry{kButtonOk | kIconStop | kSecondDefault};
    case kAskExit:
        // Each of the yes/no questions sets kSecondDefault, so the first button is not the preset
        // answer in any of them.
        return CatalogueEntry{kButtonsYesNo | kSecondDefault};
    case kDetailsMissing:
        return CatalogueEntry{kButtonOk | kSecondDefault};
    case kAskMoveOn:
        return CatalogueEntry{kButtonsYesNo | kSecondDefault};
    case kSecondStart:
        return CatalogueEntry{kButtonOk | kIconStop};
    case kAskLeaveUnanswered:
        return CatalogueEntry{kButtonsYesNo | kSecondDefault};
    case kRepeatTooSoon:
        return CatalogueEntry{kButtonOk | kIconStop};
    case kAskHint:
        return CatalogueEntry{kButtonsYesNo | kSecondDefault};
    case kLastQuestion:
        return CatalogueEntry{kButtonOk | kSecondDefault};
    case kAnswerFirst:
        return CatalogueEntry{kButtonOk | kSecondDefault};
    case kMandatoryNotReached:
        return CatalogueEntry{kButtonOk | kSecondDefault};
    case kAskSkipExplanation:
        return CatalogueEntry{kButtonsYesNo | kSecondDefault};
    case kArgumentAsked:
        return CatalogueEntry{kButtonOk | kSecondDefault};
    case kConfigChanged:
        return CatalogueEntry{kButtonOk | kIconStop};
    case kConfigOfAnotherVersion:
        return CatalogueEntry{kButtonOk | kIconStop};
    default:
        // Tells the caller that the code is unknown; messageRequest then puts its own fallback in
        // place.
        return std::nullopt;
    }
}

// The context matters only to four codes: kConfigMissing uses the path and the folder,
// kMandatoryNotReached the count, and the two about a changed or different configuration the test
// code. The values are joined with +, so a percent sign in a path stays as it is.
QString messagePrompt(int code, const MessageContext& c) {
    switch (code) {
    case kConfigMissing:
        // The double blank before the path and the blank after the folder are part of the text.
        // With testFolder "C:/TEST" the last line ends in "C:/TEST" and one blank, which a
        // comparison has to expect.
        return QStringLiteral("1") + kCrLf + QStringLiteral("Липсва конфигурационният файл  ") +
               c.cfgPath + kCrLf +
               QStringLiteral("Моля, копирайте изпълнимия и конфигурационния файл") + kCrLf +
               QStringLiteral("в основната директория ") + c.testFolder + u' ';
    case kAskExit:
        return QStringLiteral("Желаете ли изход от теста?");
    case kDetailsMissing:
        return QStringLiteral("Липсват пълни данни за име, клас и номер!");
    case kAskMoveOn:
        return QStringLiteral("Да премина ли към следващия въпрос?");
    case kSecondStart:
        // The first two lines say in Latin letters what the last two say in Cyrillic, so a change
        // of wording concerns both halves.
        return QStringLiteral("Opitwate se neregllamentirano da") + kCrLf +
               QStringLiteral("startirate powtorno syshiq test!") + kCrLf +
               QStringLiteral("Опитвате се нерегламентирано да ") + kCrLf +
               QStringLiteral("стартирате повторно същия тест!!");
    case kAskLeaveUnanswered:
        return QStringLiteral(
                   "В този режим на теста нямате възможност да се върнете към текущия въпрос!") +
               kCrLf + QStringLiteral("Действително ли ще оставите този въпрос без отговор?");
    case kRepeatTooSoon:
        return QStringLiteral("Прекалено честото повтаряне на един и същ материал") + kCrLf +
               QStringLiteral("не довежда до разбиране на материята, а до наизустяване му!");
    case kAskHint:
        return QStringLiteral("Чрез този бутон ще изключите един от неверните отговори,") + kCrLf +
               QStringLiteral("но ще получите по-малък брой точки за този въпрос!") + kCrLf +
               QStringLiteral("    Желаете ли подобна помощ?");
    case kLastQuestion:
        return QStringLiteral("Това беше последният въпрос от") + kCrLf +
               QStringLiteral("теста. Използвайте бутон оцени.");
    case kAnswerFirst:
        return QStringLiteral("Трябва първо да отговорите на") + kCrLf +
               QStringLiteral("поставения въпрос от теста.");
    case kMandatoryNotReached:
        // The count is written in plain digits with nothing after it: 12 ends the text with "те са
        // 12".
        return QStringLiteral("Трябва да сте отговорили на задължителния") + kCrLf +
               QStringLiteral("брой въпроси от теста. В случая те са ") +
               QString::number(c.mandatoryCount);
    case kAskSkipExplanation:
        // The question is put in the negative: "yes" means going on without the explanations.
        // Whoever acts on the answer must not take it as a wish to read them.
        return QStringLiteral("В момента работи обучителен режим на теста и е препоръчително") +
               kCrLf +
               QStringLiteral("да се запознаете с приложените разяснения чрез бутон ''Обясни''") +
               kCrLf +
               QStringLiteral("Действително ли не желаете да се запознаете с обясненията? ");
    case kArgumentAsked:
        return QStringLiteral("Нужно е да аргументирате отговора си като напишете") + kCrLf +
               QStringLiteral("в текстовото поле кратък текст за обяснение.") + kCrLf +
               QStringLiteral("Липсата на доводи ще намали оценката Ви!");
    case kConfigChanged:
        // testCode is the bare code without folder or extension: "BIO1" gives "BIO1.CFG".
        return QStringLiteral("54") + kCrLf +
               QStringLiteral("Моля, възстановете оригиналния конфигурационен файл") + kCrLf +
               c.testCode + QStringLiteral(".CFG и едва след това стартирайте теста");
    case kConfigOfAnotherVersion:
        return QStringLiteral("58") + kCrLf +
               QStringLiteral("Моля, актуализирайте инсталацията на конфигурационен файл") + kCrLf +
               c.testCode +
               QStringLiteral(".CFG и съответстващият му изпълним файл. Различни версии.");
    // An unknown code gives an empty text and no error, so its box would have nothing to read.
    default:
        return QString();
    }
}

// Works for any code. kAskExit becomes yes/no, no icon, second button default; kSecondStart
// becomes OK, stop icon, default flag off.
MessageRequest messageRequest(int code, const MessageContext& context) {
    MessageRequest r;
    r.code = code;
    r.title = kMessageTitle;
    r.text = messagePrompt(code, context);
    // An unknown code is treated as a plain OK message without an icon, so the flag tests below
    // always have a value to work on.
    const int value =
        catalogueEntry(code).value_or(CatalogueEntry{kButtonOk | kSecondDefault}).buttonValue;
    r.buttons = (value & kButtonsYesNo) ? MessageButtons::YesNo : MessageButtons::Ok;
    r.icon = (value & kIconStop) ? MessageIcon::Stop : MessageIcon::None;
    // Set apart from the buttons: kLastQuestion has only OK and still carries true. Code that
    // shows the box cannot take this flag as a sign that there is a second button.
    r.secondButtonDefault = (value & kSecondDefault) != 0;
    return r;
}

} // namespace izpit

namespace izpit {
// The code is only carried along and not looked up, so a catalogued code brings neither its text
// nor its flags. The buttons and the default button stay as MessageRequest sets them itself.
MessageRequest plainMessage(int code, const QString& title, const QString& text, MessageIcon icon) {
    MessageRequest r;
    r.code = code;
    r.title = title;
    r.text = text;
    r.icon = icon;
    return r;
}
} // namespace izpit
