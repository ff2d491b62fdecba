#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "agenten/Groups.h"
#include "agenten/TAgentList.h"

namespace ui {

// One cluster: agents joined by bonds, two or more.
struct TCluster {
    std::int64_t Size = 0, Reds = 0, Blues = 0, Yellows = 0;
    std::int32_t Lowest = 0; // the lowest agent index in it
};

// Every cluster of a world, largest first (ties by the lowest agent index), and for each
// agent the rank of its cluster (from 1), 0 for an agent in no bond.
struct TClusterTable {
    std::vector<TCluster> Clusters;
    std::vector<std::int32_t> RankOf;
    std::int64_t Singles = 0;
};

// Bonds as the observables count them: an entry of Pairs or Links that names another
// existing agent.
TClusterTable FindClusters(const agenten::TAgentList& agents);

// `{"Ticks":T,"Singles":S,"Clusters":[{"Size":…,"Reds":…,"Blues":…,"Yellows":…},…]}`
std::string ClustersJson(const TClusterTable& table, std::uint64_t ticks);
// The CSV of a recording or export: the header, and one row a cluster (each line ended).
std::string ClustersCsvHeader();
std::string ClustersCsvRows(const TClusterTable& table, std::uint64_t ticks);
// One row an agent in list order: Index,Kind,X,Y,VX,VY,BondState,Pairs,Links,Cluster.
std::string AgentsCsv(const agenten::TAgentList& agents, const TClusterTable& table);

} // namespace ui
