#include "Observables.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

#include "rtl/DoubleText.h"
#include "rtl/Jobs.h"
#include "rtl/Round.h"

namespace ui {

namespace {

// The first item of part `part` when `count` items are split into `parts` even parts.
std::int32_t Split(std::int32_t count, int parts, int part)
{
    return static_cast<std::int32_t>(static_cast<std::int64_t>(count) * part / parts);
}

// Whether every agent that `e` names was scanned (what the scan told of a scanned agent is
// not 0). In four independent runs: most lists are long.
bool AllScanned(const std::uint8_t* told, const std::int32_t* e, std::int32_t count)
{
    unsigned all0 = 1, all1 = 1, all2 = 1, all3 = 1;
    std::int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        all0 &= told[e[k]] != 0;
        all1 &= told[e[k + 1]] != 0;
        all2 &= told[e[k + 2]] != 0;
        all3 &= told[e[k + 3]] != 0;
    }
    for (; k < count; ++k) all0 &= told[e[k]] != 0;
    return (all0 & all1 & all2 & all3) != 0;
}

template <auto Member> constexpr TObservableSpec Count(const char* name)
{
    return {name, false, [](const TObservables& o) { return static_cast<double>(o.*Member); },
            [](const TObservables& o) { return std::to_string(o.*Member); }};
}

template <auto Member> constexpr TObservableSpec Real(const char* name)
{
    return {name, true, [](const TObservables& o) { return o.*Member; },
            [](const TObservables& o) { return ShortestDouble(o.*Member); }};
}

using O = TObservables;
constexpr std::array kSpecs{
    Count<&O::Ticks>("Ticks"),
    Count<&O::Agents>("Agents"),
    Count<&O::Reds>("Reds"),
    Count<&O::Blues>("Blues"),
    Count<&O::Yellows>("Yellows"),
    Count<&O::Bonds>("Bonds"),
    Count<&O::Clusters>("Clusters"),
    Count<&O::LargestCluster>("LargestCluster"),
    Count<&O::Singles>("Singles"),
    Count<&O::Moving>("Moving"),
    Real<&O::MeanSpeed>("MeanSpeed"),
    Count<&O::BlueCells>("BlueCells"),
    Count<&O::YellowCells>("YellowCells"),
    Real<&O::MeanClusterSize>("MeanClusterSize"),
    Real<&O::ClusteredFraction>("ClusteredFraction"),
    Count<&O::RedsClustered>("RedsClustered"),
    Count<&O::BluesClustered>("BluesClustered"),
    Count<&O::YellowsClustered>("YellowsClustered"),
    Count<&O::RedsMoving>("RedsMoving"),
    Count<&O::BluesMoving>("BluesMoving"),
    Count<&O::YellowsMoving>("YellowsMoving"),
};

static_assert(kSpecs.size() == kObservableCount);

constexpr auto kNames = [] {
    std::array<const char*, kSpecs.size()> names{};
    for (std::size_t k = 0; k < kSpecs.size(); ++k) names[k] = kSpecs[k].Name;
    return names;
}();

std::string Values(const TObservables& o, char separator)
{
    std::string s;
    for (const TObservableSpec& spec : kSpecs) {
        if (!s.empty()) s += separator;
        s += spec.Text(o);
    }
    return s;
}

} // namespace

