/*
 * Runs the izpit-setup executable in a process of its own and judges it by its exit code, its two
 * output streams and the files it leaves. The tests put their input into a temporary folder, call
 * setup() with the arguments a user would type, then read the result back with the program's own
 * readers, readConfig and parseLabFile. Three exit codes run through the checks: 0 for done, 1 for
 * a file or folder that is refused or damaged, 2 for a wrong command line. Many checks compare
 * fragments of the Bulgarian messages, so rewording a message in the tool means changing it here
 * too.
 */
#include "config/config_file.h"
#include "config/settings_schema.h"
#include "labfile/lab_file.h"
#include "support/process_run.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace izpit;

namespace {

using Outcome = izpit::testing::ProcessOutput;

// IZPIT_SETUP_EXE has to be defined by the build as a string literal with the path of the
// executable. The arguments go as a list, so a path or a name with spaces stays one argument.
Outcome setup(const QStringList& args) {
    return izpit::testing::runProcess(QStringLiteral(IZPIT_SETUP_EXE), args);
}

// Saves the text as UTF-8 and gives back the full path, ready to be an argument. The path comes
// back even when the file could not be opened. A name used before is overwritten, which lets a
// loop reuse one input file for all its cases.
QString writeText(const QTemporaryDir& dir, const QString& name, const QString& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
    return path;
}

// A file that cannot be opened gives the same empty array as an empty file, so a test that needs
// the difference has to check QFile::exists as well.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Several tests depend on what this fixture holds: the code PROBA, four grades ending with
// "Отличен (6.00)", shuffle_questions 1 and hint_penalty 50. An edit to the fixture has to keep
// these or change the checks with them.
QString sample() {
    return QStringLiteral(IZPIT_FIXTURES "/config/sample.toml");
}

} // namespace

// A full round trip: TOML text goes in through write, the binary file is read by readConfig, and
// show prints it again. Both outputs are compared with the values generated here, so a mistake in
// writing cannot be hidden by the same mistake in showing.
TEST(SetupTool, WrittenFileReadsBackThroughTheProgramsReader) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The code appears in three spellings: mixed case in the TOML, upper case in the file name,
    // lower case in the call of readConfig. With cfgError expected to be 0, the reader's
    // comparison of codes must ignore case for Cyrillic letters too.
    const QString code = QStringLiteral(u"Тест-9");
    std::array<std::int16_t, kValueCount> values{};
    QString toml = QStringLiteral("code = \"%1\"\n[settings]\n").arg(code);
    // Each setting at an end of its range or between, so that a value lost or moved shows.
    for (const SettingField* s : settingsByIndex()) {
        // The remainder of the index picks the minimum, the maximum or the middle. For a range of
        // 0 to 600 that gives 0, 600 or 601 / 2 = 300; for a 0 or 1 switch the middle is 2 / 2 =
        // 1, because the added 1 rounds up, so such a switch is not mistaken for an omitted one.
        const int v = s->index % 3 == 0   ? s->minimum
                      : s->index % 3 == 1 ? s->maximum
                                          : (s->minimum + s->maximum + 1) / 2;
        // values is filled by the setting's index, not by its place in the loop, since readConfig
        // returns its values in that same numbering. An index with no setting would keep the 0 it
        // was initialised with.
        values[std::size_t(s->index)] = static_cast<std::int16_t>(v);
        toml += QStringLiteral("%1 = %2\n").arg(s->nameText()).arg(v);
    }
    std::vector<GradeEntry> grades;
    // Fills the scale to its limit. The limits are 0, 8, 16 and so on, with 12 * 8 = 96 for the
    // thirteenth grade, so they rise strictly and stay within the allowed 0 to 99. A larger
    // kMaxGrades would need a smaller step.
    for (int k = 0; k < kMaxGrades; ++k) {
        grades.push_back({k * 8, QStringLiteral(u"Оценка %1 (№%2)").arg(QChar(u'А' + k)).arg(k)});
        toml += QStringLiteral("[[grade]]\nlimit = %1\nname = \"%2\"\n")
                    .arg(grades.back().limit)
                    .arg(grades.back().name);
    }
    // Given the folder, the tool names the file as the test looks for it.
    const QString out = dir.filePath(QStringLiteral(u"ТЕСТ-9.CFG"));
    const Outcome w = setup(
        {QStringLiteral("write"), writeText(dir, QStringLiteral("s.toml"), toml), dir.path()});
    ASSERT_EQ(w.exitCode, 0) << w.err.toStdString();
    EXPECT_TRUE(w.err.isEmpty()) << w.err.toStdString();

    // The file is read at the upper-case path, although write was given just the folder; had the
    // tool chosen another name, the bytes would be empty and the comparisons below would fail.
    const ConfigData d = readConfig(readBytes(out), code.toLower());
    EXPECT_EQ(d.values, values);
    EXPECT_EQ(d.cfgError, 0);
    EXPECT_TRUE(d.damaged.empty());
    // An ASSERT, because the loop below indexes the reader's arrays by the number of grades
    // written.
    ASSERT_EQ(d.gradeCount, grades.size());
    for (std::size_t k = 0; k < grades.size(); ++k) {
        // The reader keeps grades from slot 1 on, so the first one written, grades[0], is compared
        // with gradeLimits[1] and gradeNames[1].
        EXPECT_EQ(d.gradeLimits[k + 1], grades[k].limit);
        EXPECT_EQ(d.gradeNames[k + 1], grades[k].name);
    }

    const Outcome s = setup({QStringLiteral("show"), out});
    ASSERT_EQ(s.exitCode, 0) << s.err.toStdString();
    for (const SettingField* info : settingsByIndex()) {
        // The pattern must match a whole line, from ^ to $, which the multiline option allows
        // within the output. Without the anchors index 1 would also match inside a line for 11,
        // and value 6 would match the start of 60. The name goes in unescaped, so a setting's name
        // must have no characters special to regular expressions.
        const QRegularExpression line(QStringLiteral("^ *%1 +%2 +%3$")
                                          .arg(info->index)
                                          .arg(info->nameText())
                                          .arg(values[std::size_t(info->index)]),
                                      QRegularExpression::MultilineOption);
        EXPECT_TRUE(line.match(s.out).hasMatch()) << line.pattern().toStdString();
    }
    for (const GradeEntry& g : grades)
        EXPECT_TRUE(s.out.contains(g.name));
    // The file's name carries the code in upper case, so finding the mixed-case spelling shows
    // that show prints the code stored inside the file.
    EXPECT_TRUE(s.out.contains(code));
}

