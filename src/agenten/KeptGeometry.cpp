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

bool TKeptGeometry::Compare(const TPlaced& now)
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
        // Squares of differences of positions below this bound, old or new, fit 32 bits.
        constexpr std::int32_t kSmall = 1 << 14;
        const auto within = [n](const std::int32_t* v) {
            std::int32_t lo = 0, hi = 0;
            for (std::int32_t k = 0; k < n; ++k) {
                lo = std::min(lo, v[k]);
                hi = std::max(hi, v[k]);
            }
            return lo > -kSmall && hi < kSmall;
        };
        const bool small = within(now.nearX) && within(now.nearY) && within(NearX_.data()) && within(NearY_.data());
        for (const std::int32_t t : Moved_) {
            Again_[static_cast<std::size_t>(t)] = 1;
            LastAgain_[static_cast<std::size_t>(t)] = 1;
            MarkNear(t, now, small);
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
    ReachBefore_.resize(size);
    ReachAfter_.resize(size);
    Nearest_.resize(size);
    Lists_.resize(size);
    LastDist_.resize(size);
    for (std::size_t k = 0; k < size; ++k)
        if (Again_[k] != 0 && now.scanned[k] != 0) return true;
    return false;
}

// The scanned agents that agent t, which moved, lay or lies within the reach of. Where every
// position is small, in 32-bit squares, which the compiler takes many at a time.
void TKeptGeometry::MarkNear(std::int32_t t, const TPlaced& now, bool small)
{
    const auto k = static_cast<std::size_t>(t);
    std::uint8_t* __restrict const again = Again_.data();
    const std::int32_t* __restrict const reachBefore = ReachBefore_.data();
    const std::int32_t* __restrict const reachAfter = ReachAfter_.data();
    const std::int32_t* __restrict const nearest = Nearest_.data();
    const std::int32_t* __restrict const x = now.nearX;
    const std::int32_t* __restrict const y = now.nearY;
    const std::int32_t n = now.n;
    if (small) {
        const std::int32_t ox = NearX_[k], oy = NearY_[k], nx = x[t], ny = y[t];
        for (std::int32_t s = 0; s < n; ++s) {
            const std::int32_t sx = x[s], sy = y[s];
            const std::int32_t before = (ox - sx) * (ox - sx) + (oy - sy) * (oy - sy);
            const std::int32_t after = (nx - sx) * (nx - sx) + (ny - sy) * (ny - sy);
            const std::int32_t afterNearest = -static_cast<std::int32_t>(t >= nearest[s]);
            const std::int32_t reach = (reachAfter[s] & afterNearest) | (reachBefore[s] & ~afterNearest);
            again[s] |= static_cast<std::uint8_t>(std::min(before, after) <= reach);
        }
        return;
    }
    const std::int64_t ox = NearX_[k], oy = NearY_[k], nx = x[t], ny = y[t];
    for (std::int32_t s = 0; s < n; ++s) {
        const std::int64_t sx = x[s], sy = y[s];
        const std::int64_t before = (ox - sx) * (ox - sx) + (oy - sy) * (oy - sy);
        const std::int64_t after = (nx - sx) * (nx - sx) + (ny - sy) * (ny - sy);
        const std::int64_t reach = t < nearest[s] ? reachBefore[s] : reachAfter[s];
        again[s] |= static_cast<std::uint8_t>(std::min(before, after) <= reach);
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
    std::int64_t after = std::max(threshold, farBelow - 1), before = after;
    std::int32_t nearest = INT32_MAX;
    if (found.nearestIdx >= 0) {
        nearest = found.nearestIdx;
        after = std::max(threshold, upTo(found.nearestDist));
        before = after;
        if (found.recordIdx >= 0)
            before = std::max(before, upTo(found.recordDist));
        else if (othersOfKind)
            before = std::max(before, found.otherKindsDist >= 0 ? upTo(found.otherKindsDist) : farBelow - 1);
    }
    // At most the square of the largest attachment distance or of the farthest nearest agent.
    ReachBefore_[k] = static_cast<std::int32_t>(before);
    ReachAfter_[k] = static_cast<std::int32_t>(after);
    Nearest_[k] = nearest;
}

} // namespace agenten
