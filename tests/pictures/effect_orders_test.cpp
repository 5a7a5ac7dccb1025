#include "pictures/effect_orders.h"
#include "pictures/reveal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace izpit;

TEST(EffectOrders, EachOfTheThirtyDrawsEveryStepOnce) {
    for (int n = 1; n <= kEffectOrders; ++n) {
        EffectOrder sorted = effectOrder(n);
        std::sort(sorted.begin(), sorted.end());
        std::array<std::uint8_t, kRevealTiles> steps{};
        std::iota(steps.begin(), steps.end(), std::uint8_t{1});
        EXPECT_EQ(sorted, steps) << "effect " << n;
        // The stored list reads back as the same steps, with its description after them.
        const QStringList rows = revGrafRows(n);
        ASSERT_EQ(rows.size(), kRevealTiles + 1) << n;
        for (int i = 0; i < kRevealTiles; ++i)
            EXPECT_EQ(rows[i].toInt(), effectOrder(n)[static_cast<std::size_t>(i)]) << n;
        EXPECT_FALSE(rows[kRevealTiles].isEmpty()) << n;
    }
    EXPECT_EQ(revGrafRows(0).value(0), QStringLiteral("30"));
    EXPECT_EQ(revGrafRows(1)[100],
              QStringLiteral("26 - централен пясъчен часовник - започва отгоре"));
}

TEST(EffectOrders, TheHourglassAndTheAntiDiagonalsAreTheGivenOnes) {
    const QStringList one = revGrafRows(1);
    EXPECT_EQ(one.mid(0, 13).join(u' '), QStringLiteral("1 2 3 4 5 6 7 8 9 10 61 11 12"));
    EXPECT_EQ(one.mid(40, 10).join(u' '), QStringLiteral("64 71 76 79 29 30 81 84 89 96"));
    EXPECT_EQ(one.mid(90, 10).join(u' '), QStringLiteral("51 52 53 54 55 56 57 58 59 60"));

    // Effect 21: diagonal d = r + (9 - c) from the top right, each from its top cell down.
    const EffectOrder& sweep = effectOrder(21);
    int step = 0;
    for (int d = 0; d <= 18; ++d)
        for (int r = 0; r <= 9; ++r) {
            const int c = 9 - (d - r);
            if (c < 0 || c > 9) continue;
            EXPECT_EQ(sweep[static_cast<std::size_t>(r * 10 + c)], ++step) << r << "," << c;
        }
}

TEST(Reveal, EffectOfAQuestion) {
    // Order_Step 1, Order_Offset 0: effect k for k = 1..30, then k - 30.
    for (int k = 1; k <= 60; ++k)
        EXPECT_EQ(revealEffect(1, k, 0, 30), k <= 30 ? k : k - 30) << k;
    const struct {
        std::uint8_t step;
        int k;
        std::uint8_t offset;
        int count;
        int effect;
    } cases[] = {
        {7, 4, 3, 30, 1},       // 31 mod 30
        {7, 3, 9, 30, 30},      // 30 mod 30 is 0: the last effect
        {255, 40, 255, 30, 15}, // 10455 mod 30
        {3, 5, 0, 7, 1},        // fewer effects
        {3, 5, 0, 0, 15},       // no usable count: all 30
    };
    for (const auto& c : cases)
        EXPECT_EQ(revealEffect(c.step, c.k, c.offset, c.count), c.effect)
            << int(c.step) << " " << c.k;
}

TEST(Reveal, TileSizeStepsAndPace) {
    // A tenth of the smaller of panel and picture box, in each direction on its own.
    EXPECT_EQ(tileLength(3400, 2000), 200);
    EXPECT_EQ(tileLength(3400, 6000), 340);
    EXPECT_EQ(tileLength(3350, 3359.6), 335);
    EXPECT_EQ(tileLength(3350, 0), 0);

    EffectOrder order{};
    order[7] = 5;
    order[42] = 5; // several tiles with one step: the last one counts
    EXPECT_EQ(tileOfStep(order, 5), 42);
    EXPECT_EQ(tileOfStep(order, 6), 0); // a step missing: the top left tile
    EXPECT_EQ(tileOfStep(effectOrder(1), 61), 10);

    // From 0: the direct call and ticks 1..50 slow down, ticks 51..100 speed up again.
    int interval = 0, waited = 0;
    for (std::int32_t step = 1; step <= 101; ++step) {
        interval = nextRevealInterval(interval, step);
        if (step <= 100) waited += interval;
    }
    EXPECT_EQ(waited, 5200);
    EXPECT_EQ(interval, 2);
}
