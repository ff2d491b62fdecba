#include "Observables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <vector>

#include "rtl/Round.h"

#ifdef _OPENMP
#include <omp.h>
#endif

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

// The first item of part `part` when `count` items are split into `parts` even parts.
std::int32_t Split(std::int32_t count, int parts, int part)
{
    return static_cast<std::int32_t>(static_cast<std::int64_t>(count) * part / parts);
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
    const int workers = world.Workers.Workers(rtl::TStage::Measure, n);
    GatherAgents(agents, workers, o);
    // The speeds were taken in parallel; their sum runs in list order.
    double speed = 0.0;
    for (const double v : Speeds_) speed += v;
    o.MeanSpeed = n > 0 ? speed / n : 0.0;
    if (!SortedBonds(workers, n, o)) NamedBonds(agents, o);
    for (std::int32_t a = 0; a < n; ++a) {
        if (Parent_[static_cast<std::size_t>(a)] != a) continue;
        const std::int32_t members = Size_[static_cast<std::size_t>(a)];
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

void TObserver::GatherAgents(const agenten::TAgentList& agents, int workers, TObservables& o)
{
    const std::int32_t n = agents.Count();
    Speeds_.resize(static_cast<std::size_t>(n));
    Lists_.resize(static_cast<std::size_t>(n));
    Parts_.resize(static_cast<std::size_t>(workers));
    // Agents lie apart in memory: each is fetched a few ahead of its turn.
    const auto gather = [&](int part) {
        TPart& p = Parts_[static_cast<std::size_t>(part)];
        p.Counts = {};
        p.Lists = true;
        const std::int32_t from = Split(n, workers, part), to = Split(n, workers, part + 1);
        for (std::int32_t a = from; a < to; ++a) {
            if (a + 4 < to) agenten::Prefetch(agents[a + 4]);
            const agenten::TAgent& agent = agents[a];
            if (agent.Kind >= agenten::KindRed && agent.Kind <= agenten::KindYellow)
                ++p.Counts[static_cast<std::size_t>(agent.Kind)];
            p.Counts[3] += rtl::Round(agent.VX) != 0 || rtl::Round(agent.VY) != 0;
            Speeds_[static_cast<std::size_t>(a)] = std::sqrt(agent.VX * agent.VX + agent.VY * agent.VY);
            // A ticked world never fills both lists of one agent; the sorted path needs that.
            p.Lists &= agent.Pairs.empty() || agent.Links.empty();
            const auto& list = agent.Pairs.empty() ? agent.Links : agent.Pairs;
            Lists_[static_cast<std::size_t>(a)] = {list.data(), static_cast<std::int32_t>(list.size())};
        }
    };
    if (workers == 1)
        gather(0);
    else {
#pragma omp parallel for num_threads(workers) schedule(static, 1)
        for (int part = 0; part < workers; ++part) gather(part);
    }
    for (const TPart& p : Parts_) {
        o.Reds += p.Counts[0];
        o.Blues += p.Counts[1];
        o.Yellows += p.Counts[2];
        o.Moving += p.Counts[3];
    }
}
bool TObserver::SortedBonds(int workers, std::int32_t n, TObservables& o)
{
    // Owners in chunks of about as many entries, handed out on demand; each worker takes
    // its chunks in rising order, so that its cursors only move forward.
    const int chunks = workers == 1 ? 1 : 8 * workers;
    std::int64_t entries = 0;
    for (const TList& list : Lists_) entries += list.Count;
    std::vector<std::int32_t>& bounds = Bounds_;
    bounds.assign(static_cast<std::size_t>(chunks) + 1, n);
    bounds[0] = 0;
    std::int64_t seen = 0;
    for (std::int32_t a = 0, chunk = 1; a < n && chunk < chunks; ++a) {
        seen += Lists_[static_cast<std::size_t>(a)].Count + 1;
        while (chunk < chunks && seen * chunks >= (entries + n) * chunk)
            bounds[static_cast<std::size_t>(chunk++)] = a + 1;
    }
    const auto start = [&](int part) {
        TPart& p = Parts_[static_cast<std::size_t>(part)];
        std::vector<std::int32_t>& parent = part == 0 ? Parent_ : p.Parent;
        std::vector<std::int32_t>& size = part == 0 ? Size_ : p.Size;
        parent.resize(static_cast<std::size_t>(n));
        std::iota(parent.begin(), parent.end(), 0);
        size.assign(static_cast<std::size_t>(n), 1);
        p.Cursor.assign(static_cast<std::size_t>(n), 0);
    };
    const auto bond = [&](int part, int chunk) {
        TPart& p = Parts_[static_cast<std::size_t>(part)];
        std::vector<std::int32_t>& parent = part == 0 ? Parent_ : p.Parent;
        std::vector<std::int32_t>& size = part == 0 ? Size_ : p.Size;
        const std::int32_t last = bounds[static_cast<std::size_t>(chunk) + 1];
        // The lower agents that the next owners name lie apart in memory: their records are
        // fetched two owners ahead and the entries their cursors point at one owner ahead.
        const auto fetch = [&](std::int32_t owner, bool cursors) {
            if (owner >= last) return;
            const TList& next = Lists_[static_cast<std::size_t>(owner)];
            for (std::int32_t k = 0; k < next.Count && next.Entries[k] < owner; ++k) {
                const std::int32_t b = next.Entries[k];
                if (b < 0) continue;
                if (cursors)
                    __builtin_prefetch(Lists_[static_cast<std::size_t>(b)].Entries +
                                       p.Cursor[static_cast<std::size_t>(b)]);
                else {
                    __builtin_prefetch(&Lists_[static_cast<std::size_t>(b)]);
                    __builtin_prefetch(&p.Cursor[static_cast<std::size_t>(b)]);
                }
            }
        };
        for (std::int32_t a = bounds[static_cast<std::size_t>(chunk)]; a < last; ++a) {
            fetch(a + 2, false);
            fetch(a + 1, true);
            const TList& own = Lists_[static_cast<std::size_t>(a)];
            for (std::int32_t k = 1; k < own.Count; ++k) p.Sorted &= own.Entries[k - 1] < own.Entries[k];
            std::int32_t root = Root(parent, a);
            const auto join = [&](std::int32_t b) {
                std::int32_t other = Root(parent, b);
                if (other == root) return;
                if (size[static_cast<std::size_t>(root)] < size[static_cast<std::size_t>(other)])
                    std::swap(root, other);
                parent[static_cast<std::size_t>(other)] = root; // union by size
                size[static_cast<std::size_t>(root)] += size[static_cast<std::size_t>(other)];
            };
            std::int32_t k = 0;
            // A lower b is a new bond unless b names a too, which b counted already. The
            // questions to b come with rising a, so a cursor walks b's list once.
            for (; k < own.Count && own.Entries[k] < a; ++k) {
                const std::int32_t b = own.Entries[k];
                if (b < 0) continue;
                const TList& theirs = Lists_[static_cast<std::size_t>(b)];
                std::int32_t& cursor = p.Cursor[static_cast<std::size_t>(b)];
                // A worker's cursor jumps over the owners other workers took: a few steps,
                // then a search.
                for (int steps = 0; cursor < theirs.Count && theirs.Entries[cursor] < a; ++cursor)
                    if (++steps == 4) {
                        cursor = static_cast<std::int32_t>(
                            std::lower_bound(theirs.Entries + cursor, theirs.Entries + theirs.Count, a) -
                            theirs.Entries);
                        break;
                    }
                if (cursor < theirs.Count && theirs.Entries[cursor] == a) continue;
                ++p.Bonds;
                join(b);
            }
            if (k < own.Count && own.Entries[k] == a) ++k;
            // Higher agents: each a new bond. (Until every list is known to ascend, nothing
            // here may be trusted to lie in range.)
            for (; k < own.Count && own.Entries[k] < n; ++k) {
                if (own.Entries[k] <= a) continue;
                ++p.Bonds;
                join(own.Entries[k]);
            }
        }
    };
    // A part that gets no worker (a team may be smaller than asked) keeps none of its past.
    for (TPart& p : Parts_) {
        p.Bonds = 0;
        p.Sorted = p.Lists;
        p.Parent.clear();
    }
    if (workers == 1) {
        start(0);
        bond(0, 0);
    } else {
#pragma omp parallel num_threads(workers)
        {
            int part = 0;
#ifdef _OPENMP
            part = omp_get_thread_num();
#endif
            start(part);
#pragma omp for schedule(dynamic, 1)
            for (int chunk = 0; chunk < chunks; ++chunk) bond(part, chunk);
        }
    }
    // The answers hold only when every list was ascending.
    for (const TPart& p : Parts_)
        if (!p.Sorted) return false;
    // Each part's groups joined into the first part's.
    for (std::size_t part = 1; part < Parts_.size(); ++part) {
        std::vector<std::int32_t>& parent = Parts_[part].Parent;
        if (parent.empty()) continue;
        for (std::int32_t v = 0; v < n; ++v) {
            const std::int32_t r = Root(parent, v);
            if (r == v) continue;
            std::int32_t x = Root(Parent_, v), y = Root(Parent_, r);
            if (x == y) continue;
            if (Size_[static_cast<std::size_t>(x)] < Size_[static_cast<std::size_t>(y)]) std::swap(x, y);
            Parent_[static_cast<std::size_t>(y)] = x;
            Size_[static_cast<std::size_t>(x)] += Size_[static_cast<std::size_t>(y)];
        }
    }
    for (const TPart& p : Parts_) o.Bonds += p.Bonds;
    return true;
}

void TObserver::NamedBonds(const agenten::TAgentList& agents, TObservables& o)
{
    const std::int32_t n = agents.Count();
    // Every named pair (low, high), filed by its low end; then each high end counted once per
    // low end with a stamp, in time linear in the entries.
    std::vector<std::pair<std::int32_t, std::int32_t>>& named = Named_;
    named.clear();
    for (std::int32_t a = 0; a < n; ++a) {
        const agenten::TAgent& agent = agents[a];
        for (const auto* list : {&agent.Pairs, &agent.Links})
            for (const std::int32_t b : *list)
                if (b >= 0 && b < n && b != a) named.emplace_back(std::min(a, b), std::max(a, b));
    }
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
    o.Bonds = 0;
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

std::span<const char* const> ObservableNames()
{
    return kNames;
}

double ObservableValue(const TObservables& o, std::size_t index)
{
    const std::int64_t counts[] = {o.Agents,   o.Reds,           o.Blues,   o.Yellows, o.Bonds,
                                   o.Clusters, o.LargestCluster, o.Singles, o.Moving};
    if (index == 0) return static_cast<double>(o.Ticks);
    if (index <= std::size(counts)) return static_cast<double>(counts[index - 1]);
    if (index == 10) return o.MeanSpeed;
    return static_cast<double>(index == 11 ? o.BlueCells : o.YellowCells);
}

} // namespace ui