TEST(SetupTool, OmittedSettingsAreZeroAndTheVersionIsTheProgramsOwn) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("PROBA.CFG"));
    ASSERT_EQ(setup({QStringLiteral("write"), sample(), out}).exitCode, 0);
    const ConfigData d = readConfig(readBytes(out), QStringLiteral("PROBA"));
    // write refuses a version other than the program's unless asked, and no option is given here,
    // so this literal is the program's version and has to change together with it.
    EXPECT_EQ(d.storedVersion, QStringLiteral("1.36"));
    EXPECT_EQ(d.cfgError, 0);
    // settingIndex returns an optional; value() throws when the schema has no such name, so a
    // renamed setting fails the test instead of reading some other slot.
    EXPECT_EQ(d.values[settingIndex(u"shuffle_questions").value()], 1);
    EXPECT_EQ(d.values[settingIndex(u"hint_penalty").value()], 50);
    EXPECT_EQ(d.values[settingIndex(u"allow_skip").value()], 0);
    EXPECT_EQ(d.gradeCount, 4);
    // Slot 4 is the last of the four grades, since slots are counted from 1.
    EXPECT_EQ(d.gradeNames[4], QStringLiteral(u"Отличен (6.00)"));
}

// Runs write on one bad file after another. A case passes when the message begins with the file,
// line and column of the mistake, names the mistake in Bulgarian, and no configuration file
// appears.
TEST(SetupTool, MistakesAreReportedWithTheirPlaceAndNothingIsWritten) {
    QString fourteen = QStringLiteral("code = \"ABC\"\n");
    for (int k = 0; k < 14; ++k)
        fourteen += QStringLiteral("[[grade]]\nlimit = %1\nname = \"Grade %1\"\n").arg(k);
    // place is line:column, both counted from 1, and says is a fragment of the message. A wrong
    // value is reported where the value starts: "penalty_seconds = " is 18 characters, so its
    // number stands at 3:19, and two leading spaces put the value of allow_back at 4:16. An
    // unknown name is reported where the name starts, a grade without a name at its [[grade]]
    // heading, and a missing code at 1:1, as there is no line to point to.
    const struct {
        QString toml;
        const char* place;
        const char16_t* says;
    } cases[] = {
        {QStringLiteral("code = \"ABC\"\n[settings\n"), "2:10", u"очаква се „]“"},
        {QStringLiteral("[settings]\nallow_back = 1\n"), "1:1", u"липсва кодът на теста"},
        {QStringLiteral("code = 5\n"), "1:8", u"текст в кавички"},
        {QStringLiteral("code = \"%1\"\n").arg(QString(36, u'A')), "1:8", u"повече от 35 знака"},
        {QStringLiteral("code = \"A:B\"\n"), "1:8", u"не е позволен в имена на файлове"},
        {QStringLiteral(u"code = \"ABC\"\nversion = \"1.36★\"\n"), "2:11", u"Windows-1251"},
        {QStringLiteral("code = \"ABC\"\nfoo = 1\n"), "2:1", u"непознато име „foo“"},
        {QStringLiteral("code = \"ABC\"\nsettings = 5\n"), "2:12",
         u"раздел със заглавие [settings]"},
        {QStringLiteral("code = \"ABC\"\n[settings]\nshufle_questions = 1\n"), "3:1",
         u"непозната настройка „shufle_questions“"},
        {QStringLiteral("code = \"ABC\"\n[settings]\nallow_back = 1.5\n"), "3:14", u"цяло число"},
        {QStringLiteral("code = \"ABC\"\n[settings]\nallow_back = true\n"), "3:14", u"цяло число"},
        // Each setting within its own range, not merely within 16 bits.
        {QStringLiteral("code = \"ABC\"\n[settings]\npenalty_seconds = 40000\n"), "3:19",
         u"„penalty_seconds“ е 40000, а трябва да е от 0 до 600"},
        {QStringLiteral("code = \"ABC\"\n[settings]\npenalty_seconds = -32769\n"), "3:19",
         u"от 0 до 600"},
        {QStringLiteral("code = \"ABC\"\n[settings]\nshuffle_options = 1\n  allow_back = 2\n"),
         "4:16", u"„allow_back“ е 2, а трябва да е 0 или 1"},
        {QStringLiteral("code = \"ABC\"\n[settings]\nmandatory_count = 71\n"), "3:19",
         u"от 5 до 70"},
        {QStringLiteral("code = \"ABC\"\n[settings]\nresult_kind = -1\n"), "3:15", u"от 0 до 3"},
        {QStringLiteral(u"code = \"ABC\"\n[[grade]]\nlimit = 100\nname = \"Отличен\"\n"), "3:9",
         u"от 0 до 99"},
        {QStringLiteral(u"code = \"ABC\"\n[[grade]]\nlimit = \"50\"\nname = \"Отличен\"\n"), "3:9",
         u"цяло число"},
        {QStringLiteral(u"code = \"ABC\"\n[[grade]]\nlimit = 60\nname = \"Добър\"\n"
                        u"[[grade]]\nlimit = 50\nname = \"Среден\"\n"),
         "6:9", u"не е по-голяма от предишната"},
        {QStringLiteral(u"code = \"ABC\"\n[[grade]]\nlimit = 50\nname = \"Добър ★\"\n"), "4:8",
         u"Windows-1251"},
        {QStringLiteral(u"code = \"ABC\"\n[[grade]]\nlimit = 50\nname = \"%1\"\n")
             .arg(QString(kMaxGradeName + 1, u'я')),
         "4:8", u"повече от 28 знака"},
        {QStringLiteral("code = \"ABC\"\n\n[[grade]]\nlimit = 50\n"), "3:1", u"няма „name“"},
        {QStringLiteral("code = \"ABC\"\n[[grade]]\nlimit = 50\nname = \"Good\"\nmark = 2\n"),
         "5:1", u"непознато име „mark“"},
        {fourteen, "41:1", u"повече от 13 оценки"},
        {QStringLiteral(u"code = \"ABC\"\n[[grade]]\nlimit = 50\nname = Добър\n"), "4:8",
         u"в кавички"},
        {QStringLiteral("code = \"ABC\"\ncode = \"ABD\"\n"), "2:8", u"„code“ е зададено втори път"},
    };
    QTemporaryDir dir;
    // All cases share this output path. None of them may create the file, so one that does also
    // makes the cases after it fail their last check.
    const QString out = dir.filePath(QStringLiteral("ABC.CFG"));
    for (const auto& c : cases) {
        const QString in = writeText(dir, QStringLiteral("bad.toml"), c.toml);
        const Outcome r = setup({QStringLiteral("write"), in, out});
        EXPECT_EQ(r.exitCode, 1) << c.toml.toStdString();
        // The prefix is exact, path:line:column followed by a colon and a space, and must be the
        // very first thing in the error output.
        const QString expected = in + u':' + QLatin1String(c.place) + QStringLiteral(": ");
        EXPECT_TRUE(r.err.startsWith(expected)) << r.err.toStdString() << "wanted " << c.place;
        EXPECT_TRUE(r.err.contains(QStringView(c.says))) << r.err.toStdString();
        // The two phrases ruled out here would mean that the message is not the tool's own about
        // that place: the first is raw English text of a parse error, the second says "according
        // to the reading program", a mistake noticed by reading the result back.
        EXPECT_FALSE(r.err.contains(QStringLiteral("Error while parsing"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringView(u"според програмата за четене")))
            << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.toml.toStdString();
    }
}

// Two ways to fail are tried over a good file: an input with a wrong value (the code is a number)
// and an input that does not exist. In both the output must keep its bytes, so the tool may not
// open it for writing until the settings are accepted.
TEST(SetupTool, FailedWriteLeavesAnExistingFileAlone) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("ABC.CFG"));
    ASSERT_EQ(setup({QStringLiteral("write"), sample(), out}).exitCode, 0);
    // Taken after the successful write and before the first failing one; the two comparisons below
    // both refer to this state.
    const QByteArray before = readBytes(out);
    const QString bad = writeText(dir, QStringLiteral("bad.toml"), QStringLiteral("code = 1\n"));
    EXPECT_EQ(setup({QStringLiteral("write"), bad, out}).exitCode, 1);
    EXPECT_EQ(readBytes(out), before);
    EXPECT_EQ(
        setup({QStringLiteral("write"), dir.filePath(QStringLiteral("none.toml")), out}).exitCode,
        1);
    EXPECT_EQ(readBytes(out), before);
}

