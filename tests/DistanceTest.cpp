/*
 * Pins down integer distance as the Euclidean length rounded to the nearest whole number and
 * capped at INT32_MAX, through both the free function and the agent's method.
 */
#include <gtest/gtest.h>

#include "agenten/TAgent.h"

TEST(Distance, RoundedEuclidean)
{
    const struct {
        std::int32_t x1, y1, x2, y2, d;
    } cases[] = {
        {0, 0, 3, 4, 5},     {0, 0, 1, 1, 1},   {0, 0, 1, 2, 2},     {0, 0, 2, 3, 4},
        {10, 10, 13, 14, 5}, {10, 10, 7, 6, 5}, {10, 10, 11, 11, 1}, {10, 10, 12, 13, 4},
        {10, 10, 10, 10, 0}, {0, 0, 0, 75, 75}, {0, 0, 1, 74, 74}, // sqrt(5477) = 74.007
        {-5, -5, 5, 5, 14},  {0, 0, 6, 6, 8},   {0, 0, 2, 2, 3}, // 2.83 rounds up
    };
    // Rounding goes both ways: (0,0) to (2,3) is sqrt(13) = 3.61 and gives 4, while (-5,-5) to
    // (5,5) is sqrt(200) = 14.14 and gives 14.
    for (const auto& c : cases) {
        EXPECT_EQ(agenten::Distance(c.x1, c.y1, c.x2, c.y2), c.d) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        agenten::TAgent a;
        a.X = c.x1;
        a.Y = c.y1;
        EXPECT_EQ(a.DistanceTo(c.x2, c.y2), c.d);
    }
}

TEST(Distance, NoOverflowAtThe32BitExtremes)
{
    // Differences of 2^32 - 1 on both axes: the squares alone exceed 63 bits.
    EXPECT_EQ(agenten::Distance(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), INT32_MAX);
    // The true distance is 4294967295, which does not fit the result, so it saturates instead of
    // wrapping.
    EXPECT_EQ(agenten::Distance(INT32_MAX, 0, INT32_MIN, 0), INT32_MAX);
    EXPECT_EQ(agenten::Distance(0, 0, 0, INT32_MAX), INT32_MAX);
    // Exactly INT32_MAX apart: the largest distance that needs no capping.
    EXPECT_EQ(agenten::Distance(0, 0, 0, INT32_MIN + 1), INT32_MAX);
    EXPECT_EQ(agenten::Distance(-1000000000, 0, 1000000000, 0), 2000000000);
    EXPECT_EQ(agenten::Distance(0, 0, 300000000, 400000000), 500000000);
    // Beyond 2^53 the square is still taken exactly: sqrt(10^18 + 1) rounds to 10^9.
    EXPECT_EQ(agenten::Distance(0, 0, 1000000000, 1), 1000000000);
}
