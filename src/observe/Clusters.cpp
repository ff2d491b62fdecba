/*
 * Finds the groups of agents that bonds join and writes them out as JSON or CSV. FindClusters()
 * first joins along all bonds, then walks the agents to count each group, and last sorts the
 * groups and gives every agent its rank. The writers take the finished table and rely on its
 * order, since a cluster's rank is its position plus one. AgentsCsv() also needs the agent list
 * the table was made from, because it looks up ranks by agent index.
 */
#include "Clusters.h"

#include <algorithm>
#include <type_traits>
#include <variant>
#include <vector>

#include "Observables.h"
#include "agenten/AgentFields.h"

namespace ui {

TClusterTable FindClusters(const agenten::TAgentList& agents)
{
    const std::int32_t n = agents.Count();
    agenten::TGroups groups;
    groups.Reset(n);
    // All joins come before the first label is read, since a later bond could still merge two
    // groups.
    for (std::int32_t a = 0; a < n; ++a) {
        const agenten::TAgent& agent = agents[a];
        groups.JoinAll(a, agent.Pairs.data(), agent.Pairs.size());
        groups.JoinAll(a, agent.Links.data(), agent.Links.size());
    }
    TClusterTable table;
    table.RankOf.assign(static_cast<std::size_t>(n), 0);
    // A group's first member in list order opens its cluster; its slot is kept by label.
    std::vector<std::int32_t> slot(static_cast<std::size_t>(n), -1);
    for (std::int32_t a = 0; a < n; ++a) {
        const std::int32_t label = groups.Label(a);
        if (groups.Size(label) < 2) {
            ++table.Singles;
            continue;
        }
        // A reference, so the position assigned below is stored for the group's later members.
        std::int32_t& at = slot[static_cast<std::size_t>(label)];
        if (at < 0) {
            at = static_cast<std::int32_t>(table.Clusters.size());
            // The counts start at zero because the opening agent is counted below like the others.
            // Agents come in rising order, so `a` is the lowest index.
            table.Clusters.push_back({0, 0, 0, 0, a});
        }
        // Taken after the push_back, which may move the clusters in memory.
        TCluster& c = table.Clusters[static_cast<std::size_t>(at)];
        ++c.Size;
        // An agent of any other kind would count in Size alone.
        const int kind = agents[a].Kind;
        c.Reds += kind == agenten::KindRed;
        c.Blues += kind == agenten::KindBlue;
        c.Yellows += kind == agenten::KindYellow;
    }
    // Opened in order of their lowest member, so a stable sort by size breaks ties by it.
    std::vector<std::int32_t> order(table.Clusters.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<std::int32_t>(k);
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t x, std::int32_t y) {
        return table.Clusters[static_cast<std::size_t>(x)].Size > table.Clusters[static_cast<std::size_t>(y)].Size;
    });
    // Turns a slot into a rank from 1. Sizes 3, 5, 3 in slots 0, 1, 2 sort to the order 1, 0, 2,
    // so the slots get ranks 2, 1, 3.
    std::vector<std::int32_t> rankOfSlot(order.size());
    std::vector<TCluster> sorted;
    sorted.reserve(order.size());
    for (std::size_t r = 0; r < order.size(); ++r) {
        rankOfSlot[static_cast<std::size_t>(order[r])] = static_cast<std::int32_t>(r + 1);
        sorted.push_back(table.Clusters[static_cast<std::size_t>(order[r])]);
    }
    // Only now may the unsorted clusters go: the sort and the copy above read them by slot. From
    // here slots reach the clusters only through rankOfSlot.
    table.Clusters = std::move(sorted);
    for (std::int32_t a = 0; a < n; ++a) {
        const std::int32_t at = slot[static_cast<std::size_t>(groups.Label(a))];
        // Agents without a cluster keep the 0 set at the start.
        if (at >= 0) table.RankOf[static_cast<std::size_t>(a)] = rankOfSlot[static_cast<std::size_t>(at)];
    }
    return table;
}

std::string ClustersJson(const TClusterTable& table, std::uint64_t ticks)
{
    std::string json =
        "{\"Ticks\":" + std::to_string(ticks) + ",\"Singles\":" + std::to_string(table.Singles) + ",\"Clusters\":[";
    for (std::size_t k = 0; k < table.Clusters.size(); ++k) {
        const TCluster& c = table.Clusters[k];
        if (k > 0) json += ',';
        json += "{\"Size\":" + std::to_string(c.Size) + ",\"Reds\":" + std::to_string(c.Reds) +
                ",\"Blues\":" + std::to_string(c.Blues) + ",\"Yellows\":" + std::to_string(c.Yellows) + "}";
    }
    return json + "]}";
}

// The names must stay in the column order of ClustersCsvRows(). It has no line end, unlike the
// rows.
std::string ClustersCsvHeader()
{
    return "Ticks,Rank,Size,Reds,Blues,Yellows";
}

// A world without clusters gives an empty string, so that tick leaves no row at all.
std::string ClustersCsvRows(const TClusterTable& table, std::uint64_t ticks)
{
    std::string rows;
    const std::string tick = std::to_string(ticks) + ',';
    for (std::size_t k = 0; k < table.Clusters.size(); ++k) {
        const TCluster& c = table.Clusters[k];
        rows += tick + std::to_string(k + 1) + ',' + std::to_string(c.Size) + ',' + std::to_string(c.Reds) + ',' +
                std::to_string(c.Blues) + ',' + std::to_string(c.Yellows) + '\n';
    }
    return rows;
}

std::string AgentsCsv(const agenten::TAgentList& agents, const TClusterTable& table)
{
    // The agent's own fields a reader of clusters wants, then what the clusters add.
    std::vector<const agenten::TAgentField*> fields;
    std::string csv = "Index";
    // Each name must be in the agent field table, since the pointer found is followed for every
    // agent. Header and values both take this order, so the columns stay matched.
    for (const char* name : {"Kind", "X", "Y", "VX", "VY", "BondState"}) {
        fields.push_back(agenten::FindAgentField(name));
        csv += ',' + std::string(name);
    }
    csv += ",Pairs,Links,Cluster\n";
    for (std::int32_t a = 0; a < agents.Count(); ++a) {
        const agenten::TAgent& agent = agents[a];
        csv += std::to_string(a);
        for (const agenten::TAgentField* field : fields)
            csv += ',' + std::visit(
                             [&](auto member) {
                                 // The field's type is known only inside the visit: doubles go
                                 // through ShortestDouble(), whole numbers through to_string.
                                 if constexpr (std::is_same_v<std::remove_cvref_t<decltype(agent.*member)>, double>)
                                     return ShortestDouble(agent.*member);
                                 else
                                     return std::to_string(agent.*member);
                             },
                             field->Member);
        // These are the plain lengths of the lists, whatever their entries name.
        csv += ',' + std::to_string(agent.Pairs.size()) + ',' + std::to_string(agent.Links.size()) + ',';
        const std::int32_t rank = table.RankOf[static_cast<std::size_t>(a)];
        // An agent in no cluster gets an empty last column rather than 0.
        if (rank > 0) csv += std::to_string(rank);
        csv += '\n';
    }
    return csv;
}

} // namespace ui