TEST(SetupTool, ShowFlagsDamagedAndUnreadableFiles) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("PROBA.CFG"));
    ASSERT_EQ(setup({QStringLiteral("write"), sample(), out}).exitCode, 0);
    QByteArray bytes = readBytes(out);
    const QByteArray nan = QByteArray::fromHex("000000000000f87f");
    // Records are counted from 1, so record 3 starts at 2 * 48 = 96. Eight bytes replace eight,
    // which keeps the file's length and leaves the other records where they were.
    bytes.replace(2 * kRecordSize, 8, nan); // record 3
    // The last byte of record 58 is at 58 * 48 - 1 = 2783. Damaging a number in one record and a
    // text's length in another covers both kinds of content.
    bytes[58 * kRecordSize - 1] = 'z';      // record 58's length character
    QFile damaged(out);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes);
    // The file must be closed before the tool starts, or the changed bytes could still be in this
    // process's buffer.
    damaged.close();

    // Damage gives exit code 1, yet show still prints what it can to the standard output: the
    // records at fault by number, and the undamaged grade names as well.
    const Outcome r = setup({QStringLiteral("show"), out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral(u"запис 3: "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(u"запис 58: "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(u"Отличен (6.00)")));

    // 49 letters take 49 bytes in UTF-8, one more than a whole record of 48. Such a file cannot be
    // split into records, so the message goes to the error output, unlike the damaged records
    // above.
    const QString odd = writeText(dir, QStringLiteral("ODD.CFG"), QString(49, u'x'));
    const Outcome o = setup({QStringLiteral("show"), odd});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.err.contains(QStringLiteral(u"не е кратна на 48"))) << o.err.toStdString();
    EXPECT_EQ(setup({QStringLiteral("show"), dir.filePath(QStringLiteral("NONE.CFG"))}).exitCode,
              1);
}

