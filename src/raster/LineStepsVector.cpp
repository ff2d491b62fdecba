#include "LineStepsVector.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define MOVEPLATE_SIXTEEN_STEPS 1
#endif

namespace raster {

bool CanDrawSixteenSteps()
{
#ifdef MOVEPLATE_SIXTEEN_STEPS
    static const bool can = __builtin_cpu_supports("avx512f") != 0;
    return can;
#else
    return false;
#endif
}

#ifdef MOVEPLATE_SIXTEEN_STEPS
// q(i) by a single-precision division: 2iB + c stays below 2^21 and is exact in a float, as
// is 2A; the quotient stays below 1024, so the division's error is at most 2^-15, while a
// quotient that is not a whole number lies at least 1/2A >= 2^-11 from one. Truncated, it is
// q(i) exactly. The steps of one line land on different pixels, so the order of the
// scattered stores does not matter.
__attribute__((target("avx512f"))) void DrawSixteenSteps(const TStepRun& run, std::uint32_t pen)
{
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const auto twoB = static_cast<std::int32_t>(2 * run.B);
    const __m512 twoA = _mm512_set1_ps(static_cast<float>(2 * run.A));
    const __m512i value = _mm512_set1_epi32(static_cast<std::int32_t>(pen));
    const __m512i minor = _mm512_set1_epi32(run.MinorStep), qLo = _mm512_set1_epi32(static_cast<std::int32_t>(run.QLo));
    // Per lane: the numerator 2iB + c and the offset of step i along the major axis, from step Lo.
    __m512i num = _mm512_add_epi32(_mm512_mullo_epi32(lane, _mm512_set1_epi32(twoB)),
                                   _mm512_set1_epi32(static_cast<std::int32_t>(2 * run.Lo * run.B + run.C)));
    __m512i major = _mm512_mullo_epi32(lane, _mm512_set1_epi32(run.MajorStep));
    const __m512i numStep = _mm512_set1_epi32(16 * twoB), majorStep = _mm512_set1_epi32(16 * run.MajorStep);
    for (std::int64_t k = 0; k < run.Count; k += 16) {
        const std::int64_t left = run.Count - k;
        const auto mask = static_cast<__mmask16>(left >= 16 ? 0xFFFF : (1u << left) - 1);
        // The zero-masked forms, with every lane kept: the plain ones start from an undefined
        // register, which the compiler warns of.
        const __m512i q = _mm512_maskz_cvttps_epi32(0xFFFF, _mm512_div_ps(_mm512_maskz_cvtepi32_ps(0xFFFF, num), twoA));
        const __m512i offset = _mm512_add_epi32(major, _mm512_mullo_epi32(_mm512_sub_epi32(q, qLo), minor));
        _mm512_mask_i32scatter_epi32(run.First, mask, offset, value, 4);
        num = _mm512_add_epi32(num, numStep);
        major = _mm512_add_epi32(major, majorStep);
    }
}
#else
void DrawSixteenSteps(const TStepRun&, std::uint32_t) {}
#endif

} // namespace raster
