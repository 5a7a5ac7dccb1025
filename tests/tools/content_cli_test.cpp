// The command line of izpit-content, run as a teacher runs it.
#include "support/process_run.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace izpit::testing;

namespace {

ProcessOutput content(const QStringList& args) {
    return runProcess(QStringLiteral(IZPIT_CONTENT_EXE), args);
}

QString small() {
    return QStringLiteral(IZPIT_FIXTURES "/small");
}

const QString kUsage = QString::fromUtf8(
    "Използване: izpit-content check ПАПКА\n"
    "\n"
    "Проверява източника на тест в ПАПКА (test.toml и картинките към него) и съобщава\n"
    "всяка грешка с файл, ред и колона. Завършва с код 0, когато тестът е изправен,\n"
    "и с код 1, когато има грешки. Форматът е описан в content/FORMAT.md.\n");

} // namespace

TEST(ContentTool, HelpGoesToTheOutputAndAWrongCallToErrorsWithCode2) {
    const struct {
        QStringList args;
        int exitCode; // 0: the text on the output; 2: on errors
    } cases[] = {
        {{QStringLiteral("--help")}, 0},
        {{QStringLiteral("-h")}, 0},
        {{}, 2},
        {{QStringLiteral("check")}, 2},
        {{small()}, 2},
        {{QStringLiteral("chek"), small()}, 2},
        {{QStringLiteral("check"), small(), small()}, 2},
        {{QStringLiteral("--frobnicate")}, 2},
        // An option is not a folder: it used to be checked as one and fail with code 1.
        {{QStringLiteral("check"), QStringLiteral("-x")}, 2},
        {{QStringLiteral("check"), small(), QStringLiteral("--strict")}, 2},
        // Help goes alone, and takes no value.
        {{QStringLiteral("check"), small(), QStringLiteral("--help")}, 2},
        {{QStringLiteral("--help"), QStringLiteral("check"), small()}, 2},
        {{QStringLiteral("-h"), QStringLiteral("-h")}, 2},
        {{QStringLiteral("--help=yes")}, 2},
        {{QStringLiteral("help")}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ProcessOutput r = content(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(c.exitCode == 0 ? r.out : r.err, kUsage);
        EXPECT_EQ(c.exitCode == 0 ? r.err : r.out, QString());
    }
}

TEST(ContentTool, ChecksTheFolderNamedAfterCheck) {
    const QString none = small() + QStringLiteral("/none");
    const struct {
        QStringList args;
        int exitCode;
        QString out, err;
    } cases[] = {
        {{QStringLiteral("check"), small()},
         0,
         small() + QString::fromUtf8(": изправен тест \"Малък тест\", код PROBA, 6 въпроса по 4 "
                                     "отговора, 1 картинка\n"),
         QString()},
        // After "--" even a name like an option is a folder.
        {{QStringLiteral("check"), QStringLiteral("--"), QStringLiteral("--help")},
         1,
         QString(),
         QString::fromUtf8(
             "--help/test.toml: файлът не може да бъде отворен\n1 грешка в --help\n")},
        {{QStringLiteral("check"), none},
         1,
         QString(),
         none + QString::fromUtf8("/test.toml: файлът не може да бъде отворен\n1 грешка в ") +
             none + u'\n'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ProcessOutput r = content(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}
