/*
 * Checks how the running order of questions and the order of options are generated and read, then
 * how option marks and row prefixes follow from them. The order tests build a fresh RunState, and
 * either set the offset and step by hand or let Generate_Order fill them from the settings and a
 * source of numbers. runningOrder then expands them through Question_At into a list that can be
 * compared whole. Number sources are scripted or seeded, so each run repeats exactly. The marks
 * tests need no RunState and work on plain strings.
 */
#include "session/marks.h"
#include "session/order.h"
#include "session/scoring.h"

#include <QSet>
#include <deque>
#include <gtest/gtest.h>
#include <numeric>

using namespace izpit;

namespace {

RunState state(int questions, int options = 4) {
    RunState st;
    st.settings.Question_Count = static_cast<std::uint8_t>(questions);
    st.settings.Option_Count = static_cast<std::uint8_t>(options);
    return st;
}

// Positions count from 1 but the vector from 0, so element 16 is the question at position 17.
std::vector<int> runningOrder(const RunState& st) {
    std::vector<int> out;
    for (int p = 1; p <= st.settings.Question_Count; ++p)
        out.push_back(Question_At(st.order, st.settings, p));
    return out;
}

// A source that hands out the values given, then repeats the last.
struct Scripted {
    // Must hold at least one value before the first call, since front() on an empty deque is
    // undefined.
    std::deque<float> values;
    int used = 0;
    float operator()() {
        ++used;
        const float v = values.front();
        // The last value stays in the queue, so front() remains valid however many draws follow.
        if (values.size() > 1) values.pop_front();
        return v;
    }
};

} // namespace

TEST(QuestionAt, TheWorkedExampleAndRotations) {
    RunState st = state(21);
    st.order.Order_Offset = 5;
    st.order.Order_Step = 2;
    // The question is (offset + position * step) mod count, with 0 read as the count itself:
    // position 8 gives 5 + 16 = 21, so question 21, and position 9 gives 23 mod 21 = 2.
    EXPECT_EQ(runningOrder(st), (std::vector<int>{7, 9,  11, 13, 15, 17, 19, 21, 2, 4, 6,
                                                  8, 10, 12, 14, 16, 18, 20, 1,  3, 5}));

    st.order.Order_Step = 1;
    st.order.Order_Offset = 0;
    EXPECT_EQ(runningOrder(st).front(), 1);
    EXPECT_EQ(runningOrder(st).back(), 21);

    st.order.Order_Offset = 4; // rotation starting at question 5
    EXPECT_EQ(runningOrder(st)[0], 5);
    EXPECT_EQ(runningOrder(st)[16], 21);
    EXPECT_EQ(runningOrder(st)[17], 1);

    st.order.Order_Offset = 24; // an offset above the count: starts at question 4
    EXPECT_EQ(runningOrder(st)[0], 4);
}

TEST(QuestionAt, EveryStepAndOffsetGivesAPermutation) {
    for (int n = 5; n <= 70; ++n) {
        RunState st = state(n);
        for (const std::uint8_t step : Order_Primes) {
            // A step sharing a factor with the count would revisit questions: step 3 over 21
            // reaches only 7 of them. Step 1 divides every count yet still visits each question,
            // so it is exempt.
            if (step == 1 ? false : n % step == 0) continue;
            // 255 is the largest offset the byte holds; 29 and 255 also exceed many of the counts,
            // so the wrap is exercised.
            for (const int offset : {0, 2, 29, 255}) {
                st.order.Order_Step = step;
                st.order.Order_Offset = static_cast<std::uint8_t>(offset);
                std::vector<int> order = runningOrder(st);
                std::sort(order.begin(), order.end());
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(order[i], i + 1) << n << " " << int(step) << " " << offset;
            }
        }
    }
}

