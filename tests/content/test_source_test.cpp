/*
 * Checks the editable form of a test, TestSource, mostly by taking it round: read TOML into it,
 * write it out, then read or load the result and compare. Reading is lenient and keeps what the
 * file says, while faults in the content come from the loader, which gets the written text through
 * loadSourceFiles. The writer also remembers which question and key each line came from, and that
 * is how a loader fault finds its way back to a field. Questions are indexed from 0 in TestSource
 * but numbered from 1 in the loaded store and in the places, so the tests often pair index k with
 * number k + 1.
 */
#include "content/loader.h"
#include "content/test_source.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace izpit;
using namespace Qt::Literals::StringLiterals;

namespace {

QString folder(const char* name) {
    return QString::fromUtf8(name);
}

// Every list and picture slot the loader fills, side by side.
void expectSameLists(const LoadedContent& a, const LoadedContent& b) {
    // Fatal only for this helper: it returns from here, and the calling test goes on.
    ASSERT_EQ(a.faults.size(), b.faults.size());
    for (ListName list :
         {ListName::List_awtori, ListName::Text_wyp, ListName::Distrak, ListName::Text_Opis,
          ListName::Otgowori, ListName::GraW_Flags, ListName::GraO_Flags}) {
        // Runs through the last slot inclusive, also for lists that use index 0 or 1 alone, so
        // that something written into an unused slot by one of the two loads is found.
        for (int index = 0; index <= kQuestionSlots; ++index)
            EXPECT_EQ(a.store.rows(list, index), b.store.rows(list, index))
                << "list " << static_cast<int>(list) << " (" << index << ")";
    }
    for (PictureStore p : {PictureStore::Test_GraW, PictureStore::Test_GraO})
        for (int k = 0; k <= kQuestionSlots; ++k)
            EXPECT_EQ(a.store.picture(p, k), b.store.picture(p, k)) << k;
}

// The written TOML carries only the names of the pictures, so their bytes are passed on from the
// source beside it.
SourceFiles filesOf(const TestSource& s) {
    return {QStringLiteral("test.toml"), writeTestSource(s).toml, s.pictures};
}

} // namespace

TEST(TestSource, ReadAndWrittenUnchangedGivesTheLoaderTheSameLists) {
    // The first folder is the test embedded as a resource and the second one lies on disk, so both
    // ways of reading are taken.
    for (const char* dir : {":/content", IZPIT_FIXTURES "/small"}) {
        SCOPED_TRACE(dir);
        const ReadSource read = readTestSourceFolder(folder(dir));
        ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
        const LoadedContent original = loadTestSource(folder(dir), PictureCheck::Decode);
        ASSERT_TRUE(original.ok());
        // Decode makes both loads read their pictures in full, so the lists are compared only for
        // sources whose pictures are sound.
        const LoadedContent again = loadSourceFiles(filesOf(read.source), PictureCheck::Decode);
        ASSERT_TRUE(again.ok()) << again.faults.value(0).toString().toStdString();
        expectSameLists(original, again);
        // And a second round changes nothing more.
        EXPECT_EQ(readTestSourceText(writeTestSource(read.source).toml).source.questions,
                  read.source.questions);
    }
}

