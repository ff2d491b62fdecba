/*
 * Checks the portable writer and reader of doubles against the pair that serves as the reference.
 * Writing is compared text for text on chosen edge values, powers of two and seeded random
 * doubles. Reading is checked first for which texts are accepted and what value they give, then by
 * a round trip from the reference writer's text back through the portable reader.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "rtl/DoubleText.h"

// The WebAssembly build writes and reads doubles without the library's std::to_chars and
// std::from_chars; its texts must be the library's, character for character.
namespace {

void ExpectSameText(double v)
{
    // A failed assertion leaves only this helper, so the caller's loop goes on to its next value;
    // the message gives the bit pattern, which names the double exactly.
    ASSERT_EQ(rtl::ShortestTextPortable(v), rtl::ShortestText(v)) << std::bit_cast<std::uint64_t>(v);
}

} // namespace

TEST(DoubleText, PortableWritesTheLibrarysTexts)
{
    const double d = std::numeric_limits<double>::denorm_min();
    for (const double v : {0.0,
                           -0.0,
                           1.0,
                           -1.5,
                           0.1,
                           1e20,
                           1e21,
                           1e22,
                           1e-5,
                           1e-7,
                           123456.0,
                           1234567.0,
                           5e-324,
                           1.7976931348623157e308,
                           2.2250738585072014e-308,
                           9007199254740993.0,
                           0.3,
                           2.0 / 3.0,
                           100.0,
                           1e15,
                           1e16,
                           1e17,
                           12345678901234567890.0,
                           4.35,
                           d * 3,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()})
        ExpectSameText(v);
    // Powers of two, where a double's interval is narrower below than above.
    for (int e = -1074; e <= 1023; ++e) ExpectSameText(std::ldexp(1.0, e));
    std::mt19937_64 bits(7);
    for (int k = 0; k < 30000; ++k) {
        // Random bits taken as a double spread over all exponents and both signs, which a uniform
        // range of values would not do.
        const double v = std::bit_cast<double>(bits());
        if (!std::isnan(v)) ExpectSameText(v);
    }
    // Velocities and means as the world makes them: short decimals and their sums.
    std::uniform_int_distribution<int> small(-4000, 4000);
    // Steps of 0.05 from -200 to 200, scaled by 1.1: 4000 gives 200.0, then about 220.
    for (int k = 0; k < 20000; ++k) ExpectSameText(small(bits) / 20.0 * 1.1);
}

TEST(DoubleText, PortableReadsWhatTheLibraryReads)
{
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"1", true},         {"-2.5", true}, {".5", true},     {"5.", true},
        {"1e3", true},       {"1E-3", true}, {"2.5e+2", true}, {"inf", true},
        {"-Infinity", true}, {"nan", true},  {"+1", false},    {" 1", false},
        {"1 ", false},       {"", false},    {"-", false},     {".", false},
        {"1e", false},       {"1e+", false}, {"0x10", false},  {"1.2.3", false},
        {"e5", false},       {"--1", false}, {"1,5", false},   {"0.30000000000000004", true},
    };
    for (const Case& c : cases) {
        // Both start at -7, which no row spells, so a reader that accepts a text without storing
        // its value differs from the other.
        double portable = -7, library = -7;
        EXPECT_EQ(rtl::ReadDoublePortable(c.text, portable), c.accepted) << c.text;
        EXPECT_EQ(rtl::ReadDouble(c.text, library), c.accepted) << c.text;
        // NaN equals nothing, itself included, so the "nan" row checks acceptance alone.
        if (c.accepted && !std::isnan(library)) {
            EXPECT_EQ(portable, library) << c.text;
        }
    }
    std::mt19937_64 bits(11);
    for (int k = 0; k < 20000; ++k) {
        const double v = std::bit_cast<double>(bits());
        if (std::isnan(v)) continue;
        double back = 0;
        ASSERT_TRUE(rtl::ReadDoublePortable(rtl::ShortestText(v), back));
        // The comparison is exact, with no tolerance: the shortest text must still pick out one
        // double.
        ASSERT_EQ(back, v);
    }
}
