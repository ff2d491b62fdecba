// The range pass four candidates at a time (SSE4.1; WebAssembly's 128-bit lanes run it too).
#include <smmintrin.h>

#include "RangePassEntries.h"
#include "TBaseShape.h"

namespace agenten {

namespace {

// Shuffle controls that move the lanes named by a 4-bit mask to the front, in order. Plain
// arrays: a library template's function built here could stand in for another unit's.
struct TCompact {
    std::uint8_t Control[16][16];
};
// Builds the table row by row: each set bit of m copies its lane's four byte numbers to the next
// free place. For m = 10 (lanes 1 and 3) the row is 4 5 6 7 12 13 14 15, then zeros, so the lanes
// past the named ones hold filler, not candidates.
constexpr TCompact MakeCompact()
{
    TCompact t{};
    for (unsigned m = 0; m < 16; ++m) {
        unsigned out = 0;
        for (unsigned lane = 0; lane < 4; ++lane)
            if ((m >> lane) & 1) {
                for (unsigned b = 0; b < 4; ++b) t.Control[m][4 * out + b] = static_cast<std::uint8_t>(4 * lane + b);
                ++out;
            }
    }
    return t;
}
constexpr TCompact kCompact = MakeCompact();

struct TFourLanes {
    static constexpr unsigned kWidth = 4;
    using D = __m128i;
    using I = __m128i;
    // Keeps only the low 32 bits, so a threshold must already fit in an int32 to compare
    // correctly.
    static D SplatD(std::int64_t v) { return _mm_set1_epi32(static_cast<std::int32_t>(v)); }
    static I SplatI(std::int32_t v) { return _mm_set1_epi32(v); }
    static I LoadI(const std::int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    // Gathers the top bit of each lane, lane 0 in bit 0; a comparison's all-ones lane gives 1.
    static unsigned Mask(__m128i v) { return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(v))); }
    // dx and dy in 16-bit halves; dx * dx + dy * dy in one multiply-add.
    static D Distances(const TLaneInput& u, std::size_t k, D sxy, const RangeQuery&)
    {
        // Each half wraps at 16 bits, so the result holds only while both differences fit in an
        // int16. Differences of 3 and -4 give 9 + 16 = 25.
        const __m128i d = _mm_sub_epi16(LoadI(u.xy + k), sxy);
        return _mm_madd_epi16(d, d);
    }
    static unsigned In(D d2, D threshold, I idx, I self)
    {
        // SSE has no signed "less or equal", so the lanes to reject are found and inverted; & 15
        // drops the upper bits that ~ sets.
        return ~Mask(_mm_or_si128(_mm_cmpgt_epi32(d2, threshold), _mm_cmpeq_epi32(idx, self))) & 15u;
    }
    static unsigned Equal(I a, I b) { return Mask(_mm_cmpeq_epi32(a, b)); }
    static unsigned Less(D a, D b) { return Mask(_mm_cmplt_epi32(a, b)); }
    static void StoreCompact(std::int32_t* to, I v, unsigned mask)
    {
        const __m128i control = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCompact.Control[mask]));
        // Writes all 16 bytes whatever the mask, so the target needs room for four entries even if
        // fewer are named.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(v, control));
    }
    // The lane is a run-time value, so a byte shuffle picks it: lane 2 gives the control
    // 0x0B0A0908, bytes 8 to 11.
    static std::int64_t Lane(D d2, int lane)
    {
        // The lane's four bytes moved to the front.
        const __m128i control = _mm_set1_epi32(0x03020100 + lane * 0x04040404);
        return _mm_cvtsi128_si32(_mm_shuffle_epi8(d2, control));
    }
    using Square = std::int32_t;
    static constexpr Square kLargest = INT32_MAX;
    static D LoadD(const Square* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void StoreD(Square* p, D v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static D MinD(D a, D b) { return _mm_min_epi32(a, b); }
    static std::int64_t HMin(D v)
    {
        // Swaps the halves, then the neighbours: 7 3 9 5 becomes 7 3 7 3, then 3 in every lane.
        v = _mm_min_epi32(v, _mm_shuffle_epi32(v, 0x4E));
        v = _mm_min_epi32(v, _mm_shuffle_epi32(v, 0xB1));
        return _mm_cvtsi128_si32(v);
    }
    static unsigned Within(D d2, D threshold) { return ~Mask(_mm_cmpgt_epi32(d2, threshold)) & 15u; }
    static D EqualD(I a, I b) { return _mm_cmpeq_epi32(a, b); }
    static D LessD(D a, D b) { return _mm_cmplt_epi32(a, b); }
    static D OrD(D a, D b) { return _mm_or_si128(a, b); }
    static D AndD(D a, D b) { return _mm_and_si128(a, b); }
    static D AndNotD(D mask, D v) { return _mm_andnot_si128(mask, v); }
    static D ToD(I v) { return v; }
    // Tests each lane against its own bit: bits = 5 gives kLargest in lanes 0 and 2, and 0 in the
    // others.
    static D LargestIn(unsigned bits)
    {
        const __m128i lane = _mm_setr_epi32(1, 2, 4, 8);
        const __m128i named = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(bits)), lane), lane);
        return _mm_and_si128(named, _mm_set1_epi32(kLargest));
    }
};

#include "RangePassLanes.h"

} // namespace

RangeResult SseRangePass(const TLaneInput& u, const RangeQuery& q, const std::uint16_t* rounded, std::int32_t* list,
                         std::int32_t* partners, std::int64_t bound)
{
    return AnyPass<TFourLanes>(u, q, rounded, list, partners, bound);
}

} // namespace agenten
