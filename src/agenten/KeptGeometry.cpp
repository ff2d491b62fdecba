#include "KeptGeometry.h"

#include <algorithm>

#include "TBaseShape.h"

namespace agenten {

namespace {

template <class T> bool SameAs(const std::vector<T>& kept, const T* now, std::int32_t n)
{
    return std::equal(kept.begin(), kept.end(), now, now + n);
}

template <class T> void Take(std::vector<T>& kept, const T* now, std::int32_t n)
{
    kept.assign(now, now + n);
}

// Moved agents past this share of all pass every agent again: telling which need it would
// cost more.
constexpr std::size_t kMovedShare = 4;

} // namespace

void TKeptGeometry::PassAll(std::int32_t n)
{
    Again_.assign(static_cast<std::size_t>(n), 1);
    LastAgain_.assign(static_cast<std::size_t>(n), 1);
}

void TKeptGeometry::Compare(const TPlaced& now)
{
    const std::int32_t n = now.n;
    const auto size = static_cast<std::size_t>(n);
    // Which agents others can name, and where the positions are held, may change: neither
    // changes an agent's distances up to its reach.
    const bool comparable = Filled_ && N_ == n && SameAs(Kind_, now.kind, n) && SameAs(Attach_, now.attach, n);
    Filled_ = false;
    Moved_.clear();
    if (comparable)
        for (std::int32_t k = 0; k < n; ++k)
            if (Px_[static_cast<std::size_t>(k)] != now.px[k] || Py_[static_cast<std::size_t>(k)] != now.py[k])
                Moved_.push_back(k);
    if (!comparable || Moved_.size() * kMovedShare > size) {
        PassAll(n);
    } else {
        // An agent not scanned on the last tick has nothing kept.
        Again_.resize(size);
        LastAgain_.resize(size);
        for (std::size_t k = 0; k < size; ++k) Again_[k] = LastAgain_[k] = Scanned_[k] == 0 ? 1 : 0;
        for (const std::int32_t t : Moved_) {
            Again_[static_cast<std::size_t>(t)] = 1;
            LastAgain_[static_cast<std::size_t>(t)] = 1;
            MarkNear(t, now);
            // Every agent measures to the last one, which measures to the one before it.
            if (t == n - 1) LastAgain_.assign(size, 1);
            if (t == n - 2) LastAgain_[size - 1] = 1;
        }
    }
    N_ = n;
    Take(Px_, now.px, n);
    Take(Py_, now.py, n);
    Take(NearX_, now.nearX, n);
    Take(NearY_, now.nearY, n);
    Take(Kind_, now.kind, n);
    Take(Attach_, now.attach, n);
    Take(Scanned_, now.scanned, n);
    Found_.resize(size);
    Reach_.resize(size);
    Lists_.resize(size);
    LastDist_.resize(size);
}

// The scanned agents that agent t, which moved, lay or lies within the reach of.
void TKeptGeometry::MarkNear(std::int32_t t, const TPlaced& now)
{
    const auto k = static_cast<std::size_t>(t);
    const std::int64_t ox = NearX_[k], oy = NearY_[k], nx = now.nearX[t], ny = now.nearY[t];
    for (std::int32_t s = 0; s < now.n; ++s) {
        const auto i = static_cast<std::size_t>(s);
        if (now.scanned[s] == 0 || Again_[i] != 0) continue;
        const std::int64_t sx = now.nearX[s], sy = now.nearY[s];
        const std::int64_t before = (ox - sx) * (ox - sx) + (oy - sy) * (oy - sy);
        const std::int64_t after = (nx - sx) * (nx - sx) + (ny - sy) * (ny - sy);
        if (std::min(before, after) <= Reach_[i]) Again_[i] = 1;
    }
}

void TKeptGeometry::Keep(std::int32_t s, const RangeResult& found, const std::int32_t* list,
                         const std::int32_t* partners, std::int64_t threshold, std::int64_t farBelow, bool othersOfKind)
{
    const auto k = static_cast<std::size_t>(s);
    Found_[k] = found;
    std::vector<std::int32_t>& kept = Lists_[k];
    kept.resize(found.count + found.found);
    std::copy(list, list + found.count, kept.begin());
    std::copy(partners, partners + found.found, kept.begin() + static_cast<std::ptrdiff_t>(found.count));
    // The largest square whose rounded root is at most d.
    const auto upTo = [](std::int32_t d) { return SquaredBelow(std::int64_t{d} + 1); };
    std::int64_t reach = threshold;
    reach = std::max(reach, found.nearestIdx >= 0 ? upTo(found.nearestDist) : farBelow - 1);
    if (found.recordIdx >= 0)
        reach = std::max(reach, upTo(found.recordDist));
    else if (othersOfKind)
        reach = std::max(reach, farBelow - 1);
    Reach_[k] = reach;
}

} // namespace agenten
