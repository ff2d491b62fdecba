#pragma once
#include <cstdint>
#include <memory>

#include "RangePass.h"
#include "TAgentList.h"
#include "rtl/Random.h"
#include "rtl/StageClock.h"
#include "rtl/Workers.h"

namespace agenten {

// Below this many agents a pass over every agent costs less than filing them in cells.
constexpr std::int32_t kWholeListBelow = 1024;

// What the fast scan keeps from tick to tick so as not to allocate it again: its index of
// the agents, what its geometric pass leaves for the rule pass, every worker's scratch and
// the rule pass's working copies. Each world owns one. Every scan rebuilds it from the list,
// but for what a small world's agents found on an earlier scan, which a scan keeps only for
// agents that no agent that moved since came near, and only while the agents' number, kinds
// and attachment distances are those of that scan.
class TScanWorkspace {
public:
    TScanWorkspace();
    ~TScanWorkspace();
    TScanWorkspace(const TScanWorkspace&) = delete;
    TScanWorkspace& operator=(const TScanWorkspace&) = delete;

    struct TState;
    TState& State() { return *State_; }
    // Hears how long each stage of the scan took, when set.
    rtl::TStageClock* Clock = nullptr;
    // Worlds of fewer agents are scanned over the whole list, larger ones block by block of
    // cells; both give the same results.
    std::int32_t WholeListBelow = kWholeListBelow;

private:
    std::unique_ptr<TState> State_;
};

// The neighbour checks of one tick for every agent on the grid, with results equal bit for
// bit to scanning each agent's list in order (neighbour lists, nearest and same-kind
// records, bonds, velocities and every draw from `rand`). `workers` says how many the
// geometric pass uses (any number gives the same results) and hears how they fared. `pass` says how
// each agent's candidates are gone over (RangePass). `census`: the
// scan also leaves the list the census of the bonds it names (TAgentList::BondCensus), when it
// can count them as it goes.
void FastNeighborChecks(TAgentList& list, std::int32_t gridCols, std::int32_t gridRows, std::int32_t minDist,
                        rtl::TRandom& rand, TScanWorkspace& workspace, rtl::TWorkerPolicy& workers,
                        TPass pass = WidestPass(), bool census = false);

} // namespace agenten
