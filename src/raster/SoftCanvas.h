#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "BandSplit.h"
#include "SolidTiles.h"
#include "rtl/Canvas.h"

namespace raster {

class PixelBuffer;

// A canvas over a PixelBuffer, with its own pen, brush and current position.
//
// Raster rules, as a Windows user knows them:
// - Boxes are normalised (corners in any order); a box with no width or no height draws
//   nothing. Outlines are one pixel wide whatever the pen width, inside the box.
// - An ellipse covers the pixels whose centres lie inside the ellipse inscribed in the
//   box; its outline is every covered pixel with an uncovered 4-neighbour.
// - A dotted pen is 3 pixels on, 3 off. Along a line the pattern starts at its first
//   pixel; along a box or ellipse outline it runs by x on the flat parts and by y on
//   the steep parts, counted from the box's left or top edge.
// - LineTo draws from the current position up to but not including the end point.
// Every shape is clipped before its loops, so its cost follows its visible part only.
class SoftCanvas : public rtl::TCanvas {
public:
    explicit SoftCanvas(PixelBuffer& bitmap);

    void SetPenColor(rtl::TColor color) override;
    void SetPenWidth(std::int32_t width) override { PenWidth_ = width; }
    void SetPenStyle(rtl::TPenStyle style) override { PenStyle_ = style; }
    void SetBrushColor(rtl::TColor color) override;
    void SetBrushStyle(rtl::TBrushStyle style) override { BrushStyle_ = style; }

    rtl::TColor PenColor() const override { return PenColor_; }
    std::int32_t PenWidth() const override { return PenWidth_; }
    rtl::TPenStyle PenStyle() const override { return PenStyle_; }
    rtl::TColor BrushColor() const override { return BrushColor_; }
    rtl::TBrushStyle BrushStyle() const override { return BrushStyle_; }

    void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void MoveTo(std::int32_t x, std::int32_t y) override;
    void LineTo(std::int32_t x, std::int32_t y) override;
    void CopyRect(std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h, const rtl::TCanvas& source,
                  std::int32_t sx, std::int32_t sy) override;
    void DrawLines(std::span<const rtl::TLineOp> lines, int workers = 1) override;
    void DrawLineBatches(std::span<const std::span<const rtl::TLineOp>> batches, int workers = 1,
                         std::size_t slot = 0) override;
    void DrawEllipses(std::span<const rtl::TEllipseOp> ellipses, int workers = 1) override;
    const rtl::TSolidMap* LookForSolid(rtl::TColor c) override;

    PixelBuffer& Bitmap() const { return Bitmap_; }
    // Solid lines sixteen steps at a time where the processor can (the default), or one at a
    // time; both give the same pixels.
    void SetSixteenSteps(bool on);
    bool SixteenSteps() const { return SixteenSteps_; }
    // Rows of small filled discs one store each where the processor can (the default), or
    // pixel by pixel; both give the same pixels.
    void SetSmallRows(bool on);
    bool SmallRows() const { return SmallRows_; }
    std::int32_t PenX() const override { return PenX_; }
    std::int32_t PenY() const override { return PenY_; }
    // Called after each drawing operation (not after CopyRect), e.g. to repaint a window.
    std::function<void()> OnChange;

private:
    // A line's pixels in rows band0 .. band1 - 1: pen colour, or in a dotted pen's gaps the
    // brush colour or nothing.
    void DrawLineRows(const rtl::TLineOp& op, std::int64_t band0, std::int64_t band1);
    // The same for a solid line up to 1,024 steps long with both ends in the rows and the
    // bitmap, which needs no clipping; false, and nothing drawn, for any other line.
    bool DrawInnerSolidLine(const rtl::TLineOp& op, std::uint32_t pen, std::int64_t band0, std::int64_t band1);
    // Pen and brush as pixel values.
    struct Paint {
        std::uint32_t pen, brush;
        rtl::TPenStyle penStyle;
        rtl::TBrushStyle brushStyle;
    };
    Paint CurrentPaint() const { return {PenPixel_, BrushPixel_, PenStyle_, BrushStyle_}; }
    // Row starts and interiors of the last ellipse size drawn, relative to the box.
    struct SpanCache {
        std::vector<std::int32_t> rowStart;
        std::vector<std::pair<std::int32_t, std::int32_t>> interior; // first and last, empty when first > last
        // For boxes up to kSmallRowsWidth wide: each row's covered columns and interior as bits.
        std::vector<std::uint16_t> cover, inner;
        std::int64_t w = -1, h = -1;
    };
    static void FillSpanCache(SpanCache& cache, std::int64_t w, std::int64_t h);
    // An ellipse's pixels in rows band0 .. band1 - 1.
    void EllipseRows(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, const Paint& paint,
                     std::int64_t band0, std::int64_t band1, SpanCache& cache);
    // One outline pixel: pen colour, or in a dotted pen's gap the brush colour or nothing.
    static void PenPixel(const Paint& paint, std::uint32_t* p, std::int64_t phase);
    static void PenRun(const Paint& paint, std::uint32_t* row, std::int64_t xa, std::int64_t xb,
                       std::int64_t phaseOrigin);
    void Changed() const
    {
        if (OnChange) OnChange();
    }
    // Since the bitmap was last filled whole with one colour: which tiles of kFillTile x
    // kFillTile pixels the canvas has written. Filling it whole with that colour again then
    // repaints just those. Forgotten when the pixels were written past the canvas, and given
    // up when most tiles were written (a crowded picture gains nothing from it).
    struct FillMemory {
        bool known = false;
        std::uint32_t pixel = 0;
        std::uint64_t outsideWrites = 0;
        std::int64_t cols = 0, rows = 0, written = 0;
        std::vector<std::uint8_t> tiles;
        std::vector<std::int32_t> dirtyCols; // of one row of tiles, while repainting
    };
    // The whole bitmap in one pixel value.
    void FillWhole(std::uint32_t pixel);
    // Tiles about to be written: the box [x0, x1] x [y0, y1], and a line's pixels.
    void MarkBox(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
    void MarkLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
    // Whether the canvas still follows what it writes since the last fill.
    bool Following();
    void MarkTiles(std::int64_t tx0, std::int64_t tx1, std::int64_t ty0, std::int64_t ty1);
    void GiveUpWhenCrowded();

    PixelBuffer& Bitmap_;
    bool SixteenSteps_;
    bool SmallRows_;
    rtl::TColor PenColor_ = rtl::clr::Black;
    std::uint32_t PenPixel_ = 0xFF000000u;
    std::int32_t PenWidth_ = 1;
    rtl::TPenStyle PenStyle_ = rtl::TPenStyle::Solid;
    rtl::TColor BrushColor_ = rtl::clr::White;
    std::uint32_t BrushPixel_ = 0xFFFFFFFFu;
    rtl::TBrushStyle BrushStyle_ = rtl::TBrushStyle::Solid;
    std::int32_t PenX_ = 0;
    std::int32_t PenY_ = 0;
    SpanCache SpanCache_;
    std::vector<SpanCache> BandCaches_; // one per worker of DrawEllipses
    // One per worker of DrawLines, kept for their storage.
    std::vector<SolidTiles> Tiles_;
    SolidTiles Looked_; // the whole bitmap at the last LookForSolid
    // The workers' rows for lines, by slot, each balanced over its batches.
    std::vector<BandSplit> LineBands_;
    FillMemory Fill_;
};

} // namespace raster