TEST(TestSource, KeepsWholeLineCommentsWithTheirKeysAndHeaders) {
    // The text sets real comments beside number signs inside quoted strings and inside a
    // multi-line text. Comments that fill a whole line are kept; the one after a list item on the
    // same line is not.
    const QByteArray toml =
        "# Тест за проба\n# втори ред\n\n[test]\nsubject = \"S # не е бележка\"\n"
        "# кодът\ncode = \"A\"\n"
        "remarks = [\n  \"a\", # в списъка\n  \"# и това не е\",\n]\n"
        "\n# ---- 1\n[[question]]\n# за текста\ntext = '''ред\n# не е бележка\n'''\n"
        "mask = \"1000000\"\n";
    const ReadSource read = readTestSourceText(toml);
    ASSERT_TRUE(read.error.isEmpty());
    const TestSource& s = read.source;
    // The blank line before [test] makes these the file's comments and not the table's.
    EXPECT_EQ(s.headerComments, (QStringList{u"# Тест за проба"_s, u"# втори ред"_s}));
    EXPECT_EQ(s.subject, u"S # не е бележка"_s);
    // Comments are stored under the key they stand above. The empty key, used below, is for those
    // above the table header itself.
    EXPECT_EQ(s.comments.value(u"code"_s), QStringList{u"# кодът"_s});
    EXPECT_EQ(s.remarks, (QStringList{u"a"_s, u"# и това не е"_s}));
    ASSERT_EQ(s.questions.size(), 1);
    EXPECT_EQ(s.questions[0].comments.value(u""_s), QStringList{u"# ---- 1"_s});
    EXPECT_EQ(s.questions[0].comments.value(u"text"_s), QStringList{u"# за текста"_s});
    EXPECT_EQ(s.questions[0].comments.value(u"mask"_s), QStringList());
    // A number sign inside a multi-line text is text, even at the start of a line.
    EXPECT_EQ(s.questions[0].text, u"ред\n# не е бележка\n"_s);

    const QString written = QString::fromUtf8(writeTestSource(s).toml);
    EXPECT_TRUE(written.startsWith(u"# Тест за проба\n# втори ред\n\n[test]\n"_s))
        << written.toStdString();
    EXPECT_TRUE(written.contains(u"# кодът\ncode = \"A\"\n"_s));
    EXPECT_TRUE(written.contains(u"# ---- 1\n[[question]]\n"_s));
    // The multi-line text comes back on one line with its line breaks escaped. The value is the
    // same though the file looks different, which is why the next check compares two written files
    // and not the written one with the input.
    EXPECT_TRUE(written.contains(u"# за текста\ntext = \"ред\\n# не е бележка\\n\"\n"_s));
    // Written again, nothing moves.
    const QByteArray once = writeTestSource(s).toml;
    EXPECT_EQ(writeTestSource(readTestSourceText(once).source).toml, once);
}

