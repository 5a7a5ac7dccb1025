/*
 * Checks, from tables of inputs, how settings text and numbers become bounded counts, a window
 * caption and a time limit.
 */
#include "session/identity.h"

#include <gtest/gtest.h>

using namespace izpit;

TEST(Identity, CountsAreRoundedThenClamped) {
    // Halves round to the even neighbour: 4.5 gives 4, 5.5 gives 6. Text that is no number, or
    // empty, ends at the lower bound.
    const struct {
        const char* row;
        int lo, hi, count;
    } cases[] = {{"21", 5, 70, 21}, {"3", 5, 70, 5},  {"99", 5, 70, 70}, {"abc", 5, 70, 5},
                 {"", 5, 70, 5},    {"4", 2, 6, 4},   {"1", 2, 6, 2},    {"9", 2, 6, 6},
                 {"4.5", 2, 6, 4},  {"5.5", 2, 6, 6}, {"-7", 2, 6, 2},   {"300", 5, 70, 70},
                 {"1e9", 2, 6, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(identityCount(QString::fromLatin1(c.row), c.lo, c.hi), c.count) << c.row;
}

TEST(Identity, CaptionFollowsTheSubjectDirectly) {
    EXPECT_EQ(windowCaption(QStringLiteral("Информатика.")),
              QStringLiteral("Информатика.Версия 1.36"));
}

TEST(Identity, TimeLimitFromTheSettings) {
    // A positive perTest wins: {2, 30} gives 30 * 60 = 1800. 600 * 60 = 36000 is cut to 32767, and
    // the floor is 1.
    const struct {
        int perQuestion, perTest, limit;
    } cases[] = {{0, 0, 1},       {2, 0, 120},     {2, 30, 1800},    {-5, 0, 1},
                 {0, 546, 32760}, {0, 600, 32767}, {32767, 0, 32767}};
    for (const auto& c : cases)
        EXPECT_EQ(timeLimitFor(static_cast<std::int16_t>(c.perQuestion),
                               static_cast<std::int16_t>(c.perTest)),
                  c.limit)
            << c.perQuestion << " " << c.perTest;
}