TObservables TObserver::Observe(const facsSteer::TWorld& world, std::uint64_t ticks)
{
    TObservables o;
    o.Ticks = ticks;
    const agenten::TAgentList& agents = *world.Agents;
    const std::int32_t n = agents.Count();
    o.Agents = n;
    const int workers = world.Workers.Workers(rtl::TStage::Measure, n);
    const std::optional<agenten::TBondCensus>& census = agents.BondCensus();
    // A scan that was asked to count the bonds as it made the lists leaves their census; one
    // that found the pairs mutual leaves enough to count them as the agents are gathered.
    const bool mutual = !census && agents.MutualScan() != nullptr;
    std::optional<agenten::TBondCensus> counted;
    if (mutual)
        counted = GatherMutualBonds(agents, workers, o);
    else
        GatherAgents(agents, workers, !census, o);
    // The speeds were taken in parallel; their sum runs in list order.
    double speed = 0.0;
    for (const double v : Speeds_) speed += v;
    o.MeanSpeed = n > 0 ? speed / n : 0.0;
    const agenten::TBondCensus bonds = census ? *census : mutual ? *counted : CountBonds(agents, workers);
    o.Bonds = bonds.Bonds;
    o.Clusters = bonds.Groups.Clusters;
    o.LargestCluster = bonds.Groups.Largest;
    o.Singles = bonds.Groups.Singles;
    for (const auto& row : world.Cells)
        for (const auto& cell : row) {
            o.BlueCells += cell->State() < 0;
            o.YellowCells += cell->State() > 0;
        }
    // Per kind, the agents in a cluster of two or more, from the groups as the census left them.
    std::array<std::int64_t, 3> byKind{};
    for (std::size_t a = 0; a < bonds.InClusters.size() && a < Kinds_.size(); ++a)
        byKind[Kinds_[a]] += bonds.InClusters[a];
    o.RedsClustered = byKind[0];
    o.BluesClustered = byKind[1];
    o.YellowsClustered = byKind[2];
    const auto clustered = static_cast<double>(o.Agents - o.Singles);
    o.MeanClusterSize = o.Clusters > 0 ? clustered / static_cast<double>(o.Clusters) : 0.0;
    o.ClusteredFraction = o.Agents > 0 ? clustered / static_cast<double>(o.Agents) : 0.0;
    return o;
}

void TObserver::AddCounts(const TCounts& counts, TObservables& o)
{
    o.Reds += counts[0];
    o.Blues += counts[1];
    o.Yellows += counts[2];
    o.RedsMoving += counts[3];
    o.BluesMoving += counts[4];
    o.YellowsMoving += counts[5];
    o.Moving += counts[3] + counts[4] + counts[5];
}

agenten::TBondCensus TObserver::CountBonds(const agenten::TAgentList& agents, int workers)
{
    const std::int32_t n = agents.Count();
    const bool sorted = std::all_of(Parts_.begin(), Parts_.end(), [](const TPart& p) { return p.Lists && p.Sorted; });
    agenten::TBondCensus census;
    if (sorted && workers > 1) {
        // The groups and the bonds are two tasks of about equal size.
        rtl::Jobs().RunTeam(2, [&](int task, int team) {
            if (task == 0) Groups(agents, true);
            if (task == 1 || team == 1) census.Bonds = SortedBonds(n);
        });
    } else {
        Groups(agents, sorted);
        census.Bonds = sorted ? SortedBonds(n) : NamedBonds(agents);
    }
    census.Groups = Groups_.Summary();
    census.InClusters = Groups_.InClusters();
    return census;
}

