#include "FastScan.h"

#include "rtl/Round.h"

namespace agenten {

void FastNeighborChecks(TAgentList& list, std::int32_t gridCols, std::int32_t gridRows, std::int32_t minDist)
{
    const std::int32_t n = list.Count();
    for (std::int32_t i = 0; i < n; ++i) {
        TAgent& a = list[i];
        const std::int64_t col = rtl::GridIndex(a.X);
        const std::int64_t row = rtl::GridIndex(a.Y);
        if (col >= 0 && col < gridCols && row >= 0 && row < gridRows) a.NeigborCheck(list, i, minDist);
    }
}

} // namespace agenten
