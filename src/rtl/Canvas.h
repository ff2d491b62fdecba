#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace rtl {

// A colour as the program names it: $00BBGGRR.
using TColor = std::uint32_t;

namespace clr {
constexpr TColor Black = 0x000000;
constexpr TColor Red = 0x0000FF;
constexpr TColor Blue = 0xFF0000;
constexpr TColor Yellow = 0x00FFFF;
constexpr TColor Green = 0x008000;
constexpr TColor Maroon = 0x000080;
constexpr TColor Navy = 0x800000;
constexpr TColor Olive = 0x008080;
constexpr TColor Silver = 0xC0C0C0;
constexpr TColor White = 0xFFFFFF;
} // namespace clr

enum class TPenStyle { Solid, Dot };
enum class TBrushStyle { Solid, Clear };

// One line of a batch: pen colour and style, then MoveTo(X0, Y0), LineTo(X1, Y1).
struct TLineOp {
    std::int32_t X0, Y0, X1, Y1;
    TColor Pen;
    TPenStyle Style;
};

// One ellipse of a batch: pen and brush, then Ellipse(X1, Y1, X2, Y2).
struct TEllipseOp {
    std::int32_t X1, Y1, X2, Y2;
    TColor Pen;
    TPenStyle PenStyle;
    TColor Brush;
    TBrushStyle BrushStyle;
};

struct TSolidMap;

// A drawing surface with a pen and a brush. Settings stay as set until set again;
// no drawing operation restores them.
class TCanvas {
public:
    virtual ~TCanvas() = default;

    virtual void SetPenColor(TColor color) = 0;
    virtual void SetPenWidth(std::int32_t width) = 0;
    virtual void SetPenStyle(TPenStyle style) = 0;
    // Also makes a clear brush solid.
    virtual void SetBrushColor(TColor color) = 0;
    virtual void SetBrushStyle(TBrushStyle style) = 0;

    virtual TColor PenColor() const = 0;
    virtual std::int32_t PenWidth() const = 0;
    virtual TPenStyle PenStyle() const = 0;
    virtual TColor BrushColor() const = 0;
    virtual TBrushStyle BrushStyle() const = 0;
    // The current position, where the next LineTo starts.
    virtual std::int32_t PenX() const = 0;
    virtual std::int32_t PenY() const = 0;

    // Fill the box from (x1, y1) up to but not including (x2, y2) with the brush,
    // outline it with the pen.
    virtual void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) = 0;
    // The ellipse inscribed in that box, filled and outlined the same way.
    virtual void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) = 0;
    virtual void MoveTo(std::int32_t x, std::int32_t y) = 0;
    // A line from the current position up to but not including (x, y), which becomes current.
    virtual void LineTo(std::int32_t x, std::int32_t y) = 0;
    // The lines in order, each as SetPenColor, SetPenStyle, MoveTo and LineTo would draw it;
    // the same pixels and the same settings afterwards. A canvas may draw them faster, on up
    // to `workers` workers.
    virtual void DrawLines(std::span<const TLineOp> lines, [[maybe_unused]] int workers = 1)
    {
        for (const TLineOp& l : lines) {
            SetPenColor(l.Pen);
            SetPenStyle(l.Style);
            MoveTo(l.X0, l.Y0);
            LineTo(l.X1, l.Y1);
        }
    }
    // The batches in order, each as DrawLines would draw it: one call for lines gathered in
    // several pieces. Calls of one `slot` draw alike batches from frame to frame (the same
    // part of a picture), so a canvas may share their work among its workers as it learnt from
    // the slot's earlier calls.
    virtual void DrawLineBatches(std::span<const std::span<const TLineOp>> batches, int workers = 1,
                                 [[maybe_unused]] std::size_t slot = 0)
    {
        for (const std::span<const TLineOp> lines : batches) DrawLines(lines, workers);
    }
    // The ellipses in order, each as setting its pen and brush and Ellipse would draw it;
    // the same pixels and the same settings afterwards. A canvas may draw them faster, on up
    // to `workers` workers.
    virtual void DrawEllipses(std::span<const TEllipseOp> ellipses, [[maybe_unused]] int workers = 1)
    {
        for (const TEllipseOp& e : ellipses) {
            SetPenColor(e.Pen);
            SetPenStyle(e.PenStyle);
            SetBrushColor(e.Brush);
            SetBrushStyle(e.BrushStyle);
            Ellipse(e.X1, e.Y1, e.X2, e.Y2);
        }
    }
    // For a caller that can pass over lines which would change nothing: where the pixels as
    // they stand are wholly of colour c (TSolidMap), valid until the next look; null when
    // the canvas cannot tell.
    virtual const TSolidMap* LookForSolid([[maybe_unused]] TColor c) { return nullptr; }
    // Plain copy of a w x h block of `source` at (sx, sy) to (dx, dy) here.
    virtual void CopyRect(std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h, const TCanvas& source,
                          std::int32_t sx, std::int32_t sy) = 0;
};

// Every drawing setting of a canvas: what its next operations draw with.
struct TCanvasSettings {
    TColor Pen = 0, Brush = 0;
    std::int32_t PenWidth = 1, PenX = 0, PenY = 0;
    TPenStyle PenStyle = TPenStyle::Solid;
    TBrushStyle BrushStyle = TBrushStyle::Solid;
    bool operator==(const TCanvasSettings&) const = default;
};
inline TCanvasSettings SettingsOf(const TCanvas& c)
{
    return {c.PenColor(), c.BrushColor(), c.PenWidth(), c.PenX(), c.PenY(), c.PenStyle(), c.BrushStyle()};
}
// The brush colour goes first: it also makes a clear brush solid.
inline void ApplySettings(const TCanvasSettings& s, TCanvas& c)
{
    c.SetPenColor(s.Pen);
    c.SetPenWidth(s.PenWidth);
    c.SetPenStyle(s.PenStyle);
    c.SetBrushColor(s.Brush);
    c.SetBrushStyle(s.BrushStyle);
    c.MoveTo(s.PenX, s.PenY);
}

} // namespace rtl