TEST(SetupTool, ShowPredictsTheMessageTheProgramWouldGive) {
    // A foreign code or version is worth a note, not a failure; with both, the version's
    // record comes later and its message 58 is the one the program gives.
    QTemporaryDir dir;
    // Has the same code as the sample, so whichever input is used, the written file is called
    // PROBA.CFG.
    const QString foreign = writeText(dir, QStringLiteral("v.toml"),
                                      QStringLiteral("code = \"PROBA\"\nversion = \"1.37\"\n"));
    // says must be in the output and never must not be. When nothing is foreign, says is null and
    // is not checked, while never is cut to "съобщение 5", which rules out message 54 and message
    // 58 at once.
    const struct {
        bool foreignCode, foreignVersion;
        const char16_t* says;
        const char16_t* never;
    } cases[] = {
        {true, false, u"съобщение 54", u"съобщение 58"},
        {false, true, u"съобщение 58", u"съобщение 54"},
        {true, true, u"съобщение 58", u"съобщение 54"},
        {false, false, nullptr, u"съобщение 5"},
    };
    for (const auto& c : cases) {
        // Clears what the previous case wrote. After a case with a foreign code there is nothing
        // to remove, as that file was renamed.
        QDir(dir.path()).remove(QStringLiteral("PROBA.CFG"));
        // The option is given in all cases; with the sample, whose version is the program's own,
        // it changes nothing.
        QStringList args{QStringLiteral("write"), QStringLiteral("--any-version"),
                         c.foreignVersion ? foreign : sample(), dir.path()};
        ASSERT_EQ(setup(args).exitCode, 0);
        QString path = dir.filePath(QStringLiteral("PROBA.CFG"));
        // A foreign code is made by renaming: the content still says PROBA while the name says
        // OTHER, and show takes the code it expects from the file's name.
        if (c.foreignCode) {
            const QString other = dir.filePath(QStringLiteral("OTHER.CFG"));
            // QFile::rename does not replace an existing file. The first case leaves an OTHER.CFG
            // behind, so without this line the rename in the third case would fail.
            QFile::remove(other);
            ASSERT_TRUE(QFile::rename(path, other));
            path = other;
        }
        const Outcome n = setup({QStringLiteral("show"), path});
        EXPECT_EQ(n.exitCode, 0);
        if (c.says) {
            EXPECT_TRUE(n.out.contains(QStringView(c.says))) << n.out.toStdString();
        }
        EXPECT_FALSE(n.out.contains(QStringView(c.never))) << n.out.toStdString();
    }
}

// The same input is refused first and accepted with the option, so the option alone makes the
// difference. The refusal has to name message 58, which the program would give, and the option
// that permits writing.
TEST(SetupTool, AForeignVersionIsWrittenOnlyWhenAskedFor) {
    QTemporaryDir dir;
    const QString in = writeText(dir, QStringLiteral("v.toml"),
                                 QStringLiteral("code = \"ABC\"\nversion = \"1.37\"\n"));
    const QString out = dir.filePath(QStringLiteral("ABC.CFG"));
    const Outcome refused = setup({QStringLiteral("write"), in, out});
    EXPECT_EQ(refused.exitCode, 1);
    // "version = " is 10 characters long, so the value on the second line starts at column 11.
    EXPECT_TRUE(refused.err.startsWith(in + QStringLiteral(":2:11: ")))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringView(u"съобщение 58"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringView(u"--any-version"))) << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    // The option comes after both file names here, which also shows that its place is free.
    const Outcome asked =
        setup({QStringLiteral("write"), in, out, QStringLiteral("--any-version")});
    ASSERT_EQ(asked.exitCode, 0) << asked.err.toStdString();
    const ConfigData d = readConfig(readBytes(out), QStringLiteral("ABC"));
    EXPECT_EQ(d.storedVersion, QStringLiteral("1.37"));
    // The reader still returns the foreign version but marks the record that holds it, so cfgError
    // is expected to be kVersionRecord and not 0.
    EXPECT_EQ(d.cfgError, kVersionRecord);
    // The program's own version, written out, needs no option.
    const QString own = writeText(
        dir, QStringLiteral("own.toml"),
        QStringLiteral("code = \"ABC\"\nversion = \"%1\"\n").arg(QStringView(kProgramVersion)));
    // Goes over the file with version 1.37 written just before. The input is built from
    // kProgramVersion, so this check follows the program when its version changes.
    EXPECT_EQ(setup({QStringLiteral("write"), own, out}).exitCode, 0);
}

