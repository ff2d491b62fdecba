#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agenten/Groups.h"
#include "agenten/ScanCensus.h"
#include "facsSteer/TWorld.h"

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
    double MeanClusterSize = 0.0; // agents in bonds per cluster
    double ClusteredFraction = 0.0; // agents in bonds per agent
    std::int64_t RedsClustered = 0, BluesClustered = 0, YellowsClustered = 0; // per kind, agents in a bond
    std::int64_t RedsMoving = 0, BluesMoving = 0, YellowsMoving = 0; // per kind, as Moving counts
};

// Measures worlds, keeping its working storage from one measurement to the next (a
// recording measures after every tick).
class TObserver {
public:
    // The observables of `world` after `ticks` ticks, in time linear in the agents and the
    // entries of their bond lists; linear in the agents alone when the last tick's scan
    // counted the bonds (the world's CensusTick asked it to), and in half the entries when
    // its pairs are mutual (TAgentList::MutualScan).
    TObservables Observe(const facsSteer::TWorld& world, std::uint64_t ticks);

private:
    // Per agent kind: the agents, then the moving ones (reds, blues, yellows each).
    using TCounts = std::array<std::int64_t, 6>;
    // The list an agent names others in (a ticked world fills at most one of the two), and
    // how many of its entries lie at or below the agent's own index.
    struct TList {
        const std::int32_t* Entries;
        std::int32_t Count;
        std::int32_t Below;
    };
    // What one worker found over its share of the agents.
    struct TPart {
        TCounts Counts{};
        bool Lists = true; // no agent of the share fills both lists
        bool Sorted = true; // ... and every list of the share ascends strictly
    };

    // Counts and speeds of every agent, and with `lists` its list.
    void GatherAgents(const agenten::TAgentList& agents, int workers, bool lists, TObservables& o);
    // The bonds and groups from the gathered lists.
    agenten::TBondCensus CountBonds(const agenten::TAgentList& agents, int workers);
    // The counts and speeds of every agent, and the bonds and groups, from the lists as a
    // scan left them whose pairs are mutual (TAgentList::MutualScan).
    agenten::TBondCensus GatherMutualBonds(const agenten::TAgentList& agents, int workers, TObservables& o);
    // One agent's kind and motion into `counts` (reds, blues, yellows, moving), its speed
    // into Speeds_.
    void CountAgent(const agenten::TAgent& agent, std::int32_t a, TCounts& counts);
    // The counts into the observables.
    static void AddCounts(const TCounts& counts, TObservables& o);
    // The groups: `oneList` when each agent names others in `Lists_` alone, else from both
    // of its lists.
    void Groups(const agenten::TAgentList& agents, bool oneList);
    // The bonds when every agent names others in one strictly ascending list, as a ticked
    // world does.
    std::int64_t SortedBonds(std::int32_t n);
    // The bonds of any world.
    std::int64_t NamedBonds(const agenten::TAgentList& agents);

    std::vector<double> Speeds_;
    std::vector<TList> Lists_;
    std::vector<TPart> Parts_;
    agenten::TGroups Groups_;
    // What one worker found over its share of the agents, from mutual pairs: the census of
    // the bonds, as a scan's worker keeps it, and the agents' counts.
    struct alignas(64) TMutualShare {
        agenten::TCensusShare Census;
        TCounts Counts{};
    };
    std::vector<TMutualShare> Shares_;
    std::vector<agenten::TCensusShare*> Censuses_; // the shares' censuses, to be joined
    std::vector<std::int32_t> Namers_; // by agent, the lower agents that name it
    std::vector<std::int32_t> Start_, Highs_, Fill_, Stamp_;
    std::vector<std::uint8_t> Kinds_; // by agent, its kind (0 .. 2)
};

// The same with storage of its own, for a single look.
TObservables Observe(const facsSteer::TWorld& world, std::uint64_t ticks);

// As one line of JSON (the fields in the order above, without a line break).
std::string ObservablesJson(const TObservables& o);
// The CSV header row and one row (without line breaks); doubles in the shortest form that
// reads back as the same double.
std::string ObservablesCsvHeader();
std::string ObservablesCsvRow(const TObservables& o);
// One observable: the one list that stats, the CSV files, the sweep's columns and the
// observer's readouts and plots are made from.
struct TObservableSpec {
    const char* Name;
    bool Real; // a double; the others are integers
    double (*Value)(const TObservables& o);
    std::string (*Text)(const TObservables& o); // as JSON and CSV write it
};
// Every observable in the order above.
inline constexpr std::size_t kObservableCount = 21;
std::span<const TObservableSpec> ObservableSpecs();
// The observables' names in the order above, and the value of the one at `index`.
std::span<const char* const> ObservableNames();
double ObservableValue(const TObservables& o, std::size_t index);
// The index of the observable `name`, or -1.
int FindObservable(std::string_view name);
// The shortest text that reads back as the same double, always with a point or exponent.
std::string ShortestDouble(double v);

} // namespace ui