agenten::TBondCensus TObserver::GatherMutualBonds(const agenten::TAgentList& agents, int workers, TObservables& o)
{
    const std::int32_t n = agents.Count();
    Speeds_.resize(static_cast<std::size_t>(n));
    Kinds_.resize(static_cast<std::size_t>(n));
    // What the scan told of each agent.
    const std::uint8_t* const told = agents.MutualScan()->Told.data();
    const std::int32_t* const pairsBelow = agents.MutualScan()->PairsBelow.data();
    Shares_.resize(static_cast<std::size_t>(workers));
    for (TMutualShare& share : Shares_) {
        share.Census.Start(n);
        share.Counts = {};
    }
    // The pairs lie with the reds, which are often a block of the list: workers take blocks
    // of agents as they come free.
    constexpr std::int32_t kBlock = 64;
    const auto measure = [&](int worker, std::int32_t from) {
        TMutualShare& mine = Shares_[static_cast<std::size_t>(worker)];
        agenten::TCensusShare& share = mine.Census;
        // Kept here and added at the end: the workers' shares lie side by side.
        std::int64_t bonds = 0;
        TCounts counts{};
        const std::int32_t to = std::min(n, from + kBlock);
        for (std::int32_t a = from; a < to; ++a) {
            // Agents and their lists lie apart in memory: each is fetched well ahead of its turn.
            if (a + 16 < n) agenten::Prefetch(agents[a + 16]);
            if (a + 8 < n) {
                const agenten::TAgent& next = agents[a + 8];
                // Of a list that names scanned agents alone, the entries above the agent.
                const std::size_t skip = told[a + 8] == agenten::TAgentList::kNamesScannedOnly
                                             ? static_cast<std::size_t>(pairsBelow[a + 8]) & ~std::size_t{15}
                                             : 0;
                for (std::size_t k = skip; k < next.Pairs.size(); k += 16) __builtin_prefetch(next.Pairs.data() + k);
                for (std::size_t k = 0; k < next.Links.size(); k += 16) __builtin_prefetch(next.Links.data() + k);
            }
            const agenten::TAgent& agent = agents[a];
            CountAgent(agent, a, counts);
            const std::uint8_t facts = told[a];
            if (facts == agenten::TAgentList::kNotScanned) {
                agenten::FileOlderLists(agents, a, share);
                continue;
            }
            // Two scanned reds name each other: the higher one is left to the lower one. No
            // scanned agent names one of the kind above its own, nor a red one of another kind.
            const std::int32_t* const e = agent.Pairs.data();
            const auto count = static_cast<std::int32_t>(agent.Pairs.size());
            const std::int32_t* const links = agent.Links.data();
            const auto linkCount = static_cast<std::int32_t>(agent.Links.size());
            const std::int32_t lower = std::clamp(pairsBelow[a], 0, count);
            if (facts == agenten::TAgentList::kNamesScannedOnly) {
                // The entries above the agent are read alone.
                bonds += count - lower + linkCount;
                share.Groups.JoinAll(a, e + lower, static_cast<std::size_t>(count - lower));
                share.Groups.JoinAll(a, links, static_cast<std::size_t>(linkCount));
                continue;
            }
            // A pair with an agent the scan passed by is filed.
            const bool all = AllScanned(told, e, count);
            if (all)
                bonds += count - lower;
            else
                for (std::int32_t k = 0; k < count; ++k) {
                    if (told[e[k]] == agenten::TAgentList::kNotScanned)
                        share.Outside.emplace_back(std::min(a, e[k]), std::max(a, e[k]));
                    else
                        bonds += k >= lower;
                }
            share.Groups.JoinAll(a, e + lower, static_cast<std::size_t>(count - lower));
            if (!all) share.Groups.JoinAll(a, e, static_cast<std::size_t>(lower));
            for (std::int32_t k = 0; k < linkCount; ++k) {
                if (told[links[k]] != agenten::TAgentList::kNotScanned)
                    ++bonds;
                else
                    share.Outside.emplace_back(std::min(a, links[k]), std::max(a, links[k]));
            }
            share.Groups.JoinAll(a, links, static_cast<std::size_t>(linkCount));
        }
        share.Named += bonds;
        for (std::size_t k = 0; k < counts.size(); ++k) mine.Counts[k] += counts[k];
    };
    if (workers == 1)
        for (std::int32_t from = 0; from < n; from += kBlock) measure(0, from);
    else {
        rtl::ForPieces(workers, (n + kBlock - 1) / kBlock, [&](std::int64_t block, int worker) {
            measure(worker, static_cast<std::int32_t>(block * kBlock));
        });
    }
    Censuses_.clear();
    for (TMutualShare& share : Shares_) {
        AddCounts(share.Counts, o);
        Censuses_.push_back(&share.Census);
    }
    return agenten::JoinShares(Censuses_);
}

void TObserver::CountAgent(const agenten::TAgent& agent, std::int32_t a, TCounts& counts)
{
    const bool moving = rtl::Round(agent.VX) != 0 || rtl::Round(agent.VY) != 0;
    // A kind outside the three (no snapshot loads one) counts as red here alone.
    Kinds_[static_cast<std::size_t>(a)] =
        static_cast<std::uint8_t>(agent.Kind >= agenten::KindRed && agent.Kind <= agenten::KindYellow ? agent.Kind : 0);
    if (agent.Kind >= agenten::KindRed && agent.Kind <= agenten::KindYellow) {
        ++counts[static_cast<std::size_t>(agent.Kind)];
        counts[3 + static_cast<std::size_t>(agent.Kind)] += moving;
    }
    Speeds_[static_cast<std::size_t>(a)] = std::sqrt(agent.VX * agent.VX + agent.VY * agent.VY);
}

