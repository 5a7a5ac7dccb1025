/*
 * Writes small TOML tests into temporary folders, or takes a ready fixture folder, loads them and
 * checks the result: lists and pictures for a valid source, faults with their line and column for
 * a broken one. The generated sources start from one valid text with a fixed line layout, so
 * expected positions can be worked out by hand. A Source object owns its folder and can load it
 * again after a file in it has changed. Pictures stay compressed in the store until picture() asks
 * for one, so the order of the isDecoded and picture calls matters.
 */
#include "content/loader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace izpit;

namespace {

QString fixture(const char* name) {
    return QStringLiteral(IZPIT_FIXTURES "/") + QString::fromLatin1(name);
}

// A valid five-question source; variants replace one line of it.
QString minimalSource() {
    QString s = QStringLiteral("[test]\n"
                               "subject = \"S\"\n"
                               "theme = \"T\"\n"
                               "credit = \"C\"\n"
                               "code = \"abc\"\n"
                               "questions = \"5\"\n"
                               "options = \"3\"\n");
    for (int k = 1; k <= 5; ++k)
        s += QStringLiteral("\n[[question]]\ntext = \"Q%1\"\noptions = [\"a\", \"b\", \"c\"]\n"
                            "mask = \"0100000\"\nweight = \"1\"\n")
                 .arg(k);
    return s;
}

// A temporary folder with a test.toml in it, deleted together with the object. The checks in the
// constructor are EXPECT_ and not ASSERT_, because a fatal assertion returns from its function and
// a constructor cannot be left that way.
struct Source {
    QTemporaryDir dir;
    explicit Source(const QByteArray& toml) {
        QFile f(dir.filePath(QStringLiteral("test.toml")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(toml);
    }
    // Puts the fixture's 400 by 300 PNG into the folder under the given name, whatever its
    // extension. QFile::copy does not overwrite, so the name must not be taken yet.
    void copyPicture(const QString& name) {
        QFile::copy(fixture("small/pic.png"), dir.filePath(name));
    }
    // Opening with WriteOnly empties an existing file first, so a second call with the same name
    // replaces the contents. The picture test below uses this to swap a picture between two loads.
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Reads the folder afresh at each call, with the loader's default picture check.
    LoadedContent load() { return loadTestSource(dir.path()); }
};

} // namespace

TEST(Loader, MapsTheSourceOntoTheListsRowForRow) {
    const LoadedContent c = loadTestSource(fixture("small"));
    ASSERT_TRUE(c.ok()) << c.faults.value(0).toString().toStdString();
    const ContentStore& s = c.store;
    EXPECT_EQ(s.row(ListName::List_awtori, 0, CodeRow), QStringLiteral("proba"));
    EXPECT_EQ(s.row(ListName::List_awtori, 0, QuestionsRow), QStringLiteral("6"));
    // List 0 of List_awtori describes the whole test, while list 1 holds further lines of which
    // the fixture's first is empty.
    EXPECT_EQ(s.rowCount(ListName::List_awtori, 0), 6);
    EXPECT_EQ(s.row(ListName::List_awtori, 1, 0), QString());
    EXPECT_EQ(s.rowCount(ListName::Distrak, 0), 2);

    // Question 1: help row 0, text row 1; options 1..4, placeholders "5" "6", argument in row 7.
    EXPECT_EQ(s.row(ListName::Text_wyp, 1, 0), QStringLiteral("Помощ към въпрос 1"));
    EXPECT_EQ(s.row(ListName::Text_wyp, 1, 1), QStringLiteral("Колко елемента има {1, 2, 3}?"));
    EXPECT_EQ(s.rows(ListName::Distrak, 1),
              (QStringList{QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                           QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                           QStringLiteral("?")}));
    EXPECT_EQ(s.row(ListName::Text_Opis, 1, 1), QStringLiteral("Верен отговор: 3"));
    // In Otgowori the list index picks the kind of value and the row is the question number: list
    // 0 holds the masks, list 1 the weights. In the text lists it is the other way round, with the
    // question as the index.
    EXPECT_EQ(s.row(ListName::Otgowori, 0, 2), QStringLiteral("1010000"));
    EXPECT_EQ(s.row(ListName::Otgowori, 1, 2), QStringLiteral("2"));
    EXPECT_EQ(s.row(ListName::Text_Opis, 3, 0), QStringLiteral("Друга информация към въпрос 3"));

    // Pictures: flag lists of 25 rows, the start screen row "0", question 1 with its picture.
    EXPECT_EQ(s.rowCount(ListName::GraW_Flags, 0), 25);
    EXPECT_EQ(s.rowCount(ListName::GraO_Flags, 0), 25);
    EXPECT_EQ(s.row(ListName::GraW_Flags, 0, 0), QStringLiteral("0"));
    EXPECT_EQ(s.row(ListName::GraW_Flags, 0, 1), QStringLiteral("1"));
    EXPECT_EQ(s.row(ListName::GraW_Flags, 0, 2), QStringLiteral("0"));
    EXPECT_EQ(s.row(ListName::GraO_Flags, 0, 1), QStringLiteral("0"));
    EXPECT_EQ(s.picture(PictureStore::Test_GraW, 1).size(), QSize(400, 300));
    EXPECT_TRUE(s.picture(PictureStore::Test_GraW, 2).isNull());
    EXPECT_TRUE(s.picture(PictureStore::Test_GraO, 1).isNull());
    // A row past the end of a list reads as an empty string, so callers need not check rowCount
    // first.
    EXPECT_EQ(s.row(ListName::Text_wyp, 1, 99), QString());
}

TEST(Loader, JustificationSlotExistsAlsoForAShortOptionList) {
    // Not const, unlike in the other tests, because setJustification writes into the store.
    LoadedContent c = loadTestSource(fixture("small"));
    ASSERT_TRUE(c.ok());
    ContentStore& s = c.store;
    EXPECT_EQ(s.rowCount(ListName::Distrak, 6), 5); // row 0 and the 4 options only
    EXPECT_EQ(s.row(ListName::Distrak, 6, kJustificationRow), QString());
    // The list of question 6 ends before the justification row, so the store has to lengthen it.
    // Question 1 below already has that row filled, and there the new text must replace the old
    // one without moving the options.
    s.setJustification(6, QStringLiteral("защото 2^3 = 8"));
    EXPECT_EQ(s.row(ListName::Distrak, 6, kJustificationRow), QStringLiteral("защото 2^3 = 8"));
    s.setJustification(1, QStringLiteral("ново"));
    EXPECT_EQ(s.justification(1), QStringLiteral("ново"));
    EXPECT_EQ(s.row(ListName::Distrak, 1, 4), QStringLiteral("4")); // the options are untouched
}

TEST(Loader, MinimalSourceIsValid) {
    Source src(minimalSource().toUtf8());
    const LoadedContent c = src.load();
    EXPECT_TRUE(c.ok()) << c.faults.value(0).toString().toStdString();
}

// The typed view of a question reads what the source wrote, key by key.
TEST(Loader, AQuestionReadsAsItsSourceWroteIt) {
    QString text = minimalSource();
    // The pattern starts with the text of question 2, so it matches just that block. The new block
    // fills the optional keys too, with a different value for each, so a field read from the wrong
    // key would be noticed.
    text.replace(
        QStringLiteral("text = \"Q2\"\noptions = [\"a\", \"b\", \"c\"]\nmask = \"0100000\"\n"
                       "weight = \"1\"\n"),
        QStringLiteral("help = \"H\"\ntext = \"Q2\"\nanswer_help = \"AH\"\n"
                       "options = [\"x\", \"y\", \"z\"]\njustification = \"?\"\n"
                       "info = \"I\"\nexplanation = [\"E1\", \"E2\"]\n"
                       "mask = \"1010001\"\nweight = \"2.5\"\n"));
    Source src(text.toUtf8());
    const LoadedContent c = src.load();
    ASSERT_TRUE(c.ok()) << c.faults.value(0).toString().toStdString();
    const QuestionView q = c.store.question(2);
    EXPECT_EQ(q.help, QStringLiteral("H"));
    EXPECT_EQ(q.text, QStringLiteral("Q2"));
    EXPECT_EQ(q.answerHelp, QStringLiteral("AH"));
    // options counts from 1, as the rows of the list do: the first option "x" is at index 1 and
    // the third, "z", at index 3.
    EXPECT_EQ(q.options[1], QStringLiteral("x"));
    EXPECT_EQ(q.options[3], QStringLiteral("z"));
    EXPECT_EQ(q.info, QStringLiteral("I"));
    EXPECT_EQ(q.explanation, (QStringList{QStringLiteral("E1"), QStringLiteral("E2")}));
    EXPECT_EQ(q.mask, QStringLiteral("1010001"));
    EXPECT_EQ(q.weight, QStringLiteral("2.5"));
    EXPECT_EQ(c.store.justification(2), QStringLiteral("?"));
    // Its neighbour is its own.
    EXPECT_EQ(c.store.question(3).text, QStringLiteral("Q3"));
    // A question without an explanation gives an empty list and not a list with one empty line.
    EXPECT_TRUE(c.store.question(3).explanation.isEmpty());
}

TEST(Loader, TestCodeOfUpToTwentyCharacters) {
    // The code names the test's files; 20 letters, digits, "_" or "-" at most.
    const struct {
        QString code;
        bool ok;
    } cases[] = {
        {QString(20, u'Я'), true},       {QStringLiteral("A_b-9") + QString(15, u'x'), true},
        {QString(21, u'A'), false},      {QString(), false},
        {QStringLiteral("AB.C"), false},
    };
    // The limit counts characters, not bytes: twenty Cyrillic letters take 40 bytes in UTF-8 and
    // still pass. The second code is 5 + 15 = 20 characters, the longest allowed, and one more is
    // refused, as are an empty code and one with a dot.
    for (const auto& c : cases) {
        Source src(minimalSource()
                       .replace(QStringLiteral("code = \"abc\""),
                                QStringLiteral("code = \"%1\"").arg(c.code))
                       .toUtf8());
        const LoadedContent loaded = src.load();
        EXPECT_EQ(loaded.ok(), c.ok) << c.code.toStdString();
        if (!c.ok) {
            ASSERT_EQ(loaded.faults.size(), 1) << c.code.toStdString();
            EXPECT_EQ(loaded.faults[0].line, 5);
            EXPECT_TRUE(loaded.faults[0].message.contains(QStringLiteral("от 1 до 20")));
        }
    }
}

// Each faulty variant replaces one line of the minimal source and must be reported at the right
// line and column with a message naming the fault.
TEST(Loader, ReportsEachFaultWithItsPosition) {
    const struct {
        // May span several lines. That is how a line common to all questions, such as the mask, is
        // tied to one of them through the text line before or after it.
        const char* from;
        const char* to;
        // Both count from 1, and the column is that of the value: in mask = "0100000" the opening
        // quote is the eighth character. A missing key has no value to point at and is placed at
        // 1, 1, where its table begins. An unclosed text is placed just past the end of its line,
        // so subject = "S gives column 13.
        int line, column;
        const char* says;
    } cases[] = {
        {"questions = \"5\"", "questions = \"41\"", 6, 13, "от 5 до 40"},
        {"questions = \"5\"", "questions = \"6\"", 6, 13,
         "тестът обявява 6 въпроса, а са записани 5"},
        {"options = \"3\"", "options = \"7\"", 7, 11, "от 2 до 6"},
        {"code = \"abc\"", "code = \"../x\"", 5, 8, "кодът на теста"},
        {"theme = \"T\"\n", "", 1, 1, "липсва ключът \"theme\""},
        {"text = \"Q2\"", "text = \"Q2\"\ncolour = \"red\"", 17, 10, "непознат ключ \"colour\""},
        {"text = \"Q1\"\noptions = [\"a\", \"b\", \"c\"]",
         "text = \"Q1\"\noptions = [\"a\", \"b\", \"c\", \"d\"]", 11, 11, "има 4 отговора"},
        {"text = \"Q1\"\noptions = [\"a\", \"b\", \"c\"]", "text = \"Q1\"\noptions = [\"a\"]", 11,
         11, "въпрос 1 има 1 отговор, а тестът обявява 3"},
        {"text = \"Q3\"\noptions = [\"a\", \"b\", \"c\"]\nmask = \"0100000\"",
         "text = \"Q3\"\noptions = [\"a\", \"b\", \"c\"]\nmask = \"01000\"", 24, 8, "7 знака"},
        {"text = \"Q3\"\noptions = [\"a\", \"b\", \"c\"]\nmask = \"0100000\"",
         "text = \"Q3\"\noptions = [\"a\", \"b\", \"c\"]\nmask = \"0102000\"", 24, 8, "знак 4"},
        {"text = \"Q3\"\noptions = [\"a\", \"b\", \"c\"]\nmask = \"0100000\"",
         "text = \"Q3\"\noptions = [\"a\", \"b\", \"c\"]\nmask = \"0001000\"", 24, 8, "отговор 4"},
        {"text = \"Q3\"\noptions = [\"a\", \"b\", \"c\"]\nmask = \"0100000\"",
         "text = \"Q3\"\noptions = [\"a\", \"b\", \"c\"]\nmask = \"0000000\"", 24, 8,
         "не отбелязва"},
        {"text = \"Q4\"\noptions = [\"a\", \"b\", \"c\"]\nmask = \"0100000\"\nweight = \"1\"",
         "text = \"Q4\"\noptions = [\"a\", \"b\", \"c\"]\nmask = \"0100000\"\nweight = \"едно\"",
         31, 10, "число"},
        {"weight = \"1\"\n\n[[question]]\ntext = \"Q5\"",
         "weight = \"1\"\npicture_flag = \"x\"\n\n[[question]]\ntext = \"Q5\"", 32, 16, "число"},
        {"weight = \"1\"\n\n[[question]]\ntext = \"Q5\"",
         "weight = \"1\"\npicture_flag = \"1\"\n\n[[question]]\ntext = \"Q5\"", 32, 16,
         "няма картинка"},
        {"weight = \"1\"\n\n[[question]]\ntext = \"Q5\"",
         "weight = \"1\"\npicture = \"none.jpg\"\n\n[[question]]\ntext = \"Q5\"", 32, 11,
         "липсва файлът"},
        {"text = \"Q1\"", "text = [\"Q1\"]", 10, 8, "текст в кавички"},
        {"subject = \"S\"", "subject = \"S", 2, 13, "текстът не е затворен"},
    };
    for (const auto& c : cases) {
        QString text = minimalSource();
        const QString from = QString::fromUtf8(c.from);
        // Stops a case whose pattern no longer occurs in minimalSource; indexOf would give -1 and
        // the replacement below would have no valid place.
        ASSERT_TRUE(text.contains(from)) << c.from;
        // Replaces by position so that one occurrence changes. QString::replace with two texts
        // would change all of them.
        text.replace(text.indexOf(from), from.size(), QString::fromUtf8(c.to));
        Source src(text.toUtf8());
        const LoadedContent loaded = src.load();
        ASSERT_FALSE(loaded.ok()) << c.to;
        // Just the first fault is compared; the number of faults is the subject of the next test.
        const ContentFault& f = loaded.faults.first();
        EXPECT_EQ(f.line, c.line) << c.to << " -> " << f.toString().toStdString();
        EXPECT_EQ(f.column, c.column) << c.to << " -> " << f.toString().toStdString();
        EXPECT_TRUE(f.message.contains(QString::fromUtf8(c.says))) << f.toString().toStdString();
    }
}

TEST(Loader, ReportsEveryFaultNotOnlyTheFirst) {
    QString text = minimalSource();
    // This form of replace changes every occurrence, so all five questions get a weight that is
    // not a number, and five faults are due.
    text.replace(QStringLiteral("weight = \"1\""), QStringLiteral("weight = \"x\""));
    Source src(text.toUtf8());
    EXPECT_EQ(src.load().faults.size(), 5);
}

TEST(Loader, FaultReportEndsWithTheCountInWords) {
    // No [test] table is one fault; a wrong subject and five missing keys are six.
    for (const auto& [source, last] :
         {std::pair<QByteArray, QString>{"", QStringLiteral("1 грешка в t")},
          {"[test]\nsubject = 5\n", QStringLiteral("6 грешки в t")}}) {
        // The noun changes with the count, singular for one fault and plural for six, so both
        // forms are tried. The name given to faultReport ends the line.
        Source src(source);
        const QStringList report = faultReport(src.load(), QStringLiteral("t"));
        EXPECT_EQ(report.last(), last) << report.join(u'\n').toStdString();
    }
}

TEST(Loader, NeverCrashesOnBrokenFiles) {
    QByteArray garbage(4096, '\0');
    // A fixed formula gives the same bytes on every run, so a failure can be repeated. It starts
    // 0, 138, 25 and goes through all values from 0 to 250 before it repeats, since 251 is prime
    // and does not divide 7919.
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 7919) % 251);
    // Well-formed TOML with a very long subject. The table also lacks its other required keys, so
    // a refusal is due whatever the length.
    const QByteArray huge = "[test]\nsubject = \"" + QByteArray(2'000'000, 'x') + "\"\n";
    const QByteArray inputs[] = {QByteArray(),
                                 garbage,
                                 QByteArray("[test]\nsubject = \"\xff\xfe\"\n"),
                                 huge,
                                 QByteArray("[[test]]\n"),
                                 QByteArray("question = 5\n[test]\n")};
    for (const QByteArray& in : inputs) {
        Source src(in);
        EXPECT_FALSE(src.load().ok());
    }
    Source missing("");
    QFile::remove(missing.dir.filePath(QStringLiteral("test.toml")));
    const LoadedContent none = missing.load();
    ASSERT_EQ(none.faults.size(), 1);
    EXPECT_EQ(none.faults[0].line, 0);
}