// The name is the code in upper case with .CFG, whatever file name was given; the given path
// decides just the folder.
TEST(SetupTool, TheFileGetsTheNameTheTestLooksFor) {
    QTemporaryDir dir;
    const QString in =
        writeText(dir, QStringLiteral("s.toml"), QStringLiteral(u"code = \"mnozh-б\"\n"));
    const QString wanted = dir.filePath(QStringLiteral(u"MNOZH-Б.CFG"));
    // noticed tells whether the error output must mention the name used. A folder or the exact
    // name leaves nothing to say; any difference, even in case alone, must be said, although the
    // exit code stays 0.
    const struct {
        QString given;
        bool noticed;
    } cases[] = {
        {dir.filePath(QStringLiteral(u"mnozh-б.cfg")), true},
        {dir.filePath(QStringLiteral(u"other.CFG")), true},
        {dir.path(), false},
        {wanted, false},
    };
    for (const auto& c : cases) {
        // Removed before each run, so that finding the file afterwards proves this run made it.
        QFile::remove(wanted);
        const Outcome r = setup({QStringLiteral("write"), in, c.given});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(QFile::exists(wanted)) << c.given.toStdString();
        // Comparing the two booleans checks both directions: the notice is there when the name was
        // changed and absent when it was not.
        EXPECT_EQ(r.err.contains(QStringLiteral(u"MNOZH-Б.CFG")), c.noticed) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(wanted)) << r.out.toStdString();
    }
    // Nothing but the one file: a differently named one is never made.
    EXPECT_EQ(
        QDir(dir.path()).entryList({QStringLiteral("*.CFG"), QStringLiteral("*.cfg")}, QDir::Files),
        QStringList{QStringLiteral(u"MNOZH-Б.CFG")});
}

