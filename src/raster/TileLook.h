#pragma once
#include <cstdint>

namespace raster {

// Whether this build and processor can look at a whole 8 x 8 tile at once (AVX2).
bool CanLookAtWholeTiles();
// The first pixel, row by row, of the 8 x 8 tile whose top left pixel is `first` (rows
// `stride` pixels apart) that is not `pixel`: its row << 3 | column, or -1 where every pixel
// is `pixel`. Only where CanLookAtWholeTiles says yes.
int FirstOtherPixel(const std::uint32_t* first, std::int64_t stride, std::uint32_t pixel);
// The same, pixel by pixel, on any processor (what FirstOtherPixel is without the vector units).
int FirstOtherPixelOneByOne(const std::uint32_t* first, std::int64_t stride, std::uint32_t pixel);

} // namespace raster
