// The range pass sixteen candidates at a time (AVX-512 F and BW), run only where the
// processor has it: the compares give lane masks directly, and a compress moves the named
// lanes to the front.
#include <immintrin.h>

#include "RangePassEntries.h"
#include "TBaseShape.h"

namespace agenten {

namespace {

struct TSixteenLanes {
    static constexpr unsigned kWidth = 16;
    using D = __m512i;
    using I = __m512i;
    static D SplatD(std::int64_t v) { return _mm512_set1_epi32(static_cast<std::int32_t>(v)); }
    static I SplatI(std::int32_t v) { return _mm512_set1_epi32(v); }
    static I LoadI(const std::int32_t* p) { return _mm512_loadu_si512(p); }
    static D Distances(const TLaneInput& u, std::size_t k, D sxy, const RangeQuery&)
    {
        const __m512i d = _mm512_sub_epi16(LoadI(u.xy + k), sxy);
        return _mm512_madd_epi16(d, d);
    }
    static unsigned In(D d2, D threshold, I idx, I self)
    {
        return _mm512_mask_cmpneq_epi32_mask(_mm512_cmple_epi32_mask(d2, threshold), idx, self);
    }
    static unsigned Equal(I a, I b) { return _mm512_cmpeq_epi32_mask(a, b); }
    static unsigned Less(D a, D b) { return _mm512_cmplt_epi32_mask(a, b); }
    // Compressed in a register and stored whole: a compressing store is slow on some
    // processors that have it.
    static void StoreCompact(std::int32_t* to, I v, unsigned mask)
    {
        _mm512_storeu_si512(to, _mm512_maskz_compress_epi32(static_cast<__mmask16>(mask), v));
    }
    static std::int64_t Lane(D d2, int lane)
    {
        return _mm512_cvtsi512_si32(_mm512_maskz_permutexvar_epi32(0xFFFF, _mm512_set1_epi32(lane), d2));
    }
    using Square = std::int32_t;
    static constexpr Square kLargest = INT32_MAX;
    static D LoadD(const Square* p) { return _mm512_loadu_si512(p); }
    static void StoreD(Square* p, D v) { _mm512_storeu_si512(p, v); }
    // The masked forms: the plain ones start from an undefined register, which GCC 12 takes
    // for a read of an uninitialised one.
    static D MinD(D a, D b) { return _mm512_mask_min_epi32(a, 0xFFFF, a, b); }
    static std::int64_t HMin(D v)
    {
        // Halves folded onto each other: each lane k against lane k + 8, + 4, + 2, + 1.
        for (const int step : {8, 4, 2, 1}) {
            const __m512i across = _mm512_add_epi32(
                _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), _mm512_set1_epi32(step));
            v = MinD(v, _mm512_maskz_permutexvar_epi32(0xFFFF, _mm512_and_si512(across, _mm512_set1_epi32(15)), v));
        }
        return _mm512_cvtsi512_si32(v);
    }
    static unsigned Within(D d2, D threshold) { return _mm512_cmple_epi32_mask(d2, threshold); }
    static D EqualD(I a, I b) { return _mm512_maskz_mov_epi32(_mm512_cmpeq_epi32_mask(a, b), _mm512_set1_epi32(-1)); }
    static D LessD(D a, D b) { return _mm512_maskz_mov_epi32(_mm512_cmplt_epi32_mask(a, b), _mm512_set1_epi32(-1)); }
    // Through the compiler's vector operators: the bitwise intrinsics start from an undefined
    // register, which GCC 12 takes for a read of an uninitialised one.
    static D OrD(D a, D b) { return (D)((__v16si)a | (__v16si)b); }
    static D AndD(D a, D b) { return (D)((__v16si)a & (__v16si)b); }
    static D AndNotD(D mask, D v) { return (D)(~(__v16si)mask & (__v16si)v); }
    static D ToD(I v) { return v; }
    static D LargestIn(unsigned bits)
    {
        return _mm512_maskz_mov_epi32(static_cast<__mmask16>(bits), _mm512_set1_epi32(kLargest));
    }
};

#include "RangePassLanes.h"

} // namespace

RangeResult Avx512RangePass(const TLaneInput& u, const RangeQuery& q, const std::uint16_t* rounded, std::int32_t* list,
                            std::int32_t* partners, std::int64_t bound)
{
    return AnyPass<TSixteenLanes>(u, q, rounded, list, partners, bound);
}

// A word's set bits in four compresses of sixteen places each: how many bits a word holds
// varies, and a loop over them mispredicts its end once a word.
std::size_t SixteenBitPlacesAtATime(std::uint64_t* bits, std::uint64_t* words, std::int32_t vLo, std::int32_t vHi,
                                    std::int32_t* out)
{
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    std::size_t k = 0;
    for (std::int32_t v = vLo; v <= vHi; ++v) {
        for (std::uint64_t held = words[v]; held != 0; held &= held - 1) {
            const std::int32_t w = v * 64 + __builtin_ctzll(held);
            const std::uint64_t word = bits[w];
            for (int part = 0; part < 4; ++part) {
                const auto mask = static_cast<__mmask16>(word >> (16 * part));
                const __m512i at = _mm512_add_epi32(lane, _mm512_set1_epi32(w * 64 + 16 * part));
                _mm512_storeu_si512(out + k, _mm512_maskz_compress_epi32(mask, at));
                k += static_cast<std::size_t>(__builtin_popcount(mask));
            }
            bits[w] = 0;
        }
        words[v] = 0;
    }
    return k;
}

} // namespace agenten