TEST(SetupTool, HelpAndUsage) {
    // The whole usage text, compared character for character: it opens the help on the standard
    // output and is the entire error output of a wrong command. A new command or option in the
    // tool has to be added here in the same layout.
    const QString usage =
        QStringLiteral(u"Начин на използване: izpit-setup write [--any-version] НАСТРОЙКИ.toml "
                       u"ФАЙЛ.CFG\n"
                       u"                     izpit-setup show ФАЙЛ.CFG\n"
                       u"                     izpit-setup lab --receiver АДРЕС [--port N] "
                       u"[--name ИМЕ]\n"
                       u"                         [--key-from LAB.TOML] [--force] ПАПКА_TEST\n"
                       u"                     izpit-setup lab --remove ПАПКА_TEST\n"
                       u"                     izpit-setup check [--out ФАЙЛ] [ПАПКА]\n"
                       u"                     izpit-setup --help\n");
    const Outcome h = setup({QStringLiteral("--help")});
    EXPECT_EQ(h.exitCode, 0);
    EXPECT_TRUE(h.out.startsWith(usage + QStringLiteral(u"\nizpit-setup е режим Настройка")));
    EXPECT_TRUE(h.err.isEmpty());
    // The expected lines are built from the schema, with name, index and range, so a setting added
    // there must show up in the help without a change to this test.
    for (const SettingField* s : settingsByIndex())
        EXPECT_TRUE(h.out.contains(QStringLiteral("  %1 (%2), %3\n")
                                       .arg(s->nameText())
                                       .arg(s->index)
                                       .arg(settingRangeText(*s))))
            << s->nameText().toStdString();
    for (const char16_t* phrase :
         {u"TEST/", u".CFG", u"Слаб (2.00)", u"[[grade]]", u"конфигурационен файл",
          u"Скала за оценяване", u"izpit-check-КОМПЮТЪР-ДАТА.txt", u"„проблем“"})
        EXPECT_TRUE(h.out.contains(QStringView(phrase)));
    for (const char* same : {"-h", "help"}) {
        const Outcome r = setup({QString::fromLatin1(same)});
        EXPECT_EQ(r.exitCode, 0) << same;
        EXPECT_EQ(r.out, h.out) << same;
    }

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("PROBA.CFG"));
    const QString write = QStringLiteral("write"), show = QStringLiteral("show");
    // Many rows are a valid command with one thing too many, too few or out of place, and use an
    // existing input and a writable output. They would succeed if the tool overlooked the mistake,
    // so these rows show that it checks the whole command line before it does any work.
    const QStringList wrong[] = {
        {},
        {write, sample()},
        {write, sample(), out, out},
        {show},
        {show, out, out},
        {QStringLiteral("frobnicate"), sample()},
        {QStringLiteral("--frobnicate")},
        // An unknown option is no file name: this one used to be read as the settings.
        {write, QStringLiteral("--force"), out},
        {write, sample(), out, QStringLiteral("-f")},
        {write, QStringLiteral("--any-version=yes"), sample(), out},
        {show, QStringLiteral("--any-version"), out},
        // Help goes alone.
        {QStringLiteral("--help"), write, sample(), out},
        {write, sample(), out, QStringLiteral("-h")},
        {QStringLiteral("help"), show},
        {QStringLiteral("-h"), QStringLiteral("--help")},
        // The lab's options belong to lab, and lab needs its receiver and one folder.
        {write, sample(), out, QStringLiteral("--force")},
        {show, out, QStringLiteral("--receiver"), QStringLiteral("pc")},
        {QStringLiteral("lab")},
        {QStringLiteral("lab"), dir.path()},
        {QStringLiteral("lab"), QStringLiteral("--receiver"), QStringLiteral("pc")},
        {QStringLiteral("lab"), QStringLiteral("--receiver"), QStringLiteral("pc"), dir.path(),
         dir.path()},
        {QStringLiteral("lab"), QStringLiteral("--receiver"), QStringLiteral("pc"),
         QStringLiteral("--receiver"), QStringLiteral("pc2"), dir.path()},
        {QStringLiteral("lab"), QStringLiteral("--any-version"), QStringLiteral("--receiver"),
         QStringLiteral("pc"), dir.path()},
        {QStringLiteral("lab"), QStringLiteral("--remove"), QStringLiteral("--receiver"),
         QStringLiteral("pc"), dir.path()},
        {QStringLiteral("lab"), QStringLiteral("--remove"), QStringLiteral("--force"), dir.path()},
        {QStringLiteral("lab"), QStringLiteral("--remove")},
        // The check takes one folder and its own options only.
        {QStringLiteral("check"), dir.path(), dir.path()},
        {QStringLiteral("check"), QStringLiteral("--force"), dir.path()},
        {QStringLiteral("check"), QStringLiteral("--any-version")},
        {QStringLiteral("check"), QStringLiteral("--out"), out, QStringLiteral("--out"), out},
        {write, sample(), out, QStringLiteral("--out"), out},
        {show, out, QStringLiteral("--second-start"), out},
    };
    for (const QStringList& args : wrong) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const Outcome r = setup(args);
        EXPECT_EQ(r.exitCode, 2);
        // Equality, not a search: the usage text is all that may be printed, with no line before
        // it saying which argument was wrong.
        EXPECT_EQ(r.err, usage);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        // No row may write the file, and it does not exist before the loop, so there is nothing to
        // remove between rows.
        EXPECT_FALSE(QFile::exists(out));
    }

    // The option may stand anywhere after write, and "--" ends the options.
    for (const QStringList& args :
         {QStringList{write, QStringLiteral("--any-version"), sample(), out},
          QStringList{write, QStringLiteral("--"), sample(), out}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        // The first run creates the file, so it must go before the second run for the check below
        // to mean anything.
        QFile::remove(out);
        const Outcome r = setup(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(QFile::exists(out));
    }
}

// --- izpit-setup lab -----------------------------------------------------------------------------

namespace {

// The upper-case name is the one the tool gives a new file; cases with another spelling build
// their own path.
QString labPath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("LAB.TOML"));
}

// Unlike writeText, this makes the missing folders above the file, which the tests need for
// TEACHER and LABOUT.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// The result is an optional and has to be checked before it is used.
std::optional<lab::LabFile> readLab(const QString& path) {
    return lab::parseLabFile(readBytes(path), path).lab;
}

} // namespace

