#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "agenten/TAgent.h"
#include "rtl/Int128.h"
#include "rtl/RoundedRoot.h"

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

namespace {

#if defined(__x86_64__) && __LDBL_MANT_DIG__ == 64
// How the distance was always taken past 2^53: the root in extended precision, then rounded
// to a double.
std::int32_t ExtendedDistance(std::int64_t dx, std::int64_t dy)
{
    const auto s = static_cast<rtl::UInt128>(dx * dx) + static_cast<rtl::UInt128>(dy * dy);
    const double d = static_cast<double>(sqrtl(static_cast<long double>(s)));
    return d >= 2147483647.0 ? INT32_MAX : static_cast<std::int32_t>(std::nearbyint(d));
}
#endif

} // namespace

// Points far apart, whose distances hang on how the root of a square past 2^53 is rounded:
// from (0, 0) to (j^2, j) the root lies 1/(8 j^2) below a half, which the double rounds onto
// the half, and the half goes to the even neighbour.
TEST(Distance, FarApartAsInExtendedPrecision)
{
    const struct {
        std::int32_t x, y, d;
    } cases[] = {
        {1 << 30, 1 << 15, 1 << 30},
        {(32769 * 32769), 32769, 32769 * 32769 + 1},
        {32767 * 32767, 32767, 32767 * 32767 + 1},
        {46340 * 46340, 46340, 46340 * 46340},
        {94906265, 1, 94906265},
        {2147483646, 0, 2147483646},
        {2147483647, 1, INT32_MAX},
        {1518500249, 1518500250, 2147483647},
        {1518500249, 1518500249, INT32_MAX}, // 2147483646.7
        {-2147483647 - 1, 0, INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(agenten::Distance(0, 0, c.x, c.y), c.d) << c.x << "," << c.y;
#if defined(__x86_64__) && __LDBL_MANT_DIG__ == 64
    for (const auto& c : cases) EXPECT_EQ(ExtendedDistance(c.x, c.y), c.d) << c.x << "," << c.y;
    for (std::int64_t j = 9000; j <= 46340; j += 7)
        ASSERT_EQ(agenten::Distance(0, 0, static_cast<std::int32_t>(j * j), static_cast<std::int32_t>(j)),
                  ExtendedDistance(j * j, j))
            << j;
    std::mt19937_64 random(7);
    for (int i = 0; i < 1000000; ++i) {
        // Differences of every size from 2^26 to 2^32, where the root crosses 2^53.
        const int bits = 27 + static_cast<int>(random() % 6);
        const auto dx = static_cast<std::int64_t>(random() >> (64 - bits)) - (std::int64_t{1} << (bits - 1));
        const auto dy = static_cast<std::int64_t>(random() >> (64 - bits)) - (std::int64_t{1} << (bits - 1));
        const auto x = static_cast<std::int32_t>(std::clamp<std::int64_t>(dx, INT32_MIN, INT32_MAX));
        const auto y = static_cast<std::int32_t>(std::clamp<std::int64_t>(dy, INT32_MIN, INT32_MAX));
        ASSERT_EQ(agenten::Distance(0, 0, x, y), ExtendedDistance(x, y)) << x << "," << y;
    }
#endif
}

// Squares whose roots the 64-bit rounding puts on a half-way point between doubles, which the
// second rounding sends to the even one: one rounding to a double straight away gives the
// other neighbour (and so another whole distance).
TEST(Distance, RootRoundedTwiceAsInExtendedPrecision)
{
    const struct {
        std::uint64_t s;
        double root;
    } cases[] = {
        {295025341173334321, 543162352.5}, {295025343345983735, 543162354.5},
        {304208462028472626, 551550960.5}, {std::uint64_t{1} << 53, 94906265.624251559},
        {~std::uint64_t{0}, 4294967296.0}, {(std::uint64_t{1} << 62) - (std::uint64_t{1} << 32) + 1, 2147483647.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rtl::SqrtRoundedTwice(c.s), c.root) << c.s;
        if (c.root != std::floor(c.root) + 0.5) continue;
        EXPECT_NE(std::sqrt(static_cast<double>(c.s)), c.root) << c.s << " needs no second rounding";
    }
#if defined(__x86_64__) && __LDBL_MANT_DIG__ == 64
    // The family those come from: k = 2^23 m + t, s = k^2 + k + m + 1.
    for (std::uint64_t m = 64; m < 128; ++m)
        for (std::uint64_t t = 6291440; t < 6291472; ++t) {
            const std::uint64_t k = (m << 23) + t, s = k * k + k + m + 1;
            ASSERT_EQ(rtl::SqrtRoundedTwice(s), static_cast<double>(sqrtl(static_cast<long double>(s)))) << s;
        }
    std::mt19937_64 random(11);
    for (int i = 0; i < 1000000; ++i) {
        const std::uint64_t s = random() >> (random() % 11) | std::uint64_t{1} << 53;
        ASSERT_EQ(rtl::SqrtRoundedTwice(s), static_cast<double>(sqrtl(static_cast<long double>(s)))) << s;
    }
#endif
}
