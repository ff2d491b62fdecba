#include "Workers.h"

#include <algorithm>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace rtl {

namespace {

// Items from which a stage runs on several workers: below them, starting the workers costs
// more than a small population's whole stage (measured at 230, 2,000 and 10,000 agents).
constexpr std::array<std::int64_t, kStageCount> kParallelFrom{
    1500, // Scan: scanned agents
    5000, // BondLines: agents
    5000, // Discs: agents, when each draws one disc
    4096, // LineBatch: lines of one batch
    2048, // EllipseBatch: ellipses of one batch
};

int Cores()
{
#ifdef _OPENMP
    return std::max(1, omp_get_max_threads());
#else
    return 1;
#endif
}

} // namespace

int TWorkerPolicy::Workers(TStage stage, std::int64_t items) const
{
    if (items < kParallelFrom[static_cast<std::size_t>(stage)]) return 1;
    const int cores = Cores();
    return Limit_ > 0 ? std::min(Limit_, cores) : cores;
}

} // namespace rtl
