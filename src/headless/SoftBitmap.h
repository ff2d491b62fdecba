/*
 * Joins the raster library's pixel buffer to the window module's bitmap interface, so that one
 * object serves both.
 */
#pragma once
#include <cstdint>

#include "facsSteer/Controls.h"
#include "raster/PixelBuffer.h"
#include "raster/SoftCanvas.h"

namespace ui {

using raster::FromPixel;
using raster::ToPixel;

// The window module's bitmap over a picture of the raster library.
class SoftBitmap : public raster::PixelBuffer, public facsSteer::TBitmap {
public:
    using PixelBuffer::PixelBuffer;

    std::int32_t Width() const override { return PixelBuffer::Width(); }
    std::int32_t Height() const override { return PixelBuffer::Height(); }
    // Each setter passes the other dimension on unchanged, so setting both resizes the buffer
    // twice.
    void SetWidth(std::int32_t width) override { Resize(width, Height()); }
    void SetHeight(std::int32_t height) override { Resize(Width(), height); }
    raster::SoftCanvas& Canvas() override { return Soft(); }
};

} // namespace ui
