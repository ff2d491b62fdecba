// The neighbour scan's pass over a shared candidate set: each vector pass (four, eight or
// sixteen candidates at a time) against the scalar one, on random sets that hit the lane edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "agenten/RangePass.h"
#include "agenten/TBaseShape.h"
#include "rtl/Round.h"

namespace {

struct Case {
    const char* name;
    std::int32_t size; // candidates in the set
    std::int32_t spread; // candidates lie within this many pixels of the agent
    std::int32_t attach; // the agent's attachment distance
    std::int32_t centre = 500; // the candidates lie around (centre, centre - 100)
    std::int32_t query = 500; // the agent stands at (query, query - 100)
};

class RangePassPair : public testing::TestWithParam<std::tuple<Case, agenten::TPass>> {};

TEST_P(RangePassPair, VectorPassEqualsScalarPass)
{
    const auto [c, pass] = GetParam();
    if (!agenten::CanRun(pass)) GTEST_SKIP() << "this build or processor cannot run this vector pass";
    std::mt19937 rng(static_cast<std::uint32_t>(c.size * 7919 + c.attach));
    auto pick = [&](std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
    };
    const std::int64_t threshold = agenten::SquaredBelow(c.attach);
    std::vector<std::uint16_t> rounded(static_cast<std::size_t>(std::max<std::int64_t>(threshold, 0)) + 1);
    for (std::size_t d2 = 0; d2 < rounded.size(); ++d2)
        rounded[d2] = static_cast<std::uint16_t>(rtl::Round(std::sqrt(static_cast<double>(d2))));
    for (int round = 0; round < 200; ++round) {
        agenten::RangeUnion u;
        u.Resize(static_cast<std::size_t>(c.size));
        std::int32_t index = pick(0, 3);
        for (std::int32_t k = 0; k < c.size; ++k) {
            // Stacks of equal distances test the first-index-among-equals rule lane by lane.
            const bool stacked = pick(0, 4) == 0;
            const std::int32_t x = stacked ? c.query + 3 : c.centre + pick(-c.spread, c.spread);
            const std::int32_t y = stacked ? c.query - 96 : c.centre - 100 + pick(-c.spread, c.spread);
            u.Set(static_cast<std::size_t>(k), index, x, y, pick(0, 2));
            index += pick(1, 3);
        }
        agenten::RangeQuery q;
        q.self = c.size > 0 ? u.idx[static_cast<std::size_t>(pick(0, c.size - 1))] : 0;
        q.x = c.query;
        q.y = c.query - 100;
        q.threshold = threshold;
        q.kind = pick(0, 2);
        q.partnerKind = q.kind == 0 ? 0 : q.kind - 1;
        const std::size_t room = u.Size() + 16;
        std::vector<std::int32_t> listS(room), partnersS(room), listV(room), partnersV(room);
        const auto s = agenten::RangePass(u, q, rounded.data(), listS.data(), partnersS.data(), agenten::TPass::Scalar);
        const auto v = agenten::RangePass(u, q, rounded.data(), listV.data(), partnersV.data(), pass);
        ASSERT_EQ(s.count, v.count) << "round " << round;
        ASSERT_EQ(s.found, v.found) << "round " << round;
        EXPECT_EQ(s.before, v.before) << "round " << round;
        EXPECT_EQ(s.nearestIdx, v.nearestIdx) << "round " << round;
        EXPECT_EQ(s.nearestDist, v.nearestDist) << "round " << round;
        EXPECT_EQ(s.recordIdx, v.recordIdx) << "round " << round;
        EXPECT_EQ(s.recordDist, v.recordDist) << "round " << round;
        EXPECT_TRUE(std::equal(listS.begin(), listS.begin() + static_cast<std::ptrdiff_t>(s.count), listV.begin()));
        EXPECT_TRUE(
            std::equal(partnersS.begin(), partnersS.begin() + static_cast<std::ptrdiff_t>(s.found), partnersV.begin()));
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, RangePassPair,
    testing::Combine(testing::Values(Case{"empty", 0, 10, 75}, Case{"one", 1, 10, 75}, Case{"three", 3, 30, 75},
                                     Case{"all_in_range", 64, 20, 75}, Case{"half_in_range", 257, 150, 75},
                                     Case{"none_in_range", 40, 0, 0}, Case{"attach_one", 50, 2, 1},
                                     Case{"largest_distance", 300, 1100, 1024},
                                     // Differences up to the width of the vector bound.
                                     Case{"across_the_bound", 300, 8000, 1024, 100, -7990}),
                     testing::Values(agenten::TPass::Sse, agenten::TPass::Avx2, agenten::TPass::Avx512)),
    [](const testing::TestParamInfo<std::tuple<Case, agenten::TPass>>& row) {
        return std::string(std::get<0>(row.param).name) +
               (std::get<1>(row.param) == agenten::TPass::Avx512 ? "_sixteen_lanes"
                : std::get<1>(row.param) == agenten::TPass::Avx2 ? "_eight_lanes"
                                                                 : "_four_lanes");
    });

} // namespace

namespace {

// The places of a bitmap's set bits, one bit at a time and sixteen at a time, against reading
// every bit: sparse, dense and full words, the first and last bit of a word, and words the
// summary names but that hold no bit.
TEST(SetBitPlaces, SixteenAtATimeEqualsEveryBitRead)
{
    if (!agenten::CanRun(agenten::TPass::Avx512)) GTEST_SKIP() << "this build or processor cannot run sixteen lanes";
    std::mt19937 rng(3);
    for (const double density : {0.0, 0.01, 0.1, 0.5, 0.97, 1.0}) {
        std::bernoulli_distribution set(density);
        constexpr std::size_t kWords = 200;
        std::vector<std::uint64_t> bits(kWords), words((kWords + 63) / 64);
        std::vector<std::int32_t> expected;
        for (std::size_t w = 0; w < kWords; ++w) {
            for (int b = 0; b < 64; ++b)
                if (set(rng) || (w == 7 && (b == 0 || b == 63))) bits[w] |= std::uint64_t{1} << b;
            if (bits[w] != 0 || w == 9) words[w / 64] |= std::uint64_t{1} << (w % 64);
            for (int b = 0; b < 64; ++b)
                if ((bits[w] >> b & 1) != 0) expected.push_back(static_cast<std::int32_t>(w * 64) + b);
        }
        for (const auto pass : {agenten::TPass::Scalar, agenten::TPass::Avx512}) {
            std::vector<std::uint64_t> b = bits, v = words;
            std::vector<std::int32_t> out(expected.size() + 16, -1);
            const std::size_t n =
                agenten::SetBitPlaces(b.data(), v.data(), 0, static_cast<std::int32_t>(v.size()) - 1, out.data(), pass);
            ASSERT_EQ(n, expected.size()) << density;
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin())) << density;
            EXPECT_EQ(b, std::vector<std::uint64_t>(kWords)) << "bits left set";
            EXPECT_EQ(v, std::vector<std::uint64_t>(words.size())) << "words left set";
        }
    }
}

} // namespace
