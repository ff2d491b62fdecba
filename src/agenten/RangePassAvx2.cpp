// The range pass eight candidates at a time (AVX2), run only where the processor has it.
#include <immintrin.h>

#include "RangePassEntries.h"
#include "TBaseShape.h"

namespace agenten {

namespace {

// Permute controls that move the lanes named by an 8-bit mask to the front, in order.
struct TCompact {
    // Indexed by mask, then by output lane. Entries past the mask's bit count stay 0, so those
    // output lanes repeat lane 0 and mean nothing.
    std::int32_t Control[256][8];
};
constexpr TCompact MakeCompact()
{
    TCompact t{};
    for (unsigned m = 0; m < 256; ++m) {
        // Counts the lanes kept so far: mask 0b10100010 gives 1, 5, 7 and then zeros.
        unsigned out = 0;
        for (unsigned lane = 0; lane < 8; ++lane)
            if ((m >> lane) & 1) t.Control[m][out++] = static_cast<std::int32_t>(lane);
    }
    return t;
}
constexpr TCompact kCompact = MakeCompact();

// Compares give all ones or all zeros in a lane. The D-suffixed forms keep that as a register, the
// others turn it into one bit a lane through Mask.
struct TEightLanes {
    static constexpr unsigned kWidth = 8;
    using D = __m256i;
    using I = __m256i;
    static D SplatD(std::int64_t v) { return _mm256_set1_epi32(static_cast<std::int32_t>(v)); }
    static I SplatI(std::int32_t v) { return _mm256_set1_epi32(v); }
    static I LoadI(const std::int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static unsigned Mask(__m256i v) { return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(v))); }
    static D Distances(const TLaneInput& u, std::size_t k, D sxy, const RangeQuery&)
    {
        // x and y are subtracted as separate 16-bit halves, so no borrow passes between them, and
        // the multiply-add sums their squares: differences 3 and 4 give 25. Against padding a
        // difference is at most 16384 + 8192 = 24576, which still fits 16 bits, and twice its
        // square fits 32.
        const __m256i d = _mm256_sub_epi16(LoadI(u.xy + k), sxy);
        return _mm256_madd_epi16(d, d);
    }
    static unsigned In(D d2, D threshold, I idx, I self)
    {
        // AVX2 has no less-or-equal compare, so the lanes to refuse are gathered and inverted; 255
        // drops the ones the inversion sets above the eight lanes.
        return ~Mask(_mm256_or_si256(_mm256_cmpgt_epi32(d2, threshold), _mm256_cmpeq_epi32(idx, self))) & 255u;
    }
    static unsigned Equal(I a, I b) { return Mask(_mm256_cmpeq_epi32(a, b)); }
    static unsigned Less(D a, D b) { return Mask(_mm256_cmpgt_epi32(b, a)); }
    static void StoreCompact(std::int32_t* to, I v, unsigned mask)
    {
        const __m256i control = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kCompact.Control[mask]));
        // Writes all eight lanes whatever the mask, so `to` needs room for eight; the caller
        // advances by the mask's bit count and the next store covers the rest.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_permutevar8x32_epi32(v, control));
    }
    static std::int64_t Lane(D d2, int lane)
    {
        // A permute, since the lane is known only at run time and an extract takes a constant.
        const __m256i at = _mm256_permutevar8x32_epi32(d2, _mm256_set1_epi32(lane));
        return _mm_cvtsi128_si32(_mm256_castsi256_si128(at));
    }
    using Square = std::int32_t;
    static constexpr Square kLargest = INT32_MAX;
    static D LoadD(const Square* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void StoreD(Square* p, D v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static D MinD(D a, D b) { return _mm256_min_epi32(a, b); }
    static std::int64_t HMin(D v)
    {
        // Folds eight lanes to four, then swaps pairs and then neighbours, so lane 0 ends with the
        // least.
        __m128i h = _mm_min_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        h = _mm_min_epi32(h, _mm_shuffle_epi32(h, 0x4E));
        h = _mm_min_epi32(h, _mm_shuffle_epi32(h, 0xB1));
        return _mm_cvtsi128_si32(h);
    }
    static unsigned Within(D d2, D threshold) { return ~Mask(_mm256_cmpgt_epi32(d2, threshold)) & 255u; }
    static D EqualD(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    static D LessD(D a, D b) { return _mm256_cmpgt_epi32(b, a); }
    static D OrD(D a, D b) { return _mm256_or_si256(a, b); }
    static D AndD(D a, D b) { return _mm256_and_si256(a, b); }
    static D AndNotD(D mask, D v) { return _mm256_andnot_si256(mask, v); }
    static D ToD(I v) { return v; }
    static D LargestIn(unsigned bits)
    {
        // Each lane tests its own bit: bits = 5 names lanes 0 and 2. Or-ing the result into
        // squared distances, which are not negative, makes the named lanes exactly kLargest.
        const __m256i lane = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        const __m256i named =
            _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), lane), lane);
        return _mm256_and_si256(named, _mm256_set1_epi32(kLargest));
    }
};

#include "RangePassLanes.h"

} // namespace

RangeResult Avx2RangePass(const TLaneInput& u, const RangeQuery& q, const std::uint16_t* rounded, std::int32_t* list,
                          std::int32_t* partners, std::int64_t bound)
{
    return AnyPass<TEightLanes>(u, q, rounded, list, partners, bound);
}

} // namespace agenten
