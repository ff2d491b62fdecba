// The worker policy's choice of a team, fed with made-up tick times.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "rtl/Workers.h"

namespace {

using namespace std::chrono_literals;

// A machine of `cores` cores of which another process holds `busy`. One tick: the scan asks
// for workers, reports the smallest share of its blocks a worker did and the smallest part of
// its time a worker ran on its core, and the tick takes its time on the team in force: a team
// that fits the free cores divides the work (at some cost), and a larger one also loses
// `stallMs` waiting for the worker that shares a core. `share` and `core` are what the worker
// that shares a core reports; a team on free cores reports an even split.
struct Machine {
    int busy;
    double soloMs, stallMs;
    double share = 0.4, core = 1.0;
};

int AllWorkers()
{
    return rtl::TWorkerPolicy().Workers(rtl::TStage::Scan, 10000);
}

struct TRun {
    int ticks = 0, onTeamsTried = 0; // ticks on a team other than the one held
    int team = 0;
};

TRun RunTicks(rtl::TWorkerPolicy& p, const Machine& m, int ticks)
{
    std::vector<int> teams;
    for (int t = 0; t < ticks; ++t) {
        const int workers = p.Workers(rtl::TStage::Scan, 10000);
        // The workers beyond the free cores share one each with the other process.
        const int sharing = std::max(0, workers - (AllWorkers() - m.busy));
        const bool shares = sharing > 0;
        if (workers > 1) {
            const std::int64_t blocks = 1000;
            std::vector<std::int64_t> done(static_cast<std::size_t>(workers), 960 / workers);
            std::vector<double> core(static_cast<std::size_t>(workers), 1.0);
            for (int k = 0; k < sharing; ++k) {
                done[static_cast<std::size_t>(k)] = static_cast<std::int64_t>(m.share * blocks / workers);
                core[static_cast<std::size_t>(k)] = m.core;
            }
            p.TeamShares(done, blocks);
            p.CoreShares(core);
        }
        teams.push_back(workers);
        const double ms = workers == 1 ? m.soloMs : m.soloMs / workers * 1.2 + (shares ? m.stallMs : 0.0);
        p.TickDone(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double, std::milli>(ms)));
    }
    // The team held: the one most of the run's last half ran on (a try may be due next).
    TRun r;
    r.ticks = ticks;
    std::vector<int> counts(static_cast<std::size_t>(AllWorkers()) + 1, 0);
    for (std::size_t t = teams.size() / 2; t < teams.size(); ++t) ++counts[static_cast<std::size_t>(teams[t])];
    r.team = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    for (const int w : teams) r.onTeamsTried += w != r.team;
    return r;
}

constexpr Machine kIdle{0, 20.0, 0.0, 0.96};

} // namespace

TEST(WorkerPolicy, SmallStagesRunOnOneWorkerAndLargeOnesOnAll)
{
    rtl::TWorkerPolicy p;
    EXPECT_EQ(p.Workers(rtl::TStage::Scan, 1499), 1);
    EXPECT_EQ(p.Workers(rtl::TStage::EllipseBatch, 2047), 1);
    p.SetLimit(1);
    EXPECT_EQ(p.Workers(rtl::TStage::Scan, 40000), 1);
}

// Another process takes one core, or two: the team comes to leave those out (on two cores,
// one worker is left), tries larger teams so rarely that they cost about 1 % of the time,
// and takes all cores again within ten seconds of ticks once the load has gone.
TEST(WorkerPolicy, LeavesOutTheCoresAnotherProcessHolds)
{
    const int all = AllWorkers();
    if (all < 2) GTEST_SKIP() << "one core: nothing to choose";
    for (const int busy : {1, 2}) {
        if (busy >= all) continue;
        rtl::TWorkerPolicy p;
        EXPECT_EQ(RunTicks(p, kIdle, 1000).onTeamsTried, 0) << "idle: nothing is ever tried";
        const Machine loaded{busy, 20.0, 40.0};
        EXPECT_EQ(RunTicks(p, loaded, 20).team, all - busy) << busy << " busy";
        const TRun held = RunTicks(p, loaded, 4000);
        EXPECT_EQ(held.team, all - busy);
        EXPECT_LT(held.onTeamsTried, held.ticks / 100 + 3) << busy << " busy";
        const double idleTickMs = kIdle.soloMs / all * 1.2;
        EXPECT_EQ(RunTicks(p, kIdle, static_cast<int>(10000 / idleTickMs) + 10).team, all) << "the load has gone";
        EXPECT_EQ(RunTicks(p, kIdle, 500).onTeamsTried, 0);
    }
}

// A new world's first tick, in which two workers fell behind although another process holds
// one core: the team that leaves out both is faster than all, yet soon gives way to the one
// that leaves out one.
TEST(WorkerPolicy, TakesBackAWorkerLeftOutTooMany)
{
    const int all = AllWorkers();
    if (all < 3) GTEST_SKIP() << "fewer than three cores";
    rtl::TWorkerPolicy p;
    const int workers = p.Workers(rtl::TStage::Scan, 10000);
    std::vector<std::int64_t> done(static_cast<std::size_t>(workers), 960 / workers);
    done[0] = done[1] = 0;
    p.TeamShares(done, 1000);
    p.TickDone(std::chrono::milliseconds(60));
    EXPECT_EQ(RunTicks(p, {1, 20.0, 40.0}, 40).team, all - 1);
}

TEST(WorkerPolicy, KeepsTheTeamWhenASmallerOneIsNotFaster)
{
    const int all = AllWorkers();
    if (all < 2) GTEST_SKIP() << "one core: nothing to choose";
    // A worker lags, yet costs the team nothing: a smaller team is tried, ever more rarely.
    rtl::TWorkerPolicy p;
    const TRun r = RunTicks(p, {1, 20.0, 0.0}, 3000);
    EXPECT_EQ(r.team, all);
    EXPECT_LT(r.onTeamsTried, 30);
}

TEST(WorkerPolicy, NoticesAWorkerThatRunsOnlyPartOfTheTime)
{
    const int all = AllWorkers();
    if (all < 2) GTEST_SKIP() << "one core: nothing to choose";
    // The blocks come out nearly even, yet the worker sharing its core ran half the time,
    // and the team's waits for it make the tick several times as long.
    rtl::TWorkerPolicy p;
    EXPECT_EQ(RunTicks(p, {1, 55.0, 300.0, 0.9, 0.5}, 20).team, all - 1);
}

TEST(CoreTimer, AThreadThatWaitsRanForLittleOfTheTime)
{
    const rtl::TCoreTimer waited;
    std::this_thread::sleep_for(20ms);
    EXPECT_LT(waited.Share(), 0.5);
    // Too short a stretch to tell.
    EXPECT_EQ(rtl::TCoreTimer().Share(), 1.0);
}
