#include "TileLook.h"
#include "rtl/VectorUnits.h"

#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
#define MOVEPLATE_WHOLE_TILES 1
#endif

namespace raster {

bool CanLookAtWholeTiles()
{
#ifdef MOVEPLATE_WHOLE_TILES
    return rtl::VectorUnits().Avx2;
#else
    return false;
#endif
}

#ifdef MOVEPLATE_WHOLE_TILES
// One compare a row, and the rows' masks side by side: no loop that stops at the first
// pixel of another colour, whose place varies from tile to tile.
__attribute__((target("avx2"))) int FirstOtherPixel(const std::uint32_t* first, std::int64_t stride,
                                                    std::uint32_t pixel)
{
    const __m256i value = _mm256_set1_epi32(static_cast<std::int32_t>(pixel));
    std::uint64_t same = 0;
    for (int row = 0; row < 8; ++row) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + row * stride));
        const auto mask =
            static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(pixels, value))));
        same |= static_cast<std::uint64_t>(mask) << (8 * row);
    }
    return same == ~std::uint64_t{0} ? -1 : std::countr_zero(~same);
}
#else
int FirstOtherPixel(const std::uint32_t* first, std::int64_t stride, std::uint32_t pixel)
{
    return FirstOtherPixelOneByOne(first, stride, pixel);
}
#endif

int FirstOtherPixelOneByOne(const std::uint32_t* first, std::int64_t stride, std::uint32_t pixel)
{
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
            if (first[row * stride + col] != pixel) return row << 3 | col;
    return -1;
}

} // namespace raster
