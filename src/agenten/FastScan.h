#pragma once
#include <cstdint>

#include "TAgentList.h"

namespace agenten {

// The neighbour checks of one tick for every agent on the grid, with results equal
// bit for bit to scanning each agent's list in order (neighbour lists, nearest and
// same-kind records, bonds, velocities and every random draw).
void FastNeighborChecks(TAgentList& list, std::int32_t gridCols, std::int32_t gridRows, std::int32_t minDist);

} // namespace agenten
