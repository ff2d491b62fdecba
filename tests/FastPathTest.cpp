// The fast neighbour scan and the block field drawing against the list-order scan and
// the cell-by-cell drawing, on random worlds: every dump and every pixel must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "WorldFixture.h"
#include "agenten/RangePass.h"
#include "headless/SoftBitmap.h"
#include "observe/Dump.h"
#include "rtl/Jobs.h"

using testing_support::World;

namespace {

struct Pair {
    World reference, fast;

    Pair() { reference.plate().Paths = facsSteer::TPaths::Reference(); }

    template <class F> void Both(F&& f)
    {
        f(reference);
        f(fast);
    }
};

std::int32_t Pick(std::mt19937& rng, std::int32_t lo, std::int32_t hi)
{
    return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
}

void Populate(World& w, std::uint32_t seed, bool crowded)
{
    std::mt19937 rng(seed);
    const std::int32_t n = crowded ? Pick(rng, 200, 1200) : Pick(rng, 0, 160);
    for (std::int32_t i = 0; i < n; ++i) {
        testing_support::AgentSpec a{Pick(rng, 0, 2), Pick(rng, 0, 768), Pick(rng, 0, 455)};
        const std::int32_t where = Pick(rng, 0, 19);
        if (where == 0) a.X = Pick(rng, -40, 810); // around the edge of the grid
        if (where == 1) a.Y = Pick(rng, -40, 500);
        if (where == 2) a.X = Pick(rng, -3000000, 3000000); // far off the plate
        if (where == 3) a.X = a.Y = 0; // stacked on one point
        if (crowded && where < 8) a = {a.Kind, 300 + Pick(rng, -6, 6), 200 + Pick(rng, -6, 6)};
        a.AttachDist = Pick(rng, 0, 9) == 0 ? Pick(rng, 0, 4) : Pick(rng, 5, 200);
        a.RepelDist = Pick(rng, 1, 30);
        a.MaxBonds = Pick(rng, 1, 10);
        a.VX = Pick(rng, -3, 3) * 0.5;
        a.VY = Pick(rng, -3, 3) * 0.5;
        agenten::TAgent& agent = w.add(a);
        if (Pick(rng, 0, 3) == 0) { // lists left by an earlier scan, some naming no agent
            agent.Neighbors = {Pick(rng, 0, n + 20), Pick(rng, 0, n + 20)};
            agent.NearestSameDist = Pick(rng, 0, 60);
            agent.Pairs = {Pick(rng, 0, n + 20)};
            agent.Links = {Pick(rng, 0, n + 20), Pick(rng, 0, n + 20)};
            agent.BondState = Pick(rng, 0, 2);
        }
    }
    w.window.SetCheck("CheckB_Zellen", Pick(rng, 0, 1) == 1);
    w.window.SetCheck("CB_Verbind", Pick(rng, 0, 3) != 0);
    w.window.SetCheck("CB_showRed", Pick(rng, 0, 1) == 1);
    w.window.SetCheck("CB_showBlau", Pick(rng, 0, 1) == 1);
    w.window.SetCheck("CB_showGelb", Pick(rng, 0, 1) == 1);
    w.window.SetSlider("ScrollBar_MinDist", Pick(rng, 1, 50));
    w.window.SetSlider("ScrollBar1", Pick(rng, 0, 200));
    w.window.MovePointer(Pick(rng, -100, 870), Pick(rng, -100, 550));
    if (Pick(rng, 0, 1) == 1) w.window.Click("Button2");
}

void ExpectSame(Pair& p, std::uint32_t seed, int tick)
{
    ASSERT_EQ(ui::DumpJson(p.reference.window, true), ui::DumpJson(p.fast.window, true))
        << "world " << seed << " after tick " << tick;
    const auto& a = static_cast<const ui::SoftBitmap&>(*p.reference.plate().BackBuffer);
    const auto& b = static_cast<const ui::SoftBitmap&>(*p.fast.plate().BackBuffer);
    ASSERT_EQ(a.Pixels(), b.Pixels()) << "world " << seed << " after tick " << tick;
}

using agenten::TPass;

// How the fast scan goes over a world: small worlds over their whole list, larger ones block
// by block; each forced here on worlds of any size.
enum class TScanBy { Size, WholeList, Blocks };

void RunWorld(std::uint32_t seed, bool crowded, std::optional<TPass> pass = std::nullopt, TScanBy by = TScanBy::Size)
{
    Pair p;
    p.fast.plate().Paths.Pass = pass;
    if (by != TScanBy::Size) p.fast.plate().Paths.WholeListBelow = by == TScanBy::WholeList ? INT32_MAX : 0;
    p.Both([&](World& w) { Populate(w, seed, crowded); });
    p.Both([&](World& w) { w.plate().Rand.RandSeed = seed * 2654435761u; });
    for (int tick = 0; tick < 6; ++tick) {
        p.Both([](World& w) { w.window.Idle(); });
        ExpectSame(p, seed, tick);
        if (::testing::Test::HasFatalFailure()) return;
        if (tick == 2) { // removal leaves indices of agents that are gone
            p.Both([&](World& w) {
                if (w.agents().Count() >= 100)
                    w.window.Click("Button_Delete");
                else
                    w.agents().SetCount(w.agents().Count() / 2);
            });
        }
        if (tick == 3) p.Both([](World& w) { w.window.SetSlider("ScrollBar_DistRot", 140); });
    }
}

} // namespace

