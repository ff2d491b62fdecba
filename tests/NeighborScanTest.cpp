#include <gtest/gtest.h>

#include <vector>

#include "Fixtures.h"
#include "agenten/TAgentList.h"

using testing_support::AgentSpec;
using testing_support::Append;
using testing_support::DrawAt;
using testing_support::SeedGiving;
using V = std::vector<std::int32_t>;

namespace {

agenten::TAgentList& Build(agenten::TAgentList& list, std::initializer_list<AgentSpec> specs)
{
    for (const auto& s : specs) Append(list, s);
    return list;
}

} // namespace

TEST(NeighborScan, WorkedExampleRedPairsTwiceAndRepels)
{
    agenten::TAgentList list;
    Build(list, {{0, 100, 100}, {0, 150, 100}, {1, 130, 100}, {0, 140, 100}});
    const std::uint32_t seed = 4242;
    rtl::TRandom rand{seed};
    list[0].NeigborCheck(list, 0, 5, rand);
    const auto& s = list[0];
    EXPECT_EQ(s.NearestDist, 30.0);
    EXPECT_EQ(s.Neighbors, (V{2, 1, 1, 2, 3}));
    EXPECT_EQ(s.NearestSameDist, 50.0);
    EXPECT_EQ(s.Pairs, (V{1, 3}));
    EXPECT_TRUE(s.Links.empty());
    EXPECT_EQ(s.BondState, 2);
    EXPECT_EQ(list[1].BondState, 2);
    EXPECT_EQ(list[3].BondState, 2);
    EXPECT_EQ(list[2].BondState, 0);
    EXPECT_EQ(s.LastDist, 40);
    // Six draws: two repel draws per iteration, the last two stand.
    EXPECT_EQ(rand.RandSeed, rtl::RandSkip(seed, 6));
    EXPECT_EQ(s.VX, (DrawAt(seed, 4, 3) - 1) - 2.5);
    EXPECT_EQ(s.VY, DrawAt(seed, 5, 3) - 1);
}

TEST(NeighborScan, AttachDistanceIsStrictAndTiesGoToTheEarlierAgent)
{
    agenten::TAgentList list;
    Build(list, {{2, 0, 0, 14}, {2, 14, 0}, {2, 0, 13}, {2, 0, -13}, {2, -13, 0}});
    rtl::TRandom rand{0};
    list[0].NeigborCheck(list, 0, 5, rand);
    EXPECT_EQ(list[0].Neighbors, (V{2, 2, 2, 3, 4})); // agent 1 at exactly 14 is out
    EXPECT_EQ(list[0].NearestDist, 13.0);
    EXPECT_EQ(list[0].NearestSameDist, 13.0);
}

TEST(NeighborScan, SameKindRecordIsOnlyTakenWhenAlsoTheRunningNearest)
{
    rtl::TRandom rand;
    // A red at 60, a blue at 20, then a red at 30: the later red is nearer than the
    // recorded one but not than the running nearest, so it is not recorded.
    agenten::TAgentList list;
    Build(list, {{0, 0, 0, 5}, {0, 60, 0}, {1, 20, 0}, {0, 30, 0}});
    list[0].NeigborCheck(list, 0, 1, rand);
    EXPECT_EQ(list[0].Neighbors, (V{2, 1}));
    EXPECT_EQ(list[0].NearestSameDist, 60.0);
    // A scan in which no agent of the kind becomes the running nearest keeps the old record.
    list[1].Kind = agenten::KindBlue;
    list[0].NeigborCheck(list, 0, 1, rand);
    EXPECT_EQ(list[0].Neighbors, (V{2, 1}));
    EXPECT_EQ(list[0].NearestSameDist, 60.0);
}

TEST(NeighborScan, SingleAgentMeasuresNothing)
{
    agenten::TAgentList list;
    Build(list, {{1, 50, 50, 30, 10, 6, 0.5, -0.5}});
    rtl::TRandom rand{7};
    list[0].NeigborCheck(list, 0, 50, rand);
    EXPECT_EQ(list[0].NearestDist, 1000.0);
    EXPECT_EQ(list[0].Neighbors, (V{0, 0}));
    EXPECT_EQ(list[0].VX, 0.5);
    EXPECT_EQ(rand.RandSeed, 7u);
}

TEST(NeighborScan, CapacityGoesToTheEarlierBlue)
{
    rtl::TRandom rand;
    agenten::TAgentList list;
    Build(list, {{0, 100, 100, 75, 10, 1, 1.0, -1.0}, {1, 110, 100, 15}, {1, 90, 100, 15, 10, 6, 0.0, 0.0}});
    list[1].NeigborCheck(list, 1, 1, rand);
    EXPECT_EQ(list[1].Links, V{0});
    EXPECT_EQ(list[1].BondState, 1);
    EXPECT_EQ(list[0].BondCount, 1);
    EXPECT_EQ(list[1].VX, 1.0); // aligned to the red, its lowest-kind neighbour
    EXPECT_EQ(list[1].VY, -1.0);

    const std::uint32_t seed = 99;
    rand.RandSeed = seed;
    list[2].NeigborCheck(list, 2, 1, rand);
    EXPECT_TRUE(list[2].Links.empty());
    EXPECT_EQ(list[2].BondState, 0);
    EXPECT_EQ(list[0].BondCount, 1);
    EXPECT_EQ(list[2].VX, (DrawAt(seed, 0, 3) - 1) * 1.1); // the 1.1-jitter for the full red
    EXPECT_EQ(list[2].VY, (DrawAt(seed, 1, 3) - 1) * 1.1);
    EXPECT_EQ(rand.RandSeed, rtl::RandSkip(seed, 2));
}

