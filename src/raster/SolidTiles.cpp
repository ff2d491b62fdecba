/*
 * Keeps, for a band of bitmap rows, a flag per 8 x 8 tile telling whether it holds one pixel value
 * throughout, and running sums of those flags from which a box of tiles can be judged. Begin comes
 * first, since it sets the bitmap and the tile grid that every look reads. After that, painted
 * lines lead to Switch when colour or style changes and to Refresh once enough have gone by, while
 * Look refreshes at once.
 */
#include "SolidTiles.h"

#include <algorithm>

#include "PixelBuffer.h"
#include "TileLook.h"

namespace raster {

namespace {

constexpr std::int64_t kSide = std::int64_t{1} << SolidTiles::kShift;

} // namespace

void SolidTiles::Begin(const PixelBuffer& bitmap, std::int64_t row0, std::int64_t row1, bool lookFirst)
{
    LookFirst_ = lookFirst;
    Bitmap_ = &bitmap;
    Row0_ = row0;
    Row1_ = row1;
    Map_.Width = bitmap.Width();
    Map_.Height = std::max<std::int64_t>(0, row1 - row0);
    // Rounded up, so a width of 20 gives 3 columns, the last only 4 pixels wide.
    Map_.Cols = (Map_.Width + kSide - 1) >> kShift;
    Map_.Rows = (Map_.Height + kSide - 1) >> kShift;
    Pixel_ = 0;
    Stale_ = true;
    SolidCount_ = 0;
    SincePainted_ = 0;
}

void SolidTiles::Switch(const rtl::TLineOp& op, std::uint32_t pen)
{
    // Tiles solid in the old colour may have lost pixels: start over with the new one.
    Pixel_ = op.Style == rtl::TPenStyle::Solid ? pen : 0;
    Stale_ = true;
    SolidCount_ = 0;
    // With LookFirst_ the count starts at 4095, so the line that caused the switch brings it to
    // 4096 and Painted looks straight away.
    SincePainted_ = LookFirst_ ? kLookEvery - 1 : 0;
    LookAfter_ = kLookEvery;
}

const rtl::TSolidMap& SolidTiles::Look(rtl::TColor color)
{
    Pixel_ = ToPixel(color);
    Map_.Color = color;
    // Other drawing may have changed the pixels since the last look, so no earlier flag is kept.
    Stale_ = true;
    Refresh();
    return Map_;
}

void SolidTiles::Refresh()
{
    SincePainted_ = 0;
    const std::int64_t cols = Map_.Cols, rows = Map_.Rows;
    std::vector<std::int32_t>& sums = Map_.Sums;
    const auto tiles = static_cast<std::size_t>(rows * cols);
    if (Stale_) {
        Solid_.assign(tiles, 0);
        Stale_ = false;
    }
    // Witnesses outlive a change of colour or band: each is compared with the current pixel value
    // before use, so an outdated one only costs a full look.
    if (Witness_.size() != tiles) Witness_.assign(tiles, 0);
    const std::int64_t W = Map_.Width;
    const bool wholeTiles = CanLookAtWholeTiles();
    for (std::int64_t r = 0; r < rows; ++r) {
        const std::int64_t y0 = Row0_ + (r << kShift), y1 = std::min(y0 + kSide, Row1_);
        for (std::int64_t c = 0; c < cols; ++c) {
            const auto t = static_cast<std::size_t>(r * cols + c);
            std::uint8_t& solid = Solid_[t];
            if (solid) continue;
            const std::int64_t x0 = c << kShift, x1 = std::min(x0 + kSide, W);
            // Most tiles that were not solid still are not: the pixel that showed it last
            // time, if it still differs, shows it again. (Tile bounds move with the band.)
            std::uint8_t& witness = Witness_[t];
            const std::int64_t wy = y0 + (witness >> kShift), wx = x0 + (witness & (kSide - 1));
            // The bounds come before the read, as a witness from a full tile can lie outside a
            // cut-off edge tile.
            if (wy < y1 && wx < x1 && Bitmap_->Row(static_cast<std::int32_t>(wy))[wx] != Pixel_) continue;
            // FirstOtherPixel reads 8 full rows of 8 pixels, so tiles cut off by the band or
            // bitmap edge take the loop below.
            if (wholeTiles && x1 - x0 == kSide && y1 - y0 == kSide) {
                const int other = FirstOtherPixel(Bitmap_->Row(static_cast<std::int32_t>(y0)) + x0, W, Pixel_);
                if (other >= 0) witness = static_cast<std::uint8_t>(other);
                solid = static_cast<std::uint8_t>(other < 0 ? 1 : 0);
                continue;
            }
            bool all = true;
            for (std::int64_t y = y0; y < y1 && all; ++y) {
                const std::uint32_t* row = Bitmap_->Row(static_cast<std::int32_t>(y));
                std::uint32_t differs = 0;
                for (std::int64_t x = x0; x < x1; ++x) differs |= row[x] ^ Pixel_;
                all = differs == 0;
                if (all) continue;
                // Needs no bound: a nonzero differs proves that this row holds another pixel.
                std::int64_t x = x0;
                while (row[x] == Pixel_) ++x;
                // Row 2, column 5 is stored as 21; the largest value is 63.
                witness = static_cast<std::uint8_t>(((y - y0) << kShift) | (x - x0));
            }
            solid = all ? 1 : 0;
        }
    }
    // An extra zero row and column spare the edges a special case, and keep sums.back() valid for
    // an empty band. Flags 1 0 1 above 0 1 1 give sums 1 1 2 and 1 2 4.
    const std::int64_t w = cols + 1;
    sums.assign(static_cast<std::size_t>((rows + 1) * w), 0);
    for (std::int64_t r = 0; r < rows; ++r) {
        std::int32_t rowSum = 0;
        for (std::int64_t c = 0; c < cols; ++c) {
            rowSum += Solid_[static_cast<std::size_t>(r * cols + c)];
            sums[static_cast<std::size_t>((r + 1) * w + c + 1)] =
                sums[static_cast<std::size_t>(r * w + c + 1)] + rowSum;
        }
    }
    // Looks that find little are spaced out: early in a run of lines nothing is full yet.
    const std::int64_t found = sums.back() - SolidCount_;
    // Of 10,000 tiles, 157 more must be solid to keep the wait at 4096 lines; otherwise it
    // doubles, up to 65,536.
    LookAfter_ = found * 64 >= rows * cols ? kLookEvery : std::min(2 * LookAfter_, 16 * kLookEvery);
    SolidCount_ = sums.back();
}

} // namespace raster
