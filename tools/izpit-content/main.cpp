// izpit-content: checks a test source folder before it is built into the program.

#include "../print_line.h"
#include "content/loader.h"
#include "lang/basic.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

using izpit::printLine;

// A count as the test source writes it, with its noun.
QString counted(const QString& number, const QString& one, const QString& many) {
    return izpit::counted(static_cast<std::int64_t>(izpit::numericValue(number)), one, many);
}

int usage(FILE* to) {
    printLine(
        to, QStringLiteral(
                "Използване: izpit-content check ПАПКА\n"
                "\n"
                "Проверява източника на тест в ПАПКА (test.toml и картинките към него) и съобщава\n"
                "всяка грешка с файл, ред и колона. Завършва с код 0, когато тестът е изправен,\n"
                "и с код 1, когато има грешки. Форматът е описан в content/FORMAT.md."));
    return to == stdout ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    izpit::prepareConsole();
    QCoreApplication app(argc, argv);
    // The parser's own messages and help are English: a teacher gets the usage above instead.
    QCommandLineParser parser;
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(helpOption);
    const QStringList args = app.arguments();
    const bool parsed = parser.parse(args);
    if (parsed && parser.isSet(helpOption) && args.size() == 2) return usage(stdout);
    const QStringList words = parser.positionalArguments();
    if (!parsed || parser.isSet(helpOption) || words.size() != 2 || words[0] != u"check")
        return usage(stderr);
    const QString& folder = words[1];

    const izpit::LoadedContent content = izpit::loadTestSource(folder, izpit::PictureCheck::Decode);
    if (!content.ok()) {
        for (const QString& line : izpit::faultReport(content, folder))
            printLine(stderr, line);
        return 1;
    }
    const auto& s = content.store;
    int pictures = 0;
    for (int k = 0; k <= izpit::kQuestionSlots; ++k)
        pictures += s.hasPicture(izpit::PictureStore::Test_GraW, k) +
                    s.hasPicture(izpit::PictureStore::Test_GraO, k);
    printLine(stdout, QStringLiteral("%1: изправен тест \"%2\", код %3, %4 по %5, %6")
                          .arg(folder, s.row(izpit::ListName::List_awtori, 0, izpit::ThemeRow),
                               s.row(izpit::ListName::List_awtori, 0, izpit::CodeRow).toUpper(),
                               counted(s.row(izpit::ListName::List_awtori, 0, izpit::QuestionsRow),
                                       QStringLiteral("въпрос"), QStringLiteral("въпроса")),
                               counted(s.row(izpit::ListName::List_awtori, 0, izpit::OptionsRow),
                                       QStringLiteral("отговор"), QStringLiteral("отговора")),
                               izpit::counted(pictures, QStringLiteral("картинка"),
                                              QStringLiteral("картинки"))));
    return 0;
}
