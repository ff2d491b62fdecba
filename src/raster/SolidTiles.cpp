#include "SolidTiles.h"

#include <algorithm>

#include "PixelBuffer.h"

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
    Width_ = bitmap.Width();
    Cols_ = (Width_ + kSide - 1) >> kShift;
    Rows_ = std::max<std::int64_t>(0, row1 - row0 + kSide - 1) >> kShift;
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
    SincePainted_ = LookFirst_ ? kLookEvery - 1 : 0;
    LookAfter_ = kLookEvery;
}

void SolidTiles::Refresh()
{
    SincePainted_ = 0;
    const auto tiles = static_cast<std::size_t>(Rows_ * Cols_);
    if (Stale_) {
        Solid_.assign(tiles, 0);
        Stale_ = false;
    }
    const std::int64_t W = Width_;
    for (std::int64_t r = 0; r < Rows_; ++r) {
        const std::int64_t y0 = Row0_ + (r << kShift), y1 = std::min(y0 + kSide, Row1_);
        for (std::int64_t c = 0; c < Cols_; ++c) {
            std::uint8_t& solid = Solid_[static_cast<std::size_t>(r * Cols_ + c)];
            if (solid) continue;
            const std::int64_t x0 = c << kShift, x1 = std::min(x0 + kSide, W);
            bool all = true;
            for (std::int64_t y = y0; y < y1 && all; ++y) {
                const std::uint32_t* row = Bitmap_->Row(static_cast<std::int32_t>(y));
                std::uint32_t differs = 0;
                for (std::int64_t x = x0; x < x1; ++x) differs |= row[x] ^ Pixel_;
                all = differs == 0;
            }
            solid = all ? 1 : 0;
        }
    }
    const std::int64_t w = Cols_ + 1;
    Sums_.assign(static_cast<std::size_t>((Rows_ + 1) * w), 0);
    for (std::int64_t r = 0; r < Rows_; ++r) {
        std::int32_t rowSum = 0;
        for (std::int64_t c = 0; c < Cols_; ++c) {
            rowSum += Solid_[static_cast<std::size_t>(r * Cols_ + c)];
            Sums_[static_cast<std::size_t>((r + 1) * w + c + 1)] =
                Sums_[static_cast<std::size_t>(r * w + c + 1)] + rowSum;
        }
    }
    // Looks that find little are spaced out: early in a run of lines nothing is full yet.
    const std::int64_t found = Sums_.back() - SolidCount_;
    LookAfter_ = found * 64 >= Rows_ * Cols_ ? kLookEvery : std::min(2 * LookAfter_, 16 * kLookEvery);
    SolidCount_ = Sums_.back();
}

} // namespace raster