// Found by fuzzing (fuzz/test_source_fuzz.cpp): a comment went with the wrong question when a
// [[question]] came before [test] or there was no [test], and one above a [test] that was not
// the first table came back as the file's header comment once saved.
TEST(TestSource, CommentsStayWithTheirTableWhereverTheTablesStand) {
    using Comments = QMap<QString, QStringList>;
    // A comment belongs to the table or key that follows it. Only a block at the top of the file,
    // set off by a blank line before [test], is the file's own: "# h" in the last case is, "# t"
    // is not, and neither is "# a" directly above a first [[question]].
    const struct {
        const char* name;
        QByteArray toml;
        QStringList header;
        Comments test;
        QList<Comments> questions;
    } cases[] = {
        {"a question before [test]",
         "[[question]]\n# a\ntext = \"x\"\n[test]\n# b\ncode = \"A\"\n[[question]]\n# c\n"
         "text = \"y\"\n",
         {},
         {{u"code"_s, {u"# b"_s}}},
         {{{u"text"_s, {u"# a"_s}}}, {{u"text"_s, {u"# c"_s}}}}},
        {"no [test]", "# a\n[[question]]\ntext = \"x\"\n", {}, {}, {{{u""_s, {u"# a"_s}}}}},
        {"[test] after a question",
         "[[question]]\ntext = \"x\"\n# t\n[test]\ncode = \"A\"\n",
         {},
         {{u""_s, {u"# t"_s}}},
         QList<Comments>{Comments()}},
        // As the writer puts them: the file's comments, a blank line, then [test]'s.
        {"the file's and [test]'s",
         "# h\n\n# t\n[test]\ncode = \"A\"\n",
         {u"# h"_s},
         {{u""_s, {u"# t"_s}}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadSource read = readTestSourceText(c.toml);
        ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
        EXPECT_EQ(read.source.headerComments, c.header);
        EXPECT_EQ(read.source.comments, c.test);
        // Fatal, because the loop below indexes the questions that were read by the expected
        // count.
        ASSERT_EQ(read.source.questions.size(), c.questions.size());
        for (qsizetype k = 0; k < c.questions.size(); ++k)
            EXPECT_EQ(read.source.questions[k].comments, c.questions[k]) << k + 1;
        // Saved and opened again, every comment is where it was.
        const ReadSource again = readTestSourceText(writeTestSource(read.source).toml);
        // The positions are compared by meaning, not by line: the writer may order the tables in
        // its own way as long as each comment is found under the same table and key.
        EXPECT_EQ(again.source.headerComments, c.header);
        EXPECT_EQ(again.source.comments, c.test);
        EXPECT_EQ(again.source.questions, read.source.questions);
    }
}

TEST(TestSource, WritesEveryCharacterSoThatItReadsBack) {
    TestSource s = newTestSource();
    // A quote, a backslash and control characters have to be escaped in a TOML basic string; left
    // raw, they would end the text early or make the file invalid.
    const QString hard =
        QStringLiteral("кавички \" наклонена \\ табулация \t нов\nред \x01 \x7f край");
    s.theme = hard;
    // Here options count from 0, so this is the second option. In the store's view of a question
    // the same option has index 2.
    s.questions[0].options[1] = hard;
    // The empty second line must survive too; a writer that left out empty items would shorten the
    // list.
    s.questions[2].explanation = {hard, QString()};
    // A text that begins with U+FEFF, as a GIFT line after a second BOM: fuzz/bank_gift found it
    // lost once saved and read, by the editor and by the program alike.
    s.questions[3].text = QStringLiteral("\uFEFFначало");
    const WrittenSource written = writeTestSource(s);
    const ReadSource back = readTestSourceText(written.toml);
    ASSERT_TRUE(back.error.isEmpty()) << back.error.toStdString();
    EXPECT_EQ(back.source, s);
    // Index 3 here is question 4 in the store. The masks of a new test mark nothing, so this load
    // reports faults, but the texts are filled in all the same and can be compared.
    EXPECT_EQ(loadSourceFiles({u"test.toml"_s, written.toml, {}}).store.question(4).text,
              s.questions[3].text);
}

TEST(TestSource, ReadsNumbersWrittenWithoutQuotesAsTheirText) {
    const ReadSource r = readTestSourceText(
        "[test]\nquestions = 5\noptions = 4\n[[question]]\nweight = 2\nmask = \"1\"\n"
        "[[question]]\nweight = 1.5\n");
    ASSERT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.source.questionCount, QStringLiteral("5"));
    // The count is kept as text, as the file had it, and options() turns it into a number.
    EXPECT_EQ(r.source.options(), 4);
    EXPECT_EQ(r.source.questions[0].weight, QStringLiteral("2"));
    EXPECT_EQ(r.source.questions[1].weight, QStringLiteral("1.5"));
}

TEST(TestSource, SaysWhereAFileIsNotToml) {
    const ReadSource r = readTestSourceText("[test]\ncode = \"A\n");
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("test.toml:2:"))) << r.error.toStdString();
}

TEST(TestSource, TicksAndTheArgumentDigitWriteTheMask) {
    SourceQuestion q;
    q.mask = QStringLiteral("001000"); // six digits are allowed
    EXPECT_TRUE(q.isRight(3));
    EXPECT_FALSE(q.alwaysArgument());
    // The six-digit mask is first filled up to seven: "001000" becomes "0010000", and the fifth
    // digit then gives "0010100".
    q.setRight(5, true);
    EXPECT_EQ(q.mask, QStringLiteral("0010100"));
    EXPECT_EQ(q.rightCount(), 2);
    q.setAlwaysArgument(true);
    EXPECT_EQ(q.mask, QStringLiteral("0010101"));
    q.mask = QStringLiteral("1000009"); // a digit a file had stays while the box is unchanged
    // The 9 already counts as set, so setting it again changes nothing and the file's digit stays.
    // Clearing it below writes a plain 0.
    q.setAlwaysArgument(true);
    EXPECT_EQ(q.mask, QStringLiteral("1000009"));
    q.setAlwaysArgument(false);
    EXPECT_EQ(q.mask, QStringLiteral("1000000"));
    // Positions 0 and 7 are not options and are ignored. The seventh digit is the argument's and
    // changes only through setAlwaysArgument.
    q.setRight(0, true);
    q.setRight(7, true);
    EXPECT_EQ(q.mask, QStringLiteral("1000000"));
}

