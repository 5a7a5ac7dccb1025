// A test source out to Moodle XML and GIFT and back in: the loader gets the same lists.
#include "bank/export.h"
#include "bank/import.h"
#include "content/loader.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace izpit;
using namespace Qt::Literals::StringLiterals;

namespace {

// Takes the source through its TOML text and the loader, so two sources are compared by what the
// loader makes of them, not by how their fields are spelled.
LoadedContent loaded(const TestSource& s) {
    return loadSourceFiles({u"test.toml"_s, writeTestSource(s).toml, s.pictures},
                           PictureCheck::Decode);
}

// Every list of every question, and its pictures when the format carries them.
void expectSameQuestions(const TestSource& a, const TestSource& b, bool pictures) {
    const LoadedContent la = loaded(a), lb = loaded(b);
    ASSERT_TRUE(la.ok()) << la.faults.value(0).toString().toStdString();
    ASSERT_TRUE(lb.ok()) << lb.faults.value(0).toString().toStdString();
    // The loop uses the same numbers for both sides, so differing counts have to stop here. ASSERT
    // leaves only this helper, not the calling test.
    ASSERT_EQ(a.questions.size(), b.questions.size());
    for (int k = 1; k <= a.questions.size(); ++k) {
        SCOPED_TRACE(k);
        for (ListName list : {ListName::Text_wyp, ListName::Distrak, ListName::Text_Opis})
            EXPECT_EQ(la.store.rows(list, k), lb.store.rows(list, k));
        EXPECT_EQ(la.store.row(ListName::Otgowori, 0, k), lb.store.row(ListName::Otgowori, 0, k));
        EXPECT_EQ(la.store.row(ListName::Otgowori, 1, k), lb.store.row(ListName::Otgowori, 1, k));
        if (!pictures) continue;
        EXPECT_EQ(la.store.row(ListName::GraW_Flags, 0, k),
                  lb.store.row(ListName::GraW_Flags, 0, k));
        EXPECT_EQ(la.store.row(ListName::GraO_Flags, 0, k),
                  lb.store.row(ListName::GraO_Flags, 0, k));
        for (PictureStore p : {PictureStore::Test_GraW, PictureStore::Test_GraO})
            EXPECT_EQ(la.store.picture(p, k), lb.store.picture(p, k));
    }
    EXPECT_EQ(a.options(), b.options());
    EXPECT_EQ(a.theme, b.theme);
}

// One plain colour; differing sizes and colours let a swapped pair of pictures show up as a
// difference.
QByteArray png(int w, int h, Qt::GlobalColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return b.data();
}

// What trips a writer: the characters each format escapes, several right answers, lines, blanks
// inside a text, the question's other texts, weights, pictures on both sides.
TestSource pitfalls() {
    TestSource s = newTestSource();
    // The slash matters because Moodle uses it to separate the levels of a category path.
    s.theme = u"Знаци / и картинки"_s;
    s.code = u"ZNACI"_s;
    s.optionCount = u"5"_s;
    s.questions.clear();
    const QString texts[] = {
        u"Знаците ~ = # { } : \\ и <b> & &amp; ]]> на едно място?"_s,
        u"Два реда:\nвторият ред"_s,
        u"Двойни  интервали  вътре"_s,
        u"// не е бележка в GIFT"_s,
        u"::не е име::"_s,
    };
    // The right option moves along with the question, 1 to 5, and the weights are 1, 1.5, 2, 2.5
    // and 3, so a shift by one question is noticed.
    for (int i = 0; i < 5; ++i) {
        SourceQuestion q;
        q.text = texts[i];
        q.options = {u"~a"_s, u"=b"_s, u"#c"_s, u"{d}"_s, u"e:f\\g"_s};
        q.justification = u"?"_s;
        q.setRight(1 + i % 5, true);
        q.weight = QString::number(1 + i * 0.5);
        s.questions.append(q);
    }
    // Question 2 now has 2, 3 and 5 right out of five options, which gives the fractions 33.33333
    // and -50 that the last test looks for.
    s.questions[1].setRight(3, true);
    s.questions[1].setRight(5, true);
    s.questions[2].help = u"Помощ с {скоби}\nи ред"_s;
    s.questions[2].answerHelp = u"Помощ към отговорите: с = и ~"_s;
    s.questions[2].info = u"Сведения"_s;
    s.questions[3].explanation = {u"Обяснение: ред 1"_s, QString(), u"ред 3 с #"_s};
    // This is also the option the loop marked as right, so dropping it would lose the answer too.
    s.questions[4].options[4].clear(); // an empty option keeps its place
    // The pictures cover the combinations: question only, explanation only, both, and none in
    // questions 2 and 3. The names must equal the keys inserted below.
    s.questions[0].picture = u"q01.png"_s;
    s.questions[3].explanationPicture = u"obyasnenie.png"_s;
    s.questions[4].picture = u"q05.png"_s;
    s.questions[4].explanationPicture = u"e05.png"_s;
    s.pictures.insert(u"q01.png"_s, png(10, 7, Qt::red));
    s.pictures.insert(u"obyasnenie.png"_s, png(4, 9, Qt::blue));
    s.pictures.insert(u"q05.png"_s, png(3, 3, Qt::green));
    s.pictures.insert(u"e05.png"_s, png(5, 2, Qt::black));
    s.questionCount = u"5"_s;
    return s;
}

TestSource mnozhestva() {
    const ReadSource r =
        readTestSourceFolder(QStringLiteral(IZPIT_SOURCE_DIR "/content/mnozhestva"));
    EXPECT_EQ(r.error, QString());
    return r.source;
}

// Only a name is set, so importBank has to recognise the format from the bytes. Nothing may be
// skipped or changed on the way. The name "x" must not displace the theme, which
// expectSameQuestions compares.
ImportResult back(const QByteArray& bytes, BankFormat expected) {
    ImportSettings settings;
    settings.name = u"x"_s;
    const ImportResult r = importBank(bytes, settings);
    EXPECT_EQ(r.format, expected);
    EXPECT_EQ(r.skipped(), 0) << r.report(u"ф"_s).join(u'\n').toStdString();
    EXPECT_EQ(r.changed(), 0) << r.report(u"ф"_s).join(u'\n').toStdString();
    return r;
}

} // namespace

