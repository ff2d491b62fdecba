#pragma once
#include <cstdint>

namespace raster {

// The widest box whose rows PaintSmallRows paints, one store a row.
constexpr std::int64_t kSmallRowsWidth = 16;

// Whether this build and processor can paint a small box's rows sixteen pixels at a time
// (AVX-512F).
bool CanPaintSmallRows();
// Paints `rows` rows of a box at most kSmallRowsWidth pixels wide whose top left pixel is
// `first`, rows `stride` pixels apart: in row r the columns whose bits are set in cover[r],
// with `brush` where inner[r] has the bit too and `pen` elsewhere. Each row's store reaches
// kSmallRowsWidth pixels from its first but touches only the covered ones. Only where
// CanPaintSmallRows says yes.
void PaintSmallRows(std::uint32_t* first, std::int64_t stride, const std::uint16_t* cover, const std::uint16_t* inner,
                    std::int64_t rows, std::uint32_t pen, std::uint32_t brush);
// The same, pixel by pixel, on any processor.
void PaintSmallRowsOneByOne(std::uint32_t* first, std::int64_t stride, const std::uint16_t* cover,
                            const std::uint16_t* inner, std::int64_t rows, std::uint32_t pen, std::uint32_t brush);

} // namespace raster
