#include "SmallRows.h"
#include "rtl/VectorUnits.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define MOVEPLATE_SMALL_ROWS 1
#endif

namespace raster {

bool CanPaintSmallRows()
{
#ifdef MOVEPLATE_SMALL_ROWS
    return rtl::VectorUnits().Avx512F;
#else
    return false;
#endif
}

#ifdef MOVEPLATE_SMALL_ROWS
// A masked store writes only its named lanes and faults on no other: a disc's row is one
// store, free of the short loop whose length changes from row to row.
__attribute__((target("avx512f"))) void PaintSmallRows(std::uint32_t* first, std::int64_t stride,
                                                       const std::uint16_t* cover, const std::uint16_t* inner,
                                                       std::int64_t rows, std::uint32_t pen, std::uint32_t brush)
{
    const __m512i penV = _mm512_set1_epi32(static_cast<std::int32_t>(pen));
    const __m512i brushV = _mm512_set1_epi32(static_cast<std::int32_t>(brush));
    for (std::int64_t r = 0; r < rows; ++r)
        _mm512_mask_storeu_epi32(first + r * stride, cover[r], _mm512_mask_blend_epi32(inner[r], penV, brushV));
}
#else
void PaintSmallRows(std::uint32_t* first, std::int64_t stride, const std::uint16_t* cover, const std::uint16_t* inner,
                    std::int64_t rows, std::uint32_t pen, std::uint32_t brush)
{
    PaintSmallRowsOneByOne(first, stride, cover, inner, rows, pen, brush);
}
#endif

void PaintSmallRowsOneByOne(std::uint32_t* first, std::int64_t stride, const std::uint16_t* cover,
                            const std::uint16_t* inner, std::int64_t rows, std::uint32_t pen, std::uint32_t brush)
{
    for (std::int64_t r = 0; r < rows; ++r)
        for (int col = 0; col < kSmallRowsWidth; ++col)
            if ((cover[r] >> col) & 1) first[r * stride + col] = (inner[r] >> col) & 1 ? brush : pen;
}

} // namespace raster
