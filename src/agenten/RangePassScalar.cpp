// The range pass one candidate at a time: the lane algorithm at a width of one, with the full
// 64-bit squared distance, so that it holds for positions anywhere.
#include <cstdint>

#include "RangePassEntries.h"
#include "TBaseShape.h"

namespace agenten {

namespace {

struct TOneLane {
    static constexpr unsigned kWidth = 1;
    using D = std::int64_t;
    using I = std::int32_t;
    static D SplatD(std::int64_t v) { return v; }
    static I SplatI(std::int32_t v) { return v; }
    static I LoadI(const std::int32_t* p) { return *p; }
    static D Distances(const TLaneInput& u, std::size_t k, D, const RangeQuery& q)
    {
        const std::int64_t dx = static_cast<std::int64_t>(u.x[k]) - q.x;
        const std::int64_t dy = static_cast<std::int64_t>(u.y[k]) - q.y;
        return dx * dx + dy * dy;
    }
    static unsigned In(D d2, D threshold, I idx, I self) { return (d2 <= threshold) & (idx != self); }
    static unsigned Equal(I a, I b) { return a == b; }
    static unsigned Less(D a, D b) { return a < b; }
    // Stored whatever the mask: the count moves on only for a lane that is named.
    static void StoreCompact(std::int32_t* to, I v, unsigned) { *to = v; }
    static std::int64_t Lane(D d2, int) { return d2; }
    using Square = std::int64_t;
    static constexpr Square kLargest = INT64_MAX;
    static D LoadD(const Square* p) { return *p; }
    static void StoreD(Square* p, D v) { *p = v; }
    static D MinD(D a, D b) { return a < b ? a : b; }
    static std::int64_t HMin(D v) { return v; }
    static unsigned Within(D d2, D threshold) { return d2 <= threshold; }
    static D EqualD(I a, I b) { return a == b ? -1 : 0; }
    static D LessD(D a, D b) { return a < b ? -1 : 0; }
    static D OrD(D a, D b) { return a | b; }
    static D AndD(D a, D b) { return a & b; }
    static D AndNotD(D mask, D v) { return ~mask & v; }
    static D ToD(I v) { return v; }
    static D LargestIn(unsigned bits) { return bits != 0 ? kLargest : 0; }
};

#include "RangePassLanes.h"

} // namespace

RangeResult ScalarRangePass(const TLaneInput& u, const RangeQuery& q, const std::uint16_t* rounded, std::int32_t* list,
                            std::int32_t* partners, std::int64_t bound)
{
    return AnyPass<TOneLane>(u, q, rounded, list, partners, bound);
}

} // namespace agenten
