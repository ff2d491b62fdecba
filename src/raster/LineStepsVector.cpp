#include "LineStepsVector.h"
#include "rtl/VectorUnits.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define MOVEPLATE_SIXTEEN_STEPS 1
#endif

namespace raster {

bool CanDrawSixteenSteps()
{
#ifdef MOVEPLATE_SIXTEEN_STEPS
    return rtl::VectorUnits().Avx512F;
#else
    return false;
#endif
}

#ifdef MOVEPLATE_SIXTEEN_STEPS
// q(i) of the first sixteen steps by a multiply with the rounded-up reciprocal of 2A: for
// every step i < A the numerator 2iB + c stays below 2^21, where the multiply's error stays
// below 1 / 2A, so the product's high half is q(i) exactly (the lanes past a short run's last
// step are never stored). Sixteen steps on, the numerator has grown by 32B = D * 2A + R, so q
// grows by D, and by one more where the remainder passes 2A: the later chunks need no
// division. The steps of one line land on different pixels, so the order of the scattered
// stores does not matter.
__attribute__((target("avx512f"))) void DrawSixteenSteps(const TStepRun& run, std::uint32_t pen,
                                                         std::uint32_t reciprocal)
{
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const auto twoA = static_cast<std::int32_t>(2 * run.A), twoB = static_cast<std::int32_t>(2 * run.B);
    const __m512i value = _mm512_set1_epi32(static_cast<std::int32_t>(pen));
    const __m512i minor = _mm512_set1_epi32(run.MinorStep), twoAs = _mm512_set1_epi32(twoA);
    const __m512i num = _mm512_add_epi32(_mm512_mullo_epi32(lane, _mm512_set1_epi32(twoB)),
                                         _mm512_set1_epi32(static_cast<std::int32_t>(2 * run.Lo * run.B + run.C)));
    // The even lanes' products, and the odd lanes' (moved down first), each 64 bits wide.
    const __m512i r = _mm512_set1_epi32(static_cast<std::int32_t>(reciprocal));
    const __m512i even = _mm512_maskz_mul_epu32(0xFF, num, r);
    const __m512i odd = _mm512_maskz_mul_epu32(0xFF, _mm512_maskz_srli_epi64(0xFF, num, 32), r);
    const __m512i q = _mm512_mask_blend_epi32(0xAAAA, _mm512_maskz_srli_epi64(0xFF, even, 32), odd);
    __m512i rem = _mm512_sub_epi32(num, _mm512_mullo_epi32(q, twoAs));
    __m512i offset = _mm512_add_epi32(
        _mm512_mullo_epi32(lane, _mm512_set1_epi32(run.MajorStep)),
        _mm512_mullo_epi32(_mm512_sub_epi32(q, _mm512_set1_epi32(static_cast<std::int32_t>(run.QLo))), minor));
    const auto D = static_cast<std::int32_t>((static_cast<std::uint64_t>(16 * twoB) * reciprocal) >> 32);
    const std::int32_t R = 16 * twoB - D * twoA;
    const __m512i offsetStep = _mm512_set1_epi32(16 * run.MajorStep + D * run.MinorStep),
                  remStep = _mm512_set1_epi32(R);
    std::uint32_t* const first = run.First;
    const std::int64_t count = run.Count;
    for (std::int64_t k = 0; k < count; k += 16) {
        const std::int64_t left = count - k;
        const auto mask = static_cast<__mmask16>(left >= 16 ? 0xFFFF : (1u << left) - 1);
        _mm512_mask_i32scatter_epi32(first, mask, offset, value, 4);
        rem = _mm512_add_epi32(rem, remStep);
        const __mmask16 carry = _mm512_cmpge_epi32_mask(rem, twoAs);
        rem = _mm512_mask_sub_epi32(rem, carry, rem, twoAs);
        offset = _mm512_add_epi32(offset, offsetStep);
        offset = _mm512_mask_add_epi32(offset, carry, offset, minor);
    }
}
#else
void DrawSixteenSteps(const TStepRun& run, std::uint32_t pen, std::uint32_t reciprocal)
{
    DrawStepsOneByOne(run, pen, reciprocal);
}
#endif

} // namespace raster
