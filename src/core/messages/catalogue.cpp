#include "messages/catalogue.h"

namespace izpit {

namespace {
const QString CRLF = QStringLiteral("\r\n");
} // namespace

std::optional<CatalogueEntry> catalogueEntry(int code) {
    switch (code) {
    case 1:
        return CatalogueEntry{272};
    case 2:
        return CatalogueEntry{260};
    case 4:
        return CatalogueEntry{256};
    case 8:
        return CatalogueEntry{260};
    case 10:
        return CatalogueEntry{16};
    case 18:
        return CatalogueEntry{260};
    case 20:
        return CatalogueEntry{16};
    case 22:
        return CatalogueEntry{260};
    case 23:
        return CatalogueEntry{256};
    case 24:
        return CatalogueEntry{256};
    case 25:
        return CatalogueEntry{256};
    case 26:
        return CatalogueEntry{260};
    case 27:
        return CatalogueEntry{256};
    case 54:
        return CatalogueEntry{16};
    case 58:
        return CatalogueEntry{16};
    default:
        return std::nullopt;
    }
}

QString messagePrompt(int code, const MessageContext& c) {
    switch (code) {
    case 1:
        return QStringLiteral("1") + CRLF + QStringLiteral("Липсва конфигурационният файл  ") +
               c.cfgPath + CRLF +
               QStringLiteral("Моля, копирайте изпълнимия и конфигурационния файл") + CRLF +
               QStringLiteral("в основната директория C:\\TEST ");
    case 2:
        return QStringLiteral("Желаете ли изход от теста?");
    case 4:
        return QStringLiteral("Липсват пълни данни за име, клас и номер!");
    case 8:
        return QStringLiteral("Да премина ли към следващия въпрос?");
    case 10:
        return QStringLiteral("Opitwate se neregllamentirano da") + CRLF +
               QStringLiteral("startirate powtorno syshiq test!") + CRLF +
               QStringLiteral("Опитвате се нерегламентирано да ") + CRLF +
               QStringLiteral("стартирате повторно същия тест!!");
    case 18:
        return QStringLiteral(
                   "В този режим на теста нямате възможност да се върнете към текущия въпрос!") +
               CRLF + QStringLiteral("Действително ли ще оставите този въпрос без отговор?");
    case 20:
        return QStringLiteral("Прекалено честото повтаряне на един и същ материал") + CRLF +
               QStringLiteral("не довежда до разбиране на материята, а до наизустяване му!");
    case 22:
        return QStringLiteral("Чрез този бутон ще изключите един от неверните отговори,") + CRLF +
               QStringLiteral("но ще получите по-малък брой точки за този въпрос!") + CRLF +
               QStringLiteral("    Желаете ли подобна помощ?");
    case 23:
        return QStringLiteral("Това беше последният въпрос от") + CRLF +
               QStringLiteral("теста. Използвайте бутон оцени.");
    case 24:
        return QStringLiteral("Трябва първо да отговорите на") + CRLF +
               QStringLiteral("поставения въпрос от теста.");
    case 25:
        return QStringLiteral("Трябва да сте отговорили на задължителния") + CRLF +
               QStringLiteral("брой въпроси от теста. В случая те са ") +
               QString::number(c.mandatoryCount);
    case 26:
        return QStringLiteral("В момента работи обучителен режим на теста и е препоръчително") +
               CRLF +
               QStringLiteral("да се запознаете с приложените разяснения чрез бутон ''Обясни''") +
               CRLF + QStringLiteral("Действително ли не желаете да се запознаете с обясненията? ");
    case 27:
        return QStringLiteral("Нужно е да аргументирате отговора си като напишете") + CRLF +
               QStringLiteral("в текстовото поле кратък текст за обяснение.") + CRLF +
               QStringLiteral("Липсата на доводи ще намали оценката Ви!");
    case 54:
        return QStringLiteral("54") + CRLF +
               QStringLiteral("Моля, възстановете оригиналния конфигурационен файл") + CRLF +
               c.testCode + QStringLiteral(".CFG и едва след това стартирайте теста");
    case 58:
        return QStringLiteral("58") + CRLF +
               QStringLiteral("Моля, актуализирайте инсталацията на конфигурационен файл") + CRLF +
               c.testCode +
               QStringLiteral(".CFG и съответстващият му изпълним файл. Различни версии.");
    default:
        return QString();
    }
}

MessageRequest messageRequest(int code, const MessageContext& context) {
    MessageRequest r;
    r.code = code;
    r.title = kMessageTitle;
    r.text = messagePrompt(code, context);
    const int value = catalogueEntry(code).value_or(CatalogueEntry{256}).buttonValue;
    r.buttons = (value & 4) ? MessageButtons::YesNo : MessageButtons::Ok;
    r.icon = (value & 16) ? MessageIcon::Stop : MessageIcon::None;
    r.secondButtonDefault = (value & 256) != 0;
    return r;
}

} // namespace izpit

namespace izpit {
MessageRequest plainMessage(int code, const QString& title, const QString& text, MessageIcon icon) {
    MessageRequest r;
    r.code = code;
    r.title = title;
    r.text = text;
    r.icon = icon;
    return r;
}
} // namespace izpit
