// Question banks into test sources: each format's rules, the encodings and line ends, and what
// the report says about every question left out or changed.
#include "bank/formats.h"
#include "bank/import.h"
#include "bank/text.h"
#include "content/loader.h"
#include "lang/cp1251.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace izpit;
using namespace Qt::Literals::StringLiterals;

namespace {

// EXPECT is used because ASSERT makes its function return void and so cannot stand in one with a
// result. A file that does not open records a failure under its name, and the caller goes on with
// an empty array, since readAll gives nothing from a closed file.
QByteArray fixture(const QString& name) {
    QFile f(QStringLiteral(IZPIT_FIXTURES "/import/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

ImportResult importFixture(const QString& name) {
    ImportSettings settings;
    settings.name = name.section(u'.', 0, 0);
    return importBank(fixture(name), settings);
}

// The imported test written out and read back by the loader, as izpit-content check reads it.
struct Written {
    // QTemporaryDir deletes its folder when destroyed, so the folder lives as long as the content
    // loaded from it. Members go in reverse order, which drops the content before the folder.
    QTemporaryDir dir;
    LoadedContent content;
};

// Writes into a new empty folder without force, then loads it with the pictures decoded. An empty
// string from writeSourceFolder means success, and each fault of the loader becomes a test failure
// here, so callers need not look at the faults themselves and can compare the store at once.
std::unique_ptr<Written> written(const ImportResult& r) {
    auto w = std::make_unique<Written>();
    EXPECT_EQ(writeSourceFolder(r.source, w->dir.path(), false), QString());
    w->content = loadTestSource(w->dir.path(), PictureCheck::Decode);
    for (const ContentFault& f : w->content.faults)
        ADD_FAILURE() << f.toString().toStdString();
    return w;
}

// The whole report as one string, for the message of a failed check. The argument is the label
// that the report puts before the format in its first line.
QString faultsOf(const ImportResult& r) {
    return r.report(u"ф"_s).join(u'\n');
}

} // namespace

TEST(BankText, RecognisesTheEncodingAndRefusesToGuess) {
    // The sample mixes Cyrillic with low and high quotes, a dash and the number sign, which
    // Windows-1251 has too, so one text can go through each encoding and come back equal. Its CR
    // LF must also survive: decoding leaves line ends alone, and splitting them is the work of
    // bankLines.
    const QString text = u"Въпрос: „Кое е вярно?“ – отговор №1\r\nвтори ред"_s;
    // encode returns a light object that refers to the encoder and converts when read. The
    // explicit QByteArray makes the bytes while the encoder still exists; with a deduced return
    // type the lambda would otherwise hand out a reference to a dead local.
    auto utf16 = [&](QStringConverter::Encoding e) {
        QStringEncoder encoder(e, QStringConverter::Flag::WriteBom);
        return QByteArray(encoder.encode(text));
    };
    // The bytes with zeros are made by putting a zero for each 0xD0, a common first byte of
    // Cyrillic in UTF-8, so that they look like UTF-16 without its mark. The size 1 is passed
    // there because a zero would end a C string at length 0. 0x98 has no character in Windows-1251
    // and cannot begin one in UTF-8, so that case fits neither encoding.
    const struct {
        const char* name;
        QByteArray bytes;
        QString encoding; // empty: refused
    } cases[] = {
        {"UTF-8", text.toUtf8(), u"UTF-8"_s},
        {"UTF-8 BOM", "\xEF\xBB\xBF" + text.toUtf8(), u"UTF-8 с BOM"_s},
        {"UTF-16 LE", utf16(QStringConverter::Utf16LE), u"UTF-16 LE с BOM"_s},
        {"UTF-16 BE", utf16(QStringConverter::Utf16BE), u"UTF-16 BE с BOM"_s},
        {"1251", encode1251(text), u"Windows-1251"_s},
        // KOI8-R "привет, ПРИВЕТ": small letters where 1251 has capitals.
        {"KOI8-R", QByteArray("\xD0\xD2\xC9\xD7\xC5\xD4, \xF0\xF2\xE9\xF7\xE5\xF4 \xD0\xD2"), {}},
        {"UTF-16 without BOM", text.toUtf8().replace("\xD0", QByteArray("\0", 1)), {}},
        {"byte 0x98", QByteArray("\x98\xE0\xE1\xE2"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BankText t = decodeBankText(c.bytes);
        EXPECT_EQ(t.encoding, c.encoding);
        // A refusal must give a reason and no text at all, so that no half-decoded text can reach
        // the readers; a success must give the exact text and no reason.
        if (c.encoding.isEmpty()) {
            EXPECT_FALSE(t.fault.isEmpty());
            EXPECT_TRUE(t.text.isEmpty());
        } else {
            EXPECT_EQ(t.fault, QString());
            EXPECT_EQ(t.text, text);
        }
    }
    // CR LF is one line end, and so is a CR or an LF alone; the end after d opens no further empty
    // line. Two CR in a row are two ends, so the second check expects an empty line between a and
    // b. The line numbers in the reports depend on this way of counting.
    EXPECT_EQ(bankLines(u"a\r\nb\rc\nd\r\n"_s), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
    EXPECT_EQ(bankLines(u"a\r\rb"_s), (QStringList{u"a"_s, QString(), u"b"_s}));
}

TEST(BankText, HtmlBecomesPlainLines) {
    // White space in the source folds to one space, while block ends, br and hr make lines and
    // table cells are parted by a space. Blank lines survive inside the text but not at its ends:
    // a, two breaks, c keeps a gap, yet a followed by two breaks is just a. A comment or script
    // left open takes the rest with it, but an unclosed tag stays as text. References that are
    // unknown, lack a semicolon, or stand for zero or a character above U+FFFF stay as written.
    const struct {
        QString html, plain;
    } cases[] = {
        {u"<p>Първи</p><p>втори</p>"_s, u"Първи\nвтори"_s},
        {u"a<br>b<br/><br />c"_s, u"a\nb\n\nc"_s},
        {u"  много\n   интервали\tи  редове  "_s, u"много интервали и редове"_s},
        {u"A&nbsp;&lt;&nbsp;B &amp; C&gt;D &#8470;1 &#x2208; &laquo;x&raquo; &bogus;"_s,
         u"A < B & C>D №1 ∈ «x» &bogus;"_s},
        {u"<b>удебелен</b> и <span style=\"x\">обикновен</span>"_s, u"удебелен и обикновен"_s},
        {u"<ul><li>едно</li><li>две</li></ul>"_s, u"едно\nдве"_s},
        {u"текст<script>alert(1)</script><!-- бележка --> край"_s, u"текст край"_s},
        // A "<" that opens no tag is text.
        {u"2 < 3 и a<b"_s, u"2 < 3 и a<b"_s},
        {u"<p>&nbsp;</p><p>след празен ред</p>"_s, u"след празен ред"_s},
        {u"<table><tr><td>a</td><th>b</th></tr><tr><td>c</td></tr></table>"_s, u"a b\nc"_s},
        {u"<STYLE>p {}</STYLE>стил<br>a<hr>b"_s, u"стил\na\nb"_s},
        {u"преди<!-- без край"_s, u"преди"_s},
        {u"преди<script>без край"_s, u"преди"_s},
        {u"&#x1F600; &#0; &amp &verylongname; &#65;&#x42;"_s,
         u"&#x1F600; &#0; &amp &verylongname; AB"_s},
        {u"a&nbsp;&nbsp;b&shy;c"_s, u"a  b\u00ADc"_s},
        {u"<br>a<br><br>"_s, u"a"_s},
        {u"a <b незатворен"_s, u"a <b незатворен"_s},
        {u"<P CLASS=x>Главни</P><Div>букви</Div>"_s, u"Главни\nбукви"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html.toStdString());
        EXPECT_EQ(plainFromHtml(c.html), c.plain);
    }
    // Going to HTML and back must change nothing, so htmlFromPlain has to protect what
    // plainFromHtml would fold or decode: the double space and blank line of the first text, its
    // ampersand and angle brackets, and the written-out ampersand reference of the last, which
    // would otherwise come back as a bare ampersand.
    for (const QString& text : {u"a  b & <c>\n\nd"_s, u"едно\nдве"_s, u"x &amp; y"_s})
        EXPECT_EQ(plainFromHtml(htmlFromPlain(text)), text) << text.toStdString();
}

TEST(BankText, RecognisesTheFormatByItsContent) {
    // Recognition looks at the content alone. A CSV header needs a question column and an answer
    // column, so the header without the second is not recognised. Aiken needs option lines as well
    // as its answer line. GIFT needs a name, a category or an open brace with an answer in it:
    // plain braces and escaped ones do not count. Leading blanks, quotes round the headings and
    // the case of letters make no difference.
    const struct {
        QString text;
        std::optional<BankFormat> format;
    } cases[] = {
        {u"\n  <?xml version=\"1.0\"?><quiz/>"_s, BankFormat::Moodle},
        {u"<quiz></quiz>"_s, BankFormat::Moodle},
        {u"\n\"Въпрос\";А;Б;\"Верен\"\nx;y;z;А"_s, BankFormat::Csv},
        {u"Question,A,B,Correct\n"_s, BankFormat::Csv},
        {u"ВЪПРОС\tа\tб\tВерни\n"_s, BankFormat::Csv},
        {u"Въпрос?\nA) да\nB) не\nANSWER: A\n"_s, BankFormat::Aiken},
        {u"Въпрос?\nА. да\nБ. не\n  отговор : А\n"_s, BankFormat::Aiken},
        {u"Въпрос?{=да ~не}"_s, BankFormat::Gift},
        {u"Колко? {=4}"_s, BankFormat::Gift},
        {u"::име:: само описание"_s, BankFormat::Gift},
        {u"// коментар\n$CATEGORY: x\n"_s, BankFormat::Gift},
        {u"Въпрос;А;Б\nx;y;z\n"_s, std::nullopt},
        {u"ANSWER: A\n"_s, std::nullopt},
        {u"Скоби {без отговори} и \\{=не\\}"_s, std::nullopt},
        {u"Просто текст."_s, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(recogniseBankFormat(c.text), c.format);
    }
}

TEST(BankImport, EachFixtureGivesATestTheLoaderAccepts) {
    // The options column is the common number of options in the finished test, and changed counts
    // questions. For aiken.txt the test takes 6 options: five questions have fewer and get empty
    // ones, and one has seven and loses one, which makes 6 changed of 6 imported.
    const struct {
        QString file;
        BankFormat format;
        QString encoding;
        int imported, skipped, changed, options;
        QString theme;
    } cases[] = {
        {u"bank.xml"_s, BankFormat::Moodle, u"UTF-8, редове LF"_s, 6, 3, 4, 4, u"Множества"_s},
        {u"bank.gift"_s, BankFormat::Gift, u"UTF-8, редове LF"_s, 5, 7, 1, 4, u"Логика"_s},
        {u"aiken.txt"_s, BankFormat::Aiken, u"UTF-8, редове LF"_s, 6, 1, 6, 6, u"aiken"_s},
        {u"aiken-1251-cr.txt"_s, BankFormat::Aiken, u"Windows-1251, редове CR"_s, 5, 0, 0, 4,
         u"aiken-1251-cr"_s},
        {u"bank-semicolon.csv"_s, BankFormat::Csv, u"UTF-8 с BOM, редове CR LF"_s, 5, 4, 2, 4,
         u"bank-semicolon"_s},
        {u"bank-comma-utf16.csv"_s, BankFormat::Csv, u"UTF-16 LE с BOM, редове LF"_s, 5, 1, 0, 3,
         u"bank-comma-utf16"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const ImportResult r = importFixture(c.file);
        // Nothing after this has a meaning when the file was refused, so the test stops here
        // instead of adding failures that follow from the first.
        ASSERT_EQ(r.fault, QString());
        EXPECT_EQ(r.format, c.format);
        EXPECT_EQ(r.encoding, c.encoding);
        EXPECT_EQ(r.imported, c.imported) << faultsOf(r).toStdString();
        EXPECT_EQ(r.skipped(), c.skipped) << faultsOf(r).toStdString();
        EXPECT_EQ(r.changed(), c.changed) << faultsOf(r).toStdString();
        EXPECT_EQ(r.source.theme, c.theme);
        const auto w = written(r);
        const ContentStore& s = w->content.store;
        // The store keeps its rows as text, so the counts are turned into strings before
        // comparing. They are read from the folder written out, which checks that the writer and
        // the loader agree with the importer's own count.
        EXPECT_EQ(s.row(ListName::List_awtori, 0, QuestionsRow), QString::number(c.imported));
        EXPECT_EQ(s.row(ListName::List_awtori, 0, OptionsRow), QString::number(c.options));
        // Told to, the reader takes the same file alike.
        ImportSettings told;
        // Naming the format takes the place of recognising it. The second import must give the
        // same questions, so recognition may choose a reader but must not affect what that reader
        // does.
        told.format = c.format;
        told.name = r.source.theme;
        EXPECT_EQ(importBank(fixture(c.file), told).source.questions, r.source.questions);
    }
}

TEST(BankImport, MoodleQuestionsAsTheLoaderReadsThem) {
    const ImportResult r = importFixture(u"bank.xml"_s);
    const auto w = written(r);
    const ContentStore& s = w->content.store;
    // Expected values are rows of the loaded store, not fields of the import result, so each
    // passes through the importer, the writer and the loader. Questions are numbered from 1 here,
    // and this k is the index in each list and picture store below.
    const struct {
        int k;
        QStringList textRows;    // Text_wyp(k): help, text
        QStringList optionRows;  // Distrak(k): answer help, options (and the argument slot)
        QStringList explanation; // Text_Opis(k) from row 1
        // The mask has seven digits. The first six stand for the option slots, with 1 for a right
        // one, so 1010000 marks the first and the third; the last belongs to the argument slot and
        // is 0 in these questions. The weight is compared as text, which keeps 2 and 1.5 exact.
        QString mask, weight;
        QSize picture, explanationPicture;
    } cases[] = {
        {1,
         {QString(), u"Кое е вярно за A & B,\nако A < B?\nИзбери един отговор."_s},
         {QString(), u"A = B"_s, u"A ≠ B"_s, u"A > B"_s, u"не може да се каже"_s},
         {u"Сравнението «<» е строго."_s},
         u"0100000"_s,
         u"2"_s,
         {},
         {}},
        {2,
         {u"Погледни рисунката."_s, u"Какъв цвят е кръгът?"_s},
         {QString(), u"червен"_s, u"син"_s, u"зелен"_s, u"жълт"_s},
         {u"Отговор А: Да, червен."_s, u"Отговор Б: Синият е друг."_s},
         u"1000000"_s,
         u"1"_s,
         {8, 6},
         {}},
        {3,
         {QString(), u"Кои числа са четни?"_s},
         {QString(), u"2"_s, u"3"_s, u"4"_s, u"5"_s},
         {u"Четните се делят на 2."_s},
         u"1010000"_s,
         u"1"_s,
         {},
         {5, 4}},
        {4,
         {QString(), u"Какъв цвят е квадратът?"_s},
         {QString(), u"червен"_s, u"син"_s, u"зелен"_s, QString()},
         {},
         u"0100000"_s,
         u"1"_s,
         {6, 6},
         {}},
        {5,
         {QString(), u"Колко елемента има {1, 2, 2, 3}?\nПомисли за повторенията."_s},
         {QString(), u"3"_s, u"4"_s, u"2"_s, u"1"_s},
         {},
         u"1000000"_s,
         u"1"_s,
         {},
         {}},
        {6,
         {u"Сечението съдържа общите елементи."_s, u"Кое е сечението на {1, 2} и {2, 3}?"_s},
         {u"Само един отговор е множество с един елемент."_s, u"{2}"_s, u"{1, 2, 3}"_s, u"{1, 3}"_s,
          QString()},
         {},
         u"1000000"_s,
         u"1.5"_s,
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(s.rows(ListName::Text_wyp, c.k), c.textRows);
        // Row 0 is the help to the answers and rows 1 to 4 are the options, as this test has four
        // to a question. Question 4 has three answers of its own, so its fourth row is empty. Row
        // 7, the argument slot, is checked apart and holds a question mark.
        EXPECT_EQ(s.rows(ListName::Distrak, c.k).mid(0, 5), c.optionRows);
        EXPECT_EQ(s.rows(ListName::Distrak, c.k).value(7), u"?"_s);
        EXPECT_EQ(s.rows(ListName::Text_Opis, c.k).mid(1), c.explanation);
        EXPECT_EQ(s.row(ListName::Otgowori, 0, c.k), c.mask);
        EXPECT_EQ(s.row(ListName::Otgowori, 1, c.k), c.weight);
        // A null QImage reports a size of 0 by 0, while a default QSize is -1 by -1. Mapping the
        // null image to the default lets an empty entry in the table stand for no picture.
        auto size = [&](PictureStore p) {
            const QImage& image = s.picture(p, c.k);
            return image.isNull() ? QSize() : image.size();
        };
        EXPECT_EQ(size(PictureStore::Test_GraW), c.picture);
        EXPECT_EQ(size(PictureStore::Test_GraO), c.explanationPicture);
    }
}

TEST(BankImport, GiftEscapesWeightsAndFeedback) {
    const ImportResult r = importFixture(u"bank.gift"_s);
    // The expected strings show GIFT after its escapes are gone: the first question and its first
    // option hold the marks ~ = # { } : and the backslash as plain characters. Where the answers
    // stood inside a sentence, five underscores mark the gap. The explanation has the general
    // feedback first, one entry to a line, then the feedback to single answers under their
    // Cyrillic letters, so the note on the third option begins with В.
    const struct {
        QString text;
        QStringList options;
        QString mask;
        QStringList explanation;
    } cases[] = {
        {u"Кой запис съдържа знаците ~ = # { } : и \\?"_s,
         {u"a~b=c # {d} e:f \\ g"_s, u"нито един"_s, u"само { }"_s, u"само :"_s},
         u"1000000"_s,
         {}},
        {u"Първи ред\nвтори ред"_s,
         {u"да"_s, u"не"_s, u"може би"_s, u"никога"_s},
         u"1000000"_s,
         {}},
        {u"Кои са прости числа?"_s,
         {u"2"_s, u"3"_s, u"4"_s, u"6"_s},
         u"1100000"_s,
         {u"Простите числа имат"_s, u"точно два делителя."_s, u"Отговор А: Да, 2 е просто."_s,
          u"Отговор В: Не: 4 = 2·2."_s}},
        {u"Вярно ли е, че 2 < 3?"_s,
         {u"вярно"_s, u"невярно"_s, u"не се знае"_s, u"зависи"_s},
         u"1000000"_s,
         {}},
        {u"Множеството _____ е празно."_s, {u"A"_s, u"B"_s, u"C"_s, u"D"_s}, u"0010000"_s, {}},
    };
    // The loop below indexes by the table, so a different number of questions must stop the test
    // before it reads past the end.
    ASSERT_EQ(r.source.questions.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i + 1);
        const SourceQuestion& q = r.source.questions[static_cast<qsizetype>(i)];
        EXPECT_EQ(q.text, cases[i].text);
        EXPECT_EQ(q.options, cases[i].options);
        EXPECT_EQ(q.mask, cases[i].mask);
        EXPECT_EQ(q.explanation, cases[i].explanation);
    }
}

TEST(BankImport, AikenTakesLettersOfBothAlphabets) {
    const ImportResult r = importFixture(u"aiken.txt"_s);
    // Letters are matched by alphabet and look before position, and the masks show the outcome.
    // The filled column counts options that came from the file; the test pads the others, since
    // its questions share one number of options.
    const struct {
        QString text;
        QString mask;
        qsizetype filled; // options with text; the rest are added empty
    } cases[] = {
        {u"Коя буква е първа в българската азбука?"_s, u"1000000"_s, 4},
        // Latin B in a question lettered in Cyrillic means the Cyrillic В: the third.
        {u"Кой е третият отговор?"_s, u"0010000"_s, 4},
        // Cyrillic В in a question lettered in Latin means B: the second.
        {u"Which planet is the largest?"_s, u"0100000"_s, 4},
        // Seven options: the last wrong one goes, the right C stays.
        {u"Кое число е нечетно?"_s, u"0010000"_s, 6},
        {u"Кратък въпрос с три отговора"_s, u"0100000"_s, 3},
        {u"Последен въпрос"_s, u"0100000"_s, 2},
    };
    ASSERT_EQ(r.source.questions.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i + 1);
        const SourceQuestion& q = r.source.questions[static_cast<qsizetype>(i)];
        EXPECT_EQ(q.text, cases[i].text);
        EXPECT_EQ(q.mask, cases[i].mask);
        // Each question ends with six options, the largest number found in this file after
        // trimming. Subtracting the empty ones gives what the file supplied: the fifth question
        // has 6 - 3 = 3.
        EXPECT_EQ(q.options.size(), 6);
        EXPECT_EQ(q.options.size() - q.options.count(QString()), cases[i].filled);
    }
    // Seven options are cut to six by dropping the last wrong one, 14. The right one, 7, stays
    // third, so the mask 0010000 still points at it.
    EXPECT_EQ(r.source.questions[3].options,
              (QStringList{u"2"_s, u"4"_s, u"7"_s, u"8"_s, u"10"_s, u"12"_s}));
    EXPECT_EQ(r.source.questions[1].options.mid(0, 4),
              (QStringList{u"първи"_s, u"втори"_s, u"трети"_s, u"четвърти"_s}));
    // Windows-1251 with CR line ends reads the same letters.
    const ImportResult cp = importFixture(u"aiken-1251-cr.txt"_s);
    ASSERT_EQ(cp.source.questions.size(), 5);
    // The quotes, the dash and the number sign lie outside the letters of Windows-1251, so a table
    // with just the letters right would fail here.
    EXPECT_EQ(cp.source.questions[0].text, u"Кое е „обединение“ на множества?"_s);
    EXPECT_EQ(cp.source.questions[0].options[1], u"всички елементи и на двете – без повторения"_s);
    EXPECT_EQ(cp.source.questions[4].options[3], u"№"_s);
    // The masks follow from answer lines read across CR line ends. A reader that split at LF alone
    // would see the whole file as one line and find no questions.
    const QString masks[] = {u"0100000"_s, u"1000000"_s, u"0010000"_s, u"0100000"_s, u"0001000"_s};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cp.source.questions[i].mask, masks[i]) << i;
}

TEST(BankImport, CsvCellsAsASpreadsheetSavesThem) {
    const ImportResult semi = importFixture(u"bank-semicolon.csv"_s);
    ASSERT_EQ(semi.source.questions.size(), 5);
    // Quoted cells may hold the separator, a line end or a quote, and each appears here: the
    // semicolon in the first text, the two lines of the second question and its explanation, and
    // the option that is a single quote mark. An explanation is kept as a list of lines, while a
    // question's text keeps its line end inside one string. The second question has three options
    // and is padded to the four of the test.
    const struct {
        QString text;
        QStringList options;
        QString mask, weight;
        QStringList explanation;
    } cases[] = {
        {u"Кой знак разделя клетките; в този файл?"_s,
         {u"точка и запетая"_s, u"запетая"_s, u"табулация"_s, u"интервал"_s},
         u"1000000"_s,
         u"1"_s,
         {}},
        {u"Въпрос на\nдва реда"_s,
         {u"първи"_s, u"втори"_s, u"трети"_s, QString()},
         u"0100000"_s,
         u"1.5"_s,
         {u"Обяснение на"_s, u"два реда"_s}},
        {u"Кои букви са гласни?"_s, {u"а"_s, u"б"_s, u"е"_s, u"д"_s}, u"1010000"_s, u"2"_s, {}},
        {u"Кой знак е кавичка?"_s,
         {u"\""_s, u"+"_s, u"-"_s, u"*"_s},
         u"1000000"_s,
         u"1"_s,
         {u"Латинско a е първият отговор"_s}},
        {u"Тежест с дума"_s, {u"x"_s, u"y"_s, u"z"_s, u"w"_s}, u"0001000"_s, u"1"_s, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i + 1);
        const SourceQuestion& q = semi.source.questions[static_cast<qsizetype>(i)];
        EXPECT_EQ(q.text, cases[i].text);
        EXPECT_EQ(q.options, cases[i].options);
        EXPECT_EQ(q.mask, cases[i].mask);
        EXPECT_EQ(q.weight, cases[i].weight);
        EXPECT_EQ(q.explanation, cases[i].explanation);
    }
    // The second file differs in the separator, the encoding and the number of options, yet goes
    // through the same reader. The comma in the first question's text and in its first option
    // shows that quoted cells are not split.
    const ImportResult comma = importFixture(u"bank-comma-utf16.csv"_s);
    ASSERT_EQ(comma.source.questions.size(), 5);
    EXPECT_EQ(comma.source.questions[0].text, u"Which of these is a set, in braces?"_s);
    EXPECT_EQ(comma.source.questions[0].options[0], u"{1, 2}"_s);
    // Latin B is the second, Cyrillic В the third, "2" the second, "A,C" two of them.
    const QString masks[] = {u"1000000"_s, u"0100000"_s, u"1010000"_s, u"0010000"_s, u"0100000"_s};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(comma.source.questions[i].mask, masks[i]) << i;
}

TEST(BankImport, TheReportNamesThePlaceAndTheReason) {
    const struct {
        QString file;
        QString line;
    } cases[] = {
        {u"bank.xml"_s,
         u"  ред 46, „Вярно или не“: пропуснат — въпросът е от вид „вярно/невярно“, а тестът има "
         u"само въпроси с избор на отговор"_s},
        {u"bank.xml"_s, u"  ред 62, „Без верен“: пропуснат — няма верен отговор"_s},
        {u"bank.xml"_s,
         u"  ред 20, „Картинка към въпроса“: променен — обратната връзка към отделните отговори е "
         u"добавена в обяснението"_s},
        {u"bank.xml"_s,
         u"  ред 52, „Стара картинка“: променен — въпросът има 3 отговора, а тестът 4: добавени "
         u"са празни отговори Г"_s},
        {u"bank.xml"_s, u"  ред 4: бележка — категория „$course$/top/Информатика/Множества“"_s},
        {u"bank.gift"_s, u"  ред 38, „Всички верни“: пропуснат — всички отговори са верни"_s},
        {u"aiken.txt"_s,
         u"  ред 22: променен — въпросът има 7 отговора, а тестът позволява най-много 6: "
         u"премахнати са грешните „14“"_s},
        {u"aiken.txt"_s,
         u"  ред 8: променен — буквата „B“ в реда ANSWER (ред 13) е от другата азбука; приет е "
         u"отговор „В“ (3-и поред)"_s},
        {u"aiken.txt"_s, u"  ред 38: пропуснат — липсва ред ANSWER с верния отговор"_s},
        {u"bank-semicolon.csv"_s,
         u"  ред 10: пропуснат — верният отговор „4“ е 4-и, а въпросът има 2 отговора"_s},
        {u"bank-semicolon.csv"_s,
         u"Внесени: 5 въпроса по 4 отговора; пропуснати: 4; променени: 2"_s},
        {u"aiken-1251-cr.txt"_s, u"ф: Aiken, кодировка Windows-1251, редове CR"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QStringList report = importFixture(c.file).report(u"ф"_s);
        // The list must hold this exact line, with its two leading spaces; a line that merely
        // contains the text does not count. On a mismatch the whole report is printed.
        EXPECT_TRUE(report.contains(c.line)) << report.join(u'\n').toStdString();
    }
}

TEST(BankImport, NothingImportedSaysWhy) {
    const struct {
        const char* name;
        QByteArray bytes;
        // Two kinds of failure are told apart. A fault refuses the file as a whole, when its
        // encoding or format is unknown. An empty fault means that a reader ran and took no
        // question, and then the report must have something left out that says why.
        QString fault; // empty: read, but no question could be taken
        // Set for the two banks that recognition would turn down: a CSV header without an answer
        // column and Aiken without an answer line. Naming the format sends them to the reader,
        // which can then say what is missing.
        std::optional<BankFormat> format = std::nullopt;
    } cases[] = {
        {"empty", QByteArray(), u"форматът не е разпознат"_s},
        {"prose", "Просто текст без въпроси.\n", u"форматът не е разпознат"_s},
        {"garbage", QByteArray("\x98\x81\x82\x83"), u"кодировката на файла не е разпозната"_s},
        {"GIFT true/false only", "::a::Земята е плоска.{F}\n", {}},
        // A blank line ends a question: the brace left open does not swallow the next one.
        {"GIFT brace left open", "::a::Въпрос{=a ~b\n\n::b::Друг {=x}\n", {}},
        {"Moodle essay only",
         "<?xml version=\"1.0\"?><quiz><question type=\"essay\"><name><text>x</text></name>"
         "</question></quiz>",
         {}},
        {"broken XML", "<?xml version=\"1.0\"?><quiz><question type=\"multichoice\"><name>", {}},
        {"not a quiz", "<?xml version=\"1.0\"?><html><body/></html>", {}},
        {"CSV without the answer column", "Въпрос;А;Б\nx;y;z\n", {}, BankFormat::Csv},
        {"Aiken without ANSWER", "Въпрос?\nA) да\nB) не\n", {}, BankFormat::Aiken},
        {"Aiken with one option", "Въпрос?\nA) да\nANSWER: A\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportSettings settings;
        settings.name = u"x"_s;
        settings.format = c.format;
        const ImportResult r = importBank(c.bytes, settings);
        EXPECT_EQ(r.imported, 0);
        EXPECT_TRUE(r.source.questions.isEmpty());
        if (!c.fault.isEmpty()) {
            // Only the beginning is compared, as the message goes on with advice on what was
            // expected.
            EXPECT_TRUE(r.fault.startsWith(c.fault)) << r.fault.toStdString();
        } else {
            EXPECT_EQ(r.fault, QString());
            EXPECT_GE(r.skipped(), 1) << faultsOf(r).toStdString();
        }
    }
}

TEST(BankImport, AtMostFortyQuestionsAndAShortTestIsNoted) {
    auto gift = [](int n) {
        QString t;
        for (int i = 1; i <= n; ++i)
            t += u"::В%1::Въпрос %1?{=да ~не}\n\n"_s.arg(i);
        return t.toUtf8();
    };
    ImportSettings settings;
    settings.name = u"много"_s;
    const ImportResult many = importBank(gift(45), settings);
    EXPECT_EQ(many.imported, 40);
    EXPECT_EQ(many.skipped(), 5);
    EXPECT_EQ(many.source.questions.last().text, u"Въпрос 40?"_s);
    EXPECT_TRUE(many.report(u"ф"_s).contains(
        u"  ред 89, „В45“: пропуснат — тестът може да има най-много 40 въпроса; вземат се първите 40"_s))
        << many.report(u"ф"_s).join(u'\n').toStdString();
    // Fewer than five questions is no failure: the three are imported, and the report adds a note
    // on the test as a whole, with no line number.
    const ImportResult few = importBank(gift(3), settings);
    EXPECT_EQ(few.imported, 3);
    EXPECT_TRUE(few.report(u"ф"_s).contains(
        u"  тестът: бележка — има 3 въпроса, а трябва поне 5: добавете още, преди да го проверите"_s));
}

TEST(BankImport, CodeFromTheFileName) {
    // Cyrillic is written in Latin capitals, with щ as SHT and ъ as A. Spaces between words become
    // underscores, while spaces and dots at the ends go. A name with nothing usable gives TEST.
    // The last name is cut at 20 characters: MNOGO_DALGO_IME_NA_F has exactly that many.
    const struct {
        QString name, code;
    } cases[] = {
        {u"Множества"_s, u"MNOZHESTVA"_s},
        {u"тест 10 клас"_s, u"TEST_10_KLAS"_s},
        {u"bank-1"_s, u"BANK-1"_s},
        {u"  ..щъркел  "_s, u"SHTARKEL"_s},
        {u"!!!"_s, u"TEST"_s},
        {u"Много дълго име на файл с въпроси"_s, u"MNOGO_DALGO_IME_NA_F"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codeFromName(c.name), c.code) << c.name.toStdString();
        // What codeFromName makes must pass the check that codes have to meet, including the
        // shortened and the fallback ones.
        EXPECT_TRUE(isTestCode(codeFromName(c.name)));
    }
    // Empty, with a space, with a slash, and 21 digits: one more than the longest code.
    for (const QString& bad : {QString(), u"a b"_s, u"a/b"_s, u"123456789012345678901"_s})
        EXPECT_FALSE(isTestCode(bad)) << bad.toStdString();
}

TEST(BankImport, AFolderWithATestIsReplacedOnlyWithForce) {
    const ImportResult r = importFixture(u"bank.xml"_s);
    QTemporaryDir dir;
    const QString toml = dir.path() + u"/test.toml"_s;
    {
        // The inner block closes the file before the folder is written to. Without that the marker
        // could still be in the buffer and the later comparison would read an empty file.
        QFile f(toml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# mine\n");
    }
    // Without force a non-empty message comes back and the folder stays as it was: the old
    // test.toml byte for byte, and no q02.png, the picture of the bank's second question. The
    // check for an existing test must therefore come before the first file is written.
    EXPECT_FALSE(writeSourceFolder(r.source, dir.path(), false).isEmpty());
    QFile f(toml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("# mine\n"));
    EXPECT_FALSE(QFile::exists(dir.path() + u"/q02.png"_s));
    // Closed before the forced write, since on some systems a file that is still open cannot be
    // replaced.
    f.close();
    EXPECT_EQ(writeSourceFolder(r.source, dir.path(), true), QString());
    EXPECT_TRUE(loadTestSource(dir.path(), PictureCheck::Decode).ok());
}

namespace {

// A test of one question is below the least of five, so this note belongs to the report of nearly
// all the small banks below. It is named once to be expected in some tests and removed in others.
const QString kOneQuestion =
    u"  тестът: бележка — има 1 въпрос, а трябва поне 5: добавете още, преди да го проверите"_s;

// Name, text and files go in as they are, without escaping, so a caller can pass entities, CDATA
// or broken markup and have it reach the reader. The answers are fixed, one right and one wrong.
// The newline at the end keeps each question on one line unless its text has line ends.
QString moodleQuestion(const QString& name, const QString& text, const QString& files = {}) {
    return u"<question type=\"multichoice\"><name><text>"_s + name +
           u"</text></name><questiontext format=\"html\"><text>"_s + text + u"</text>"_s + files +
           u"</questiontext><answer fraction=\"100\"><text>да</text></answer>"_s
           u"<answer fraction=\"0\"><text>не</text></answer></question>\n"_s;
}

// A quiz whose first question is on line 3 after a prolog of its own lines.
QByteArray moodleQuiz(const QString& questions, const QString& prolog = {}) {
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"_s + prolog + u"<quiz>\n"_s + questions +
            u"</quiz>\n"_s)
        .toUtf8();
}

// The name is put into the attribute unescaped, so it must hold no quote, ampersand or angle
// bracket. The characters of Base64 need no escaping in XML.
QString base64File(const QString& name, const QByteArray& bytes) {
    return u"<file name=\""_s + name + u"\" encoding=\"base64\">"_s +
           QString::fromLatin1(bytes.toBase64()) + u"</file>"_s;
}

// CDATA keeps the img tag out of the XML, so the reader gets it as part of the HTML text. With the
// tag removed the text left is the plain question that the tests below compare with.
QString pictureText(const QString& src) {
    return u"<![CDATA[<p>Какво има тук?<img src=\""_s + src + u"\"></p>]]>"_s;
}

// Made in memory, so the tests need no picture file. It is 3 by 2 pixels, and its bytes, not its
// pixels, are what the size checks count.
QByteArray png() {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// A whole PNG and then zeros past its end, so many bytes in all: it decodes as the small one.
QByteArray pngOfSize(qsizetype size) {
    // resize adds zeros when it grows the array but would cut the picture if the size were below
    // that of png(), so callers must ask for more than the few bytes of the original.
    QByteArray bytes = png();
    bytes.resize(size, '\0');
    return bytes;
}

// The tail is added after encoding, as raw bytes. That makes sequences the encoder itself would
// not write, such as half of a surrogate pair or an odd byte at the end.
QByteArray utf16(const QString& text, const QByteArray& tail = {}) {
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return QByteArray(encoder.encode(text)) + tail;
}

QByteArray csvRows(int rows) {
    QByteArray csv("Въпрос;А;Б;В;Верен\n");
    for (int i = 1; i <= rows; ++i)
        csv += "Въпрос " + QByteArray::number(i) + ";а;б;в;А\n";
    return csv;
}

// Ten of those past the 40th named, the rest counted.
QStringList overFull(int firstLine, qsizetype unread) {
    QStringList lines;
    for (int line = firstLine; line < firstLine + 10; ++line)
        lines.append(u"  ред %1: пропуснат — тестът може да има най-много 40 въпроса; вземат се "
                     u"първите 40"_s.arg(line));
    lines.append(u"  ред %1 и нататък: пропуснат — тестът може да има най-много 40 въпроса; още "
                 u"%2 въпроса до края на файла не са прочетени"_s.arg(firstLine + 10)
                     .arg(unread));
    return lines;
}

} // namespace

// Files a teacher downloads: each read in bounded time and memory, with what was wrong and where.
TEST(BankImport, HostileFilesAreReadSafelyAndSayWhatWasWrong) {
    const QString doctype = u"ред 2: пропуснат — файлът има <!DOCTYPE> с определения или външен "
                            u"файл, каквито банка на Moodle няма; те не се четат и нищо не е "
                            u"прочетено"_s;
    // Each level holds ten references to the one before, from a0 to a9. Expanded, a9 would be the
    // first string a thousand million times over, from a file of a few hundred bytes, so the test
    // would run out of memory or time if the entities were read.
    QString laughs = u"<!DOCTYPE quiz [\n<!ENTITY a0 \"ха\">\n"_s;
    for (int level = 1; level <= 9; ++level)
        laughs +=
            u"<!ENTITY a%1 \"%2\">\n"_s.arg(level).arg(u"&a%1;"_s.arg(level - 1).repeated(10));
    laughs += u"]>\n"_s;
    const QString moodleHead = u"ф: Moodle XML, кодировка UTF-8, редове LF"_s;
    // Shared by the pictures of 17 MiB and of one byte over 16 MiB: the limit itself is allowed,
    // as the case of exactly 16 MiB keeps its picture.
    const QString limit = u"ред 3, „q“: променен — картинката „a.png“ е по-голяма от 16 MiB и е "
                          u"пропусната"_s;
    const struct {
        const char* name;
        // Nesting of 100,000 levels is expected to be harmless in HTML, where the text inside
        // still comes out, and in GIFT braces, which end as an unclosed answer block. In XML it
        // stops the reading with a message, because the elements there belong to the structure of
        // the file.
        QByteArray bytes;
        QString fault;          // the whole file refused
        // Compared in full and in order, so an extra note fails as surely as a missing one. It is
        // left empty for the refused files, where the loop goes on before looking at it.
        QStringList report;     // else the whole report
        QString text;           // of the first question made
        // -1 stands for a question without a picture. When a size is given it is that of the
        // stored bytes, so the zeros behind the small PNG must have been kept.
        qsizetype picture = -1; // its picture's size
    } cases[] = {
        {"entities in entities",
         moodleQuiz(moodleQuestion(u"q"_s, u"&a9;"_s), laughs),
         {},
         {moodleHead, u"  "_s + doctype, u"Внесени: 0 въпроса; пропуснати: 1; променени: 0"_s},
         {}},
        {"an entity of a file on the disk",
         moodleQuiz(moodleQuestion(u"q"_s, u"Въпрос &x;"_s),
                    u"<!DOCTYPE quiz [\n<!ENTITY x SYSTEM \"file:///etc/passwd\">\n]>\n"_s),
         {},
         {moodleHead, u"  "_s + doctype, u"Внесени: 0 въпроса; пропуснати: 1; променени: 0"_s},
         {}},
        {"an entity on the web",
         moodleQuiz(moodleQuestion(u"q"_s, u"Въпрос &x;"_s),
                    u"<!DOCTYPE quiz [\n<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">\n]>\n"_s),
         {},
         {moodleHead, u"  "_s + doctype, u"Внесени: 0 въпроса; пропуснати: 1; променени: 0"_s},
         {}},
        {"a DTD on the web",
         moodleQuiz(moodleQuestion(u"q"_s, u"Въпрос"_s),
                    u"<!DOCTYPE quiz SYSTEM \"http://127.0.0.1:9/quiz.dtd\">\n"_s),
         {},
         {moodleHead, u"  "_s + doctype, u"Внесени: 0 въпроса; пропуснати: 1; променени: 0"_s},
         {}},
        {"a picture of 16 MiB",
         moodleQuiz(moodleQuestion(u"q"_s, pictureText(u"@@PLUGINFILE@@/a.png"_s),
                                   base64File(u"a.png"_s, pngOfSize(16 << 20)))),
         {},
         {moodleHead, kOneQuestion,
          u"Внесени: 1 въпрос по 2 отговора; пропуснати: 0; "_s
          u"променени: 0"_s},
         u"Какво има тук?"_s,
         16 << 20},
        {"a picture a byte over 16 MiB",
         moodleQuiz(moodleQuestion(u"q"_s, pictureText(u"@@PLUGINFILE@@/a.png"_s),
                                   base64File(u"a.png"_s, pngOfSize((16 << 20) + 1)))),
         {},
         {moodleHead, u"  "_s + limit, kOneQuestion,
          u"Внесени: 1 въпрос по 2 отговора; пропуснати: 0; променени: 1"_s},
         u"Какво има тук?"_s},
        // Its signature says PNG, its data is not: the check would refuse the test made.
        {"a PNG damaged after its signature",
         moodleQuiz(moodleQuestion(
             u"q"_s, pictureText(u"@@PLUGINFILE@@/a.png"_s),
             base64File(u"a.png"_s, QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(200, 'x')))),
         {},
         {moodleHead,
          u"  ред 3, „q“: променен — картинката „a.png“ не може да бъде прочетена и е пропусната"_s,
          kOneQuestion, u"Внесени: 1 въпрос по 2 отговора; пропуснати: 0; променени: 1"_s},
         u"Какво има тук?"_s},
        // Its text is longer than that of any picture the test can take: it is not kept.
        {"a picture of 17 MiB",
         moodleQuiz(moodleQuestion(u"q"_s, pictureText(u"@@PLUGINFILE@@/a.png"_s),
                                   base64File(u"a.png"_s, pngOfSize(17 << 20)))),
         {},
         {u"ф: Moodle XML, кодировка UTF-8, редове LF"_s, u"  "_s + limit, kOneQuestion,
          u"Внесени: 1 въпрос по 2 отговора; пропуснати: 0; променени: 1"_s},
         u"Какво има тук?"_s},
        {"HTML 100,000 deep",
         moodleQuiz(moodleQuestion(u"q"_s, u"<![CDATA["_s + u"<div>"_s.repeated(100000) +
                                               u"Дълбоко"_s + u"</div>"_s.repeated(100000) +
                                               u"]]>"_s)),
         {},
         {moodleHead, kOneQuestion,
          u"Внесени: 1 въпрос по 2 отговора; пропуснати: 0; "_s
          u"променени: 0"_s},
         u"Дълбоко"_s},
        {"XML 100,000 deep",
         moodleQuiz(moodleQuestion(u"q"_s, u"<b>"_s.repeated(100000) + u"x"_s +
                                               u"</b>"_s.repeated(100000))),
         {},
         {moodleHead,
          u"  ред 3: пропуснат — XML-ът е повреден (елементите са вложени твърде дълбоко); "_s
          u"нататък нищо не е прочетено"_s,
          u"Внесени: 0 въпроса; пропуснати: 1; променени: 0"_s},
         {}},
        {"GIFT of 100,000 open braces",
         (u"::a::Въпрос "_s + u"{"_s.repeated(100000) + u"\n"_s).toUtf8(),
         {},
         {u"ф: GIFT, кодировка UTF-8, редове LF"_s,
          u"  ред 1, „a“: пропуснат — липсва затварящата скоба } на отговорите"_s,
          u"Внесени: 0 въпроса; пропуснати: 1; променени: 0"_s},
         {}},
        {"GIFT HTML 100,000 deep",
         (u"::a::[html]"_s + u"<i>"_s.repeated(100000) + u"Дълбоко{=да ~не}\n"_s).toUtf8(),
         {},
         {u"ф: GIFT, кодировка UTF-8, редове LF"_s, kOneQuestion,
          u"Внесени: 1 въпрос по 2 отговора; пропуснати: 0; променени: 0"_s},
         u"Дълбоко"_s},
        {"CSV of 100,000 rows",
         csvRows(100000),
         {},
         QStringList{u"ф: CSV, кодировка UTF-8, редове LF"_s} + overFull(42, 99950) +
             QStringList{u"Внесени: 40 въпроса по 3 отговора; пропуснати: 99960; променени: 0"_s},
         u"Въпрос 1"_s},
        {"CSV of one 10 MB cell",
         "Въпрос;А;Б;Верен\n\"" + QByteArray(10'000'000, 'x') + "\";а;б;А\n",
         {},
         {u"ф: CSV, кодировка UTF-8, редове LF"_s, kOneQuestion,
          u"Внесени: 1 въпрос по 2 отговора; пропуснати: 0; променени: 0"_s},
         QString(10'000'000, u'x')},
        {"a picture, not text",
         png(),
         u"файлът не е текст (или е в UTF-16 без BOM): ред 3 има нулев байт; запишете го като "_s
         u"UTF-8"_s,
         {},
         {}},
        {"UTF-16 with half a pair",
         utf16(u"Въпрос?\nA) да\nB) не\nANSWER: A\n"_s, QByteArray("\x00\xD8\x41\x00", 4)),
         u"файлът започва с BOM на UTF-16, но ред 5 не е в UTF-16 (знак без своята двойка или "_s
         u"нечетен брой байтове)"_s,
         {},
         {}},
        {"UTF-16 with the second half alone",
         utf16(u"Въпрос?\nA) да\n"_s, QByteArray("\x00\xDC", 2)),
         u"файлът започва с BOM на UTF-16, но ред 3 не е в UTF-16 (знак без своята двойка или "_s
         u"нечетен брой байтове)"_s,
         {},
         {}},
        {"UTF-16 with an odd byte",
         utf16(u"Въпрос?\n"_s, QByteArray("\x41", 1)),
         u"файлът започва с BOM на UTF-16, но ред 2 не е в UTF-16 (знак без своята двойка или "_s
         u"нечетен брой байтове)"_s,
         {},
         {}},
        {"UTF-8 with a BOM, lines ended by CR and a broken one",
         "\xEF\xBB\xBFВъпрос?\rA) да\r\nB) \xD0\r",
         u"файлът започва с BOM на UTF-8, но ред 3 не е в UTF-8"_s,
         {},
         {}},
        {"UTF-8 with a BOM and a broken line",
         "\xEF\xBB\xBFВъпрос?\nA) да\n\xD0\n",
         u"файлът започва с BOM на UTF-8, но ред 3 не е в UTF-8"_s,
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportSettings settings;
        settings.name = u"x"_s;
        const ImportResult r = importBank(c.bytes, settings);
        EXPECT_EQ(r.fault, c.fault) << r.fault.toStdString();
        if (!c.fault.isEmpty()) {
            EXPECT_EQ(r.imported, 0);
            continue;
        }
        EXPECT_EQ(r.report(u"ф"_s), c.report);
        // The table gives a text exactly when a question is to be made. Stopping here on a
        // mismatch keeps the lines below from indexing an empty list.
        ASSERT_EQ(r.imported > 0, !c.text.isEmpty());
        if (c.text.isEmpty()) continue;
        // Written as a plain truth check because one text is ten million characters long, and
        // EXPECT_EQ would print both sides when they differ.
        EXPECT_TRUE(r.source.questions[0].text == c.text);
        EXPECT_EQ(r.source.questions[0].picture.isEmpty(), c.picture < 0);
        if (c.picture >= 0) {
            // The question holds the picture's file name and the source maps that name to the
            // bytes. A name missing from the map would give an empty array, and so a size of 0 and
            // a failure.
            EXPECT_EQ(r.source.pictures.value(r.source.questions[0].picture).size(), c.picture);
        }
    }
}

// A picture's name is only a name: whatever folders it walks through, nothing is read from the
// disk, and a picture carried in the file is kept in the test's folder under a name of its own.
TEST(BankImport, PictureNamesNeverLeaveTheFolder) {
    const QByteArray picture = png();
    // The name in the text is percent-decoded before it is looked up, so %2Fetc%2Fx.png finds the
    // file carried as /etc/x.png. The kept picture gets a name from its question's number,
    // q01.png. The renaming is reported when the old name had folders or a drive in it and not for
    // a plain x.png. A picture the bank does not carry is left out with a note, whatever its path.
    const struct {
        const char* name;
        QByteArray bytes;
        QString picture; // the file the first question names, empty for none
        QStringList notes;
    } cases[] = {
        {"Moodle, up two folders",
         moodleQuiz(moodleQuestion(u"q"_s, pictureText(u"@@PLUGINFILE@@/../../x.png"_s),
                                   base64File(u"../../x.png"_s, picture))),
         u"q01.png"_s,
         {u"  ред 3, „q“: променен — картинката „../../x.png“ е записана в папката на теста като "_s
          u"„q01.png“"_s}},
        {"Moodle, an absolute path",
         moodleQuiz(moodleQuestion(u"q"_s, pictureText(u"@@PLUGINFILE@@/%2Fetc%2Fx.png"_s),
                                   base64File(u"/etc/x.png"_s, picture))),
         u"q01.png"_s,
         {u"  ред 3, „q“: променен — картинката „/etc/x.png“ е записана в папката на теста като "_s
          u"„q01.png“"_s}},
        {"Moodle, a drive letter",
         moodleQuiz(moodleQuestion(u"q"_s, pictureText(u"@@PLUGINFILE@@/C:\\x.png"_s),
                                   base64File(u"C:\\x.png"_s, picture))),
         u"q01.png"_s,
         {u"  ред 3, „q“: променен — картинката „C:\\x.png“ е записана в папката на теста като "_s
          u"„q01.png“"_s}},
        {"Moodle, backslashes",
         moodleQuiz(moodleQuestion(u"q"_s, pictureText(u"@@PLUGINFILE@@/..\\..\\x.png"_s),
                                   base64File(u"..\\..\\x.png"_s, picture))),
         u"q01.png"_s,
         {u"  ред 3, „q“: променен — картинката „..\\..\\x.png“ е записана в папката на теста "_s
          u"като „q01.png“"_s}},
        {"Moodle, a plain name",
         moodleQuiz(moodleQuestion(u"q"_s, pictureText(u"@@PLUGINFILE@@/x.png"_s),
                                   base64File(u"x.png"_s, picture))),
         u"q01.png"_s,
         {}},
        {"Moodle, a file on the disk",
         moodleQuiz(moodleQuestion(u"q"_s, pictureText(u"/etc/x.png"_s))),
         {},
         {u"  ред 3, „q“: променен — картинката „/etc/x.png“ към въпроса не е във файла и е "_s
          u"пропусната"_s}},
        {"Moodle, a file on drive C",
         moodleQuiz(moodleQuestion(u"q"_s, pictureText(u"C:\\x.png"_s))),
         {},
         {u"  ред 3, „q“: променен — картинката „C:\\x.png“ към въпроса не е във файла и е "_s
          u"пропусната"_s}},
        {"Moodle, a file up a folder the file does not carry",
         moodleQuiz(moodleQuestion(u"q"_s, pictureText(u"@@PLUGINFILE@@/../x.png"_s))),
         {},
         {u"  ред 3, „q“: променен — картинката „../x.png“ към въпроса не е във файла и е "_s
          u"пропусната"_s}},
        {"GIFT, up two folders",
         "::q::[html]<img src=\"../../x.png\">Какво има тук?{=да ~не}\n",
         {},
         {u"  ред 1, „q“: променен — картинката „../../x.png“ не е във файла и е пропусната"_s}},
        {"GIFT, an absolute path",
         "::q::[html]Какво има тук? <img src='/etc/x.png' alt=\"\">{=да ~не}\n",
         {},
         {u"  ред 1, „q“: променен — картинката „/etc/x.png“ не е във файла и е пропусната"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportSettings settings;
        settings.name = u"x"_s;
        const ImportResult r = importBank(c.bytes, settings);
        ASSERT_EQ(r.imported, 1) << faultsOf(r).toStdString();
        EXPECT_EQ(r.source.questions[0].text, u"Какво има тук?"_s);
        EXPECT_EQ(r.source.questions[0].picture, c.picture);
        // The map must hold the one picture the question names and no other entry, so a picture
        // stored under its old name as well would show up here.
        EXPECT_EQ(r.source.pictures.keys(),
                  c.picture.isEmpty() ? QStringList() : QStringList{c.picture});
        // Takes off the first line, which names the file and format, the note on too few
        // questions, and the last line with the counts. What is left is about the picture alone.
        QStringList notes = r.report(u"ф"_s).mid(1);
        notes.removeAll(kOneQuestion);
        notes.removeLast();
        EXPECT_EQ(notes, c.notes);
        // Written out, the folder holds the test and its picture, nothing else and nowhere else.
        QTemporaryDir dir;
        // The folder does not exist yet and lies two levels down on purpose of the check: from a/b
        // the path ../../x.png would land directly in the temporary folder, where the listing
        // below expects nothing but a. One level up would show beside b in the same way.
        const QString folder = dir.path() + u"/a/b"_s;
        ASSERT_EQ(writeSourceFolder(r.source, folder, false), QString());
        // entryList sorts by name and q01.png comes before test.toml, so adding test.toml last
        // gives the same order.
        QStringList files = r.source.pictures.keys();
        files.append(u"test.toml"_s);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), files);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{u"a"_s});
        EXPECT_EQ(QDir(dir.path() + u"/a"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{u"b"_s});
    }
}

namespace {

// A question made, on one line: its text, options, mask, weight and what else it carries.
QString described(const SourceQuestion& q, const TestSource& s) {
    // Text, options, mask and weight are printed for each question, and the rest when it differs
    // from the usual, so a plain question stays short and an unexpected extra changes the string.
    // Options are joined with a slash between them: two filled and one empty slot end in a slash
    // and a space.
    QStringList parts{q.text, q.options.join(u" / "_s), q.mask, q.weight};
    if (!q.explanation.isEmpty()) parts << u"обяснение: "_s + q.explanation.join(u" ¶ "_s);
    if (!q.help.isEmpty()) parts << u"помощ: "_s + q.help;
    if (!q.answerHelp.isEmpty()) parts << u"помощ към отговорите: "_s + q.answerHelp;
    if (!q.info.isEmpty()) parts << u"информация: "_s + q.info;
    if (!q.justification) parts << u"без аргумент"_s;
    // The size is looked up in the source under the question's file name, so a name without stored
    // bytes would print as 0 B and fail the comparison.
    if (!q.picture.isEmpty())
        parts << u"картинка %1 (%2 B)"_s.arg(q.picture).arg(s.pictures.value(q.picture).size());
    if (!q.explanationPicture.isEmpty())
        parts << u"картинка към обяснението %1"_s.arg(q.explanationPicture);
    return parts.join(u" | "_s);
}

// What the table tests compare: the import reduced to strings, so a failure can be read line by
// line.
struct Outcome {
    QStringList questions;
    QStringList notes; // the report's lines between its first and the counts
    QString theme;
};

// Runs one import under the name x and reduces the result. A null format leaves the choice to
// recognition. A fault of the whole file is recorded as a failure here, so this helper suits banks
// that are expected to be read, even when no question comes out of them.
Outcome outcomeOf(const QByteArray& bytes, std::optional<BankFormat> format = std::nullopt) {
    ImportSettings settings;
    settings.name = u"x"_s;
    settings.format = format;
    const ImportResult r = importBank(bytes, settings);
    Outcome o;
    for (const SourceQuestion& q : r.source.questions)
        o.questions.append(described(q, r.source));
    // The first line and the counts at the end are cut off; the guard covers a report of one line,
    // where there is no last one left to remove. Notes on the test as a whole go as well, since
    // these banks are mostly shorter than five questions and would repeat them.
    o.notes = r.report(u"ф"_s).mid(1);
    if (!o.notes.isEmpty()) o.notes.removeLast();
    o.notes.removeIf([](const QString& l) { return l.startsWith(u"  тестът: бележка"_s); });
    o.theme = r.source.theme;
    EXPECT_EQ(r.fault, QString());
    return o;
}

QByteArray quiz(const QString& questions) {
    return (u"<?xml version=\"1.0\"?>\n<quiz>\n"_s + questions + u"</quiz>\n"_s).toUtf8();
}

// The fraction is put in first, then text and feedback together in one call. Together matters: a
// text with a percent sign and a digit is not searched again for placeholders. Without feedback
// its element is left out altogether.
QString answer(int fraction, const QString& text, const QString& feedback = {}) {
    return u"<answer fraction=\"%1\"><text>%2</text>%3</answer>"_s.arg(fraction).arg(
        text,
        feedback.isEmpty() ? QString() : u"<feedback><text>%1</text></feedback>"_s.arg(feedback));
}

// A question on a line of its own: its text as HTML, then the rest; "да" right, "не" wrong
// unless answers are given.
QString mc(const QString& name, const QString& text, const QString& rest = {},
           const QString& answers = answer(100, u"да"_s) + answer(0, u"не"_s),
           const QString& files = {}) {
    // The files go inside the question text element, since Moodle keeps a text's pictures beside
    // it. The rest comes before the answers, which is where the grade, hints, tags and general
    // feedback are passed in. Nothing is escaped here, so HTML must come as references or CDATA.
    return u"<question type=\"multichoice\"><name><text>"_s + name +
           u"</text></name><questiontext format=\"html\"><text>"_s + text + u"</text>"_s + files +
           u"</questiontext>"_s + rest + answers + u"</question>\n"_s;
}

QString category(const QString& path) {
    return u"<question type=\"category\"><category><text>"_s + path +
           u"</text></category></question>\n"_s;
}

QString b64(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

// The end of what described() prints for the default answers: options, mask and weight. Tests put
// the question's text and a bar before it.
const QString kYesNo = u"да / не | 1000000 | 1"_s;

} // namespace

TEST(BankImport, MoodleTakesEachPartOfAQuestion) {
    const QString picture = b64(png());
    const qsizetype pictureSize = png().size();
    // The size is taken from the same helper that makes the picture, so the expected string
    // follows whatever the PNG writer gives.
    const QString pic = u"картинка q01.png (%1 B)"_s.arg(pictureSize);
    const struct {
        const char* name;
        // Formats decide how a text is read: plain_text keeps what looks like a tag, HTML folds a
        // line end to a space, and Moodle's own format keeps it as a line. Broken XML costs what
        // follows it, not the question already read.
        QByteArray bytes;
        // Without single set to true, answers with a positive fraction are right: 50, -50, 50
        // gives 1010000. With it, the best alone is right, so 50, 100, 0 gives 0100000 and a note
        // on the 50. Of eight answers with the seventh right, the wrong 8 and 6 go from the end,
        // and the right one moves to sixth place: 0000010. Seven right ones cannot fit into six
        // places, so that question is left out.
        QStringList questions;
        // Notes come in the order in which the parts are handled, which the picture case shows:
        // both answers first, then the second and third pictures of the question text. An embedded
        // picture has no name to quote. A grade that is negative or no number is reported and
        // replaced by 1, while 2.5000000 becomes 2.5 without a note.
        QStringList notes;
        // The theme is the last part of the first category with a name of its own; x is the
        // import's name, left when there is none. The course part, top and the default categories
        // give no theme, in either language. A doubled slash is one slash inside a name, and a
        // second category is noted but changes nothing.
        QString theme = u"x"_s;
    } cases[] = {
        {"a category of system parts only gives no theme",
         quiz(category(u"$course$/top/Default for 10а"_s) + mc(u"q"_s, u"Въпрос"_s)),
         {u"Въпрос | "_s + kYesNo},
         {u"  ред 3: бележка — категория „$course$/top/Default for 10а“"_s}},
        {"a Bulgarian default category gives no theme",
         quiz(category(u"$course$/top/По подразбиране за 10а/"_s) + mc(u"q"_s, u"Въпрос"_s)),
         {u"Въпрос | "_s + kYesNo},
         {u"  ред 3: бележка — категория „$course$/top/По подразбиране за 10а/“"_s}},
        {"a slash in a category's name is doubled",
         quiz(category(u"$course$/top/Вход//Изход"_s) + category(u"$course$/Друга"_s) +
              mc(u"q"_s, u"Въпрос"_s)),
         {u"Въпрос | "_s + kYesNo},
         {u"  ред 3: бележка — категория „$course$/top/Вход//Изход“"_s,
          u"  ред 4: бележка — категория „$course$/Друга“"_s},
         u"Вход/Изход"_s},
        {"other kinds are skipped by their Bulgarian name or their own",
         quiz(u"<question type=\"truefalse\"><name><text>в</text></name></question>\n"_s
              u"<question type=\"ddwtos\"></question>\n"_s
              u"<info>не е въпрос</info>\n"_s +
              mc(u"q"_s, u"Въпрос"_s)),
         {u"Въпрос | "_s + kYesNo},
         {u"  ред 3, „в“: пропуснат — въпросът е от вид „вярно/невярно“, а тестът има само "_s
          u"въпроси с избор на отговор"_s,
          u"  ред 4: пропуснат — въпросът е от вид „ddwtos“, а тестът има само въпроси с избор "_s
          u"на отговор"_s}},
        {"plain text keeps what looks like tags, HTML does not",
         quiz(u"<question type=\"multichoice\"><questiontext format=\"plain_text\"><text> "_s
              u"&lt;b&gt;2 &lt; 3&lt;/b&gt; </text></questiontext>"_s +
              answer(100, u"да"_s) + answer(0, u"не"_s) + u"</question>\n"_s +
              mc(u"q"_s, u"&lt;b&gt;ред&lt;/b&gt;\nдруг"_s)),
         {u"<b>2 < 3</b> | "_s + kYesNo, u"ред друг | "_s + kYesNo},
         {}},
        {"Moodle's own format keeps line ends",
         quiz(u"<question type=\"multichoice\"><questiontext format=\"moodle_auto_format\">"_s
              u"<text>ред\nдруг</text></questiontext>"_s +
              answer(100, u"да"_s) + answer(0, u"не"_s) + u"</question>\n"_s),
         {u"ред\nдруг | "_s + kYesNo},
         {}},
        {"the grade is the weight when it is a number",
         quiz(mc(u"a"_s, u"A"_s, u"<defaultgrade>2.5000000</defaultgrade>"_s) +
              mc(u"b"_s, u"B"_s, u"<defaultgrade>много</defaultgrade>"_s) +
              mc(u"c"_s, u"C"_s, u"<defaultgrade>-1</defaultgrade>"_s)),
         {u"A | да / не | 1000000 | 2.5"_s, u"B | "_s + kYesNo, u"C | "_s + kYesNo},
         {u"  ред 4, „b“: променен — оценката „много“ не е число; тежестта е 1"_s,
          u"  ред 5, „c“: променен — оценката „-1“ не е число; тежестта е 1"_s}},
        {"several right answers, or the best one only",
         quiz(mc(u"a"_s, u"A"_s, u"<single>false</single>"_s,
                 answer(50, u"1"_s) + answer(-50, u"2"_s) + answer(50, u"3"_s)) +
              mc(u"b"_s, u"B"_s, u"<single>true</single>"_s,
                 answer(50, u"1"_s) + answer(100, u"2"_s) + answer(0, u"3"_s))),
         {u"A | 1 / 2 / 3 | 1010000 | 1"_s, u"B | 1 / 2 / 3 | 0100000 | 1"_s},
         {u"  ред 4, „b“: променен — отговор А носи 50% от точките; в теста е грешен, защото "_s
          u"въпросът е с един верен отговор"_s}},
        {"hints: help, help to the answers and more information",
         quiz(mc(u"q"_s, u"Въпрос"_s,
                 u"<hint><text>Първа</text></hint><hint><text>Помощ към отговорите: А</text>"_s
                 u"</hint><hint><text>&lt;p&gt;Втора&lt;/p&gt;</text></hint>"_s
                 u"<hint><text>Допълнителна информация: И</text></hint><hint><text/></hint>"_s)),
         {u"Въпрос | "_s + kYesNo +
          u" | помощ: Първа\nВтора | помощ към отговорите: А | информация: И"_s},
         {}},
        {"tags for the argument slot",
         quiz(mc(u"a"_s, u"A"_s,
                 u"<tags><tag><text>izpit-no-argument-slot</text></tag><tag><text> "_s
                 u"izpit-argument-always-2 </text></tag><tag><text>друг</text></tag></tags>"_s)),
         {u"A | да / не | 1000002 | 1 | без аргумент"_s},
         {}},
        {"feedback to the answers goes to the explanation",
         quiz(mc(u"q"_s, u"Въпрос"_s, u"<generalfeedback><text>Общо</text></generalfeedback>"_s,
                 answer(0, u"да"_s, u"Не&lt;br&gt;съвсем"_s) + answer(100, u"не"_s, u"Да"_s))),
         {u"Въпрос | да / не | 0100000 | 1 | обяснение: Общо ¶ Отговор А: Не ¶ съвсем ¶ "_s
          u"Отговор Б: Да"_s},
         {u"  ред 3, „q“: променен — обратната връзка към отделните отговори е добавена в "_s
          u"обяснението"_s}},
        {"pictures: one to a question, none to an answer, a missing one named",
         quiz(mc(
             u"q"_s,
             u"<![CDATA[Въпрос<img src=\"@@PLUGINFILE@@/%D0%BA.png\"><IMG SRC='data:image/png;base64,"_s +
                 picture + u"'><img src=\"@@PLUGINFILE@@/c.png\">]]>"_s,
             {},
             u"<answer fraction=\"100\"><text><![CDATA[да<img src=\"@@PLUGINFILE@@/b.png\">]]>"_s
             u"</text><file name=\"b.png\">"_s +
                 picture + u"</file></answer>"_s +
                 answer(0, u"<![CDATA[не<img src=\"@@PLUGINFILE@@/d.png\">]]>"_s),
             u"<file name=\"к.png\">"_s + picture + u"</file>"_s)),
         {u"Въпрос | "_s + kYesNo + u" | "_s + pic},
         {u"  ред 3, „q“: променен — картинката „b.png“ в отговор А е пропусната: отговорите са "_s
          u"само текст"_s,
          u"  ред 3, „q“: променен — картинката „d.png“ в отговор Б не е във файла и е "_s
          u"пропусната"_s,
          u"  ред 3, „q“: променен — картинката (вградена в текста) към въпроса е пропусната: "_s
          u"има място само за една"_s,
          u"  ред 3, „q“: променен — картинката „c.png“ към въпроса не е във файла и е "_s
          u"пропусната"_s}},
        {"a picture in the feedback goes with the explanation",
         quiz(mc(u"q"_s, u"Въпрос"_s,
                 u"<generalfeedback><text><![CDATA[Виж<img src=\"@@PLUGINFILE@@/e.png\">]]>"_s
                 u"</text><file name=\"e.png\">"_s +
                     picture + u"</file></generalfeedback>"_s)),
         {u"Въпрос | "_s + kYesNo + u" | обяснение: Виж | картинка към обяснението e01.png"_s},
         {}},
        {"an old picture of its own element",
         quiz(mc(u"q"_s, u"Въпрос"_s,
                 u"<image>стара.png</image><image_base64>"_s + picture + u"</image_base64>"_s)),
         {u"Въпрос | "_s + kYesNo + u" | "_s + pic},
         {}},
        {"a picture that is no picture",
         quiz(mc(u"q"_s, u"<![CDATA[Въпрос<img src=\"@@PLUGINFILE@@/a.png\">]]>"_s, {},
                 answer(100, u"да"_s) + answer(0, u"не"_s),
                 u"<file name=\"a.png\">"_s + b64("не е картинка") + u"</file>"_s)),
         {u"Въпрос | "_s + kYesNo},
         {u"  ред 3, „q“: променен — картинката „a.png“ не може да бъде прочетена и е "_s
          u"пропусната"_s}},
        {"too few answers, none right, all right",
         quiz(mc(u"a"_s, u"A"_s, {}, answer(100, u"да"_s)) +
              mc(u"b"_s, u"B"_s, {}, answer(0, u"да"_s) + answer(-100, u"не"_s)) +
              mc(u"c"_s, u"C"_s, u"<single>false</single>"_s,
                 answer(50, u"да"_s) + answer(50, u"не"_s)) +
              mc(u"d"_s, u"D"_s)),
         {u"D | "_s + kYesNo},
         {u"  ред 3, „a“: пропуснат — въпросът има 1 отговор, а нужни са поне 2"_s,
          u"  ред 4, „b“: пропуснат — няма верен отговор"_s,
          u"  ред 5, „c“: пропуснат — всички отговори са верни"_s}},
        {"more than six answers: the last wrong ones go, or the question",
         quiz(mc(u"a"_s, u"A"_s, {},
                 answer(0, u"1"_s) + answer(0, u"2"_s) + answer(0, u"3"_s) + answer(0, u"4"_s) +
                     answer(0, u"5"_s) + answer(0, u"6"_s) + answer(100, u"7"_s) +
                     answer(0, u"8"_s)) +
              mc(u"b"_s, u"B"_s, u"<single>false</single>"_s,
                 answer(10, u"1"_s) + answer(10, u"2"_s) + answer(10, u"3"_s) + answer(10, u"4"_s) +
                     answer(10, u"5"_s) + answer(10, u"6"_s) + answer(10, u"7"_s) +
                     answer(0, u"8"_s))),
         {u"A | 1 / 2 / 3 / 4 / 5 / 7 | 0000010 | 1"_s},
         {u"  ред 3, „a“: променен — въпросът има 8 отговора, а тестът позволява най-много 6: "_s
          u"премахнати са грешните „6“, „8“"_s,
          u"  ред 4, „b“: пропуснат — въпросът има 7 верни отговора, а в теста има място за 6"_s}},
        {"a plain DOCTYPE is harmless",
         (u"<?xml version=\"1.0\"?>\n<!DOCTYPE quiz>\n<quiz>\n"_s + mc(u"q"_s, u"Въпрос"_s) +
          u"</quiz>\n"_s)
             .toUtf8(),
         {u"Въпрос | "_s + kYesNo},
         {}},
        {"broken XML keeps what came before",
         quiz(mc(u"q"_s, u"Въпрос"_s) + u"<question type=\"multichoice\"><name>"_s),
         {u"Въпрос | "_s + kYesNo},
         {u"  ред 4: пропуснат — XML-ът е повреден (Opening and ending tag mismatch.); нататък "_s
          u"нищо не е прочетено"_s}},
        {"not a quiz",
         "<?xml version=\"1.0\"?>\n<html>\n<body/></html>\n",
         {},
         {u"  ред 2: пропуснат — главният елемент е <html>, а не <quiz>: файлът не е банка "_s
          u"въпроси на Moodle"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The format is given, so the file with the wrong root element also reaches the Moodle
        // reader, which is where its message comes from.
        const Outcome o = outcomeOf(c.bytes, BankFormat::Moodle);
        EXPECT_EQ(o.questions, c.questions) << o.questions.join(u'\n').toStdString();
        EXPECT_EQ(o.notes, c.notes) << o.notes.join(u'\n').toStdString();
        // With no question expected the theme has no use, and the table leaves it at its default,
        // so it is not compared.
        if (!c.questions.isEmpty()) {
            EXPECT_EQ(o.theme, c.theme);
        }
    }
}

TEST(BankImport, GiftTakesEachPartOfAQuestion) {
    const struct {
        const char* name;
        // A blank line ends a question, so the one with its brace left open costs itself and not
        // the next. Comment lines with known beginnings belong to the question after them, and a
        // category between the two drops them: the help written above the first category is lost.
        QString text;
        // Percentages decide what is right, not the tilde before them: 50, -50, 50 and none give
        // 1010000. The general feedback after #### comes first in the explanation, then the
        // feedback of the answers. Answers in the middle of a sentence leave a gap of underscores;
        // at its end they leave nothing.
        QStringList questions;
        QStringList notes;
        QString theme = u"x"_s;
    } cases[] = {
        {"names, formats and escapes",
         u"::Име::[html]<p>Колко е 2&nbsp;+ 2?</p>{=4 ~5}\n\n"_s
         u"[plain]<b>не</b> е HTML{=да ~не}\n\n"_s
         u"[markdown]Знаци \\{\\}\\:\\=\\~\\#\\\\ и\\nнов{=a\\=b ~c\\~d}\n"_s,
         {u"Колко е 2 + 2? | 4 / 5 | 1000000 | 1"_s, u"<b>не</b> е HTML | "_s + kYesNo,
          u"Знаци {}:=~#\\ и\nнов | a=b / c~d | 1000000 | 1"_s},
         {}},
        {"kinds that are not a choice",
         u"::a::Само описание\n\n::b::Есе{}\n\n::c::Число{#3}\n\n::d::Вярно{TRUE}\n\n"_s
         u"::e::Невярно{F#не}\n\n::f::Двойки{=a -> b =c -> d}\n\n::g::Кратък{=да =yes}\n\n"_s
         u"::h::Отворена{=да ~не\n\n::i::Текст{кой =да ~не}\n\n::j::Добър{=да ~не}\n"_s,
         {u"Добър | "_s + kYesNo},
         {u"  ред 1, „a“: пропуснат — няма отговори в { }: това е описание, а не въпрос"_s,
          u"  ред 3, „b“: пропуснат — въпросът е от вид „свободен отговор“, а тестът има само "_s
          u"въпроси с избор на отговор"_s,
          u"  ред 5, „c“: пропуснат — въпросът е от вид „числов отговор“, а тестът има само "_s
          u"въпроси с избор на отговор"_s,
          u"  ред 7, „d“: пропуснат — въпросът е от вид „вярно/невярно“, а тестът има само "_s
          u"въпроси с избор на отговор"_s,
          u"  ред 9, „e“: пропуснат — въпросът е от вид „вярно/невярно“, а тестът има само "_s
          u"въпроси с избор на отговор"_s,
          u"  ред 11, „f“: пропуснат — въпросът е от вид „съпоставяне“, а тестът има само "_s
          u"въпроси с избор на отговор"_s,
          u"  ред 13, „g“: пропуснат — въпросът е от вид „кратък отговор“, а тестът има само "_s
          u"въпроси с избор на отговор"_s,
          u"  ред 15, „h“: пропуснат — липсва затварящата скоба } на отговорите"_s,
          u"  ред 17, „i“: пропуснат — текстът „кой“ в { } не е отговор: отговорите започват с "_s
          u"= или ~"_s}},
        {"weights in percent, feedback to each and to all",
         u"Кои?{~%50%a#добре ~%-50%b#не ~%50%c ~d ####Общо\nобяснение}\n"_s,
         {u"Кои? | a / b / c / d | 1010000 | 1 | обяснение: Общо ¶ обяснение ¶ Отговор А: добре ¶ "_s
          u"Отговор Б: не"_s},
         {u"  ред 1: променен — обратната връзка към отделните отговори е добавена в "_s
          u"обяснението"_s}},
        {"a gap in the text and a text of two lines",
         u"Множеството {=A ~B} е празно.\n\nПърви ред\n  втори ред {=a ~b}\n"_s,
         {u"Множеството _____ е празно. | A / B | 1000000 | 1"_s,
          u"Първи ред\nвтори ред | a / b | 1000000 | 1"_s},
         {}},
        {"comments carry the other texts",
         u"// Помощ: Помисли\n// Помощ към отговорите: Избери\n"_s
         u"// Допълнителна информация: Още\n// Тежест: 2.5\n"_s
         u"// Изпит: izpit-no-argument-slot izpit-argument-always-1\n// друг коментар\n"_s
         u"::a::Въпрос{=да ~не}\n\n// Тежест: много\n::b::Б{=да ~не}\n"_s,
         {u"Въпрос | да / не | 1000001 | 2.5 | помощ: Помисли | помощ към отговорите: Избери | "_s
          u"информация: Още | без аргумент"_s,
          u"Б | "_s + kYesNo},
         {u"  ред 10, „b“: променен — тежестта „много“ не е число; тежестта е 1"_s}},
        {"a category names the theme and ends the comments before it",
         u"// Помощ: изгубена\n$CATEGORY: $course$/top/Логика\n::a::A{=да ~не}\n"_s
         u"$CATEGORY: $course$/top/Друга\n\n::b::B{=да ~не}\n"_s,
         {u"A | "_s + kYesNo, u"B | "_s + kYesNo},
         {u"  ред 2: бележка — категория „$course$/top/Логика“"_s,
          u"  ред 4: бележка — категория „$course$/top/Друга“"_s},
         u"Логика"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = outcomeOf(c.text.toUtf8(), BankFormat::Gift);
        EXPECT_EQ(o.questions, c.questions) << o.questions.join(u'\n').toStdString();
        EXPECT_EQ(o.notes, c.notes) << o.notes.join(u'\n').toStdString();
        EXPECT_EQ(o.theme, c.theme);
    }
}

TEST(BankImport, AikenTakesEachPartOfAQuestion) {
    const struct {
        const char* name;
        // A line after the question's first joins it as a new line; a line after an option joins
        // that option with a space and is reported. An option letter out of turn is such a line: C
        // after A is added to A, which leaves one option, too few for a question.
        QString text;
        // The test takes one number of options for its questions, so a bank whose first question
        // has three pads the others to three. Answers may be small letters, several parted by
        // commas, or numbers, so 2 gives 0100000.
        QStringList questions;
        // A look-alike letter from the other alphabet is taken by its shape. Latin A for a
        // Cyrillic first option passes without a note, being first in both. Cyrillic В among Latin
        // options means B, the second, although В is third in its own alphabet, so the choice is
        // reported. Latin C finds nothing when the Cyrillic options stop at Б, and the question is
        // left out.
        QStringList notes;
    } cases[] = {
        {"Cyrillic options, the answer the Latin look-alike of the first",
         u"Въпрос?\nА) едно\nБ) две\nВ) три\nANSWER: A\n"_s,
         {u"Въпрос? | едно / две / три | 1000000 | 1"_s},
         {}},
        {"Latin options, the answer a Cyrillic look-alike elsewhere",
         u"Въпрос?\nA. едно\nB. две\nC. три\nANSWER: В\n"_s,
         {u"Въпрос? | едно / две / три | 0100000 | 1"_s},
         {u"  ред 1: променен — буквата „В“ в реда ANSWER (ред 5) е от другата азбука; приет е "_s
          u"отговор „B“ (2-и поред)"_s}},
        {"a look-alike that is no option",
         u"Въпрос?\nА) едно\nБ) две\nANSWER: C\n"_s,
         {},
         {u"  ред 1: пропуснат — верният отговор „C“ (ред 4) не е буква на отговор"_s}},
        {"several, small, numbers, in Bulgarian",
         u"Едно\nA) a\nB) b\nC) c\nanswer: a, c\n\nДве\nA) a\nB) b\nANSWER: 2\n\n"_s
         u"Три\nА) а\nБ) б\nОТГОВОР: б\n"_s,
         {u"Едно | a / b / c | 1010000 | 1"_s, u"Две | a / b /  | 0100000 | 1"_s,
          u"Три | а / б /  | 0100000 | 1"_s},
         {u"  ред 7: променен — въпросът има 2 отговора, а тестът 3: добавени са празни отговори В"_s,
          u"  ред 12: променен — въпросът има 2 отговора, а тестът 3: добавени са празни "_s
          u"отговори В"_s}},
        {"answers that are no letter of an option",
         u"Едно\nA) a\nB) b\nANSWER:\n\nДве\nA) a\nB) b\nANSWER: 3\n\nТри\nANSWER: A\n"_s,
         {},
         {u"  ред 1: пропуснат — верният отговор „“ (ред 4) не е буква на отговор"_s,
          u"  ред 6: пропуснат — верният отговор „3“ (ред 9) не е буква на отговор"_s,
          u"  ред 11: пропуснат — въпросът няма отговори, а само ред ANSWER"_s}},
        {"a question without ANSWER does not swallow the next",
         u"Едно\nA) a\nB) b\n\nДве\nA) a\nB) b\nANSWER: B\n"_s,
         {u"Две | a / b | 0100000 | 1"_s},
         {u"  ред 1: пропуснат — липсва ред ANSWER с верния отговор"_s}},
        {"lines that go on",
         u"Въпрос\nна два реда\nA) едно\nпродължение\nB) две\nC) три\nANSWER: A\n"_s,
         {u"Въпрос\nна два реда | едно продължение / две / три | 1000000 | 1"_s},
         {u"  ред 1: променен — ред 4 не започва с буква на отговор; добавен е към отговор А"_s}},
        {"a letter out of order goes on the option before",
         u"Въпрос\nA) едно\nC) две\nANSWER: A\n"_s,
         {},
         {u"  ред 1: пропуснат — въпросът има 1 отговор, а нужни са поне 2"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = outcomeOf(c.text.toUtf8(), BankFormat::Aiken);
        EXPECT_EQ(o.questions, c.questions) << o.questions.join(u'\n').toStdString();
        EXPECT_EQ(o.notes, c.notes) << o.notes.join(u'\n').toStdString();
    }
}

TEST(BankImport, CsvTakesEachPartOfAQuestion) {
    const struct {
        const char* name;
        // Without quotes the separator wins: in a file split at semicolons the answer 1;3 is two
        // cells, and the 3 lies past the last heading, so the first option alone is right. In
        // quotes, 1,5 stays one cell and is read as a weight of 1.5.
        QString text;
        // An empty option between filled ones keeps its place, so that answer letters still count
        // by column: a, empty, c with the answer В gives 0010000. The empty one at the end is not
        // counted as an option. Spaces round a cell are dropped even inside quotes.
        QStringList questions;
        QStringList notes;
    } cases[] = {
        {"commas, a weight and an explanation",
         u"Question,A,B,Correct,Weight,Explanation\nЕдно,a,b,b,\"1,5\",\"ред\nдруг\"\n"_s
         u"Две,a,b,1,-1,\nТри,a,b,A,много,\n"_s,
         {u"Едно | a / b | 0100000 | 1.5 | обяснение: ред ¶ друг"_s, u"Две | a / b | 1000000 | 1"_s,
          u"Три | a / b | 1000000 | 1"_s},
         {u"  ред 4: променен — тежестта „-1“ не е число; тежестта е 1"_s,
          u"  ред 5: променен — тежестта „много“ не е число; тежестта е 1"_s}},
        {"tabs", u"Въпрос\tА\tБ\tВерен\nЕдно\ta\tb\tБ\n"_s, {u"Едно | a / b | 0100000 | 1"_s}, {}},
        {"right answers as letters of both alphabets and numbers",
         u"Въпрос;А;Б;В;Верни\nЕдно;a;b;c;б\nДве;a;b;c;a c\nТри;a;b;c;1;3\n"_s,
         {u"Едно | a / b / c | 0100000 | 1"_s, u"Две | a / b / c | 1010000 | 1"_s,
          u"Три | a / b / c | 1000000 | 1"_s},
         {}},
        {"right answers that are none",
         u"Въпрос;А;Б;Верен\nЕдно;a;b;\" , \"\nДве;a;b;Ж\nТри;a;b;AB\nЧетири;a;b;3\n"_s
         u"Пет;a;b;\nШест;a;b;7\n"_s,
         {},
         {u"  ред 2: пропуснат — верният отговор „,“ не е буква (А-Е, A-F) или число от 1 до 6"_s,
          u"  ред 3: пропуснат — верният отговор „Ж“ не е буква (А-Е, A-F) или число от 1 до 6"_s,
          u"  ред 4: пропуснат — верният отговор „AB“ не е буква (А-Е, A-F) или число от 1 до 6"_s,
          u"  ред 5: пропуснат — верният отговор „3“ е 3-и, а въпросът има 2 отговора"_s,
          u"  ред 6: пропуснат — няма верен отговор"_s,
          u"  ред 7: пропуснат — верният отговор „7“ не е буква (А-Е, A-F) или число от 1 до 6"_s}},
        {"empty rows, an empty question, empty options",
         u"Въпрос;А;Б;В;Г;Верен\n\n;;;;;\n;a;b;;;А\nЕдно;a;;c;;В\n"_s,
         {u"Едно | a /  / c | 0010000 | 1"_s},
         {u"  ред 4: пропуснат — клетката с въпроса е празна"_s}},
        {"quotes: a doubled one and a line inside count for the lines after",
         u"Въпрос;А;Б;Верен\n\"Кой \"\"знак\"\"\nе това?\";\" a \";b;А\nДве;a;b;Б\n"_s,
         {u"Кой \"знак\"\nе това? | a / b | 1000000 | 1"_s, u"Две | a / b | 0100000 | 1"_s},
         {}},
        {"a quote left open",
         u"Въпрос;А;Б;Верен\nЕдно;a;b;А\nДве;\"a;b;Б\nТри;a;b;A\n"_s,
         {u"Едно | a / b | 1000000 | 1"_s},
         {u"  ред 3: бележка — кавичката, отворена тук, не е затворена до края на файла: всичко "_s
          u"след нея е една клетка"_s,
          u"  ред 3: пропуснат — няма верен отговор"_s}},
        {"a header without the options between",
         u"Въпрос;Верен;А;Б\nЕдно;А;a;b\n"_s,
         {},
         {u"  ред 1: пропуснат — заглавният ред трябва да назовава колоните: „Въпрос“, после "_s
          u"отговорите, после „Верен“ (или „Question“ ... „Answer“)"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = outcomeOf(c.text.toUtf8(), BankFormat::Csv);
        EXPECT_EQ(o.questions, c.questions) << o.questions.join(u'\n').toStdString();
        EXPECT_EQ(o.notes, c.notes) << o.notes.join(u'\n').toStdString();
    }
}

// Past the 40th question ten more are named and the rest counted, in each format.
TEST(BankImport, EachReaderStopsWhenTheTestIsFull) {
    // replace changes the string it is called on, so a copy of the pattern is made for each
    // question. A marker with a letter is used, which cannot be mistaken for the numbered
    // placeholders of arg.
    auto many = [](int n, const QString& head, const QString& each, const QString& tail = {}) {
        QString t = head;
        for (int i = 1; i <= n; ++i)
            t += QString(each).replace(u"%N"_s, QString::number(i));
        return (t + tail).toUtf8();
    };
    // The place comes from bankPlace, the same function for banks with and without question names;
    // the wording of the place itself is compared as full text in other tests.
    auto named = [](int first, int step, int count, const QString& name = {}) {
        QStringList lines;
        for (int k = 0; k < count; ++k)
            lines.append(u"  %1: пропуснат — тестът може да има най-много 40 въпроса; вземат се "
                         u"първите 40"_s.arg(bankPlace(first + k * step, name)));
        return lines;
    };
    // Stops before the verb, because Bulgarian has different forms for one question and for
    // several. The table adds the right ending.
    auto unread = [](int line, const QString& rest) {
        return u"  ред %1 и нататък: пропуснат — тестът може да има най-много 40 въпроса; "_s
               u"още %2 до края на файла не "_s.arg(line)
                   .arg(rest);
    };
    const QString gift = u"Въпрос %N?{=да ~не}\n\n"_s;
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList notes;
        // Named and counted together: 60 questions leave 10 + 10 = 20, 51 leave 10 + 1 = 11. With
        // 50 the ten named are the last, and the line about the rest must not appear.
        int skipped;
    } cases[] = {
        {"GIFT", many(60, {}, gift),
         named(81, 2, 10) + QStringList{unread(101, u"10 въпроса"_s) + u"са прочетени"_s}, 20},
        {"GIFT, one left", many(51, {}, gift),
         named(81, 2, 10) + QStringList{unread(101, u"1 въпрос"_s) + u"е прочетен"_s}, 11},
        {"GIFT, none left", many(50, {}, gift), named(81, 2, 10), 10},
        {"Aiken", many(60, {}, u"Въпрос %N?\nA) да\nB) не\nANSWER: A\n\n"_s),
         named(201, 5, 10) + QStringList{unread(250, u"10 въпроса"_s) + u"са прочетени"_s}, 20},
        {"Moodle",
         many(60, u"<?xml version=\"1.0\"?>\n<quiz>\n"_s, mc(u"q"_s, u"Въпрос %N?"_s),
              category(u"$course$/x"_s) + u"</quiz>\n"_s),
         named(43, 1, 10, u"q"_s) + QStringList{unread(53, u"10 въпроса"_s) + u"са прочетени"_s},
         20},
        {"CSV", many(60, u"Въпрос;А;Б;Верен\n"_s, u"Въпрос %N?;да;не;А\n;;;\n"_s),
         named(82, 2, 10) + QStringList{unread(101, u"10 въпроса"_s) + u"са прочетени"_s}, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportSettings settings;
        settings.name = u"x"_s;
        const ImportResult r = importBank(c.bytes, settings);
        // Stops here on a mismatch, since last() on an empty list is not allowed.
        ASSERT_EQ(r.imported, 40);
        EXPECT_EQ(r.source.questions.last().text, u"Въпрос 40?"_s);
        QStringList notes = r.report(u"ф"_s).mid(1);
        notes.removeLast();
        EXPECT_EQ(notes, c.notes) << notes.join(u'\n').toStdString();
        EXPECT_EQ(r.skipped(), c.skipped);
    }
}

namespace {

// A file as a device gives it: a pipe (sequential), or one that says it is larger than it is.
class FileLike : public QIODevice {
  public:
    // The device opens itself, so it can be read as soon as it is made. The third argument is the
    // size to claim; -1, the default, gives the true number of bytes.
    FileLike(QByteArray bytes, bool pipe, qint64 claimed = -1)
        : bytes_(std::move(bytes)), pipe_(pipe), claimed_(claimed) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return pipe_; }
    // A large claim costs no memory, so a file over 1 GiB can be tested with a bank of one
    // question behind it.
    qint64 size() const override { return claimed_ >= 0 ? claimed_ : bytes_.size(); }

  protected:
    // Gives at most what is left. Because size() may claim more than there is, a seek can go past
    // the real end; the difference is then negative and clamp turns it into 0. At the end 0 is
    // returned, not an error, and nothing is copied.
    qint64 readData(char* data, qint64 max) override {
        const qint64 n = std::clamp<qint64>(bytes_.size() - at_, 0, max);
        if (n > 0) std::memcpy(data, bytes_.constData() + at_, static_cast<size_t>(n));
        at_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
    // Both positions must move: at_, from which readData copies, and the one in QIODevice, which
    // also resets its read buffer. It is declared under protected, but a call through a QIODevice
    // reference still reaches it, as access is checked against the static type.
    bool seek(qint64 pos) override {
        at_ = pos;
        return QIODevice::seek(pos);
    }

  private:
    QByteArray bytes_;
    bool pipe_;
    qint64 claimed_;
    // The next byte to hand out. QIODevice reads ahead into its own buffer, so this may be further
    // on than pos().
    qint64 at_ = 0;
};

// Like the UTF-16 helper above but for either byte order. The bytes are made before the return,
// while the encoder they come from still exists.
QByteArray encoded(const QString& text, QStringConverter::Encoding e) {
    QStringEncoder encoder(e, QStringConverter::Flag::WriteBom);
    return QByteArray(encoder.encode(text));
}

} // namespace

// A file is read a piece at a time: wherever a piece ends (inside a character, a pair of UTF-16,
// a tag, a CR LF), the file reads as it does whole, to the same report and test.
TEST(BankImport, EveryPieceSizeReadsTheFileAlike) {
    QString sixty;
    for (int i = 1; i <= 60; ++i) {
        if (i % 25 == 1) sixty += category(u"$course$/top/Тема %1"_s.arg(i / 25 + 1));
        sixty += mc(u"q"_s, u"<![CDATA[<p>Въпрос %1?</p>]]>"_s.arg(i), {},
                    answer(100, u"да"_s, u"Добре"_s) + answer(0, u"не"_s));
    }
    const QString picture =
        mc(u"p"_s, pictureText(u"@@PLUGINFILE@@/a.png"_s), {},
           answer(100, u"да"_s) + answer(0, u"не"_s), base64File(u"a.png"_s, png()));
    const QString crlf = QString::fromUtf8(quiz(picture + sixty)).replace(u"\n"_s, u"\r\n"_s);
    // The italic letters lie above U+FFFF: a pair in UTF-16 and four bytes in UTF-8, so small
    // pieces cut them in two. U+FEFF inside a text is a character there and must not be taken for
    // the mark at the start of a file.
    const QString wide = u"<?xml version=\"1.0\"?>\n<quiz>\n"_s + mc(u"x"_s, u"Колко е 𝑥 + 𝑦?"_s) +
                         mc(u"y"_s, u"\uFEFFВтори 𝑦"_s) + u"</quiz>\n"_s;
    QByteArray lateZero = quiz(sixty);
    lateZero[lateZero.size() - 20] = '\0';
    QByteArray lateBreak = quiz(sixty);
    lateBreak[lateBreak.size() - 20] = '\xD0';
    // A zero byte is text after a BOM: the line is that of the broken character after it.
    QByteArray zeroThenBreak = "\xEF\xBB\xBF" + lateBreak;
    zeroThenBreak[10] = '\0';
    QByteArray lone = encoded(wide, QStringConverter::Utf16LE);
    lone.insert(lone.size() - 4, QByteArray("\x00\xD8", 2));
    const struct {
        const char* name;
        QByteArray bytes;
        // One known line for each file, checked once on the whole reading. It makes sure that the
        // reading the pieces are compared with is itself the expected one, not just equally wrong.
        QString line; // of the report, or its fault
    } cases[] = {
        {"bank.xml", fixture(u"bank.xml"_s),
         u"Внесени: 6 въпроса по 4 отговора; пропуснати: 3; променени: 4"_s},
        {"bank.gift", fixture(u"bank.gift"_s), u"ф: GIFT, кодировка UTF-8, редове LF"_s},
        {"aiken-1251-cr.txt", fixture(u"aiken-1251-cr.txt"_s),
         u"ф: Aiken, кодировка Windows-1251, редове CR"_s},
        {"bank-semicolon.csv", fixture(u"bank-semicolon.csv"_s),
         u"ф: CSV, кодировка UTF-8 с BOM, редове CR LF"_s},
        {"bank-comma-utf16.csv", fixture(u"bank-comma-utf16.csv"_s),
         u"ф: CSV, кодировка UTF-16 LE с BOM, редове LF"_s},
        {"Moodle, CR LF, a picture and categories", crlf.toUtf8(),
         u"  ред 55 и нататък: пропуснат — тестът може да има най-много 40 въпроса; още 11 "_s
         u"въпроса до края на файла не са прочетени"_s},
        {"Moodle in Windows-1251", encode1251(crlf),
         u"ф: Moodle XML, кодировка Windows-1251, редове CR LF"_s},
        {"Moodle in UTF-8 with a BOM and U+FEFF in a text", "\xEF\xBB\xBF" + wide.toUtf8(),
         u"ф: Moodle XML, кодировка UTF-8 с BOM, редове LF"_s},
        {"Moodle in UTF-16 LE, pairs and U+FEFF", encoded(wide, QStringConverter::Utf16LE),
         u"ф: Moodle XML, кодировка UTF-16 LE с BOM, редове LF"_s},
        {"Moodle in UTF-16 BE", encoded(wide, QStringConverter::Utf16BE),
         u"ф: Moodle XML, кодировка UTF-16 BE с BOM, редове LF"_s},
        {"Moodle with entities",
         moodleQuiz(mc(u"q"_s, u"&a;"_s),
                    u"<!--\n-->\n<!DOCTYPE quiz [\n<!ENTITY a \"ха\">\n]>\n"_s),
         u"  ред 4: пропуснат — файлът има <!DOCTYPE> с определения или външен файл, каквито "_s
         u"банка на Moodle няма; те не се четат и нищо не е прочетено"_s},
        {"Moodle cut short", quiz(sixty).left(2000),
         u"  ред 10: пропуснат — XML-ът е повреден (Premature end of document.); нататък нищо "_s
         u"не е прочетено"_s},
        // Outside CDATA "]]>" breaks the XML, wherever a piece ends around it.
        {"Moodle with ]]> in content", quiz(sixty.section(u'\n', 0, 29) + u"\nа]]]>\n"_s),
         u"  ред 33: пропуснат — XML-ът е повреден (Sequence ']]>' not allowed in content.); "_s
         u"нататък нищо не е прочетено"_s},
        {"a zero byte near the end", lateZero,
         u"файлът не е текст (или е в UTF-16 без BOM): ред 65 има нулев байт; запишете го като "_s
         u"UTF-8"_s},
        {"UTF-8 broken near the end", lateBreak,
         u"кодировката на файла не е разпозната: очаква се UTF-8, UTF-16 с BOM или Windows-1251, "_s
         u"а ред 65 не е в UTF-8"_s},
        {"UTF-8 with a BOM broken near the end", "\xEF\xBB\xBF" + lateBreak,
         u"файлът започва с BOM на UTF-8, но ред 65 не е в UTF-8"_s},
        {"UTF-8 with a BOM, a zero byte and a broken character", zeroThenBreak,
         u"файлът започва с BOM на UTF-8, но ред 65 не е в UTF-8"_s},
        {"UTF-16 with half a pair near the end", lone,
         u"файлът започва с BOM на UTF-16, но ред 5 не е в UTF-16 (знак без своята двойка или "_s
         u"нечетен брой байтове)"_s},
        {"UTF-16 with an odd byte", encoded(wide, QStringConverter::Utf16LE) + "x",
         u"файлът започва с BOM на UTF-16, но ред 6 не е в UTF-16 (знак без своята двойка или "_s
         u"нечетен брой байтове)"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportSettings settings;
        settings.name = u"x"_s;
        const ImportResult whole = importBank(c.bytes, settings);
        const QStringList report = whole.report(u"ф"_s);
        EXPECT_TRUE(report.contains(c.line) || whole.fault == c.line)
            << report.join(u'\n').toStdString();
        // One byte cuts inside every character longer than that, and the odd sizes drift against
        // the two-byte units of UTF-16, so the cuts fall at changing places. The same settings are
        // used again with just the piece changed.
        for (const qsizetype piece : {1, 2, 3, 7, 64, 1000}) {
            SCOPED_TRACE(piece);
            settings.pieceBytes = piece;
            const ImportResult r = importBank(c.bytes, settings);
            EXPECT_EQ(r.report(u"ф"_s), report);
            // Compares the whole source, pictures and theme included, where the report alone would
            // miss a difference in a text.
            EXPECT_TRUE(r.source == whole.source);
        }
    }
}

// A Moodle file is never held whole, so it may be larger than the other formats, whose readers
// take the whole text; a pipe is read whole too, as its faults' lines need a second reading.
TEST(BankImport, AMoodleFileMayBeLargeAndTheOthersHaveALimit) {
    QString sixty;
    for (int i = 1; i <= 60; ++i)
        sixty += mc(u"q"_s, u"Въпрос %1?"_s.arg(i));
    // 65 MiB: the last question's picture is past the test and only counted.
    const QByteArray large = quiz(sixty + mc(u"p"_s, pictureText(u"@@PLUGINFILE@@/a.png"_s), {},
                                             answer(100, u"да"_s) + answer(0, u"не"_s),
                                             u"<file name=\"a.png\" encoding=\"base64\">"_s +
                                                 QString(65 << 20, u'A') + u"</file>"_s));
    // The comment alone is 64 MiB, so the question and the slashes before it bring the file just
    // over the limit.
    const QByteArray gift = "::a::Въпрос{=да ~не}\n//" + QByteArray(64 << 20, 'x') + "\n";
    const QByteArray small = quiz(mc(u"q"_s, u"Въпрос?"_s));
    // Not const, and looped over by plain reference, because reading changes the device.
    struct {
        const char* name;
        // QIODevice cannot be copied, so each entry gives the constructor's arguments in braces
        // and the device is built in place inside the array.
        FileLike file;
        // The limit depends on the format and on the device. The same 65 MiB Moodle bank is read
        // from a file and refused from a pipe. The claim of more than 1 GiB must be refused by
        // size() alone, since the bytes behind it are a small bank that would import well.
        QString fault;
        QString line; // of the report when there is no fault
        int imported = 0;
    } cases[] = {
        {"Moodle of 65 MiB",
         {large, false},
         {},
         u"  ред 53 и нататък: пропуснат — тестът може да има най-много 40 въпроса; още 11 "_s
         u"въпроса до края на файла не са прочетени"_s,
         40},
        {"the same in Windows-1251",
         {encode1251(QString::fromUtf8(large)), false},
         {},
         u"  ред 53 и нататък: пропуснат — тестът може да има най-много 40 въпроса; още 11 "_s
         u"въпроса до края на файла не са прочетени"_s,
         40},
        {"GIFT of 64 MiB and more", {gift, false}, u"файлът е по-голям от 64 MiB"_s, {}},
        {"a file of more than 1 GiB",
         {small, false, (qint64(1) << 30) + 1},
         u"файлът е по-голям от 1 GiB"_s,
         {}},
        {"Moodle of 65 MiB from a pipe", {large, true}, u"файлът е по-голям от 64 MiB"_s, {}},
        {"a small bank from a pipe",
         {small, true},
         {},
         u"Внесени: 1 въпрос по 2 отговора; пропуснати: 0; променени: 0"_s,
         1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportSettings settings;
        settings.name = u"x"_s;
        // The overload that reads from a device; the other tests pass the bytes themselves.
        const ImportResult r = importBank(c.file, settings);
        EXPECT_EQ(r.fault, c.fault);
        if (!c.fault.isEmpty()) continue;
        EXPECT_TRUE(r.report(u"ф"_s).contains(c.line))
            << r.report(u"ф"_s).join(u'\n').toStdString();
        ASSERT_EQ(r.imported, c.imported);
        // The large banks must end with the 40th question, so what lies beyond, the big picture
        // included, has left no trace in the test.
        EXPECT_EQ(r.source.questions.last().text,
                  c.imported == 40 ? u"Въпрос 40?"_s : u"Въпрос?"_s);
    }
}
