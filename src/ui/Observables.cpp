#include "Observables.h"

#include <charconv>
#include <cmath>
#include <numeric>
#include <vector>

#include "rtl/Round.h"

namespace ui {

namespace {

constexpr const char* kNames[] = {"Ticks",     "Agents",    "Reds",           "Blues",   "Yellows",
                                  "Bonds",     "Clusters",  "LargestCluster", "Singles", "Moving",
                                  "MeanSpeed", "BlueCells", "YellowCells"};

// The root of agent a's component, halving the path on the way (union-find).
std::int32_t Root(std::vector<std::int32_t>& parent, std::int32_t a)
{
    while (parent[static_cast<std::size_t>(a)] != a) {
        auto& p = parent[static_cast<std::size_t>(a)];
        p = parent[static_cast<std::size_t>(p)];
        a = p;
    }
    return a;
}

std::string Shortest(double v)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    std::string s(buffer, end);
    // JSON and CSV readers take "1e+20" and "5" alike; keep a double recognisable as one.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

std::string Values(const TObservables& o, char separator)
{
    std::string s;
    const auto add = [&](const std::string& v) {
        if (!s.empty()) s += separator;
        s += v;
    };
    add(std::to_string(o.Ticks));
    for (const std::int64_t v :
         {o.Agents, o.Reds, o.Blues, o.Yellows, o.Bonds, o.Clusters, o.LargestCluster, o.Singles, o.Moving})
        add(std::to_string(v));
    add(Shortest(o.MeanSpeed));
    add(std::to_string(o.BlueCells));
    add(std::to_string(o.YellowCells));
    return s;
}

} // namespace

TObservables TObserver::Observe(const facsSteer::TMovePlate& world, std::uint64_t ticks)
{
    TObservables o;
    o.Ticks = ticks;
    const agenten::TAgentList& agents = *world.Agents;
    const std::int32_t n = agents.Count();
    o.Agents = n;
    // One pass over the agents in list order (each fetched ahead: they lie apart in memory)
    // gathers the counts, the speeds and every named pair (low, high).
    std::vector<std::pair<std::int32_t, std::int32_t>>& named = Named_;
    named.clear();
    double speed = 0.0;
    for (std::int32_t a = 0; a < n; ++a) {
        if (a + 4 < n) agenten::Prefetch(agents[a + 4]);
        if (a + 2 < n) {
            __builtin_prefetch(agents[a + 2].Pairs.data());
            __builtin_prefetch(agents[a + 2].Links.data());
        }
        const agenten::TAgent& agent = agents[a];
        o.Reds += agent.Kind == agenten::KindRed;
        o.Blues += agent.Kind == agenten::KindBlue;
        o.Yellows += agent.Kind == agenten::KindYellow;
        o.Moving += rtl::Round(agent.VX) != 0 || rtl::Round(agent.VY) != 0;
        speed += std::sqrt(agent.VX * agent.VX + agent.VY * agent.VY);
        for (const auto* list : {&agent.Pairs, &agent.Links})
            for (const std::int32_t b : *list)
                if (b >= 0 && b < n && b != a) named.emplace_back(std::min(a, b), std::max(a, b));
    }
    o.MeanSpeed = n > 0 ? speed / n : 0.0;
    // Every bond once: the pairs filed by their low end, then each high end counted once per
    // low end with a stamp, in time linear in the entries.
    std::vector<std::int32_t>& start = Start_;
    start.assign(static_cast<std::size_t>(n) + 1, 0);
    for (const auto& [low, high] : named) ++start[static_cast<std::size_t>(low) + 1];
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) start[k + 1] += start[k];
    std::vector<std::int32_t>& highs = Highs_;
    highs.resize(named.size());
    std::vector<std::int32_t>& fill = Fill_;
    fill.assign(start.begin(), start.end() - 1);
    for (const auto& [low, high] : named) highs[static_cast<std::size_t>(fill[static_cast<std::size_t>(low)]++)] = high;
    std::vector<std::int32_t>& parent = Parent_;
    std::vector<std::int32_t>& size = Size_;
    parent.resize(static_cast<std::size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    size.assign(static_cast<std::size_t>(n), 1);
    std::vector<std::int32_t>& stamp = Stamp_;
    stamp.assign(static_cast<std::size_t>(n), -1);
    for (std::int32_t low = 0; low < n; ++low)
        for (std::int32_t k = start[static_cast<std::size_t>(low)]; k < start[static_cast<std::size_t>(low) + 1]; ++k) {
            const std::int32_t high = highs[static_cast<std::size_t>(k)];
            if (stamp[static_cast<std::size_t>(high)] == low) continue;
            stamp[static_cast<std::size_t>(high)] = low;
            ++o.Bonds;
            std::int32_t x = Root(parent, low), y = Root(parent, high);
            if (x == y) continue;
            if (size[static_cast<std::size_t>(x)] < size[static_cast<std::size_t>(y)]) std::swap(x, y);
            parent[static_cast<std::size_t>(y)] = x; // union by size
            size[static_cast<std::size_t>(x)] += size[static_cast<std::size_t>(y)];
        }
    for (std::int32_t a = 0; a < n; ++a) {
        if (parent[static_cast<std::size_t>(a)] != a) continue;
        const std::int32_t members = size[static_cast<std::size_t>(a)];
        o.LargestCluster = std::max<std::int64_t>(o.LargestCluster, members);
        if (members >= 2)
            ++o.Clusters;
        else
            ++o.Singles;
    }
    for (const auto& row : world.Cells)
        for (const auto& cell : row) {
            o.BlueCells += cell->State() < 0;
            o.YellowCells += cell->State() > 0;
        }
    return o;
}

TObservables Observe(const facsSteer::TMovePlate& world, std::uint64_t ticks)
{
    return TObserver().Observe(world, ticks);
}

std::string ObservablesJson(const TObservables& o)
{
    const std::string values = Values(o, ',');
    std::string json = "{";
    std::size_t from = 0;
    for (std::size_t k = 0; k < std::size(kNames); ++k) {
        const std::size_t comma = values.find(',', from);
        if (k > 0) json += ',';
        ((json += '"') += kNames[k]) += "\":";
        json += values.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        from = comma + 1;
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

} // namespace ui
