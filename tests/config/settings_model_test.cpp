// The settings as the teacher edits them, without widgets: presets, grades, CODE.CFG written and
// read back.

#include "config/config_file.h"
#include "config/settings_model.h"
#include "support/config_read.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace izpit;
using izpit::testing::gradesOf;
using izpit::testing::readBack;
using izpit::testing::sameGrades;
using izpit::testing::value;
using namespace Qt::Literals::StringLiterals;

namespace {

// The settings in which the two presets must differ: the preset test expects 1 for them in
// training and 0 in the exam.
const std::vector<const char*> kHelpAndHints = {
    "training_mode", "highlight_answers", "show_evaluation", "question_help",
    "help_button",   "hint_button",       "reveal_pictures"};

} // namespace

TEST(SettingsModel, PresetsGiveWhatTheyPromiseAndCanBeWritten) {
    const ConfigSettings training = trainingPreset(u"ABC"_s);
    const ConfigSettings exam = examPreset(u"ABC"_s);
    for (const char* name : kHelpAndHints) {
        EXPECT_EQ(value(training, name), 1) << name;
        EXPECT_EQ(value(exam, name), 0) << name;
    }
    EXPECT_EQ(value(exam, "shuffle_questions"), 1);
    EXPECT_EQ(value(exam, "shuffle_options"), 1);
    EXPECT_GT(value(exam, "minutes_per_test"), 0);
    EXPECT_GT(value(exam, "result_kind"), 0);
    EXPECT_EQ(value(training, "minutes_per_test"), 0);
    EXPECT_EQ(value(training, "minutes_per_question"), 0);
    EXPECT_GT(value(training, "hint_penalty"), 0);
    for (const ConfigSettings* p : {&training, &exam}) {
        EXPECT_EQ(p->code, u"ABC"_s);
        // Normalizing must change nothing, so this also covers the values that no line above
        // names.
        EXPECT_TRUE(p->values == normalized(*p).values) << "a preset value outside its range";
        EXPECT_TRUE(sameGrades(p->grades, standardGrades()));
        QString error;
        EXPECT_TRUE(writeConfig(*p, &error)) << error.toStdString();
    }
}

TEST(SettingsModel, GradeProblemsNameTheGrade) {
    struct Case {
        std::vector<GradeEntry> grades;
        QString expectedPart; // empty: no problem
    };
    // The loop includes kMaxGrades itself, so the list is one too long. With the limit of 13 named
    // in the expected text that makes 14 grades with borders 0, 5, ... 65, distinct and below 100,
    // which leaves the count as the only problem.
    std::vector<GradeEntry> many;
    for (int k = 0; k <= kMaxGrades; ++k)
        many.push_back({k * 5, u"Оценка %1"_s.arg(k)});
    // Grades are counted from 1 in the message: the entry with border 100 stands second, hence
    // "оценка 2". Borders run from 0 to 99, and two grades may not share one.
    const Case cases[] = {
        {standardGrades(), {}},
        {{{88, u"Отличен (6.00)"_s}, {50, u"Среден (3.00)"_s}}, {}}, // ordered when written
        {{{50, u"Среден (3.00)"_s}, {100, u"Отличен (6.00)"_s}}, u"оценка 2 („Отличен (6.00)“)"_s},
        {{{50, u"Ср"_s}}, u"по-малко от 3 знака"_s},
        {{{50, u"Среден (3.00)"_s}, {50, u"Добър (4.00)"_s}}, u"една и съща граница 50"_s},
        {many, u"най-много 13"_s},
    };
    for (const Case& c : cases) {
        const std::optional<QString> p = gradesProblem(c.grades);
        if (c.expectedPart.isEmpty())
            EXPECT_FALSE(p) << p->toStdString();
        else
            EXPECT_TRUE(p && p->contains(c.expectedPart))
                << (p ? p->toStdString() : "no problem") << " / " << c.expectedPart.toStdString();
    }
}