TEST(GenerateOrder, StaticAndRotatedOrders) {
    RunState st = state(21);
    st.settings.Cfg_Values[cfg::StartQuestion] = 1;
    Scripted r{{0.5f}};
    // std::ref makes the draws count in r itself; a copied source would leave r.used at 0.
    Generate_Order(st.order, st.settings, std::ref(r));
    EXPECT_EQ(st.order.Option_Order, QStringLiteral("1234"));
    EXPECT_EQ(st.order.Order_Offset, 0);
    EXPECT_EQ(st.order.Order_Step, 1);
    EXPECT_EQ(r.used, 7); // draw(10) of 0.5 is 6: the first value and six more, nothing else

    // A start question above 1 gives the same rotation whether or not shuffling is on: 5 to 21
    // fill the first 17 positions, then 1 follows.
    for (const int shuffle : {0, 1}) {
        RunState rot = state(21);
        rot.settings.Cfg_Values[cfg::ShuffleQuestions] = static_cast<std::int16_t>(shuffle);
        rot.settings.Cfg_Values[cfg::StartQuestion] = 5;
        Generate_Order(rot.order, rot.settings, [] { return 0.6f; });
        EXPECT_EQ(runningOrder(rot)[0], 5);
        EXPECT_EQ(runningOrder(rot)[17], 1);
    }

    // A start beyond the byte of the offset starts where the unbounded formula would.
    RunState far = state(21);
    far.settings.Cfg_Values[cfg::StartQuestion] = 1000;
    Generate_Order(far.order, far.settings, [] { return 0.3f; });
    // The unbounded offset would be 999, too large for a byte; 1000 mod 21 = 13, so the run must
    // open with question 13.
    EXPECT_EQ(Question_At(far.order, far.settings, 1), (1 + 999) % 21);
}

// With the usual start question (1, or 0 when left out) a shuffled run is shuffled: a start of 1
// is no rotation that would put the questions back in order.
TEST(GenerateOrder, ShuffledStepNeverDividesTheCount) {
    std::vector<int> inOrder(21);
    std::iota(inOrder.begin(), inOrder.end(), 1);
    // These counts have several small prime factors (3 and 7; 2, 3 and 5; 2, 5 and 7), so steps
    // that divide the count have to be turned down.
    for (const int n : {21, 30, 70}) {
        for (int seed = 0; seed < 200; ++seed) {
            RunState st = state(n);
            st.settings.Cfg_Values[cfg::ShuffleQuestions] = 1;
            st.settings.Cfg_Values[cfg::StartQuestion] = static_cast<std::int16_t>(seed % 2);
            // The xorshift state must not be 0, because it would then stay 0; no seed used here
            // brings it there.
            std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(seed) * 7919u;
            Generate_Order(st.order, st.settings, [&x] {
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                // Keeping 24 bits lets the float hold the value exactly, so the result stays below
                // 1; converting all 32 bits could round up to 1.0.
                return static_cast<float>(x >> 8) / 16777216.0f;
            });
            ASSERT_NE(n % st.order.Order_Step, 0) << n;
            ASSERT_NE(st.order.Order_Offset, 1); // 1 and 31 are never drawn
            // With 30 questions a step of 31 acts like 1, as 31 mod 30 = 1, and would merely
            // rotate the run; the divisibility check above would not catch it.
            ASSERT_NE(st.order.Order_Step, 31);
            ASSERT_NE(st.order.Order_Step, 1);
            if (n == 21) {
                ASSERT_NE(runningOrder(st), inOrder) << seed;
            }
        }
    }
}

TEST(GenerateOrder, OptionOrderIsAlwaysAPermutation) {
    QSet<QString> twoOptionOrders;
    for (int options = 2; options <= 6; ++options) {
        for (int seed = 0; seed < 100; ++seed) {
            RunState st = state(21, options);
            st.settings.Cfg_Values[cfg::ShuffleOptions] = 1;
            std::uint32_t x = 88172645u + static_cast<std::uint32_t>(seed) * 104729u;
            Generate_Order(st.order, st.settings, [&x] {
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                return static_cast<float>(x >> 8) / 16777216.0f;
            });
            QString sorted = st.order.Option_Order;
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(sorted, QStringLiteral("123456").left(options));
            // Each digit taken leaves a '0' in its place, so a finished draw leaves a pool of
            // zeros only.
            ASSERT_EQ(st.order.Option_Pool, QString(options, u'0'));
            if (options == 2) twoOptionOrders.insert(st.order.Option_Order);
        }
    }
    // Over the 100 seeds both orders of two options must turn up, which a shuffle stuck on one
    // order would fail.
    EXPECT_EQ(twoOptionOrders, (QSet<QString>{QStringLiteral("12"), QStringLiteral("21")}));
}

