// The worker policy's choice between all workers and one, fed with made-up tick times.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "rtl/Workers.h"

namespace {

using namespace std::chrono_literals;

// One tick: the scan asks for workers, reports the smallest share a worker did and the
// smallest part of its time a worker ran on its core, and the tick takes `ms` on the choice
// in force (`teamMs` with all workers, `soloMs` with one). `share` is that smallest share
// against an even split, so that a machine means the same whatever the number of cores.
struct Machine {
    double teamMs, soloMs, share;
    double core = 1.0;
};

// Runs `ticks` ticks and returns how many of them ran on one worker.
int RunTicks(rtl::TWorkerPolicy& p, const Machine& m, int ticks)
{
    int solo = 0;
    for (int t = 0; t < ticks; ++t) {
        const int workers = p.Workers(rtl::TStage::Scan, 10000);
        if (workers > 1) {
            p.TeamShare(m.share / workers, workers);
            p.CoreShare(m.core);
        }
        solo += workers == 1;
        const double ms = workers == 1 ? m.soloMs : m.teamMs;
        p.TickDone(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double, std::milli>(ms)));
    }
    return solo;
}

constexpr Machine kIdle{12.5, 20.0, 0.96};
constexpr Machine kLoaded{30.0, 19.5, 0.4};

} // namespace

TEST(WorkerPolicy, SmallStagesRunOnOneWorkerAndLargeOnesOnAll)
{
    rtl::TWorkerPolicy p;
    EXPECT_EQ(p.Workers(rtl::TStage::Scan, 1499), 1);
    EXPECT_EQ(p.Workers(rtl::TStage::EllipseBatch, 2047), 1);
    p.SetLimit(1);
    EXPECT_EQ(p.Workers(rtl::TStage::Scan, 40000), 1);
}

TEST(WorkerPolicy, FollowsTheLoad)
{
    rtl::TWorkerPolicy p;
    if (p.Workers(rtl::TStage::Scan, 40000) < 2) GTEST_SKIP() << "one core: nothing to choose";
    // Idle: nothing is ever tried on one worker.
    EXPECT_EQ(RunTicks(p, kIdle, 1000), 0);
    // Another process takes a core: within a score of ticks one worker is kept...
    RunTicks(p, kLoaded, 20);
    EXPECT_TRUE(p.Solo());
    // ...and all workers are tried so rarely that they cost about 1 % of the time.
    const int solo = RunTicks(p, kLoaded, 2000);
    EXPECT_GT(solo, 2000 - 2000 / 40);
    // The load goes away: all workers come back within ten seconds of ticks.
    RunTicks(p, {12.5, 19.5, 0.96}, 10000 / 19);
    EXPECT_FALSE(p.Solo());
    EXPECT_EQ(RunTicks(p, kIdle, 500), 0);
}

TEST(WorkerPolicy, KeepsTheTeamWhenOneWorkerIsNotFaster)
{
    rtl::TWorkerPolicy p;
    if (p.Workers(rtl::TStage::Scan, 40000) < 2) GTEST_SKIP() << "one core: nothing to choose";
    // A worker lags, yet the team is still faster: one worker is tried, ever more rarely.
    const int solo = RunTicks(p, {15.0, 20.0, 0.4}, 3000);
    EXPECT_FALSE(p.Solo());
    EXPECT_LT(solo, 30);
}

TEST(WorkerPolicy, NoticesAWorkerThatRunsOnlyPartOfTheTime)
{
    rtl::TWorkerPolicy p;
    if (p.Workers(rtl::TStage::Scan, 40000) < 2) GTEST_SKIP() << "one core: nothing to choose";
    // The blocks come out nearly even, yet the worker sharing its core ran half the time,
    // and the team's waits for it make the tick six times as long.
    const Machine stalled{340.0, 55.0, 0.9, 0.5};
    RunTicks(p, stalled, 20);
    EXPECT_TRUE(p.Solo());
}

TEST(CoreTimer, AThreadThatWaitsRanForLittleOfTheTime)
{
    const rtl::TCoreTimer waited;
    std::this_thread::sleep_for(20ms);
    EXPECT_LT(waited.Share(), 0.5);
    // Too short a stretch to tell.
    EXPECT_EQ(rtl::TCoreTimer().Share(), 1.0);
}
