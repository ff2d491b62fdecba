/*
 * Checks the runtime helpers for random draws, rounding, division, grid indexing, text-to-integer
 * conversion and message endings. Two kinds of check work together: fixed expected values pin the
 * exact results, while sweeps compare a fast or direct form with a plain one, such as a skip with
 * repeated draws or a reciprocal with the division operator. The grid checks build on the rounding
 * ones, since a grid index is compared with a rounded real quotient and a grid box with the
 * per-point test. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rtl/Convert.h"
#include "rtl/Errors.h"
#include "rtl/Random.h"
#include "rtl/Round.h"

TEST(Random, SequenceFromStartIsFixed)
{
    rtl::TRandom rand;
    const int expected3[] = {0, 0, 2, 0, 0, 2, 0, 0};
    for (int e : expected3) EXPECT_EQ(rand.Random(3), e);
    // Setting the state back to 0 makes the next sequence independent of the eight draws above.
    rand.RandSeed = 0;
    const int expected760[] = {0, 23, 654, 153};
    for (int e : expected760) EXPECT_EQ(rand.Random(760), e);
    // The full state is compared as well, because a small range shows only part of it: two
    // different states can give the same draw.
    EXPECT_EQ(rand.RandSeed, 870078620u);
}

TEST(Random, SkipEqualsDrawing)
{
    for (std::uint32_t seed : {0u, 1u, 123456789u, 0xFFFFFFFFu}) {
        rtl::TRandom rand{seed};
        for (std::uint64_t k = 0; k <= 1000; ++k) {
            // Compared before the draw, so at step k the generator has made exactly k draws, and k
            // = 0 demands that an empty skip returns the seed unchanged.
            ASSERT_EQ(rtl::RandSkip(seed, k), rand.RandSeed) << "seed " << seed << " skip " << k;
            rand.Random(3);
        }
    }
    rtl::TRandom rand;
    for (int i = 0; i < 1000; ++i) rand.Random(3);
    // A fixed value is needed besides the comparison above, which would still pass if drawing and
    // skipping both changed in the same way.
    EXPECT_EQ(rand.RandSeed, 1995684248u);
}

// Skips of many draws, past what is worth drawing one by one, split at and around the
// places where the skip changes how it composes the draws.
TEST(Random, LongSkipsCompose)
{
    const std::uint64_t steps[] = {255,
                                   256,
                                   257,
                                   65279,
                                   65280,
                                   65535,
                                   65536,
                                   65537,
                                   1'000'003,
                                   1ull << 32,
                                   (1ull << 32) + 7,
                                   0,
                                   1,
                                   (1ull << 40) + 65'535,
                                   0xFFFF'FFFF'FFFF'FFFFull};
    for (const std::uint32_t seed : {0u, 977u, 0xFFFFFFFFu})
        for (const std::uint64_t a : steps)
            for (const std::uint64_t b : {std::uint64_t{1}, std::uint64_t{300}, std::uint64_t{65536}}) {
                // Leaves out sums that would wrap in 64 bits. Subtracting from the maximum keeps
                // the test itself from wrapping.
                if (a > UINT64_MAX - b) continue;
                // One long skip must land where two shorter ones do. With a = 65535 and b = 1, a
                // single skip of 65536 is held against 65535 draws followed by one more.
                ASSERT_EQ(rtl::RandSkip(seed, a + b), rtl::RandSkip(rtl::RandSkip(seed, a), b))
                    << "seed " << seed << " skip " << a << " + " << b;
            }
    // The state repeats after 2^32 draws.
    EXPECT_EQ(rtl::RandSkip(12345u, 1ull << 32), 12345u);
    // Whole periods drop out of a skip, so only the remainder of 3000 draws moves the state.
    EXPECT_EQ(rtl::RandSkip(12345u, (1ull << 32) + 3000), rtl::RandSkip(12345u, 3000));
}

TEST(Round, HalvesGoToEven)
{
    // Ties go to the even neighbour on both sides of zero: 2.5 gives 2, 3.5 gives 4, -1.5 and -2.5
    // both give -2. Values just off a tie, such as 2.4999, go to the nearest integer.
    const struct {
        double in;
        std::int64_t out;
    } cases[] = {{2.5, 2},   {3.5, 4},   {-0.5, 0},  {0.5, 0},   {1.5, 2},    {-1.5, -2}, {-2.5, -2},
                 {76.5, 76}, {45.5, 46}, {76.9, 77}, {45.6, 46}, {2.4999, 2}, {-7.6, -8}};
    for (const auto& c : cases) EXPECT_EQ(rtl::Round(c.in), c.out) << c.in;
    // Values far outside 64 bits saturate at the nearer end of the range; a bare cast from double
    // would be undefined here.
    EXPECT_EQ(rtl::Round(1e300), INT64_MAX);
    EXPECT_EQ(rtl::Round(-1e300), INT64_MIN);
}

// Around every multiple of every divisor a grid of cells uses (and of a few far larger
// ones), where a reciprocal rounded the wrong way or too short shows first.
TEST(Quotient, EqualsDivisionAroundEveryMultiple)
{
    constexpr std::int64_t below = rtl::TQuotient::kBelow;
    std::vector<std::int64_t> divisors;
    for (std::int64_t d = 1; d <= 1024; ++d) divisors.push_back(d);
    for (const std::int64_t d : {std::int64_t{4099}, std::int64_t{65537}, std::int64_t{524287}, below - 1})
        divisors.push_back(d);
    for (const std::int64_t d : divisors) {
        const rtl::TQuotient q(d);
        for (std::int64_t m = 0; m < below; m += d) {
            // The quotient steps up exactly at a multiple, so both neighbours are tried: for d =
            // 10 and m = 30, the values 29, 30, 31 and 35 must give 2, 3, 3 and 3.
            for (const std::int64_t v : {m - 1, m, m + 1, m + d / 2}) {
                // Dividends must lie in [0, below). The first multiple gives -1, and the last ones
                // can reach past the upper end.
                if (v < 0 || v >= below) continue;
                ASSERT_EQ(q.Of(v), v / d) << v << " / " << d;
            }
        }
        // The largest dividend allowed is checked for each divisor, since the multiples need not
        // come next to it.
        ASSERT_EQ(q.Of(below - 1), (below - 1) / d) << d;
    }
}

TEST(Round, GridIndexOfCoordinates)
{
    // The index is (v - 5) / 10 with ties to even, so cells differ in width: 20 gives 1.5 and 30
    // gives 2.5, both index 2, while 10 gives 0.5 and falls to 0.
    const struct {
        std::int32_t v;
        std::int64_t index;
    } cases[] = {{0, 0}, {-1, -1}, {10, 0}, {20, 2}, {30, 2}, {40, 4}, {770, 76}, {771, 77}, {459, 45}, {460, 46}};
    for (const auto& c : cases) EXPECT_EQ(rtl::GridIndex(c.v), c.index) << c.v;
    // The same as dividing as reals and rounding halves to even, near zero and at the ends.
    const auto asReals = [](std::int32_t v) {
        // Widened before the subtraction, because v - 5 overflows 32 bits for the lowest five
        // values.
        return rtl::Round(static_cast<double>(static_cast<std::int64_t>(v) - 5) / 10.0);
    };
    for (std::int32_t v = -5000; v <= 5000; ++v) ASSERT_EQ(rtl::GridIndex(v), asReals(v)) << v;
    // INT32_MIN + 4 is the last value whose v - 5 leaves the 32-bit range and INT32_MIN + 5 the
    // first that fits.
    for (const std::int32_t v : {INT32_MIN, INT32_MIN + 4, INT32_MIN + 5, INT32_MAX - 5, INT32_MAX - 4, INT32_MAX})
        EXPECT_EQ(rtl::GridIndex(v), asReals(v)) << v;
}

// The box of a grid holds just the points OnGrid puts on it, at its edges too.
TEST(Round, GridBoxHoldsThePointsOnTheGrid)
{
    // Odd and even counts both matter, as ties move the edge: index 44 still includes 450 (44.5),
    // but index 45 ends at 459, since 460 (45.5) rounds to 46.
    for (const std::int32_t count : {0, 1, 2, 45, 46, 77, 1000}) {
        const rtl::TGridBox box(count, count);
        for (std::int32_t v = -30; v <= 10 * count + 30; ++v)
            ASSERT_EQ(box.Holds(v, 0), rtl::OnGrid(v, 0, count, count)) << count << " " << v;
        for (const std::int32_t v : {INT32_MIN, -1, 0, INT32_MAX})
            EXPECT_EQ(box.Holds(0, v), rtl::OnGrid(0, v, count, count)) << count << " " << v;
    }
    // Extreme counts: the largest one must not overflow when the box is built, and a negative one
    // gives an axis that holds not even 0.
    const rtl::TGridBox wide(INT32_MAX, -3);
    EXPECT_TRUE(wide.cols.Holds(INT32_MAX));
    EXPECT_FALSE(wide.rows.Holds(0));
}

struct StrToIntCase {
    // Becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    const char* text;
    bool ok;
    // Read only when ok is true; rejected texts carry 0 as filler.
    std::int32_t value;
};

class StrToIntTest : public testing::TestWithParam<StrToIntCase> {};

TEST_P(StrToIntTest, AcceptsExactlyTheIntegerSyntax)
{
    const auto& c = GetParam();
    if (c.ok) {
        EXPECT_EQ(rtl::StrToInt(c.text), c.value);
        return;
    }
    try {
        rtl::StrToInt(c.text);
        // Reached only if no exception came. An exception of another type is not caught below and
        // fails the test through the framework.
        FAIL() << "accepted '" << c.text << "'";
    } catch (const rtl::EConvertError& e) {
        // The message must quote the input unchanged, leading or trailing blanks included.
        EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' ist kein gültiger Integerwert");
    }
}

// Hex digits fill a 32-bit pattern, so $FFFFFFFF is -1, while the decimal 2147483648 is rejected
// as too large. Spaces may only lead, and a tab does not count as one.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntTest,
    testing::Values(StrToIntCase{"plain", "50", true, 50}, StrToIntCase{"leading_spaces", "   90", true, 90},
                    StrToIntCase{"plus", "+7", true, 7}, StrToIntCase{"minus", "-12", true, -12},
                    StrToIntCase{"zero", "0", true, 0}, StrToIntCase{"leading_zeros", "0007", true, 7},
                    StrToIntCase{"max", "2147483647", true, 2147483647},
                    StrToIntCase{"min", "-2147483648", true, INT32_MIN}, StrToIntCase{"dollar_hex", "$1F", true, 31},
                    StrToIntCase{"x_hex", "x10", true, 16}, StrToIntCase{"X_hex", "Xff", true, 255},
                    StrToIntCase{"0x_hex", "0x10", true, 16}, StrToIntCase{"0X_hex", "0XaB", true, 171},
                    StrToIntCase{"hex_pattern", "$FFFFFFFF", true, -1},
                    StrToIntCase{"hex_high_bit", "$80000000", true, INT32_MIN},
                    StrToIntCase{"negative_hex", "-$10", true, -16},
                    StrToIntCase{"spaced_hex", "  $0000000A", true, 10}, StrToIntCase{"empty", "", false, 0},
                    StrToIntCase{"only_spaces", "   ", false, 0}, StrToIntCase{"trailing_space", "12 ", false, 0},
                    StrToIntCase{"sign_only", "-", false, 0}, StrToIntCase{"double_sign", "--1", false, 0},
                    StrToIntCase{"space_after_sign", "- 1", false, 0}, StrToIntCase{"letters", "abc", false, 0},
                    StrToIntCase{"decimal_point", "1.5", false, 0}, StrToIntCase{"too_big", "2147483648", false, 0},
                    StrToIntCase{"too_small", "-2147483649", false, 0},
                    StrToIntCase{"hex_too_big", "$100000000", false, 0}, StrToIntCase{"dollar_only", "$", false, 0},
                    StrToIntCase{"0x_only", "0x", false, 0}, StrToIntCase{"hex_junk", "$1G", false, 0},
                    StrToIntCase{"tab", "\t5", false, 0}, StrToIntCase{"umlaut", "ä", false, 0}),
    [](const testing::TestParamInfo<StrToIntCase>& row) { return std::string(row.param.name); });

TEST(BoxMessage, FullStopOnlyAfterCharactersBeyondDot)
{
    // The last character decides: a stop is added if its code is above that of '.', as for 'r' or
    // '5', but not for ')' or '-', which lie below it.
    EXPECT_EQ(rtl::BoxMessage("'abc' ist kein gültiger Integerwert"), "'abc' ist kein gültiger Integerwert.");
    EXPECT_EQ(rtl::BoxMessage("Zu viele Einträge in der Liste (-60)"), "Zu viele Einträge in der Liste (-60)");
    EXPECT_EQ(rtl::BoxMessage("Ende."), "Ende.");
    EXPECT_EQ(rtl::BoxMessage("Wert 5"), "Wert 5.");
    EXPECT_EQ(rtl::BoxMessage("a-"), "a-");
    // The last byte of ß is above 127, so it must be compared as unsigned; as a negative char it
    // would get no stop.
    EXPECT_EQ(rtl::BoxMessage("Größe ß"), "Größe ß.");
    // An empty text has no last character to look at and stays empty.
    EXPECT_EQ(rtl::BoxMessage(""), "");
}
