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
    Next_.resize(count);
    std::iota(Next_.begin(), Next_.end(), 0);
    Size_.assign(count, 1);
}

std::int32_t TGroups::Merge(std::int32_t mine, std::int32_t theirs)
{
    if (Size_[static_cast<std::size_t>(mine)] < Size_[static_cast<std::size_t>(theirs)]) std::swap(mine, theirs);
    std::int32_t v = theirs;
    do {
        Label_[static_cast<std::size_t>(v)] = mine;
        v = Next_[static_cast<std::size_t>(v)];
    } while (v != theirs);
    std::swap(Next_[static_cast<std::size_t>(mine)], Next_[static_cast<std::size_t>(theirs)]); // one ring
    Size_[static_cast<std::size_t>(mine)] += Size_[static_cast<std::size_t>(theirs)];
    return mine;
}

void TGroups::JoinAll(std::int32_t a, const std::int32_t* entries, std::size_t count)
{
    const auto n = static_cast<std::uint32_t>(Label_.size());
    std::int32_t mine = Label_[static_cast<std::size_t>(a)];
    for (std::size_t k = 0; k < count; ++k) {
        const std::int32_t b = entries[k];
        if (static_cast<std::uint32_t>(b) >= n) continue;
        const std::int32_t theirs = Label_[static_cast<std::size_t>(b)];
        if (theirs != mine) mine = Merge(mine, theirs);
    }
}

void TGroups::Absorb(const TGroups& other)
{
    for (std::int32_t v = 0; v < other.Count(); ++v) {
        const std::int32_t label = other.Label_[static_cast<std::size_t>(v)];
        if (label == v) continue;
        const std::int32_t mine = Label_[static_cast<std::size_t>(v)], theirs = Label_[static_cast<std::size_t>(label)];
        if (mine != theirs) Merge(mine, theirs);
    }
}

TGroups::TSummary TGroups::Summary() const
{
    TSummary s;
    for (std::int32_t a = 0; a < Count(); ++a) {
        if (Label_[static_cast<std::size_t>(a)] != a) continue;
        const std::int32_t members = Size_[static_cast<std::size_t>(a)];
        s.Largest = std::max<std::int64_t>(s.Largest, members);
        if (members >= 2)
            ++s.Clusters;
        else
            ++s.Singles;
    }
    return s;
}

} // namespace agenten
