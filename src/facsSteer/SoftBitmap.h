#pragma once
#include <cstdint>

#include "Controls.h"
#include "raster/PixelBuffer.h"
#include "raster/SoftCanvas.h"

namespace facsSteer {

// The bitmap of the world and of the front ends: a picture of the raster library.
class SoftBitmap : public raster::PixelBuffer, public TBitmap {
public:
    using PixelBuffer::PixelBuffer;

    std::int32_t Width() const override { return PixelBuffer::Width(); }
    std::int32_t Height() const override { return PixelBuffer::Height(); }
    void SetWidth(std::int32_t width) override { Resize(width, Height()); }
    void SetHeight(std::int32_t height) override { Resize(Width(), height); }
    raster::SoftCanvas& Canvas() override { return Soft(); }
};

} // namespace facsSteer