TEST(Loader, RefusesAPictureThatIsNotAnImage) {
    QString text = minimalSource();
    text.replace(QStringLiteral("text = \"Q2\""),
                 QStringLiteral("text = \"Q2\"\npicture = \"fake.jpg\""));
    Source src(text.toUtf8());
    // The extension is that of a picture but the content is not. The second half of the test turns
    // this round: the content decides, not the name.
    src.writeFile(QStringLiteral("fake.jpg"), "this is no picture");
    const LoadedContent c = src.load();
    ASSERT_EQ(c.faults.size(), 1);
    EXPECT_TRUE(c.faults[0].message.contains(QStringLiteral("не е картинка")))
        << c.faults[0].toString().toStdString();

    text = minimalSource();
    text.replace(QStringLiteral("text = \"Q2\""),
                 QStringLiteral("text = \"Q2\"\npicture = \"real.jpg\""));
    Source ok(text.toUtf8());
    ok.copyPicture(QStringLiteral("real.jpg")); // a PNG under a .jpg name still loads
    EXPECT_TRUE(ok.load().ok());
}

TEST(Loader, PicturesAreKeptCompressedAndDecodedWhenUsed) {
    // Question 2 gets a damaged question picture and question 4 an intact explanation picture.
    // They go to different stores, Test_GraW and Test_GraO, so a mix-up between the two would show
    // as well.
    Source src(minimalSource()
                   .replace(QStringLiteral("text = \"Q2\""),
                            QStringLiteral("text = \"Q2\"\npicture = \"cut.png\""))
                   .replace(QStringLiteral("text = \"Q4\""),
                            QStringLiteral("text = \"Q4\"\nexplanation_picture = \"whole.png\""))
                   .toUtf8());
    QFile whole(fixture("small/pic.png"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    src.writeFile(QStringLiteral("whole.png"), bytes);
    // Half of the file keeps the header, from which the format and size can be read, but loses
    // part of the pixel data. Such a picture passes a check of the header and fails only when
    // decoded.
    src.writeFile(QStringLiteral("cut.png"), bytes.left(bytes.size() / 2)); // header intact

    // The program reads headers only: both load, nothing is decoded yet.
    const LoadedContent c = src.load();
    ASSERT_TRUE(c.ok()) << c.faults.value(0).toString().toStdString();
    const ContentStore& s = c.store;
    EXPECT_TRUE(s.hasPicture(PictureStore::Test_GraW, 2));
    EXPECT_TRUE(s.hasPicture(PictureStore::Test_GraO, 4));
    EXPECT_FALSE(s.hasPicture(PictureStore::Test_GraW, 4));
    // Has to come before picture(), which decodes on first use and changes the answer. Asking
    // hasPicture beforehand does not decode anything.
    EXPECT_FALSE(s.isDecoded(PictureStore::Test_GraO, 4));
    EXPECT_EQ(s.picture(PictureStore::Test_GraO, 4).size(), QSize(400, 300));
    EXPECT_TRUE(s.isDecoded(PictureStore::Test_GraO, 4));
    // Decoding one picture leaves the others as they were.
    EXPECT_FALSE(s.isDecoded(PictureStore::Test_GraW, 2));

    // The program's own test, checked when it was built, keeps the bytes unread.
    src.writeFile(QStringLiteral("cut.png"), "no picture at all");
    // With PictureCheck::None even plain text is accepted as a picture. hasPicture is then true
    // because bytes are there, while picture() gives a null image, so a caller has to be ready for
    // that.
    const LoadedContent trusted = loadTestSource(src.dir.path(), PictureCheck::None);
    ASSERT_TRUE(trusted.ok());
    EXPECT_TRUE(trusted.store.hasPicture(PictureStore::Test_GraW, 2));
    EXPECT_TRUE(trusted.store.picture(PictureStore::Test_GraW, 2).isNull());
    // The same folder under the default check is refused, which shows that the argument made the
    // difference.
    EXPECT_FALSE(src.load().ok());
    // Puts the half picture back, so that the last check meets a valid header with unreadable data
    // behind it and not the plain text from above.
    src.writeFile(QStringLiteral("cut.png"), bytes.left(bytes.size() / 2));

    // The check decodes every picture and names the one that does not decode.
    const LoadedContent checked = loadTestSource(src.dir.path(), PictureCheck::Decode);
    // One fault and not two: the intact picture of question 4 passes the same check.
    ASSERT_EQ(checked.faults.size(), 1);
    EXPECT_TRUE(
        checked.faults[0].message.contains(QStringLiteral("\"cut.png\" не може да бъде прочетена")))
        << checked.faults[0].toString().toStdString();
}
