/*
 * Records every agent's position, then runs the tick's neighbour scan, either as the fast scan or
 * agent by agent in list order, both drawing from the world's one generator.
 */
#include "TWorld.h"
#include "rtl/Round.h"

namespace facsSteer {

void TWorld::RunNeighborChecks()
{
    const std::int32_t n = Agents->Count();
    Positions.resize(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        const agenten::TAgent& a = (*Agents)[i];
        // The tick's bond lines run between these points, so they are taken before MovePhase moves
        // the agents.
        Positions[static_cast<std::size_t>(i)] = {a.X, a.Y};
    }
    const std::int32_t minDist = ScrollBar_MinDist.Position();
    if (Paths.Scan != TPaths::TScan::ListOrder) {
        const agenten::TPass pass = Paths.Pass.value_or(agenten::WidestPass());
        Scan_.WholeListBelow = Paths.WholeListBelow;
        agenten::FastNeighborChecks(*Agents, GridCols, GridRows, minDist, Rand, Scan_, Workers, pass,
                                    Ticks == CensusTick);
        return;
    }
    Agents->ForgetScan(); // the lists change now
    for (std::int32_t i = 0; i < n; ++i) {
        agenten::TAgent& a = (*Agents)[i];
        if (rtl::OnGrid(a.X, a.Y, GridCols, GridRows)) a.NeigborCheck(*Agents, i, minDist, Rand);
    }
}

} // namespace facsSteer