void TObserver::GatherAgents(const agenten::TAgentList& agents, int workers, bool lists, TObservables& o)
{
    const std::int32_t n = agents.Count();
    Speeds_.resize(static_cast<std::size_t>(n));
    Kinds_.resize(static_cast<std::size_t>(n));
    Lists_.resize(static_cast<std::size_t>(n));
    Parts_.assign(static_cast<std::size_t>(workers), TPart{});
    // Agents lie apart in memory: each is fetched a few ahead of its turn.
    const auto gather = [&](int part) {
        TPart& p = Parts_[static_cast<std::size_t>(part)];
        const std::int32_t from = Split(n, workers, part), to = Split(n, workers, part + 1);
        bool descends = false;
        for (std::int32_t a = from; a < to; ++a) {
            // Without the lists, only the fields at the start of an agent are read.
            if (a + 4 < to) {
                if (lists)
                    agenten::Prefetch(agents[a + 4]);
                else
                    __builtin_prefetch(&agents[a + 4]);
            }
            const agenten::TAgent& agent = agents[a];
            CountAgent(agent, a, p.Counts);
            if (!lists) continue;
            // A ticked world never fills both lists of one agent; the sorted count needs that.
            p.Lists &= agent.Pairs.empty() || agent.Links.empty();
            const auto& list = agent.Pairs.empty() ? agent.Links : agent.Pairs;
            const std::int32_t* const e = list.data();
            const auto count = static_cast<std::int32_t>(list.size());
            std::int32_t below = 0;
            for (std::int32_t k = 0; k < count; ++k) below += e[k] <= a;
            for (std::int32_t k = 1; k < count; ++k) descends |= e[k - 1] >= e[k];
            Lists_[static_cast<std::size_t>(a)] = {e, count, below};
        }
        p.Sorted = !descends;
    };
    if (workers == 1)
        gather(0);
    else {
        rtl::ForEach(workers, workers, [&](std::int64_t part) { gather(static_cast<int>(part)); });
    }
    for (const TPart& p : Parts_) AddCounts(p.Counts, o);
}

void TObserver::Groups(const agenten::TAgentList& agents, bool oneList)
{
    const std::int32_t n = agents.Count();
    Groups_.Reset(n);
    for (std::int32_t a = 0; a < n; ++a) {
        if (oneList) {
            if (a + 2 < n) __builtin_prefetch(Lists_[static_cast<std::size_t>(a) + 2].Entries);
            const TList& list = Lists_[static_cast<std::size_t>(a)];
            Groups_.JoinAll(a, list.Entries, static_cast<std::size_t>(list.Count));
        } else {
            const agenten::TAgent& agent = agents[a];
            Groups_.JoinAll(a, agent.Pairs.data(), agent.Pairs.size());
            Groups_.JoinAll(a, agent.Links.data(), agent.Links.size());
        }
    }
}

std::int64_t TObserver::SortedBonds(std::int32_t n)
{
    // A bond between a and a lower b is named by a, by b or by both: for each agent, the
    // lower agents it names and the lower agents that name it, both ascending, are merged.
    const auto count = static_cast<std::size_t>(n);
    std::vector<std::int32_t>& start = Start_;
    start.assign(count + 1, 0);
    for (std::int32_t b = 0; b < n; ++b) {
        if (b + 2 < n) __builtin_prefetch(Lists_[static_cast<std::size_t>(b) + 2].Entries);
        const TList& list = Lists_[static_cast<std::size_t>(b)];
        for (std::int32_t k = list.Below; k < list.Count && list.Entries[k] < n; ++k)
            ++start[static_cast<std::size_t>(list.Entries[k]) + 1];
    }
    for (std::size_t a = 0; a < count; ++a) start[a + 1] += start[a];
    Namers_.resize(static_cast<std::size_t>(start[count]));
    // Filed by rising namer, so that each agent's namers ascend; start[a] moves to a's end.
    for (std::int32_t b = 0; b < n; ++b) {
        if (b + 2 < n) __builtin_prefetch(Lists_[static_cast<std::size_t>(b) + 2].Entries);
        const TList& list = Lists_[static_cast<std::size_t>(b)];
        for (std::int32_t k = list.Below; k < list.Count && list.Entries[k] < n; ++k)
            Namers_[static_cast<std::size_t>(start[static_cast<std::size_t>(list.Entries[k])]++)] = b;
    }
    std::int64_t bonds = 0;
    const std::int32_t* const namers = Namers_.data();
    for (std::int32_t a = 0, from = 0; a < n; ++a) {
        const std::int32_t to = start[static_cast<std::size_t>(a)];
        const TList& list = Lists_[static_cast<std::size_t>(a)];
        const std::int32_t* const e = list.Entries;
        std::int32_t k = 0, end = list.Below;
        while (k < end && e[k] < 0) ++k;
        if (end > k && e[end - 1] == a) --end;
        bonds += (end - k) + (to - from);
        // A ticked world names most pairs both ways: then the two are the same.
        if (end - k == to - from && std::equal(e + k, e + end, namers + from))
            bonds -= end - k;
        else
            for (std::int32_t j = from; k < end && j < to;) {
                if (e[k] < namers[j])
                    ++k;
                else if (e[k] > namers[j])
                    ++j;
                else {
                    --bonds;
                    ++k;
                    ++j;
                }
            }
        from = to;
    }
    return bonds;
}