TEST(NeighborScan, UnmatchedNeighboursJitterOncePerNeighbour)
{
    // A red whose neighbours are blue and yellow: one 1.1-jitter each; its recorded
    // same-kind entry is still the blue agent 0, so no repel.
    agenten::TAgentList list;
    Build(list, {{1, 300, 300}, {0, 100, 100, 75, 74}, {1, 110, 100}, {1, 120, 100}, {2, 130, 100}});
    const std::uint32_t seed = 5;
    rtl::TRandom rand{seed};
    list[1].NeigborCheck(list, 1, 1, rand);
    double vx = 0.0, vy = 0.0;
    for (std::uint64_t k = 0; k < 3; ++k) {
        vx = ((DrawAt(seed, 2 * k, 3) - 1) + vx) * 1.1;
        vy = ((DrawAt(seed, 2 * k + 1, 3) - 1) + vy) * 1.1;
    }
    EXPECT_EQ(list[1].Neighbors, (V{2, 0, 2, 3, 4}));
    EXPECT_EQ(list[1].VX, vx);
    EXPECT_EQ(list[1].VY, vy);
    EXPECT_EQ(rand.RandSeed, rtl::RandSkip(seed, 6));
}

TEST(NeighborScan, JitterFigures)
{
    agenten::TAgent a;
    a.VX = 2.0;
    rtl::TRandom rand{SeedGiving(3, 2)};
    a.Jitter(0.8, rand);
    EXPECT_DOUBLE_EQ(a.VX, 2.4);
    EXPECT_EQ(a.VX, (1 + 2.0) * 0.8);

    agenten::TAgent b;
    rand.RandSeed = SeedGiving(3, 0);
    b.Jitter(1.1, rand);
    EXPECT_EQ(b.VX, -1.1);
}

TEST(NeighborScan, JitterClampsEachComponent)
{
    agenten::TAgent a;
    a.VX = 999999.5;
    a.VY = -999999.5;
    rtl::TRandom rand{0};
    for (int i = 0; i < 50; ++i) a.Jitter(1.1, rand);
    EXPECT_EQ(a.VX, 1000000.0);
    EXPECT_EQ(a.VY, -1000000.0);
}

TEST(NeighborScan, RepelFigures)
{
    // S at (100, 100) crowding R at (120, 90); both yellow so nothing else applies.
    agenten::TAgentList list;
    Build(list, {{2, 120, 90, 75, 10}, {2, 100, 100, 75, 10}});
    const std::uint32_t seed = 31337;
    rtl::TRandom rand{seed};
    list[1].NeigborCheck(list, 1, 1, rand);
    // One neighbour, no match: a 1.1-jitter (two draws), then the repel (two draws).
    EXPECT_EQ(list[1].VX, (DrawAt(seed, 2, 3) - 1) - 1.0);
    EXPECT_EQ(list[1].VY, (DrawAt(seed, 3, 3) - 1) + 0.5);
}

TEST(NeighborScan, FirstScanOfAgentZeroRepelsFromItself)
{
    agenten::TAgentList list;
    Build(list, {{2, 100, 100, 14, 6}, {0, 105, 100}});
    const std::uint32_t seed = 11;
    rtl::TRandom rand{seed};
    list[0].NeigborCheck(list, 0, 1, rand);
    EXPECT_EQ(list[0].Neighbors, (V{1, 0, 1}));
    EXPECT_EQ(list[0].NearestSameDist, 0.0);
    EXPECT_EQ(list[0].VX, DrawAt(seed, 2, 3) - 1);
    EXPECT_EQ(list[0].VY, DrawAt(seed, 3, 3) - 1);
}

TEST(NeighborScan, MinimumDistanceSlowsAfterTheBondingPass)
{
    agenten::TAgentList list;
    Build(list, {{1, 300, 300}, {0, 100, 100, 75, 10, 6, 3.0, 3.0}, {1, 103, 100}});
    const std::uint32_t seed = 77;
    rtl::TRandom rand{seed};
    list[1].NeigborCheck(list, 1, 5, rand);
    // Bond: one blue neighbour, a 1.1-jitter; then 5 > 3 gives the 0.8-jitter.
    const double vx = ((DrawAt(seed, 0, 3) - 1) + 3.0) * 1.1;
    EXPECT_EQ(list[1].VX, ((DrawAt(seed, 2, 3) - 1) + vx) * 0.8);
    EXPECT_EQ(rand.RandSeed, rtl::RandSkip(seed, 4));
}

TEST(NeighborScan, StaleSameKindIndexIsSkipped)
{
    // Neighbors[1] names an agent that was removed: no repel, and AlignToLowest ignores it.
    agenten::TAgentList list;
    Build(list, {{0, 100, 100, 75, 10, 6, 2.0, 2.0}, {1, 110, 100, 30, 5}});
    list[1].Neighbors = {0, 7};
    list[1].NearestSameDist = 0.0;
    const std::uint32_t seed = 3;
    rtl::TRandom rand{seed};
    list[1].NeigborCheck(list, 1, 1, rand);
    EXPECT_EQ(list[1].Neighbors, (V{0, 7, 0}));
    EXPECT_EQ(list[1].Links, V{0});
    EXPECT_EQ(list[1].VX, 2.0);
    EXPECT_EQ(rand.RandSeed, seed); // no draw at all
}