// Each case sets up a TEST folder in one of four states, runs lab on it and checks which key the
// file then holds. The rule under test is that an existing key, or a file that cannot be read, is
// replaced only with --force, since other machines may share the key.
TEST(SetupTool, LabWritesTheFileAndKeepsTheLabsKey) {
    enum class Before { Nothing, OwnKey, Broken, LowerCaseName };
    // Which key the folder's lab file holds afterwards.
    enum class Key { Fresh, Old, From, Untouched, None };
    // Exit code 1 stands for trouble with a file or its key, 2 for a receiver or port that is not
    // acceptable in itself. A refusal expects Untouched where a file was there before and None
    // where there was none, so a failed run may neither change a file nor create one.
    const struct {
        const char* what;
        Before before;
        QStringList options; // before the folder; {from} stands for the other lab's file
        int exitCode;
        Key key;
        const char16_t* says; // in the output when it succeeds, in the error otherwise
    } cases[] = {
        {"a first file gets a new key",
         Before::Nothing,
         {QStringLiteral("--receiver"), QStringLiteral("192.168.1.10"), QStringLiteral("--name"),
          QStringLiteral(u"Кабинет 12")},
         0,
         Key::Fresh,
         u"нов ключ"},
        {"written again, the key stays",
         Before::OwnKey,
         {QStringLiteral("--receiver"), QStringLiteral("teacher-pc"), QStringLiteral("--port"),
          QStringLiteral("5000")},
         0,
         Key::Old,
         u"запазен"},
        {"--force makes a new key",
         Before::OwnKey,
         {QStringLiteral("--receiver"), QStringLiteral("pc"), QStringLiteral("--force")},
         0,
         Key::Fresh,
         u"нов ключ"},
        {"--key-from copies another file's key",
         Before::Nothing,
         {QStringLiteral("--receiver"), QStringLiteral("pc"), QStringLiteral("--key-from"),
          QStringLiteral("{from}")},
         0,
         Key::From,
         u"ключът е от"},
        {"--key-from a folder that holds the file",
         Before::Nothing,
         {QStringLiteral("--receiver"), QStringLiteral("pc"), QStringLiteral("--key-from"),
          QStringLiteral("{fromFolder}")},
         0,
         Key::From,
         u"ключът е от"},
        {"another key over an existing file needs --force",
         Before::OwnKey,
         {QStringLiteral("--receiver"), QStringLiteral("pc"), QStringLiteral("--key-from"),
          QStringLiteral("{from}")},
         1,
         Key::Untouched,
         u"с друг ключ"},
        {"... and with it, the file takes that key",
         Before::OwnKey,
         {QStringLiteral("--receiver"), QStringLiteral("pc"), QStringLiteral("--key-from"),
          QStringLiteral("{from}"), QStringLiteral("--force")},
         0,
         Key::From,
         u"ключът е от"},
        {"a broken file is not replaced",
         Before::Broken,
         {QStringLiteral("--receiver"), QStringLiteral("pc")},
         1,
         Key::Untouched,
         u"LAB.TOML:1:"},
        {"... unless with --force",
         Before::Broken,
         {QStringLiteral("--receiver"), QStringLiteral("pc"), QStringLiteral("--force")},
         0,
         Key::Fresh,
         u"нов ключ"},
        {"a lower-case name is written in place",
         Before::LowerCaseName,
         {QStringLiteral("--receiver"), QStringLiteral("pc")},
         0,
         Key::Old,
         u"lab.toml"},
        {"--key-from a file that is not there",
         Before::Nothing,
         {QStringLiteral("--receiver"), QStringLiteral("pc"), QStringLiteral("--key-from"),
          QStringLiteral("{from}.none")},
         1,
         Key::None,
         u"няма такъв файл"},
        {"--key-from a folder with no lab file",
         Before::Nothing,
         {QStringLiteral("--receiver"), QStringLiteral("pc"), QStringLiteral("--key-from"),
          QStringLiteral("{empty}")},
         1,
         Key::None,
         u"няма файл на лабораторията"},
        {"a port out of range",
         Before::OwnKey,
         {QStringLiteral("--receiver"), QStringLiteral("pc"), QStringLiteral("--port"),
          QStringLiteral("70000")},
         2,
         Key::Untouched,
         u"от 1 до 65535"},
        {"a port that is no number",
         Before::Nothing,
         {QStringLiteral("--receiver"), QStringLiteral("pc"), QStringLiteral("--port"),
          QStringLiteral("http")},
         2,
         Key::None,
         u"от 1 до 65535"},
        {"a receiver with a space",
         Before::Nothing,
         {QStringLiteral("--receiver"), QStringLiteral("teacher pc")},
         2,
         Key::None,
         u"не е име или IP адрес"},
        {"a receiver with its port",
         Before::Nothing,
         {QStringLiteral("--receiver"), QStringLiteral("192.168.1.10:47361")},
         2,
         Key::None,
         u"--port"},
    };
    // A fixed, recognisable key of the right length, which lets the checks tell a kept key from a
    // new one.
    const QByteArray oldKey(lab::kKeyBytes, '\x11');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so no lab file or key carries over from the case before.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString test = dir.filePath(QStringLiteral("TEST"));
        const QString fromFolder = dir.filePath(QStringLiteral("TEACHER"));
        QDir().mkpath(test);
        QDir().mkpath(dir.filePath(QStringLiteral("EMPTY")));
        lab::LabFile from = lab::newLab(QStringLiteral("teacher"), 47361);
        writeBytes(labPath(fromFolder), lab::writeLabFile(from));
        // Where the checks below look for the file. The LowerCaseName case points it to lab.toml,
        // because the tool must write to the file already there and not create LAB.TOML beside it.
        QString existing = labPath(test);
        switch (c.before) {
        case Before::Nothing:
            break;
        case Before::OwnKey:
            // The receiver and port differ from what the cases ask for. A rewrite keeps the key
            // but nothing else: without --port the file must get lab::kDefaultPort, not the 4000
            // it had.
            writeBytes(existing, lab::writeLabFile({QStringLiteral("old-pc"), 4000, oldKey, {}}));
            break;
        case Before::Broken:
            // The quote opened on the first line is never closed, which is why the refusal is
            // expected to point to LAB.TOML:1:.
            writeBytes(existing, "receiver = \"pc\nkey = 1\n");
            break;
        case Before::LowerCaseName:
            existing = QDir(test).filePath(QStringLiteral("lab.toml"));
            writeBytes(existing, lab::writeLabFile({QStringLiteral("old-pc"), 4000, oldKey, {}}));
            break;
        }
        const QByteArray before = readBytes(existing);

        QStringList args{QStringLiteral("lab")};
        // Takes a copy of each option, since QString::replace changes the string in place and the
        // table is const. "{from}" includes its closing brace and so does not match inside
        // "{fromFolder}"; "{from}.none" becomes a path next to the real file that does not exist.
        for (QString o : c.options)
            args += o.replace(QStringLiteral("{fromFolder}"), fromFolder)
                        .replace(QStringLiteral("{from}"), labPath(fromFolder))
                        .replace(QStringLiteral("{empty}"), dir.filePath(QStringLiteral("EMPTY")));
        args += test;
        const Outcome r = setup(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE((c.exitCode == 0 ? r.out : r.err).contains(QStringView(c.says)))
            << r.out.toStdString() << r.err.toStdString();
        // One lab file at most, under the name it had.
        const QStringList files = QDir(test).entryList(QDir::Files);
        // Two files would mean that a second spelling of the name was written beside the first.
        EXPECT_LE(files.size(), 1) << files.join(u' ').toStdString();

        // With no file expected there is nothing to parse, so the case ends here; Untouched ends
        // in the same way after comparing bytes.
        if (c.key == Key::None) {
            EXPECT_TRUE(files.isEmpty());
            continue;
        }
        if (c.key == Key::Untouched) {
            EXPECT_EQ(readBytes(existing), before);
            continue;
        }
        const std::optional<lab::LabFile> written = readLab(existing);
        ASSERT_TRUE(written) << readBytes(existing).toStdString();
        // The expected values are taken from the arguments actually passed. All cases that get
        // this far have --receiver, so indexOf finds it; for the optional --port and --name a
        // result of -1 selects the default port and an empty name.
        EXPECT_EQ(written->receiver, args[args.indexOf(QStringLiteral("--receiver")) + 1]);
        const qsizetype port = args.indexOf(QStringLiteral("--port"));
        EXPECT_EQ(written->port, port < 0 ? lab::kDefaultPort : args[port + 1].toUShort());
        const qsizetype name = args.indexOf(QStringLiteral("--name"));
        EXPECT_EQ(written->name, name < 0 ? QString() : args[name + 1]);
        // The fingerprint is computed from the key read back from the file, so the output must
        // describe the key really stored there, whether new, kept or copied.
        EXPECT_TRUE(r.out.contains(lab::keyFingerprint(written->key))) << r.out.toStdString();
        switch (c.key) {
        // A new key has no expected value; it is enough that it is neither the old key nor the one
        // in the other lab's file.
        case Key::Fresh:
            EXPECT_NE(written->key, oldKey);
            EXPECT_NE(written->key, from.key);
            break;
        case Key::Old:
            EXPECT_EQ(written->key, oldKey);
            break;
        case Key::From:
            EXPECT_EQ(written->key, from.key);
            break;
        // None and Untouched have already left the loop body through continue.
        default:
            break;
        }
    }
}

