#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/Canvas.h"

namespace raster {

class SoftCanvas;

// Pixel colour as the screen wants it (0xFFRRGGBB) from a program colour ($00BBGGRR).
constexpr std::uint32_t ToPixel(rtl::TColor c)
{
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Program colour of a pixel.
constexpr rtl::TColor FromPixel(std::uint32_t p)
{
    return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

// A 32-bit picture, rows stored top to bottom without padding, with the canvas that draws on it.
class PixelBuffer {
public:
    PixelBuffer();
    PixelBuffer(std::int32_t width, std::int32_t height);
    ~PixelBuffer();
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    std::int32_t Width() const { return Width_; }
    std::int32_t Height() const { return Height_; }
    // Keeps the pixels that still fit; new pixels are black. Negative sizes count as 0.
    void Resize(std::int32_t width, std::int32_t height);
    // As new at the same size: every pixel black, a canvas with its first settings.
    void Clear();
    SoftCanvas& Soft() { return *Canvas_; }

    // Writing pixels here, past the canvas, is counted: the canvas then forgets what it knew
    // of the picture.
    std::uint32_t* Row(std::int32_t y)
    {
        ++OutsideWrites_;
        return CanvasRow(y);
    }
    const std::uint32_t* Row(std::int32_t y) const
    {
        return Pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width_);
    }
    std::uint32_t Pixel(std::int32_t x, std::int32_t y) const { return Row(y)[x]; }
    const std::vector<std::uint32_t>& Pixels() const { return Pixels_; }
    // Times the pixels were handed out for writing, or resized, other than to the canvas.
    std::uint64_t OutsideWrites() const { return OutsideWrites_; }

private:
    friend class SoftCanvas;
    std::uint32_t* CanvasRow(std::int32_t y)
    {
        return Pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width_);
    }

    std::uint64_t OutsideWrites_ = 0;
    std::int32_t Width_ = 0;
    std::int32_t Height_ = 0;
    std::vector<std::uint32_t> Pixels_;
    std::unique_ptr<SoftCanvas> Canvas_;
};

} // namespace raster
