#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "rtl/Branchless.h"
#include "rtl/Canvas.h"
#include "rtl/SolidMap.h"

namespace raster {

class PixelBuffer;

// Which 8 x 8 tiles of a band of rows lie wholly in one colour. A solid line of that colour
// whose box holds only such tiles changes no pixel, so it can be passed over: a long run of
// lines of one colour that covers the plate many times over (the pair lines of a crowded
// plate) paints only until its region is full. Tiles known to be solid stay solid while only
// solid lines of their colour are painted; any other line forgets them.
class SolidTiles {
public:
    static constexpr std::int64_t kShift = rtl::TSolidMap::kShift; // tiles of 8 x 8 pixels

    // Starts over on rows [row0, row1) of `bitmap`, nothing known. With `lookFirst` the
    // pixels are looked at after the first line of each colour (worth it for long runs of
    // lines, which may start on a band already full), else only after many lines.
    void Begin(const PixelBuffer& bitmap, std::int64_t row0, std::int64_t row1, bool lookFirst);
    // Whether painting `op` with pixel value `pen` would leave every pixel of the band as it is.
    bool Unchanged(const rtl::TLineOp& op, std::uint32_t pen) const
    {
        if (pen != Pixel_ || SolidCount_ == 0 || op.Style != rtl::TPenStyle::Solid) return false;
        // A line's pixels lie in the box of its two ends.
        return Map_.Box(rtl::Lo(op.X0, op.X1), rtl::Lo(op.Y0, op.Y1) - Row0_, rtl::Hi(op.X0, op.X1),
                        rtl::Hi(op.Y0, op.Y1) - Row0_);
    }
    // Looks at the pixels for the tiles wholly of `color`, as they stand; the map holds them
    // until the next look or line painted.
    const rtl::TSolidMap& Look(rtl::TColor color);
    // To be told of every line painted into the band.
    void Painted(const rtl::TLineOp& op, std::uint32_t pen)
    {
        if (pen != Pixel_ || op.Style != rtl::TPenStyle::Solid) Switch(op, pen);
        if (Pixel_ != 0 && ++SincePainted_ >= LookAfter_) Refresh();
    }

private:
    // Painted lines between two looks at the pixels: a look costs about as much as painting
    // a few hundred lines, and a crowd's lines fill few new tiles in between (looks twice as
    // often made the crowded worlds' bond lines slower).
    static constexpr std::int64_t kLookEvery = 4096;

    void Switch(const rtl::TLineOp& op, std::uint32_t pen);
    void Refresh();

    const PixelBuffer* Bitmap_ = nullptr;
    std::int64_t Row0_ = 0, Row1_ = 0;
    // The band's tiles (its rows counted from Row0_), and those solid above and left of each
    // tile corner.
    rtl::TSolidMap Map_;
    std::uint32_t Pixel_ = 0; // colour of the tiles known solid; 0 (no pixel value): none
    bool LookFirst_ = false;
    bool Stale_ = true; // Solid_ belongs to an earlier colour
    std::int64_t SolidCount_ = 0;
    std::int64_t SincePainted_ = 0; // lines painted since the last look at the pixels
    std::int64_t LookAfter_ = kLookEvery;
    std::vector<std::uint8_t> Solid_;
    // By tile, a pixel (row << kShift | column, in the tile) that differed at the last look.
    std::vector<std::uint8_t> Witness_;
};

} // namespace raster
