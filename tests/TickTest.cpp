/*
 * These tests pin the exact arithmetic of one simulation tick and the rules for when a tick runs.
 * Most build a fresh World per case, so no state carries over, then add agents, run idle calls on
 * the window and read the agents back. Slider and pointer are set before the idle call, since the
 * tick reads them as it runs. The off-grid test calls the neighbour checks directly, and the last
 * one watches ticks through the driver's followers.
 */
#include <gtest/gtest.h>

#include "WorldFixture.h"

using testing_support::World;

TEST(Tick, WrapAroundSetsTheOppositeBoundThenMoves)
{
    // X stays in 3 to 764 and Y in 6 to 451 before the move. The move comes after the wrap and
    // isn't wrapped itself: -5000 becomes 764, then velocity 1 leaves the agent at 765 until the
    // next tick.
    const struct {
        std::int32_t x, y;
        double vx;
        std::int32_t wantX, wantY;
    } cases[] = {
        {2, 100, 0.0, 764, 100}, {2, 100, -2.0, 762, 100},      {3, 100, 0.0, 3, 100},   {764, 100, 0.0, 764, 100},
        {765, 100, 0.0, 3, 100}, {800, 100, 0.0, 3, 100},       {100, 5, 0.0, 100, 451}, {100, 452, 0.0, 100, 6},
        {100, 6, 0.0, 100, 6},   {-5000, -5000, 1.0, 765, 451},
    };
    for (const auto& c : cases) {
        World w;
        w.add({0, c.x, c.y, 5, 1, 6, c.vx, 0.0});
        w.window.Idle();
        EXPECT_EQ(w.agent(0).X, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(w.agent(0).Y, c.wantY) << c.x << "," << c.y;
    }
}

TEST(Tick, MoveRoundsVelocityHalvesToEven)
{
    // Ties go to the even neighbour, so 1.5 and 2.5 both move by 2, while 0.5 doesn't move at all.
    const struct {
        double v;
        std::int32_t step;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {0.51, 1}, {-2.6, -3}};
    for (const auto& c : cases) {
        World w;
        w.add({0, 300, 200, 5, 1, 6, c.v, c.v});
        w.window.Idle();
        EXPECT_EQ(w.agent(0).X, 300 + c.step) << c.v;
        EXPECT_EQ(w.agent(0).Y, 200 + c.step) << c.v;
    }
}

TEST(Tick, MouseForceTakesATenthOfTheDifference)
{
    // The force replaces the velocity instead of adding to it: the starting 3.0 is gone even at
    // difference 0. Tenths round half to even, so 15 gives 2, 25 gives 2 and 35 gives 4.
    const struct {
        std::int32_t d;
        double v;
    } cases[] = {{5, 0}, {-5, 0}, {6, 1}, {15, 2}, {25, 2}, {35, 4}, {-6, -1}, {-15, -2}, {-25, -2}, {0, 0}};
    for (const int sign : {1, -1}) {
        for (const auto& c : cases) {
            World w;
            w.window.SetSlider("ScrollBar1", 200);
            w.plate().ForceSign = sign;
            w.window.MovePointer(400, 200);
            // X and Y get opposite offsets, so a mix-up of axes or signs shows.
            w.add({0, 400 + c.d, 200 - c.d, 5, 1, 6, 3.0, 3.0});
            w.window.Idle();
            EXPECT_EQ(w.agent(0).VX, sign * c.v) << c.d;
            EXPECT_EQ(w.agent(0).VY, -sign * c.v) << c.d;
        }
    }
}

TEST(Tick, MouseRadiusComparesTheRoundedDistance)
{
    // The distance is rounded, then must be strictly below the radius of 10: (9, 3) is 9.49,
    // rounds to 9 and is felt; (9, 4) is 9.85, rounds to 10 and is not.
    const struct {
        std::int32_t dx, dy;
        bool felt;
    } cases[] = {{9, 3, true}, {9, 4, false}, {10, 0, false}, {0, 0, true}, {0, 9, true}};
    for (const auto& c : cases) {
        World w;
        w.window.SetSlider("ScrollBar1", 10);
        w.window.MovePointer(300, 300);
        w.add({0, 300 + c.dx, 300 + c.dy, 5, 1, 6, 7.0, 7.0});
        w.window.Idle();
        EXPECT_EQ(w.agent(0).VX != 7.0, c.felt) << c.dx << "," << c.dy;
    }
    World zero; // radius 0: nothing is ever nearer than 0
    zero.window.MovePointer(300, 300);
    zero.add({0, 300, 300, 5, 1, 6, 7.0, 7.0});
    zero.window.Idle();
    EXPECT_EQ(zero.agent(0).VX, 7.0);
}

TEST(Tick, PointerAtTheExtremesIsHarmless)
{
    // The difference from 100 to INT32_MIN doesn't fit in 32 bits; a wrapped result could pass for
    // a short distance and change the velocity.
    for (const auto& [mx, my] : {std::pair{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}}) {
        World w;
        w.window.SetSlider("ScrollBar1", 200);
        w.plate().ForceSign = -1;
        w.window.MovePointer(mx, my);
        w.add({0, 100, 100, 5, 1, 6, 1.0, 1.0});
        w.window.Idle(3);
        // Three ticks at the untouched velocity of 1.
        EXPECT_EQ(w.agent(0).X, 103);
    }
}

TEST(Tick, PausedIdleDoesNothing)
{
    World w;
    w.add({0, 100, 100, 5, 1, 6, 1.0, 1.0});
    w.window.Click("ButtonPause");
    w.window.Idle(5);
    EXPECT_EQ(w.agent(0).X, 100);
    EXPECT_EQ(w.window.Ticks(), 0u);
    // Starts as the opposite of the expected value, so the paused call must really write it; the
    // later call likewise has to turn true back to false.
    bool done = false;
    w.plate().ApplicationEvents1Idle(done);
    EXPECT_TRUE(done);
    w.window.Click("ButtonPause");
    w.plate().ApplicationEvents1Idle(done);
    EXPECT_FALSE(done);
    EXPECT_EQ(w.agent(0).X, 101);
}

TEST(Tick, OffGridAgentsAreNotScannedButStillMeasured)
{
    World w;
    w.add({0, 771, 100, 75, 10, 6, 0.0, 0.0}); // column 77: off the grid
    w.add({0, 760, 100, 75, 10, 6, 0.0, 0.0}); // on the grid, pairs with it
    // A filled list tells "left alone" apart from "cleared", which an empty one couldn't.
    w.agent(0).Pairs = {5}; // stale list from an earlier scan
    w.plate().RunNeighborChecks();
    EXPECT_EQ(w.agent(0).Pairs, (std::vector<std::int32_t>{5}));
    EXPECT_EQ(w.agent(1).Pairs, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(w.agent(0).BondState, 2);
    ASSERT_EQ(w.plate().Positions.size(), 2u);
    EXPECT_EQ(w.plate().Positions[0], (std::array<std::int32_t, 2>{771, 100}));
}

// Every front end ticks through one driver: followers see each tick in the order added, a
// paused idle call is no tick, a step is one, and a follower's "stop" ends the calls under way
// only after every follower saw that tick.
TEST(Tick, FollowersSeeEachTickInOrderAndMayEndTheCalls)
{
    World w;
    ui::TTickDriver& driver = w.window.Ticking();
    std::string seen;
    const std::uint64_t first = driver.Follow([&] {
        seen += 'a';
        // False on tick 3 ends the ten idle calls early, yet the second follower still gets that
        // tick.
        return w.window.Ticks() != 3;
    });
    driver.Follow([&] {
        seen += 'b';
        return true;
    });
    w.window.Idle(10);
    EXPECT_EQ(w.window.Ticks(), 3u);
    EXPECT_EQ(seen, "ababab");

    w.window.Click("ButtonPause");
    ASSERT_NE(w.window.World().Paused, 0);
    seen.clear();
    w.window.Idle(4);
    EXPECT_EQ(seen, "") << "paused idle calls run no tick";
    // Step ticks even while paused, and the first follower no longer objects because the count is
    // past 3.
    w.window.Step(2);
    EXPECT_EQ(seen, "abab");
    driver.Unfollow(first);
    seen.clear();
    w.window.Step(2);
    EXPECT_EQ(seen, "bb");
    // 3 idle ticks, none while paused, then two steps of 2.
    EXPECT_EQ(w.window.Ticks(), 7u);
}
