#pragma once
#include <cstdint>

#include "TAgentList.h"

namespace agenten {

// The neighbour checks of one tick for every agent on the grid, with results equal
// bit for bit to scanning each agent's list in order (neighbour lists, nearest and
// same-kind records, bonds, velocities and every random draw). `vectorPass` = false keeps
// to the scalar pass over each agent's candidates, which builds without SSE4.1 use.
void FastNeighborChecks(TAgentList& list, std::int32_t gridCols, std::int32_t gridRows, std::int32_t minDist,
                        bool vectorPass = true);

} // namespace agenten
