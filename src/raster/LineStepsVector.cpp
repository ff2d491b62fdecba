#include "LineStepsVector.h"
#include "VectorUnits.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define MOVEPLATE_SIXTEEN_STEPS 1
#endif

namespace raster {

bool CanDrawSixteenSteps()
{
#ifdef MOVEPLATE_SIXTEEN_STEPS
    return VectorUnits().Avx512F;
#else
    return false;
#endif
}

#ifdef MOVEPLATE_SIXTEEN_STEPS
// q(i) of the first sixteen steps by a single-precision division: 2iB + c stays below 2^21
// and is exact in a float, as is 2A; the quotient stays below 1024, so the division's error
// is at most 2^-15, while a quotient that is not a whole number lies at least 1/2A >= 2^-11
// from one. Truncated, it is q(i) exactly. Sixteen steps on, the numerator has grown by 32B =
// D * 2A + R, so q grows by D, and by one more where the remainder passes 2A: the later
// chunks need no division. The steps of one line land on different pixels, so the order of
// the scattered stores does not matter.
__attribute__((target("avx512f"))) void DrawSixteenSteps(const TStepRun& run, std::uint32_t pen)
{
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const auto twoA = static_cast<std::int32_t>(2 * run.A), twoB = static_cast<std::int32_t>(2 * run.B);
    const __m512i value = _mm512_set1_epi32(static_cast<std::int32_t>(pen));
    const __m512i minor = _mm512_set1_epi32(run.MinorStep), twoAs = _mm512_set1_epi32(twoA);
    const __m512i num = _mm512_add_epi32(_mm512_mullo_epi32(lane, _mm512_set1_epi32(twoB)),
                                         _mm512_set1_epi32(static_cast<std::int32_t>(2 * run.Lo * run.B + run.C)));
    // The zero-masked forms, with every lane kept: the plain ones start from an undefined
    // register, which the compiler warns of.
    const __m512i q = _mm512_maskz_cvttps_epi32(
        0xFFFF, _mm512_div_ps(_mm512_maskz_cvtepi32_ps(0xFFFF, num), _mm512_set1_ps(static_cast<float>(twoA))));
    __m512i rem = _mm512_sub_epi32(num, _mm512_mullo_epi32(q, twoAs));
    __m512i offset = _mm512_add_epi32(
        _mm512_mullo_epi32(lane, _mm512_set1_epi32(run.MajorStep)),
        _mm512_mullo_epi32(_mm512_sub_epi32(q, _mm512_set1_epi32(static_cast<std::int32_t>(run.QLo))), minor));
    const std::int32_t D = 16 * twoB / twoA, R = 16 * twoB - D * twoA;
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
void DrawSixteenSteps(const TStepRun&, std::uint32_t) {}
#endif

} // namespace raster