std::int64_t TObserver::NamedBonds(const agenten::TAgentList& agents)
{
    const std::int32_t n = agents.Count();
    const auto count = static_cast<std::size_t>(n);
    // Every high end filed by its low end, an agent naming the same partner twice filed once;
    // then each high end counted once per low end with a stamp, in time linear in the entries
    // and in memory at most that of the lists themselves.
    std::vector<std::int32_t>& stamp = Stamp_;
    std::vector<std::int32_t>& start = Start_;
    const auto eachNamed = [&](auto&& file) {
        stamp.assign(count, -1);
        for (std::int32_t a = 0; a < n; ++a) {
            const agenten::TAgent& agent = agents[a];
            for (const auto* list : {&agent.Pairs, &agent.Links})
                for (const std::int32_t b : *list)
                    if (b >= 0 && b < n && b != a && stamp[static_cast<std::size_t>(b)] != a) {
                        stamp[static_cast<std::size_t>(b)] = a;
                        file(std::min(a, b), std::max(a, b));
                    }
        }
    };
    start.assign(count + 1, 0);
    eachNamed([&](std::int32_t low, std::int32_t) { ++start[static_cast<std::size_t>(low) + 1]; });
    for (std::size_t k = 0; k < count; ++k) start[k + 1] += start[k];
    std::vector<std::int32_t>& highs = Highs_;
    highs.resize(static_cast<std::size_t>(start[count]));
    std::vector<std::int32_t>& fill = Fill_;
    fill.assign(start.begin(), start.end() - 1);
    eachNamed([&](std::int32_t low, std::int32_t high) {
        highs[static_cast<std::size_t>(fill[static_cast<std::size_t>(low)]++)] = high;
    });
    stamp.assign(count, -1);
    std::int64_t bonds = 0;
    for (std::int32_t low = 0; low < n; ++low)
        for (std::int32_t k = start[static_cast<std::size_t>(low)]; k < start[static_cast<std::size_t>(low) + 1]; ++k) {
            const std::int32_t high = highs[static_cast<std::size_t>(k)];
            if (stamp[static_cast<std::size_t>(high)] == low) continue;
            stamp[static_cast<std::size_t>(high)] = low;
            ++bonds;
        }
    return bonds;
}

TObservables Observe(const facsSteer::TWorld& world, std::uint64_t ticks)
{
    return TObserver().Observe(world, ticks);
}

std::string ShortestDouble(double v)
{
    std::string s = rtl::ShortestText(v);
    // JSON and CSV readers take "1e+20" and "5" alike; keep a double recognisable as one.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

std::string ObservablesJson(const TObservables& o)
{
    std::string json = "{";
    for (const TObservableSpec& spec : kSpecs) {
        if (json.size() > 1) json += ',';
        ((json += '"') += spec.Name) += "\":";
        json += spec.Text(o);
    }
    return json + "}";
}

std::string ObservablesCsvHeader()
{
    std::string header;
    for (const char* name : kNames) {
        if (!header.empty()) header += ',';
        header += name;
    }
    return header;
}

std::string ObservablesCsvRow(const TObservables& o)
{
    return Values(o, ',');
}

std::span<const TObservableSpec> ObservableSpecs()
{
    return kSpecs;
}

std::span<const char* const> ObservableNames()
{
    return kNames;
}

double ObservableValue(const TObservables& o, std::size_t index)
{
    return kSpecs[index].Value(o);
}

int FindObservable(std::string_view name)
{
    for (std::size_t k = 0; k < kSpecs.size(); ++k)
        if (name == kSpecs[k].Name) return static_cast<int>(k);
    return -1;
}

} // namespace ui