TEST(SetupTool, LabRemoveTakesTheFileAwayAndLeavesTheOutbox) {
    QTemporaryDir dir;
    const QString test = dir.filePath(QStringLiteral("TEST"));
    // A mixed-case spelling, so removal has to find the file whatever the case of its name.
    const QString lab = QDir(test).filePath(QStringLiteral("Lab.Toml"));
    writeBytes(lab, lab::writeLabFile(lab::newLab(QStringLiteral("pc"), 47361)));
    // One file in LABOUT stands for one unsent item. Its content is a single letter, so the count
    // in the message must come from the files present and not from reading them.
    const QString waiting = QDir(test).filePath(QStringLiteral("LABOUT/0123.OUT"));
    writeBytes(waiting, "x");

    const Outcome removed = setup({QStringLiteral("lab"), QStringLiteral("--remove"), test});
    EXPECT_EQ(removed.exitCode, 0) << removed.err.toStdString();
    EXPECT_FALSE(QFile::exists(lab));
    EXPECT_TRUE(QFile::exists(waiting));
    EXPECT_TRUE(removed.out.contains(QStringView(u"1 неизпратен ход")))
        << removed.out.toStdString();

    // With the lab file already gone the command still succeeds and says that nothing was removed,
    // so it can be repeated without an error.
    const Outcome again = setup({QStringLiteral("lab"), QStringLiteral("--remove"), test});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.out.contains(QStringView(u"нищо не е махнато"))) << again.out.toStdString();

    // A missing path and a path to a file are both refused with exit code 1, unlike a real folder
    // with no lab file. The second path relies on the waiting file having survived the removal
    // above.
    for (const QString& notAFolder : {dir.filePath(QStringLiteral("NONE")), waiting}) {
        const Outcome r = setup({QStringLiteral("lab"), QStringLiteral("--remove"), notAFolder});
        EXPECT_EQ(r.exitCode, 1) << notAFolder.toStdString();
        EXPECT_TRUE(r.err.startsWith(notAFolder + u':')) << r.err.toStdString();
    }
    // Writing into a folder that is not there makes nothing.
    const Outcome w = setup({QStringLiteral("lab"), QStringLiteral("--receiver"),
                             QStringLiteral("pc"), dir.filePath(QStringLiteral("NONE"))});
    // The command line itself is correct, so the missing folder gives 1 and not 2, and the tool
    // must not create the folder on its own.
    EXPECT_EQ(w.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("NONE"))));
}
