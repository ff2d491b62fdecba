#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Groups.h"
#include "TAgentList.h"

namespace agenten {

// The scan's census of the bonds its lists name, counted where the lists are made, so
// that nobody has to read them again. Only scanned agents' lists are made; an agent off
// the grid keeps its lists, which may name anybody.
//
// A bond between two scanned agents is named by one or both: a red agent names the reds
// within its attachment distance, any other agent only agents of the kind below it, which
// name none of its kind. So a pair is named both ways only by two reds each within the
// other's distance. Pairs with an agent off the grid are filed and counted once each.

// What the scan knows of the agents, by index.
struct TCensusView {
    const std::int32_t* X;
    const std::int32_t* Y;
    const std::int32_t* Attach;
    const std::uint8_t* Scanned;
    bool AllScanned;
    // Every scanned red has the same attachment distance: then every pair of scanned reds
    // is named both ways.
    bool EqualReds;
};

// One worker's share.
struct TCensusShare {
    bool Taken = false; // this scan's worker started it
    TGroups Groups;
    std::int64_t Named = 0; // entries that name scanned agents
    std::int64_t Both = 0; // pairs of scanned agents named both ways, counted once
    std::vector<std::pair<std::int32_t, std::int32_t>> Outside; // (low, high): pairs with an agent off the grid

    void Start(std::int32_t n);
};

// Scanned red agent s pairs with `partners` (the reds in its range, ascending).
void CountPairs(const TCensusView& view, TCensusShare& share, std::int32_t s, const std::int32_t* partners,
                std::size_t found);
// Scanned agent s attached to `links`.
void CountLinks(const TCensusView& view, TCensusShare& share, std::int32_t s, const std::vector<std::int32_t>& links);
// Agent u, which the scan passed by, keeps older lists that may name anybody: each pair
// they name is filed (counted once however often it is named), and joined.
void FileOlderLists(const TAgentList& list, std::int32_t u, TCensusShare& share);
// The census of the shares taken, joined into the first, which must be taken, once every
// list has been counted or filed.
TBondCensus JoinShares(std::vector<TCensusShare*>& shares);
// The census of the whole list: the lists of the agents off the grid filed, and the shares
// joined into the first (only those taken).
TBondCensus FinishCensus(const TAgentList& list, const TCensusView& view, std::vector<TCensusShare*>& shares);

} // namespace agenten
