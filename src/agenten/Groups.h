#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace agenten {

// The groups that bonds join agents [0, n) into, by quick-find: an agent's group is one
// read away, and joining two groups relabels the smaller one, so that an agent is
// relabelled at most log2(n) times.
class TGroups {
public:
    // Every agent alone.
    void Reset(std::int32_t n);
    std::int32_t Count() const { return static_cast<std::int32_t>(Label_.size()); }
    // Agents a and b, both in [0, n), in one group.
    void Join(std::int32_t a, std::int32_t b)
    {
        const std::int32_t mine = Label_[static_cast<std::size_t>(a)], theirs = Label_[static_cast<std::size_t>(b)];
        if (mine != theirs) Merge(mine, theirs);
    }
    // Agent a joined with every entry of `entries` that names an agent (one at or past the
    // end, or below 0, is left by a removal and names none).
    void JoinAll(std::int32_t a, const std::int32_t* entries, std::size_t count);
    // The label of a's group: one member's index, the same for every member.
    std::int32_t Label(std::int32_t a) const { return Label_[static_cast<std::size_t>(a)]; }
    // The members of the group labelled `label`.
    std::int32_t Size(std::int32_t label) const { return Node_[static_cast<std::size_t>(label)].Size; }
    // Every group of `other`, over the same agents, joined here too.
    void Absorb(const TGroups& other);

    struct TSummary {
        std::int64_t Clusters = 0; // groups of two or more
        std::int64_t Largest = 0; // members of the largest group, a lone agent counting as one
        std::int64_t Singles = 0; // agents alone
    };
    TSummary Summary() const;
    // By agent, 1 when its group has two or more members (it is in a bond), else 0.
    std::vector<std::uint8_t> InClusters() const;

private:
    // The merged label of the groups labelled `mine` and `theirs`.
    std::int32_t Merge(std::int32_t mine, std::int32_t theirs);

    std::vector<std::int32_t> Label_; // one member's index
    // By agent: the next member of a ring through each group's members, and by label the
    // group's size; side by side, since a join reads both of the two groups.
    struct TNode {
        std::int32_t Next;
        std::int32_t Size;
    };
    std::vector<TNode> Node_;
};

// What the bonds that the agents' lists name come to: a bond is an unordered pair of two
// different existing agents of which one names the other in its Pairs or Links; groups are
// connected under the bonds.
struct TBondCensus {
    std::int64_t Bonds = 0;
    TGroups::TSummary Groups;
    std::vector<std::uint8_t> InClusters; // as TGroups::InClusters
};

} // namespace agenten
