/*
 * Keeps a picture's storage and its canvas in step: resizing or clearing raises the outside-write
 * count, which tells the canvas that what it recorded of the picture is stale.
 */
#include "PixelBuffer.h"

#include <algorithm>

#include "SoftCanvas.h"

namespace raster {

PixelBuffer::PixelBuffer() : Canvas_(std::make_unique<SoftCanvas>(*this)) {}

PixelBuffer::PixelBuffer(std::int32_t width, std::int32_t height) : PixelBuffer()
{
    Resize(width, height);
}

// Defined here, where SoftCanvas is complete, as the unique_ptr needs.
PixelBuffer::~PixelBuffer() = default;

void PixelBuffer::Resize(std::int32_t width, std::int32_t height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
    const std::int32_t keepW = std::min(width, Width_);
    const std::int32_t keepH = std::min(height, Height_);
    for (std::int32_t y = 0; y < keepH; ++y)
        std::copy_n(CanvasRow(y), keepW, pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
    Pixels_ = std::move(pixels);
    ++OutsideWrites_;
    // CanvasRow finds the old rows by Width_, so the sizes change only after the copy.
    Width_ = width;
    Height_ = height;
}

void PixelBuffer::Clear()
{
    std::fill(Pixels_.begin(), Pixels_.end(), 0xFF000000u);
    ++OutsideWrites_;
    Canvas_ = std::make_unique<SoftCanvas>(*this);
}

} // namespace raster
