/*
 * Keeps a 32-bit picture in memory and converts between its pixel format and the program's
 * colours. The pixels lie in one vector, row after row, and the row pointers, the single-pixel
 * read and the owned canvas all serve that same picture.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "facsSteer/Controls.h"

namespace ui {

// Only declared here, so the destructor is defined out of line: a unique_ptr can delete its object
// only where the type is complete.
class SoftCanvas;

// Pixel colour as the screen wants it (0xFFRRGGBB) from a program colour ($00BBGGRR).
constexpr std::uint32_t ToPixel(rtl::TColor c)
{
    // Red and blue change places: $00112233 becomes 0xFF332211.
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Program colour of a pixel.
constexpr rtl::TColor FromPixel(std::uint32_t p)
{
    return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

// A 32-bit bitmap, rows stored top to bottom without padding.
class SoftBitmap : public facsSteer::TBitmap {
public:
    SoftBitmap();
    SoftBitmap(std::int32_t width, std::int32_t height);
    ~SoftBitmap() override;

    std::int32_t Width() const override { return Width_; }
    std::int32_t Height() const override { return Height_; }
    void SetWidth(std::int32_t width) override { Resize(width, Height_); }
    void SetHeight(std::int32_t height) override { Resize(Width_, height); }
    rtl::TCanvas& Canvas() override;
    SoftCanvas& Soft() { return *Canvas_; }

    // Nothing checks y; with a width of 4, row 2 begins at element 8.
    std::uint32_t* Row(std::int32_t y) { return Pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width_); }
    const std::uint32_t* Row(std::int32_t y) const { return Pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width_); }
    std::uint32_t Pixel(std::int32_t x, std::int32_t y) const { return Row(y)[x]; }
    const std::vector<std::uint32_t>& Pixels() const { return Pixels_; }

private:
    void Resize(std::int32_t width, std::int32_t height);

    std::int32_t Width_ = 0;
    std::int32_t Height_ = 0;
    std::vector<std::uint32_t> Pixels_;
    std::unique_ptr<SoftCanvas> Canvas_;
};

} // namespace ui
