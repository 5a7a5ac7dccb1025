// The shipped test on sets, as the program embeds it.
#include "content/loader.h"
#include "lang/basic.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace izpit;

// Ties the embedded test to its expected shape: 21 questions with four options, one of them right.
// Changing the shipped content means changing the numbers and question lists here as well.
TEST(ShippedTest, LoadsFromTheResourcesWithItsStructure) {
    const LoadedContent c = loadTestSource(QStringLiteral(":/content"));
    ASSERT_TRUE(c.ok()) << c.faults.value(0).toString().toStdString();
    const ContentStore& s = c.store;
    EXPECT_EQ(s.row(ListName::List_awtori, 0, ThemeRow), QStringLiteral("Множества"));
    EXPECT_EQ(s.row(ListName::List_awtori, 0, QuestionsRow), QStringLiteral("21"));
    EXPECT_EQ(s.row(ListName::List_awtori, 0, OptionsRow), QStringLiteral("4"));
    // Comparing the code with its own upper case requires that it has no small letters, without
    // fixing what the code is.
    EXPECT_EQ(s.row(ListName::List_awtori, 0, CodeRow),
              s.row(ListName::List_awtori, 0, CodeRow).toUpper());

    EXPECT_EQ(s.rowCount(ListName::List_awtori, 1), 11);
    EXPECT_TRUE(s.row(ListName::List_awtori, 1, 0).isEmpty());
    EXPECT_EQ(s.rowCount(ListName::Text_wyp, 0), 28);
    EXPECT_EQ(s.rowCount(ListName::Distrak, 0), 12);
    EXPECT_EQ(s.rowCount(ListName::Text_Opis, 0), 28);
    EXPECT_EQ(s.rowCount(ListName::GraW_Flags, 0), 25);
    EXPECT_EQ(s.rowCount(ListName::GraO_Flags, 0), 25);

    const QList<int> pictures = {1, 3, 4, 12, 18, 19, 20, 21};
    const QList<int> explained = {1, 4, 12, 20}; // the answer shown on the figure
    // For each of the three lists, how many questions have a text in row 0. The end of the test
    // wants more than none and fewer than all 21, so both cases occur in the shipped test.
    int helpRows[3] = {0, 0, 0};
    QSet<int> correctPositions;
    for (int k = 1; k <= 21; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s.row(ListName::GraW_Flags, 0, k),
                  pictures.contains(k) ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(s.hasPicture(PictureStore::Test_GraW, k), pictures.contains(k));
        EXPECT_FALSE(s.isDecoded(PictureStore::Test_GraW, k)); // not until it is shown
        EXPECT_EQ(s.row(ListName::GraO_Flags, 0, k),
                  explained.contains(k) ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(s.hasPicture(PictureStore::Test_GraO, k), explained.contains(k));
        EXPECT_EQ(s.row(ListName::Otgowori, 1, k), QStringLiteral("1"));
        // One correct option; the explanation names it.
        const QString mask = s.row(ListName::Otgowori, 0, k);
        // Fatal, because the digits are taken apart by position below.
        ASSERT_EQ(mask.size(), 7);
        EXPECT_EQ(mask.left(4).count(u'1'), 1);
        EXPECT_EQ(mask.mid(4, 2), QStringLiteral("00"));
        // indexOf counts from 0 and the option rows from 1: for "0010000" it gives 2, so the right
        // option is in row 3 of the question's list.
        const int correct = static_cast<int>(mask.indexOf(u'1')) + 1;
        correctPositions.insert(correct);
        const QString first = s.row(ListName::Text_Opis, k, 1);
        const QString option = s.row(ListName::Distrak, k, correct);
        // The explanation repeats the right option word for word after one of two openings, so an
        // option edited without its explanation fails here.
        EXPECT_TRUE(first == QStringLiteral("Верен отговор: ") + option ||
                    first == QStringLiteral("НЕверен отговор: ") + option)
            << first.toStdString();
        // Row 0 and the answer line in row 1 come first, so 3 to 6 rows leave one to four for the
        // reasons.
        EXPECT_GE(s.rowCount(ListName::Text_Opis, k), 3); // one to four lines of why
        EXPECT_LE(s.rowCount(ListName::Text_Opis, k), 6);
        helpRows[0] += !s.row(ListName::Text_wyp, k, 0).isEmpty();
        helpRows[1] += !s.row(ListName::Distrak, k, 0).isEmpty();
        helpRows[2] += !s.row(ListName::Text_Opis, k, 0).isEmpty();
        EXPECT_EQ(s.justification(k), k == 21 ? QString() : QStringLiteral("?"));
    }
    // Comes after the loop, which expects every picture to be still undecoded.
    EXPECT_FALSE(s.picture(PictureStore::Test_GraW, 12).isNull());
    EXPECT_TRUE(s.isDecoded(PictureStore::Test_GraW, 12));
    EXPECT_FALSE(s.isDecoded(PictureStore::Test_GraW, 18));
    EXPECT_EQ(s.rowCount(ListName::Distrak, 21), 5); // row 0 and the four options only
    // Over the whole test, the right answer stands at each of the four positions at least once.
    EXPECT_EQ(correctPositions.size(), 4);
    for (int n : helpRows) {
        EXPECT_GT(n, 0);
        EXPECT_LT(n, 21);
    }
}