TEST(GenerateOrder, DrawsOfZeroOrTakenDigitsAreRepeated) {
    RunState st = state(21, 4);
    st.settings.Cfg_Values[cfg::ShuffleOptions] = 1;
    // Warm-up draw(10) = 1 and one more; then options, draw(100) mod 5: 31 -> 1, 5 -> 0 (again),
    // 31 -> 1 (taken, again), 43 -> 3, 42 -> 2, 44 -> 4.
    Scripted r{{0.0f, 0.0f, 0.305f, 0.045f, 0.305f, 0.425f, 0.415f, 0.435f}};
    Generate_Order(st.order, st.settings, std::ref(r));
    // Digits are kept in the order they were accepted: 1, 3, 2, 4.
    EXPECT_EQ(st.order.Option_Order, QStringLiteral("1324"));
    // Asking for a digit already taken yields "0" instead of the digit.
    EXPECT_EQ(Take_Digit(st.order, st.settings.Option_Count, QStringLiteral("3")),
              QStringLiteral("0"));
}

TEST(Marks, MapMarksBothWays) {
    // Mode "1" goes from stored options to shown rows: option 4 is third in "3142", so the mark
    // lands on row 3. Mode "2" goes back from row 3 to option 4.
    EXPECT_EQ(Map_Marks(QStringLiteral("3142"), QStringLiteral("0001000"), QStringLiteral("1"), 4),
              QStringLiteral("001000"));
    EXPECT_EQ(Map_Marks(QStringLiteral("3142"), QStringLiteral("001000"), QStringLiteral("2"), 4),
              QStringLiteral("000100"));
    const QStringList orders = {QStringLiteral("1234"), QStringLiteral("4321"),
                                QStringLiteral("2413"), QStringLiteral("615243"),
                                QStringLiteral("21")};
    const QStringList marks = {QStringLiteral("101000"), QStringLiteral("010100"),
                               QStringLiteral("110000"), QStringLiteral("000001")};
    for (const QString& o : orders)
        for (const QString& m : marks) {
            // Mapping through the identity order first gives the marks the form Map_Marks produces
            // for this option count, so the round trip compares like with like. With order "2413",
            // "101000" is shown as "001100" and must come back as "101000".
            const QString content = Map_Marks(QStringLiteral("123456"), m, QStringLiteral("1"),
                                              static_cast<int>(o.size()));
            const QString shown =
                Map_Marks(o, content, QStringLiteral("1"), static_cast<int>(o.size()));
            EXPECT_EQ(Map_Marks(o, shown, QStringLiteral("2"), static_cast<int>(o.size())), content)
                << o.toStdString();
        }
}

TEST(Marks, MaskReading) {
    EXPECT_EQ(correctCount(QStringLiteral("0001000"), 4), 1);
    EXPECT_EQ(correctCount(QStringLiteral("0101000"), 4), 2);
    // The seventh character is not an option, so it adds nothing to the count.
    EXPECT_EQ(correctCount(QStringLiteral("0000001"), 4), 0);
    EXPECT_EQ(argumentFlag(QStringLiteral("0001000"), 0), 0);
    // A second argument of 1 raises the flag even though the seventh character is '0'; with 0 the
    // mask decides.
    EXPECT_EQ(argumentFlag(QStringLiteral("0001000"), 1), 1);
    EXPECT_EQ(argumentFlag(QStringLiteral("0001001"), 0), 1);
    EXPECT_EQ(argumentFlag(QStringLiteral("000100"), 0), 1); // the seventh character is a blank
}

TEST(Marks, OptionPrefixForEveryStyle) {
    // Every prefix is five characters wide, so " III." has no trailing blank. Styles outside 0 to
    // 10, here 11 and -1, fall back to the number and full stop of style 3.
    const struct {
        int style, row;
        const char16_t* prefix;
    } cases[] = {{0, 2, u"     "}, {1, 2, u" -   "},  {2, 2, u" *   "},  {3, 2, u" 2.  "},
                 {4, 2, u" 2)  "}, {5, 2, u" B.  "},  {6, 2, u" b)  "},  {7, 2, u" Б.  "},
                 {8, 2, u" б)  "}, {9, 2, u" II. "},  {10, 2, u" ii) "}, {9, 6, u" VI. "},
                 {9, 3, u" III."}, {10, 3, u" iii)"}, {7, 1, u" А.  "},  {8, 6, u" е)  "},
                 {5, 6, u" F.  "}, {11, 2, u" 2.  "}, {-1, 4, u" 4.  "}};
    for (const auto& c : cases)
        EXPECT_EQ(Option_Prefix(static_cast<std::int16_t>(c.style), c.row),
                  QString::fromUtf16(c.prefix))
            << c.style << " " << c.row;
}
