#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "facsSteer/TMovePlate.h"

namespace ui {

// What a run is measured by: counts of the population, its bonds and clusters, its motion
// and the field. A bond is an unordered pair of two different, existing agents of which
// one names the other in its Pairs or Links; an index left by a removal makes no bond.
struct TObservables {
    std::uint64_t Ticks = 0;
    std::int64_t Agents = 0, Reds = 0, Blues = 0, Yellows = 0;
    std::int64_t Bonds = 0;
    std::int64_t Clusters = 0; // connected groups of two or more agents
    std::int64_t LargestCluster = 0; // a lone agent counts as a cluster of one
    std::int64_t Singles = 0; // agents in no bond
    std::int64_t Moving = 0; // agents whose rounded velocity is not zero
    double MeanSpeed = 0.0; // of sqrt(VX * VX + VY * VY), summed in list order
    std::int64_t BlueCells = 0, YellowCells = 0;
};

// Measures worlds, keeping its working storage from one measurement to the next (a
// recording measures after every tick).
class TObserver {
public:
    // The observables of `world` after `ticks` ticks, in time linear in the agents and the
    // entries of their bond lists.
    TObservables Observe(const facsSteer::TMovePlate& world, std::uint64_t ticks);

private:
    std::vector<std::pair<std::int32_t, std::int32_t>> Named_; // (low, high) of every named pair
    std::vector<std::int32_t> Start_, Highs_, Fill_, Stamp_, Parent_, Size_;
};

// The same with storage of its own, for a single look.
TObservables Observe(const facsSteer::TMovePlate& world, std::uint64_t ticks);

// As one line of JSON (the fields in the order above, without a line break).
std::string ObservablesJson(const TObservables& o);
// The CSV header row and one row (without line breaks); doubles in the shortest form that
// reads back as the same double.
std::string ObservablesCsvHeader();
std::string ObservablesCsvRow(const TObservables& o);

} // namespace ui
