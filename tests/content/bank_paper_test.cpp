// The paper version's order and key: each variant holds every question and option once, and its
// key names, in the printed letters, exactly the options the test marks right.
#include "bank/paper.h"
#include "bank/text.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace izpit;
using namespace Qt::Literals::StringLiterals;

namespace {

// Five options over eight questions. Only the first five digits of a mask stand for options here,
// and the masks mark one, two or three of them right, so keys with one letter and with several are
// both covered.
TestSource sample() {
    TestSource s = newTestSource();
    s.code = u"PAPER"_s;
    s.optionCount = u"5"_s;
    s.questions.clear();
    const QString masks[] = {u"1000000"_s, u"0100100"_s, u"0001000"_s, u"1011000"_s,
                             u"0000100"_s, u"0110000"_s, u"0010000"_s, u"1000100"_s};
    int n = 0;
    for (const QString& mask : masks) {
        SourceQuestion q;
        ++n;
        q.text = u"Въпрос %1"_s.arg(n);
        for (int p = 1; p <= 5; ++p)
            q.options.append(u"%1.%2"_s.arg(n).arg(p));
        q.mask = mask;
        // The weight is the question's own number, so a key row that took its weight from the
        // wrong question would show at once.
        q.weight = QString::number(n);
        s.questions.append(q);
    }
    return s;
}

} // namespace

TEST(Paper, EachVariantHasEveryQuestionOnceAndAKeyThatFitsItsOrder) {
    const TestSource s = sample();
    QList<QList<int>> orders;
    for (int v = 0; v <= 4; ++v) {
        SCOPED_TRACE(v);
        const PaperVariant variant = paperVariant(s, v);
        const QList<KeyRow> key = paperKey(s, variant);
        ASSERT_EQ(variant.questions.size(), s.questions.size());
        ASSERT_EQ(key.size(), s.questions.size());
        // The set drops repeats while the list keeps the printed order. With the size check above,
        // eight distinct entries mean that no question is missing or printed twice.
        QSet<int> seen;
        QList<int> order;
        for (qsizetype n = 0; n < variant.questions.size(); ++n) {
            const PaperQuestion& pq = variant.questions[n];
            seen.insert(pq.question);
            order.append(pq.question);
            const SourceQuestion& q = s.questions[pq.question];
            // Options are 1-based positions in the source, while pq.question is a 0-based index.
            EXPECT_EQ(QSet<int>(pq.options.begin(), pq.options.end()), (QSet<int>{1, 2, 3, 4, 5}));
            // The key's letters, read back through the printed order, are the mask's ones.
            QSet<int> right;
            for (const QString& letter : key[n].letters.split(u", "_s, Qt::SkipEmptyParts)) {
                // Stays 0 when the letter is none of the first six, and the assertion below then
                // stops before options[-1] is read. With a printed order of {3, 1, 5, 2, 4}, the
                // second letter gives printed = 2 and so source option 1.
                int printed = 0;
                for (int i = 1; i <= 6; ++i)
                    if (optionLetter(i) == letter) printed = i;
                ASSERT_GT(printed, 0) << letter.toStdString();
                right.insert(pq.options[printed - 1]);
            }
            QSet<int> marked;
            for (int p = 1; p <= 5; ++p)
                if (q.mask[p - 1] == u'1') marked.insert(p);
            EXPECT_EQ(right, marked) << n;
            EXPECT_EQ(key[n].number, n + 1);
            EXPECT_EQ(key[n].weight, q.weight);
        }
        EXPECT_EQ(seen.size(), s.questions.size());
        if (v == 0) {
            // Variant 0 is the source order itself; the later ones must differ from it and from
            // one another.
            EXPECT_EQ(order, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
        }
        EXPECT_FALSE(orders.contains(order)) << "variant " << v << " repeats an order";
        orders.append(order);
        // Printed again, a variant keeps its order, so an old key still fits.
        EXPECT_EQ(paperKey(s, paperVariant(s, v)).size(), key.size());
        for (qsizetype n = 0; n < key.size(); ++n)
            EXPECT_EQ(paperKey(s, paperVariant(s, v))[n].letters, key[n].letters);
        EXPECT_EQ(paperVariant(s, v).questions.size(), variant.questions.size());
    }
}
