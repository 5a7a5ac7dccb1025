/*
 * Checks the numbered messages in two ways: which buttons and icon a code leads to, and the exact
 * text of its prompt. Both go through one fixed context, whose path, name, count and directory
 * show up in the expected lines. Prompts are compared line by line, blanks included, so a
 * tidied-up text fails here.
 */
#include "messages/catalogue.h"

#include <gtest/gtest.h>

using namespace izpit;

namespace {
const MessageContext kContext{QStringLiteral("/media/usb/TEST/ABC.CFG"), QStringLiteral("ABC"), 12,
                              QStringLiteral("T:\\TEST")};
// Splits at CR LF only; a prompt joined with bare line feeds would come back as one entry and fail
// the checks by index.
QStringList linesOf(int code) {
    return messagePrompt(code, kContext).split(QStringLiteral("\r\n"));
}
} // namespace

TEST(Catalogue, ButtonsAndIcons) {
    const struct {
        // In these cases 4 in the value goes with Yes/No and 16 with the stop icon, while 256
        // changes neither: 272 and 16 both give Ok with Stop.
        int code, value;
        MessageButtons buttons;
        MessageIcon icon;
    } cases[] = {
        {1, 272, MessageButtons::Ok, MessageIcon::Stop},
        {2, 260, MessageButtons::YesNo, MessageIcon::None},
        {4, 256, MessageButtons::Ok, MessageIcon::None},
        {8, 260, MessageButtons::YesNo, MessageIcon::None},
        {10, 16, MessageButtons::Ok, MessageIcon::Stop},
        {18, 260, MessageButtons::YesNo, MessageIcon::None},
        {20, 16, MessageButtons::Ok, MessageIcon::Stop},
        {22, 260, MessageButtons::YesNo, MessageIcon::None},
        {23, 256, MessageButtons::Ok, MessageIcon::None},
        {24, 256, MessageButtons::Ok, MessageIcon::None},
        {25, 256, MessageButtons::Ok, MessageIcon::None},
        {26, 260, MessageButtons::YesNo, MessageIcon::None},
        {27, 256, MessageButtons::Ok, MessageIcon::None},
        {54, 16, MessageButtons::Ok, MessageIcon::Stop},
        {58, 16, MessageButtons::Ok, MessageIcon::Stop},
    };
    for (const auto& c : cases) {
        const auto e = catalogueEntry(c.code);
        // Must be an ASSERT: it leaves the test before the empty optional is dereferenced below.
        ASSERT_TRUE(e.has_value()) << c.code;
        EXPECT_EQ(e->buttonValue, c.value) << c.code;
        const MessageRequest r = messageRequest(c.code, kContext);
        EXPECT_EQ(r.title, QStringLiteral("Мирадел"));
        EXPECT_EQ(r.buttons, c.buttons) << c.code;
        EXPECT_EQ(r.icon, c.icon) << c.code;
        EXPECT_FALSE(r.text.isEmpty()) << c.code;
    }
    // A code without a message gives an empty optional, not a default entry.
    EXPECT_FALSE(catalogueEntry(3).has_value());
}

TEST(Catalogue, PromptsKeepTheirBlanksAndValues) {
    // The two blanks before the path and the one after the directory belong to the text.
    EXPECT_EQ(linesOf(1),
              (QStringList{QStringLiteral("1"),
                           QStringLiteral("Липсва конфигурационният файл  /media/usb/TEST/ABC.CFG"),
                           QStringLiteral("Моля, копирайте изпълнимия и конфигурационния файл"),
                           QStringLiteral("в основната директория T:\\TEST ")}));
    // The 12 is the count from kContext.
    EXPECT_EQ(linesOf(25).last(), QStringLiteral("брой въпроси от теста. В случая те са 12"));
    EXPECT_EQ(linesOf(54).last(), QStringLiteral("ABC.CFG и едва след това стартирайте теста"));
    EXPECT_EQ(linesOf(58).first(), QStringLiteral("58"));
    EXPECT_EQ(linesOf(22).last(), QStringLiteral("    Желаете ли подобна помощ?"));
    EXPECT_EQ(linesOf(26)[1],
              QStringLiteral("да се запознаете с приложените разяснения чрез бутон ''Обясни''"));
    EXPECT_TRUE(linesOf(26).last().endsWith(u' '));
    EXPECT_EQ(linesOf(10).size(), 4);
    EXPECT_EQ(linesOf(10)[2], QStringLiteral("Опитвате се нерегламентирано да "));
}