TEST(BankExport, MoodleXmlAndGiftComeBackAsTheSameQuestions) {
    for (const TestSource& s : {mnozhestva(), pitfalls()}) {
        SCOPED_TRACE(s.theme.toStdString());
        ASSERT_TRUE(loaded(s).ok());
        const BankExport xml = exportMoodle(s);
        EXPECT_TRUE(xml.notes.isEmpty());
        expectSameQuestions(s, back(xml.bytes, BankFormat::Moodle).source, true);
        const BankExport gift = exportGift(s);
        // One note for the whole test, although pitfalls() has four pictures.
        EXPECT_EQ(gift.notes.size(), 1); // both tests have pictures, which GIFT cannot carry
        expectSameQuestions(s, back(gift.bytes, BankFormat::Gift).source, false);
    }
}

// With n right options each gets 100 / n. If several are right, the m wrong ones get -100 / m
// each, so ticking everything adds up to 0: mask 1010000 gives 50 and -50. With a single right
// answer the wrong ones get 0.
TEST(BankExport, RightAnswersShareAHundredAndWrongOnesLoseIt) {
    const struct {
        QString mask;
        QList<double> fractions;
    } cases[] = {
        {u"0100000"_s, {0, 100, 0, 0}},
        {u"1010000"_s, {50, -50, 50, -50}},
        {u"1110000"_s, {100.0 / 3, 100.0 / 3, 100.0 / 3, -100}},
        {u"1001000"_s, {50, -50, -50, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask.toStdString());
        SourceQuestion q;
        q.mask = c.mask;
        // The mask has seven places, but only the first four count, one for each option asked for.
        const QList<double> f = moodleFractions(q, 4);
        ASSERT_EQ(f.size(), 4);
        double right = 0;
        for (int p = 0; p < 4; ++p) {
            EXPECT_NEAR(f[p], c.fractions[p], 1e-9);
            if (q.isRight(p + 1)) right += f[p];
        }
        EXPECT_NEAR(right, 100, 1e-9);
    }
    // As Moodle writes them: five decimals, no trailing zeros.
    TestSource s = pitfalls();
    const QString xml = QString::fromUtf8(exportMoodle(s).bytes);
    EXPECT_TRUE(xml.contains(u"fraction=\"33.33333\""_s));
    EXPECT_TRUE(xml.contains(u"fraction=\"-50\""_s));
    EXPECT_TRUE(xml.contains(u"<single>false</single>"_s));
    // The picture travels inside the XML as base64, and a text refers to it through Moodle's
    // placeholder @@PLUGINFILE@@, so both must carry the same name.
    EXPECT_TRUE(xml.contains(u"<file name=\"q01.png\" path=\"/\" encoding=\"base64\">"_s));
    EXPECT_TRUE(xml.contains(u"@@PLUGINFILE@@/q01.png"_s));
}