// A round trip through two readers: readBack gives a ConfigData, readSettingsFile the settings for
// the editor. Both must return the written values, and the grades in the order of sortedGrades.
TEST(SettingsModel, WritesCodeCfgThatTheProgramReadsAndTheEditorReadsBack) {
    QTemporaryDir dir;
    const QString test = dir.filePath(u"TEST"_s);
    ASSERT_TRUE(QDir().mkpath(test));
    ConfigSettings s = examPreset(u"abc"_s);
    s.grades = {{88, u"Отличен (6.00)"_s}, {50, u"Среден (3.00)"_s}};
    // A negative value has to keep its sign in the file and in both readers.
    s.values[50] = -12;

    const WrittenSettings w = writeSettingsFile(s, test);
    ASSERT_TRUE(w.ok) << w.message.toStdString();
    EXPECT_EQ(w.path, QDir(test).filePath(u"ABC.CFG"_s));
    EXPECT_TRUE(w.message.contains(QDir::toNativeSeparators(w.path))) << w.message.toStdString();
    EXPECT_FALSE(w.message.contains(u"TEST:"_s)) << "the folder is named TEST already";

    const ConfigData d = readBack(w.path, u"ABC"_s);
    EXPECT_EQ(d.cfgError, 0);
    EXPECT_FALSE(d.damage);
    EXPECT_TRUE(d.values == s.values);
    EXPECT_TRUE(sameGrades(gradesOf(d), sortedGrades(s.grades)));

    const LoadedSettings loaded = readSettingsFile(w.path);
    ASSERT_TRUE(loaded.settings) << loaded.message.toStdString();
    // The code comes back in lower case as given, although the file name is in capitals, so it
    // cannot have been taken from the name.
    EXPECT_EQ(loaded.settings->code, u"abc"_s);
    EXPECT_TRUE(loaded.settings->values == s.values);
    EXPECT_TRUE(sameGrades(loaded.settings->grades, sortedGrades(s.grades)));

    // Elsewhere than in TEST, the teacher is told where the test looks.
    const WrittenSettings other = writeSettingsFile(s, dir.path());
    ASSERT_TRUE(other.ok);
    EXPECT_TRUE(other.message.contains(u"TEST"_s)) << other.message.toStdString();
}

TEST(SettingsModel, RefusesWithAReasonAndLeavesTheOldFile) {
    QTemporaryDir dir;
    const ConfigSettings good = trainingPreset(u"ABC"_s);
    ASSERT_TRUE(writeSettingsFile(good, dir.path()).ok);
    // The lambda's QFile closes on return, before the writes below. If it cannot be opened the
    // result is empty, which the next assertion catches; the final comparison needs real bytes to
    // prove anything.
    const QByteArray before = [&] {
        QFile f(dir.filePath(u"ABC.CFG"_s));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());
    // A folder where the file would go makes the write itself fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"XYZ.CFG"_s));

    struct Case {
        QString code;
        QString folder;
        std::vector<GradeEntry> grades;
        QString expectedPart;
    };
    const std::vector<GradeEntry> ok = standardGrades();
    // One thing is wrong in each case, so the message can only be about that: folder, code, grade
    // border or the write itself. The case with border 120 is the one that aims at the existing
    // ABC.CFG with a valid code and folder.
    const Case cases[] = {
        {u"ABC"_s, QString(), ok, u"изберете папка"_s},
        {u"ABC"_s, dir.filePath(u"няма"_s), ok, u"няма папка"_s},
        {QString(), dir.path(), ok, u"кодът на теста е празен"_s},
        {u"A/B"_s, dir.path(), ok, u"знака /"_s},
        {u"ABC"_s, dir.path(), {{120, u"Отличен (6.00)"_s}}, u"от 0 до 99"_s},
        {u"XYZ"_s, dir.path(), ok, u"XYZ.CFG"_s},
    };
    for (const Case& c : cases) {
        ConfigSettings s = examPreset(c.code);
        s.grades = c.grades;
        const WrittenSettings w = writeSettingsFile(s, c.folder);
        EXPECT_FALSE(w.ok) << c.code.toStdString();
        EXPECT_TRUE(w.message.startsWith(u"Настройките не са записани: "_s) &&
                    w.message.contains(c.expectedPart))
            << w.message.toStdString();
    }
    QFile f(dir.filePath(u"ABC.CFG"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST(SettingsModel, ReadingRefusesWhatIsNoConfigurationAndNotesAForeignCode) {
    QTemporaryDir dir;
    // Returns the path of the file it writes. The QFile closes when the lambda returns, so the
    // bytes are flushed before readSettingsFile opens it. EXPECT is used because ASSERT needs a
    // function returning void.
    const auto file = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    struct Case {
        QString path;
        QString expectedPart;
    };
    // An empty file gets its own message, though 0 is a multiple of 48. The odd one holds three
    // records and one byte: 3 * 48 + 1 = 145.
    const Case cases[] = {
        {dir.filePath(u"NONE.CFG"_s), u"няма такъв файл"_s},
        {file(u"EMPTY.CFG"_s, {}), u"0 байта"_s},
        {file(u"ODD.CFG"_s, QByteArray(kRecordSize * 3 + 1, 'x')), u"не е кратна на 48"_s},
    };
    for (const Case& c : cases) {
        const LoadedSettings l = readSettingsFile(c.path);
        EXPECT_FALSE(l.settings) << c.path.toStdString();
        EXPECT_TRUE(l.message.contains(c.expectedPart)) << l.message.toStdString();
    }

    // A valid configuration saved under the name of another code is still read: the code inside
    // the file wins, and the message names it so that the teacher notices.
    const QByteArray other = *writeConfig(examPreset(u"ДРУГ"_s));
    const LoadedSettings l = readSettingsFile(file(u"ABC.CFG"_s, other));
    ASSERT_TRUE(l.settings);
    EXPECT_EQ(l.settings->code, u"ДРУГ"_s);
    EXPECT_TRUE(l.message.contains(u"„ДРУГ“"_s)) << l.message.toStdString();
}