TEST(FastPath, RandomWorldsMatchTheListOrderScan)
{
    for (const TScanBy by : {TScanBy::Size, TScanBy::Blocks})
        for (std::uint32_t seed = 1; seed <= 300; ++seed) {
            RunWorld(seed, false, std::nullopt, by);
            if (HasFatalFailure()) return;
        }
}

TEST(FastPath, CrowdedWorldsMatchTheListOrderScan)
{
    for (const TScanBy by : {TScanBy::Size, TScanBy::WholeList, TScanBy::Blocks})
        for (std::uint32_t seed = 1001; seed <= 1012; ++seed) {
            RunWorld(seed, true, std::nullopt, by);
            if (HasFatalFailure()) return;
        }
}

// Each pass over the candidates forced: the one that builds without vector instructions, and
// each vector pass, whichever the processor would choose.
class FastPathPass : public testing::TestWithParam<TPass> {};

TEST_P(FastPathPass, MatchesTheListOrderScan)
{
    const TPass scan = GetParam();
    if (scan == TPass::Avx512 && !agenten::CanRun(TPass::Avx512))
        GTEST_SKIP() << "this processor has no AVX-512 (F and BW)";
    if (scan == TPass::Avx2 && !agenten::CanRun(TPass::Avx2)) GTEST_SKIP() << "this processor has no AVX2";
    if (scan == TPass::Sse && !agenten::CanRun(TPass::Sse)) GTEST_SKIP() << "built without the four-lane pass";
    for (const TScanBy by : {TScanBy::WholeList, TScanBy::Blocks}) {
        for (std::uint32_t seed = 1; seed <= 100; ++seed) {
            RunWorld(seed, false, scan, by);
            if (HasFatalFailure()) return;
        }
        for (std::uint32_t seed = 1001; seed <= 1004; ++seed) {
            RunWorld(seed, true, scan, by);
            if (HasFatalFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Passes, FastPathPass, testing::Values(TPass::Scalar, TPass::Sse, TPass::Avx2, TPass::Avx512),
                         [](const testing::TestParamInfo<TPass>& row) {
                             return row.param == TPass::Scalar ? "Scalar"
                                    : row.param == TPass::Sse  ? "FourLanes"
                                    : row.param == TPass::Avx2 ? "EightLanes"
                                                               : "SixteenLanes";
                         });

// Large enough for every stage to run on all workers: the scan, the bond lines, the discs.
// Every batch of lines after the first asks whether it may look for tiles of its colour.
TEST(FastPath, LargeWorldMatchesOnAllWorkers)
{
    Pair p;
    p.fast.plate().Paths.LookForSolidAfter = 0;
    p.Both([](World& w) {
        w.window.SetEdit("Edi_NrRed", "1300");
        w.window.SetEdit("Edi_NrBlau", "2350");
        w.window.SetEdit("Edi_NrGelb", "2350");
        w.window.Click("Button_Create");
        w.window.Click("ButtonCreateB");
        w.window.Click("ButtonCreateY");
    });
    for (int tick = 0; tick < 4; ++tick) {
        p.Both([](World& w) { w.window.Idle(); });
        ExpectSame(p, 0, tick);
        if (HasFatalFailure()) return;
    }
}

// Teams of five run one worker after another, the last first: every stage takes its
// parallel path, with its work split five ways and its pieces taken out of order, and the
// world must be the same as the one worker's.
namespace {

class TReversedTeams final : public rtl::TJobs {
public:
    int MaxWorkers() const override { return 5; }
    void RunTeam(int team, const std::function<void(int, int)>& body) override
    {
        const int size = std::clamp(team, 1, 5);
        for (int worker = size - 1; worker >= 0; --worker) body(worker, size);
    }
};

void RunLargeWorldOnReversedTeams(TScanBy by)
{
    TReversedTeams teams;
    Pair p;
    p.reference.plate().Paths = {}; // the fast path on one worker
    p.reference.plate().Workers.SetLimit(1);
    p.fast.plate().Paths.LookForSolidAfter = 0;
    p.fast.plate().Paths.WholeListBelow = by == TScanBy::WholeList ? INT32_MAX : 0;
    p.Both([](World& w) {
        w.window.SetEdit("Edi_NrRed", "1300");
        w.window.SetEdit("Edi_NrBlau", "2350");
        w.window.SetEdit("Edi_NrGelb", "2350");
        w.window.SetCheck("CheckB_Zellen", true);
        w.window.Click("Button_Create");
        w.window.Click("ButtonCreateB");
        w.window.Click("ButtonCreateY");
    });
    for (int tick = 0; tick < 4; ++tick) {
        p.reference.window.Idle();
        rtl::UseJobs(&teams);
        p.fast.window.Idle();
        ExpectSame(p, 0, tick);
        rtl::UseJobs(nullptr);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

} // namespace

// Block by block, and over the whole list (which only worlds too small for a team take
// unless forced).
TEST(FastPath, LargeWorldMatchesOnTeamsTakenOutOfOrder)
{
    for (const TScanBy by : {TScanBy::Blocks, TScanBy::WholeList}) {
        SCOPED_TRACE(by == TScanBy::Blocks ? "block by block" : "over the whole list");
        RunLargeWorldOnReversedTeams(by);
        if (HasFatalFailure()) return;
    }
}

// A crowd of reds at the largest attachment distance paints the plate red within the first
// batch of its lines; the next batch looks for where it is red already and leaves out the
// red lines that lie there. Blues among the reds of that batch draw lines of their own
// colour first, so it may not look.
TEST(FastPath, RedCrowdPassesOverLinesThatChangeNothing)
{
    for (const bool blues : {false, true}) {
        Pair p;
        p.fast.plate().Paths.LookForSolidAfter = 0;
        p.Both([&](World& w) {
            w.window.SetSlider("ScrollBar_DistRot", 200);
            w.window.SetEdit("Edi_NrRed", "2100");
            w.window.Click("Button_Create");
            w.window.SetEdit("Edi_NrBlau", blues ? "100" : "0");
            w.window.Click("ButtonCreateB");
            w.window.SetEdit("Edi_NrRed", "500");
            w.window.Click("Button_Create");
        });
        for (int tick = 0; tick < 3; ++tick) {
            p.Both([](World& w) { w.window.Idle(); });
            ExpectSame(p, blues ? 1 : 0, tick);
            if (HasFatalFailure()) return;
        }
    }
}

namespace {

// A red agent of the given reach somewhere in the box (x0, y0, x1, y1).
testing_support::AgentSpec RedIn(std::mt19937& rng, const std::array<std::int32_t, 4>& box, std::int32_t reach)
{
    testing_support::AgentSpec a{agenten::KindRed, Pick(rng, box[0], box[2]), Pick(rng, box[1], box[3])};
    a.AttachDist = reach;
    return a;
}

// The agents drawn plainly and by the fast painter, which looks for where the picture is of a
// batch's colour before every batch, agree after each of three ticks.
void ExpectSameLines(const std::vector<testing_support::AgentSpec>& agents, bool everyTick)
{
    Pair p;
    p.fast.plate().Paths.LookForSolidAfter = 0;
    p.Both([&](World& w) {
        w.plate().DrawEveryTick = everyTick;
        for (const auto& a : agents) w.add(a);
    });
    for (int tick = 0; tick < 3; ++tick) {
        p.Both([](World& w) { w.window.Idle(); });
        ExpectSame(p, 0, tick);
        if (testing::Test::HasFatalFailure()) return;
    }
}

} // namespace

// A square packed with reds of short reach turns red in the first batch of lines. Reds of
// long reach in the next batch stand in it, and reach the few reds scattered outside it
// with lines that leave the square: only where an agent's reach, or the quarter of it a line
// runs into, lies wholly in red may its lines be spared. Each row: where the reds of long
// reach stand and where the scattered ones lie (boxes x0, y0, x1, y1).
struct RedSquareRow {
    const char* name;
    std::array<std::int32_t, 4> reaching, scattered;
};

class RedSquare : public testing::TestWithParam<RedSquareRow> {};

TEST_P(RedSquare, LinesLeavingItAreDrawn)
{
    const RedSquareRow& row = GetParam();
    std::mt19937 rng(7);
    std::vector<testing_support::AgentSpec> agents;
    for (std::int32_t i = 0; i < 40; ++i) agents.push_back(RedIn(rng, row.scattered, 20)); // listed first
    for (std::int32_t i = 0; i < 2060; ++i) agents.push_back(RedIn(rng, {300, 160, 430, 290}, 20));
    for (std::int32_t i = 0; i < 20; ++i) agents.push_back(RedIn(rng, row.reaching, 100));
    // Drawn every tick, as on screen, and only when looked at, after the tick: both from the
    // lists and positions of the tick's scan.
    for (const bool everyTick : {true, false}) {
        SCOPED_TRACE(everyTick ? "drawn every tick" : "drawn when looked at");
        ExpectSameLines(agents, everyTick);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(FastPath, RedSquare,
                         testing::Values(RedSquareRow{"InTheMiddle", {355, 215, 375, 235}, {330, 125, 400, 140}},
                                         // Only the quarter down and to the left of each lies in the square.
                                         RedSquareRow{"AtItsCorner", {415, 166, 425, 178}, {440, 110, 490, 150}}),
                         [](const testing::TestParamInfo<RedSquareRow>& r) { return std::string(r.param.name); });

// Reds of one reach: a batch of them packed into a box paints it red; in the next batch,
// more of them in the box and stragglers among them in the list, in a ring around it.
// Those in the box stand in red, and the lines that can still change a pixel (out to the
// stragglers, along the box's edge and the plate's) are found by place among the reds
// outside the parts of each quarter that are red; with one red of another reach they come
// from the lists, past the same parts. Each row: the box and the ring's outer box
// (x0, y0, x1, y1).
struct RedCrowdRow {
    const char* name;
    std::array<std::int32_t, 4> crowd, stragglers;
    bool oneReach;
};

class RedCrowd : public testing::TestWithParam<RedCrowdRow> {};

TEST_P(RedCrowd, LinesThatCanChangeAPixelAreDrawn)
{
    const RedCrowdRow& row = GetParam();
    std::mt19937 rng(11);
    std::vector<testing_support::AgentSpec> agents;
    // Stragglers stand at least 20 pixels off the box: only a few of its reds reach each.
    const auto straggler = [&] {
        const std::array<std::int32_t, 4>& c = row.crowd;
        for (;;) {
            const testing_support::AgentSpec a = RedIn(rng, row.stragglers, 40);
            if (a.X < c[0] - 20 || a.X > c[2] + 20 || a.Y < c[1] - 20 || a.Y > c[3] + 20) return a;
        }
    };
    for (std::int32_t i = 0; i < 2048; ++i) agents.push_back(RedIn(rng, row.crowd, 40)); // the first batch
    for (std::int32_t i = 0; i < 1500; ++i) agents.push_back(i % 30 == 0 ? straggler() : RedIn(rng, row.crowd, 40));
    if (!row.oneReach) agents.push_back(RedIn(rng, row.crowd, 41));
    ExpectSameLines(agents, true);
}

INSTANTIATE_TEST_SUITE_P(
    FastPath, RedCrowd,
    testing::Values(RedCrowdRow{"InTheMiddle", {300, 160, 430, 290}, {265, 125, 465, 325}, true},
                    RedCrowdRow{"InThePlatesCorner", {0, 0, 140, 120}, {0, 0, 175, 155}, true},
                    RedCrowdRow{"InTheMiddleOfTwoReaches", {300, 160, 430, 290}, {265, 125, 465, 325}, false},
                    RedCrowdRow{"InThePlatesCornerOfTwoReaches", {0, 0, 140, 120}, {0, 0, 175, 155}, false}),
    [](const testing::TestParamInfo<RedCrowdRow>& r) { return std::string(r.param.name); });

TEST(FastPath, DefaultWorldMatchesOverManyTicks)
{
    Pair p;
    p.Both([](World& w) {
        w.window.Click("Button_Create");
        w.window.Click("ButtonCreateB");
        w.window.Click("ButtonCreateY");
        w.window.SetCheck("CheckB_Zellen", true);
        w.window.SetCheck("CB_showBlau", true);
    });
    for (int tick = 0; tick < 200; ++tick) {
        p.Both([](World& w) { w.window.Idle(); });
        if (tick % 20 == 19) ExpectSame(p, 0, tick);
        if (HasFatalFailure()) return;
    }
}

// A small world keeps each agent's findings from one tick to the next while nothing near it
// moves. Worlds that stand still but for a few agents that cross them, over many ticks, with
// agents changed from outside between ticks: moved, turned into another kind, given another
// attachment distance, their lists overwritten.
TEST(FastPath, StandingWorldsWithFewMoversMatchTheListOrderScan)
{
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        Pair p;
        const std::int32_t n = Pick(rng, 2, 260);
        const std::int32_t movers = Pick(rng, 1, 6);
        // Some worlds have a kind of one agent, which no other agent can be a record for.
        const bool lone = seed % 3 == 0;
        p.Both([&](World& w) {
            std::mt19937 same(seed);
            for (std::int32_t i = 0; i < n; ++i) {
                const std::int32_t kind = lone ? (i == n / 2 ? 1 : i == n / 3 ? 2 : 0) : Pick(same, 0, 2);
                testing_support::AgentSpec a{kind, Pick(same, 0, 768), Pick(same, 0, 455)};
                if (Pick(same, 0, 3) == 0) a = {a.Kind, 300 + Pick(same, -60, 60), 200 + Pick(same, -60, 60)};
                if (Pick(same, 0, 30) == 0) a.X = Pick(same, -3000, 4000); // off the grid
                a.AttachDist = Pick(same, 0, 12) == 0 ? Pick(same, 0, 3) : Pick(same, 5, 40);
                // Few bonds and no repelling, so that most agents stand still.
                a.RepelDist = a.AttachDist + Pick(same, 0, 3);
                a.MaxBonds = Pick(same, 0, 4) == 0 ? 1 : 0;
                a.VX = a.VY = 0.0;
                w.add(a);
            }
            w.window.SetSlider("ScrollBar_MinDist", 1);
            w.window.SetCheck("CB_Verbind", true);
        });
        std::vector<std::int32_t> moving;
        for (std::int32_t m = 0; m < movers; ++m) moving.push_back(Pick(rng, 0, n - 1));
        for (int tick = 0; tick < 60; ++tick) {
            const std::int32_t change = Pick(rng, 0, 39);
            const std::int32_t who = Pick(rng, 0, n - 1);
            p.Both([&](World& w) {
                for (const std::int32_t i : moving) { // pushed on every tick, whatever the rules did
                    agenten::TAgent& a = w.agent(i);
                    a.VX = ((i + tick / 4) % 7) - 3;
                    a.VY = ((i * 3 + tick / 4) % 7) - 3;
                }
                agenten::TAgent& a = w.agent(who);
                if (change == 0) a.X += 7;
                if (change == 1) a.Kind = (a.Kind + 1) % 3;
                if (change == 2) a.AttachDist += 9;
                if (change == 3) a.Neighbors = {n + 5, n + 7, 0};
                if (change == 4) a.NearestSameDist = 3;
                w.window.Idle();
            });
            ExpectSame(p, seed, tick);
            if (HasFatalFailure()) return;
        }
    }
}

// What a frame leaves as the drawing settings, told without drawing it, is what drawing it
// leaves: the start of the next frame after one left undrawn.
TEST(FastPath, SettingsAfterAFrameAreKnownWithoutDrawingIt)
{
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        for (const bool plain : {false, true}) {
            World w;
            w.plate().DrawEveryTick = true;
            w.plate().Paths.PlainDrawing = plain;
            Populate(w, seed, seed % 25 == 0);
            for (int tick = 0; tick < 4; ++tick) {
                auto& canvas = static_cast<ui::SoftBitmap&>(*w.plate().BackBuffer).Canvas();
                const rtl::TCanvasSettings start = rtl::SettingsOf(canvas);
                w.window.Step(1);
                ASSERT_TRUE(w.plate().EndOfFrame(start) == rtl::SettingsOf(canvas))
                    << "world " << seed << (plain ? " drawn plainly" : "") << ", tick " << tick;
            }
        }
    }
}

// A world nobody watches draws a tick's picture only when something looks at it. Looked at now
// and then, with every check box, the mouse, sliders, batches and removals in between, it must
// show the same pictures, keep the same drawing settings and hold the same state as a world that
// draws every tick, at every look and after the last action.
TEST(FastPath, PicturesDrawnWhenLookedAtEqualThoseDrawnEveryTick)
{
    const char* boxes[] = {"CheckB_Zellen", "CB_Verbind", "CB_showRed", "CB_showBlau", "CB_showGelb"};
    const char* sliders[] = {"ScrollBar1", "ScrollBar_DistRot", "ScrollBar_DistBlau", "SB_RepelDistGelb", "SB_BindRot"};
    const char* buttons[] = {"Button_Create", "ButtonCreateY", "Button_Delete", "Button2", "ButtonPause"};
    const auto same = [](World& eager, World& lazy, std::uint32_t seed, int action) {
        ASSERT_EQ(ui::DumpJson(eager.window, true), ui::DumpJson(lazy.window, true))
            << "world " << seed << " after action " << action;
        ASSERT_EQ(eager.window.PlateShown().Pixels(), lazy.window.PlateShown().Pixels())
            << "world " << seed << " after action " << action;
        auto& a = static_cast<ui::SoftBitmap&>(*eager.plate().BackBuffer);
        auto& b = static_cast<ui::SoftBitmap&>(*lazy.plate().BackBuffer);
        ASSERT_EQ(a.Pixels(), b.Pixels()) << "world " << seed << " after action " << action;
        ASSERT_TRUE(rtl::SettingsOf(a.Canvas()) == rtl::SettingsOf(b.Canvas()))
            << "world " << seed << " after action " << action;
    };
    for (std::uint32_t seed = 1; seed <= 120; ++seed) {
        World eager, lazy;
        eager.plate().DrawEveryTick = true;
        for (World* w : {&eager, &lazy}) {
            Populate(*w, seed, seed % 20 == 0);
            w->plate().Rand.RandSeed = seed;
        }
        std::mt19937 rng(seed);
        for (int action = 0; action < 40; ++action) {
            const int what = Pick(rng, 0, 12), which = Pick(rng, 0, 4), value = Pick(rng, -60, 900);
            for (World* w : {&eager, &lazy}) {
                ui::HeadlessWindow& win = w->window;
                switch (what) {
                case 0: win.SetCheck(boxes[which], value % 2 == 0); break;
                case 1: {
                    const auto* spec = facsSteer::FindControl(sliders[which]);
                    win.SetSlider(sliders[which], spec->Min + std::abs(value) % (spec->Max - spec->Min + 1));
                    break;
                }
                case 2: win.MovePointer(value, value / 2); break;
                case 3: win.Click(buttons[which]); break;
                case 4: win.ClickPlate(); break;
                case 5: win.Idle(static_cast<std::uint64_t>(which) + 1); break;
                default: win.Step(static_cast<std::uint64_t>(which) + 1); break; // ticks with nothing between
                }
            }
            // The state every action leaves; the pictures only where something looks.
            ASSERT_EQ(ui::DumpJson(eager.window, true), ui::DumpJson(lazy.window, true))
                << "world " << seed << " after action " << action;
            if (Pick(rng, 0, 7) == 0) same(eager, lazy, seed, action);
            if (HasFatalFailure()) return;
        }
        same(eager, lazy, seed, 40);
        if (HasFatalFailure()) return;
    }
}
