#include "SolidMap.h"

namespace rtl {

namespace {

// The largest v in [lo, hi] for which `holds`, given that it holds at lo and wherever it
// holds at a larger v.
template <class Holds> std::int64_t Largest(std::int64_t lo, std::int64_t hi, const Holds& holds)
{
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo + 1) / 2;
        if (holds(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

} // namespace

// A box inside a settled one is settled too, so each grows by halving. Near the plate's
// edge, whose outermost pixels no line reaches, the two together hold most of a quarter.
std::array<TSolidMap::TCorner, 2> TSolidMap::Corners(std::int64_t x, std::int64_t y, std::size_t q,
                                                     std::int64_t r) const
{
    const auto box = [&](std::int64_t across, std::int64_t down) {
        const std::int64_t x0 = (q & 1) != 0 ? x - across : x, y0 = (q & 2) != 0 ? y - down : y;
        return Box(x0, y0, x0 + across, y0 + down);
    };
    if (r < 0 || !box(0, 0)) return {};
    const std::int64_t e = Largest(0, r, [&](std::int64_t v) { return box(v, v); });
    TCorner wide, tall;
    wide.Across = Largest(e, r, [&](std::int64_t v) { return box(v, e); });
    wide.Down = Largest(e, r, [&](std::int64_t v) { return box(wide.Across, v); });
    tall.Down = Largest(e, r, [&](std::int64_t v) { return box(e, v); });
    tall.Across = Largest(e, r, [&](std::int64_t v) { return box(v, tall.Down); });
    return {wide, tall};
}

} // namespace rtl
