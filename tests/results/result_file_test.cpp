/*
 * Checks the result file from its parts up to its exact bytes: path, separator, cleaned candidate
 * texts, the write guard, the header line and the result lines. The runs are RunState objects
 * filled by hand, so no window is opened and no result file is written. smallRun gives the common
 * settings, setRecords lays six questions' records over them, and the ResultFile fixture supplies
 * the content that Write_Results reads. The two full runs then compare the encoded lines with a
 * stored file that has the name the path rule produced.
 */
#include "results/result_file.h"

#include "content/loader.h"
#include "platform/platform.h"
#include "session/marks.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace izpit;

namespace {

QString s(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void. If
// the file cannot be opened, the failure is recorded and an empty array comes back. Without the
// Text flag, line ends are read as they are stored.
QByteArray expectedFile(const QString& name) {
    QFile f(QStringLiteral(IZPIT_FIXTURES "/results/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// One question's records; marks and keys in display order.
struct Record {
    // Six characters, one per display row, with 1 for a marked row: "101000" means rows 1 and 3.
    const char* given;
    const char* key;
    int hint, seconds, attempts;
    const char* help;
};

// The small fixture test (6 questions, 4 options) after Poema_Nastrojki, with a grade scale.
RunState smallRun(std::int16_t kind, std::int16_t number, const char* order) {
    RunState st;
    st.settings.Question_Count = 6;
    st.settings.Option_Count = 4;
    st.settings.Test_Code = QStringLiteral("proba");
    st.Drive_Type = DriveType::Fixed;
    st.settings.Cfg_Values[cfg::ResultKind] = kind;
    st.settings.Cfg_Values[cfg::ResultNumber] = number;
    st.settings.Cfg_Values[cfg::HintPenalty] = 50;
    st.settings.Mandatory_Count = 5;
    st.order.Option_Order = QString::fromLatin1(order);
    st.settings.Grade_Count = 4;
    const char* names[] = {"Слаб (2.00)", "Среден (3.00)", "Добър (4.00)", "Много добър (5.00)",
                           "Отличен (6.00)"};
    // Lowest percentage for the grade name at the same index. A value on the limit already earns
    // the grade: 35 gives index 1, and 50 gives index 2.
    const std::uint8_t limits[] = {0, 30, 50, 70, 90};
    // Runs to 4 inclusive: Grade_Count is 4, but there are five names, with index 0 for results
    // below the first real limit of 30.
    for (int g = 0; g <= 4; ++g) {
        st.settings.Grade_Names[g] = s(names[g]);
        st.settings.Grade_Limits[g] = limits[g];
    }
    // Fills the slots beyond the six questions as well, so a test that raises Question_Count still
    // finds unanswered marks and a five-character help string there.
    for (int q = 0; q <= kMaxQuestions; ++q) {
        st.answers.Answer_Given[q] = st.answers.Answer_Key[q] = Marks::unanswered();
        st.help.Help_Usage[q] = QStringLiteral("00000");
    }
    return st;
}

void setRecords(RunState& st, const std::array<Record, 6>& records) {
    for (int q = 1; q <= 6; ++q) {
        const Record& r = records[q - 1];
        st.answers.Answer_Given[q] = Marks(QString::fromLatin1(r.given));
        st.answers.Answer_Key[q] = Marks(QString::fromLatin1(r.key));
        st.help.Hints_Used[q] = static_cast<std::uint8_t>(r.hint);
        // The seconds are indexed from 0, while the other arrays here are indexed from 1: question
        // 6 has its time in Question_Seconds[5] and its attempts in Attempts[6].
        st.clocks.Question_Seconds[q - 1] = static_cast<std::int16_t>(r.seconds);
        st.answers.Attempts[q] = static_cast<std::uint8_t>(r.attempts);
        st.help.Help_Usage[q] = QString::fromLatin1(r.help);
    }
}

// gtest builds a new fixture object for each test, so a justification set in one test does not
// reach the next. A failed ASSERT in SetUp keeps the test body from running on content that did
// not load.
class ResultFile : public ::testing::Test {
  protected:
    void SetUp() override {
        loaded_ = loadTestSource(QStringLiteral(IZPIT_FIXTURES "/small"));
        ASSERT_TRUE(loaded_.ok());
    }
    LoadedContent loaded_;
};

} // namespace

// A "0" goes before the number unless it is negative, whatever its length: 7 gives 07, 12 gives
// 012, and -3 stays -3. Kinds 1 and 2 give CSV, 3 and above TXT, and 0 or below an empty path.
TEST(ResultName, NumberAndExtensionByKind) {
    const QString folder = QStringLiteral("/home/lab/TEST");
    const struct {
        int number, kind;
        const char* path;
    } cases[] = {
        {7, 3, "/home/lab/TEST/ABC07.TXT"},
        {7, 1, "/home/lab/TEST/ABC07.CSV"},
        {12, 2, "/home/lab/TEST/ABC012.CSV"},
        {0, 4, "/home/lab/TEST/ABC00.TXT"},
        {-3, 1, "/home/lab/TEST/ABC-3.CSV"},
        {7, 5, "/home/lab/TEST/ABC07.TXT"},
        {-32768, 9, "/home/lab/TEST/ABC-32768.TXT"},
        {32767, 1, "/home/lab/TEST/ABC032767.CSV"},
        {7, 0, ""},
        {7, -2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resultPathFor(folder, QStringLiteral("ABC"), static_cast<std::int16_t>(c.number),
                                static_cast<std::int16_t>(c.kind)),
                  QString::fromLatin1(c.path))
            << c.number << " " << c.kind;
    // A folder that already ends in a slash must not produce a double one.
    EXPECT_EQ(resultPathFor(QStringLiteral("/home/lab/TEST/"), QStringLiteral("ABC"), 7, 3),
              QStringLiteral("/home/lab/TEST/ABC07.TXT"));
}

// The split matches the file extension: commas for the CSV kinds 1 and 2, tabs from 3 upwards, and
// nothing where no file is kept.
TEST(ResultName, SeparatorByKind) {
    const struct {
        int kind;
        const char* separator;
    } cases[] = {{-1, ""},  {0, ""},   {1, ","},  {2, ","},
                 {3, "\t"}, {4, "\t"}, {5, "\t"}, {300, "\t"}};
    for (const auto& c : cases)
        EXPECT_EQ(resultSeparator(static_cast<std::int16_t>(c.kind)),
                  QString::fromLatin1(c.separator))
            << c.kind;
}

TEST(ResultName, CommasBecomeBlanksInCandidateTexts) {
    EXPECT_EQ(Commas_To_Blanks(s("Иван,Петров")), s("Иван Петров"));
    // Each comma becomes one blank, so the length stays the same and runs are not merged. A tab
    // passes through this function unchanged.
    EXPECT_EQ(Commas_To_Blanks(s(",a,,\tb")), s(" a  \tb"));
    // candidateForResults also blanks tabs and line breaks, which would otherwise split a field or
    // a row. Nothing is trimmed: the "\r\n" after the name leaves two blanks at its end.
    const Candidate c = candidateForResults({s("Иван,Петров\tИванов\r\n"), s("1,2"), s("10,\nб")});
    EXPECT_EQ(c.name, s("Иван Петров Иванов  "));
    EXPECT_EQ(c.number, s("1 2"));
    EXPECT_EQ(c.className, s("10  б"));
}

// The third row has question 1 on screen although position 4 was reached. The question number
// alone therefore cannot tell whether the run has moved on, and the results must still be written.
TEST(ResultGuard, AnyQuestionShownWritesTheResults) {
    const struct {
        int kind;
        DriveType drive;
        int reached, onScreen;
        bool write;
    } cases[] = {
        {1, DriveType::Fixed, 0, 0, false},     // exit before the start
        {1, DriveType::Fixed, 1, 1, true},      // content question 1 on screen
        {3, DriveType::Fixed, 4, 1, true},      // shuffled: question 1 at a later position
        {3, DriveType::Fixed, 6, 5, true},      //
        {0, DriveType::Fixed, 6, 5, false},     // no result file
        {1, DriveType::Removable, 6, 5, false}, // files only on a fixed drive
        {1, DriveType::Network, 6, 5, false},
    };
    for (const auto& c : cases) {
        RunState st;
        st.settings.Cfg_Values[cfg::ResultKind] = static_cast<std::int16_t>(c.kind);
        st.Drive_Type = c.drive;
        st.Nav[nav::Highest] = static_cast<std::int16_t>(c.reached);
        st.Nav[nav::OnScreen] = static_cast<std::int16_t>(c.onScreen);
        EXPECT_EQ(shouldWriteResults(st), c.write)
            << c.kind << " " << c.reached << " " << c.onScreen;
        // Write_Results must apply the same guard itself and return an empty optional when nothing
        // is to be written. An empty store and candidate are enough to see that.
        EXPECT_EQ(Write_Results(st, ContentStore(), {}).has_value(), c.write);
    }
}

// The header depends on the result kind and a fixed drive. No navigation value is set here, so it
// must not wait for a question to be shown, unlike the results.
TEST(ResultGuard, NoHeaderWithoutAResultFile) {
    RunState st;
    st.Drive_Type = DriveType::Fixed;
    const QDateTime when(QDate(2026, 3, 7), QTime(14, 5, 9));
    EXPECT_FALSE(Write_Result_Header(st, when));
    st.settings.Cfg_Values[cfg::ResultKind] = 1;
    EXPECT_TRUE(Write_Result_Header(st, when));
    st.Drive_Type = DriveType::CdRom;
    EXPECT_FALSE(Write_Result_Header(st, when));
}

// Content order of options, an unanswered question, a partly right one, a hint, an argument
// over two lines, and a comma in the name.
TEST_F(ResultFile, CommaSeparatedRun) {
    RunState st = smallRun(1, 7, "1234");
    // Questions are not shuffled, so position and question number agree, and all six were reached.
    st.Nav[nav::Position] = st.Nav[nav::Highest] = st.Nav[nav::OnScreen] = 6;
    setRecords(st, {{{"001000", "001000", 0, 12, 1, "10000"},
                     {"100000", "101000", 0, 40, 3, "12000"},
                     {"100000", "100000", 1, 65, 2, "20010"},
                     {"000000", "010000", 0, 8, 0, "10000"},
                     {"001000", "001000", 0, 20, 1, "10002"},
                     {"010000", "001000", 0, 33, 5, "10000"}}});
    loaded_.store.setJustification(3, s("Да, защото няма елементи,\nкоито да липсват."));
    const Candidate who{s("Иван,Петров Иванов"), s("12"), s("11в")};

    // Only the file name is used later, to pick the expected file; the folder is never opened.
    const QString path = resultPathFor(QStringLiteral("/x/TEST"), st.settings.Test_Code,
                                       st.settings.Cfg_Values[cfg::ResultNumber],
                                       st.settings.Cfg_Values[cfg::ResultKind]);
    const std::optional<QString> header =
        Write_Result_Header(st, QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9)));
    ASSERT_TRUE(header);
    // The date is month first, so 7 March becomes 03-07-2026. The line keeps its trailing blank
    // and has no line break of its own.
    EXPECT_EQ(*header, s("Име на теста,клас,№ в клас,Име презиме фамилия,, Дата ,03-07-2026, Час ,"
                         "14:05:09, Вид пермутация ,1234, Допълнителни "));
    const std::optional<FinalResults> out = Write_Results(st, loaded_.store, who);
    ASSERT_TRUE(out);
    // 35 lies between the limits 30 and 50, hence the grade at index 1. The text form carries a
    // leading blank.
    EXPECT_EQ(out->percent, 35);
    EXPECT_EQ(out->percentText, QStringLiteral(" 35%"));
    EXPECT_EQ(out->grade, s("Среден (3.00)"));
    const QString name = QFileInfo(path).fileName();
    EXPECT_EQ(name, QStringLiteral("proba07.CSV"));
    EXPECT_EQ(encodeResultLines(out->lines), expectedFile(name));
}

// Shuffled options (3142) and questions (position 5 shows question 1), a question never
// reached, TAB separators, characters outside Windows-1251 in the name and the argument.
TEST_F(ResultFile, TabSeparatedShuffledRun) {
    RunState st = smallRun(3, 12, "3142");
    // Position 5 plus offset 2 is 7, which wraps past the six questions to question 1. Position 6
    // would give question 2, and since only five positions were reached, its record below stays
    // blank.
    st.order.Order_Offset = 2;
    st.order.Order_Step = 1;
    st.Nav[nav::Position] = st.Nav[nav::Highest] = 5;
    st.Nav[nav::OnScreen] = 1;
    // The records are listed by content question, but their marks follow the display rows. With
    // order 3142, row 1 shows option 3 and row 2 shows option 1, so the key of question 3 is
    // "010000" here and "100000" in the unshuffled run.
    setRecords(st, {{{"100000", "100000", 1, 95, 2, "21000"},
                     {"000000", "000000", 0, 0, 0, "00000"},
                     {"010000", "010000", 0, 30, 1, "10100"},
                     {"001000", "000100", 0, 7, 4, "10000"},
                     {"000000", "100000", 0, 3, 0, "10000"},
                     {"100000", "100000", 0, 110, 1, "10002"}}});
    loaded_.store.setJustification(3, s("Да, защото ∅ ⊆ A винаги."));
    const Candidate who{s("Jürgen,Мюлер 🙂"), s("3"), s("12а")};

    const QString path = resultPathFor(QStringLiteral("/x/TEST"), st.settings.Test_Code,
                                       st.settings.Cfg_Values[cfg::ResultNumber],
                                       st.settings.Cfg_Values[cfg::ResultKind]);
    const std::optional<QString> header =
        Write_Result_Header(st, QDateTime(QDate(2026, 12, 16), QTime(9, 30, 0)));
    ASSERT_TRUE(header);
    // Day 16 cannot be a month, so this date settles the month-first order that 03-07 leaves open.
    EXPECT_EQ(*header,
              s("Име на теста\tклас\t№ в клас\tИме презиме фамилия\t\t Дата \t12-16-2026\t Час \t"
                "09:30:00\t Вид пермутация \t3142\t Допълнителни "));
    const std::optional<FinalResults> out = Write_Results(st, loaded_.store, who);
    ASSERT_TRUE(out);
    // Exactly on the limit of 50, which must already give the higher grade.
    EXPECT_EQ(out->percentText, QStringLiteral(" 50%"));
    EXPECT_EQ(out->grade, s("Добър (4.00)"));
    const QString name = QFileInfo(path).fileName();
    EXPECT_EQ(name, QStringLiteral("proba012.TXT"));
    EXPECT_EQ(encodeResultLines(out->lines), expectedFile(name));
}

TEST_F(ResultFile, EveryQuestionNeedsAnArgumentWhenTheTestAsks) {
    RunState st = smallRun(1, 7, "1234");
    st.settings.Cfg_Values[cfg::RequireArguments] = 1;
    st.Nav[nav::Position] = st.Nav[nav::Highest] = st.Nav[nav::OnScreen] = 6;
    for (int q = 1; q <= 6; ++q)
        loaded_.store.setJustification(q, QStringLiteral("arg %1").arg(q));
    // "\r\n" has to count as one line break; counted as two, it would add an empty line and shift
    // the indexes below.
    loaded_.store.setJustification(2, QStringLiteral("two\r\nlines"));
    const std::optional<FinalResults> out = Write_Results(st, loaded_.store, {});
    ASSERT_TRUE(out);
    const QStringList& l = out->lines;
    // One summary line, six question rows and seven argument lines, as question 2 has two. It is
    // an ASSERT because the lines are indexed directly afterwards.
    ASSERT_EQ(l.size(), 1 + 6 + 7);
    const QStringList after = {l[2], l[4], l[5], l[7], l[9], l[11], l[13]};
    EXPECT_EQ(after,
              (QStringList{QStringLiteral("arg 1"), QStringLiteral("two"), QStringLiteral("lines"),
                           QStringLiteral("arg 3"), QStringLiteral("arg 4"),
                           QStringLiteral("arg 5"), QStringLiteral("arg 6")}));
    // Each question's row comes just before its own argument lines. Question 2 fills 3 to 5, so
    // the row of question 3 is at 6.
    for (int i : {1, 3, 6, 8, 10, 12})
        EXPECT_TRUE(l[i].startsWith(u"proba,")) << i;
}

// A run larger than its content (70 questions, 40 content slots) and a damaged option order.
TEST_F(ResultFile, OversizedRunStillWritesEveryRow) {
    RunState st = smallRun(3, 7, "9x");
    st.settings.Question_Count = 70;
    st.settings.Option_Count = 6;
    st.Nav[nav::Position] = st.Nav[nav::Highest] = st.Nav[nav::OnScreen] = 70;
    // The largest values an int16 and a uint8 can hold, to show that the columns print them in
    // full. Both belong to question 70, at index 69 for the seconds and 70 for the attempts.
    st.clocks.Question_Seconds[69] = 32767;
    st.answers.Attempts[70] = 255;
    const std::optional<FinalResults> out = Write_Results(st, loaded_.store, {});
    ASSERT_TRUE(out);
    // value(0) gives an empty string if no line matches, which splits into a single field, so a
    // missing row fails the size check instead of causing an index error.
    const QStringList last = out->lines.filter(QStringLiteral("\t 70\t")).value(0).split(u'\t');
    ASSERT_EQ(last.size(), 11);
    EXPECT_EQ(last[5], QStringLiteral("000000"));
    // After the score of 0 come six blanks, one per option column: the order "9x" yields no mark
    // to print, yet the field keeps its width.
    EXPECT_EQ(last[6], QStringLiteral(" 0_      "));
    EXPECT_EQ(last[8], QStringLiteral(" 32767"));
    EXPECT_EQ(last[9], QStringLiteral(" 255"));
}