TEST(TestSource, ChangingTheNumberOfOptionsKeepsTextsAndDropsTicksBeyondIt) {
    TestSource s = newTestSource();
    s.questions[0].options = {u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    s.questions[0].setRight(4, true);
    s.questions[0].setRight(1, true);
    // Drops the text "d" and its tick together: the mask goes from "1001000" to "1000000". A tick
    // left behind would mark an option that is no longer there, which the loader reports as a
    // fault.
    s.setOptions(3);
    EXPECT_EQ(s.questions[0].options, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(s.questions[0].mask, u"1000000"_s);
    // A count above 6 is taken as 6, and the questions' option lists grow to match it.
    s.setOptions(9);
    EXPECT_EQ(s.options(), 6);
    EXPECT_EQ(s.questions[1].options.size(), 6);
}

TEST(TestSource, EveryLineNamesTheFieldItWasWrittenFrom) {
    TestSource s = readTestSourceFolder(folder(IZPIT_FIXTURES "/small")).source;
    s.questions[1].mask = QStringLiteral("0000000"); // no right answer
    s.questions[3].weight = QStringLiteral("много"); // not a number
    // Three items, the last one long, so that the place of a single list item can be looked up
    // further down. It is no fault, so it does not appear among the places.
    s.questions[4].explanation = {u"a"_s, u"b"_s, QString(70, u'x')};
    s.code = u"a b"_s;
    const WrittenSource w = writeTestSource(s);
    const LoadedContent c = loadSourceFiles({u"test.toml"_s, w.toml, s.pictures});
    QList<std::pair<int, QString>> places;
    // Goes from the line of each fault back to the field it was written from. Question 0 stands
    // for the [test] table, and questions[1] is question 2.
    for (const ContentFault& f : c.faults) {
        const SourcePlace p = w.place(f.line);
        places.append({p.question, p.key});
    }
    EXPECT_EQ(places,
              (QList<std::pair<int, QString>>{{0, u"code"_s}, {2, u"mask"_s}, {4, u"weight"_s}}));
    const QStringList lines = QString::fromUtf8(w.toml).split(u'\n');
    // Finds the third item on a line of its own. The index counts from 0 and lines from 1, hence
    // the + 1 in the calls below, while item counts from 0 again, so the third one is 2.
    const qsizetype third = lines.indexOf(QStringLiteral("  \"%1\",").arg(QString(70, u'x')));
    ASSERT_GE(third, 0);
    EXPECT_EQ(w.place(static_cast<int>(third) + 1).item, 2);
    EXPECT_EQ(w.place(static_cast<int>(third) + 1).question, 5);
}

TEST(TestSource, ANewTestIsFiveEmptyQuestionsThatTheCheckAsksToFill) {
    const TestSource s = newTestSource();
    const WrittenSource w = writeTestSource(s);
    const LoadedContent c = loadSourceFiles({u"test.toml"_s, w.toml, {}});
    // Only the missing right answers are faults: the rest is well formed.
    ASSERT_EQ(c.faults.size(), 5);
    for (const ContentFault& f : c.faults)
        EXPECT_EQ(w.place(f.line).key, QStringLiteral("mask"));
}

// The pictures a test names are read from its own folder only, and only up to the size a
// picture may have.
TEST(TestSource, ReadsOnlyThePicturesOfItsFolderUpToTheLimit) {
    // The test's folder is one level down, so that a picture can lie outside it and still be in a
    // place the test controls. The names that lead to x.png there, or into a subfolder, must not
    // be read.
    QTemporaryDir root;
    const QString dir = root.path() + u"/t"_s;
    ASSERT_TRUE(QDir().mkpath(dir + u"/sub"_s));
    // Gives the file its exact size after the first bytes of a PNG. None of these could be
    // decoded, so a file that is read shows that this step looks at size and place, not at the
    // image. A failed assertion inside leaves only the lambda.
    auto file = [](const QString& path, qint64 size) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG");
        ASSERT_TRUE(f.resize(size));
    };
    // The limit is inclusive: a file of exactly kMaxSourceBytes is read, one byte more is not.
    file(dir + u"/limit.png"_s, kMaxSourceBytes);
    file(dir + u"/over.png"_s, kMaxSourceBytes + 1);
    file(dir + u"/small.png"_s, 10);
    file(dir + u"/.hidden.png"_s, 10);
    file(dir + u"/sub/x.png"_s, 10);
    file(root.path() + u"/x.png"_s, 10);
    const struct {
        QString name;
        qint64 size; // -1: not read
    } cases[] = {
        {u"limit.png"_s, kMaxSourceBytes},
        {u"over.png"_s, -1},
        {u"SMALL.PNG"_s, 10}, // a name in another letter case is the same file
        {u"none.png"_s, -1},
        {u".hidden.png"_s, -1},
        {u"sub/x.png"_s, -1},
        {u"../x.png"_s, -1},
        {u"..\\x.png"_s, -1},
        {root.path() + u"/x.png"_s, -1},
        {u"C:x.png"_s, -1},
    };
    QByteArray toml = "[test]\ncode = \"A\"\nstart_picture = \"small.png\"\n";
    // A backslash starts an escape in a TOML basic string, so it is doubled to arrive in the name
    // as one character.
    for (const auto& c : cases)
        toml += "[[question]]\npicture = \"" + c.name.toUtf8().replace("\\", "\\\\") +
                "\"\nexplanation_picture = \"small.png\"\n";
    {
        // The inner block closes the file, and so writes out its buffer, before the folder is
        // read.
        QFile f(dir + u"/test.toml"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(toml);
    }
    const ReadSource read = readTestSourceFolder(dir);
    // A picture that cannot be taken is no error of reading; it is just absent from pictures.
    ASSERT_EQ(read.error, QString());
    ASSERT_EQ(read.source.questions.size(), std::size(cases));
    for (qsizetype i = 0; i < read.source.questions.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name.toStdString());
        // The name stays in the question even when its file was not read, so saving the test does
        // not lose it.
        EXPECT_EQ(read.source.questions[i].picture, c.name);
        // Pictures are stored under the name as the test writes it, so "SMALL.PNG" and "small.png"
        // are two entries with the bytes of one file.
        EXPECT_EQ(read.source.pictures.contains(c.name), c.size >= 0);
        if (c.size >= 0) {
            EXPECT_EQ(read.source.pictures.value(c.name).size(), c.size);
        }
    }
    EXPECT_EQ(read.source.startPicture, u"small.png"_s);
    EXPECT_EQ(read.source.pictures.value(u"small.png"_s).size(), 10);
}

TEST(TestSource, TakesEachKindOfValueAsText) {
    const struct {
        QByteArray toml;
        QString weight;
        QStringList options;
    } cases[] = {
        {"weight = true\noptions = [\"a\", 2, 1.5, false]",
         u"1"_s,
         {u"a"_s, u"2"_s, u"1.5"_s, u"0"_s}},
        {"weight = false\noptions = \"само един\"", u"0"_s, {u"само един"_s}},
        {"weight = [1]\noptions = [[\"a\"], {x = 1}]", QString(), {QString(), QString()}},
        {"weight = 2024-01-01\noptions = 3", QString(), {u"3"_s}},
    };
    // Booleans become "1" and "0", and a single value where a list is expected becomes a list of
    // one. An array, a table or a date has no text and gives an empty one; inside a list it still
    // keeps its position, so [["a"], {x = 1}] reads as two empty options.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toml.toStdString());
        const ReadSource r =
            readTestSourceText("[test]\ncode = \"A\"\n[[question]]\n" + c.toml + "\n");
        ASSERT_EQ(r.error, QString());
        ASSERT_EQ(r.source.questions.size(), 1);
        EXPECT_EQ(r.source.questions[0].weight, c.weight);
        EXPECT_EQ(r.source.questions[0].options, c.options);
    }
    // A question that is not a table is no question; a [test] that is not a table gives nothing.
    const ReadSource odd = readTestSourceText("test = 1\nquestion = [1, \"a\"]\n");
    // The file is valid TOML, so there is no error even though nothing usable is in it.
    ASSERT_EQ(odd.error, QString());
    EXPECT_TRUE(odd.source.questions.isEmpty());
    EXPECT_EQ(odd.source.code, QString());
}
