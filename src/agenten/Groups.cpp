/*
 * Keeps agents in disjoint groups, with a label for each agent and a ring linking each group's
 * members. Reset sizes both arrays, so it comes before any join, and joins then change them only
 * through Merge. Sizes are read at a group's label alone, since those of members merged away go
 * stale.
 */
#include "Groups.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace agenten {

void TGroups::Reset(std::int32_t n)
{
    const auto count = static_cast<std::size_t>(n);
    Label_.resize(count);
    std::iota(Label_.begin(), Label_.end(), 0);
    Node_.resize(count);
    for (std::size_t a = 0; a < count; ++a) Node_[a] = {static_cast<std::int32_t>(a), 1};
}

std::int32_t TGroups::Merge(std::int32_t mine, std::int32_t theirs)
{
    TNode* big = &Node_[static_cast<std::size_t>(mine)];
    TNode* small = &Node_[static_cast<std::size_t>(theirs)];
    if (big->Size < small->Size) {
        std::swap(mine, theirs);
        std::swap(big, small);
    }
    // Relabels while the smaller ring is still separate; after the splice this walk would cover
    // both groups.
    std::int32_t v = theirs;
    do {
        Label_[static_cast<std::size_t>(v)] = mine;
        v = Node_[static_cast<std::size_t>(v)].Next;
    } while (v != theirs);
    // With rings 0, 1 and 2 alone, swapping the Next of 0 and 2 gives 0, 2, 1. Within one ring the
    // swap would split it, so the labels must differ.
    std::swap(big->Next, small->Next); // one ring
    big->Size += small->Size;
    return mine;
}

void TGroups::JoinAll(std::int32_t a, const std::int32_t* entries, std::size_t count)
{
    const auto n = static_cast<std::uint32_t>(Label_.size());
    std::int32_t mine = Label_[static_cast<std::size_t>(a)];
    for (std::size_t k = 0; k < count; ++k) {
        const std::int32_t b = entries[k];
        // As unsigned, a negative entry exceeds n, so one test drops both kinds.
        if (static_cast<std::uint32_t>(b) >= n) continue;
        const std::int32_t theirs = Label_[static_cast<std::size_t>(b)];
        // The larger group's label survives, which may be theirs.
        if (theirs != mine) mine = Merge(mine, theirs);
    }
}

void TGroups::Absorb(const TGroups& other)
{
    for (std::int32_t v = 0; v < other.Count(); ++v) {
        const std::int32_t label = other.Label_[static_cast<std::size_t>(v)];
        // Linking every other member to its label is enough to carry the group over.
        if (label == v) continue;
        const std::int32_t mine = Label_[static_cast<std::size_t>(v)], theirs = Label_[static_cast<std::size_t>(label)];
        if (mine != theirs) Merge(mine, theirs);
    }
}

TGroups::TSummary TGroups::Summary() const
{
    TSummary s;
    for (std::int32_t a = 0; a < Count(); ++a) {
        // A label is its own label, so each group counts once.
        if (Label_[static_cast<std::size_t>(a)] != a) continue;
        const std::int32_t members = Node_[static_cast<std::size_t>(a)].Size;
        s.Largest = std::max<std::int64_t>(s.Largest, members);
        if (members >= 2)
            ++s.Clusters;
        else
            ++s.Singles;
    }
    return s;
}

std::vector<std::uint8_t> TGroups::InClusters() const
{
    std::vector<std::uint8_t> in(Label_.size());
    for (std::size_t a = 0; a < Label_.size(); ++a)
        in[a] = static_cast<std::uint8_t>(Node_[static_cast<std::size_t>(Label_[a])].Size >= 2);
    return in;
}

} // namespace agenten
