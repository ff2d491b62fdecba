#include "SoftCanvas.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <tuple>

#include "LineStepsVector.h"
#include "PixelBuffer.h"
#include "SmallRows.h"
#include "rtl/Branchless.h"
#include "rtl/Int128.h"
#include "rtl/Jobs.h"

namespace raster {

using rtl::Hi;
using rtl::Lo;
using rtl::Pick;

namespace {

using i64 = std::int64_t;
using i128 = rtl::Int128;

i64 FloorDiv(i128 a, i128 b) // b > 0
{
    i128 q = a / b;
    if (a % b != 0 && a < 0) --q;
    return static_cast<i64>(q);
}

i64 CeilDiv(i128 a, i128 b) // b > 0
{
    i128 q = a / b;
    if (a % b != 0 && a > 0) ++q;
    return static_cast<i64>(q);
}

// Boxes with sides up to this size are rasterised in exact integer arithmetic;
// larger ones (never drawn by the program) in doubles.
constexpr i64 kExactSide = i64{1} << 24;
constexpr i64 kSmallSide = i64{1} << 15;
constexpr i64 kCachedRows = 4096;
// The tiles the canvas keeps track of since a fill of the whole bitmap, and the longest line
// it follows; a longer one makes it forget.
constexpr i64 kFillTile = 8;
constexpr i64 kLongestMarkedLine = 4096;

// The pixel rows of an ellipse inscribed in the box [l, l+w) x [t, t+h).
struct EllipseBox {
    i64 l, t, w, h;
    const std::vector<std::int32_t>* rowStart = nullptr; // kmin per row, or -1 for an empty row

    bool Exact() const { return w <= kExactSide && h <= kExactSide; }

    // Doubled offset of row y's centre from the box centre.
    i64 V(i64 y) const { return 2 * y + 1 - (2 * t + h); }
    i64 U(i64 x) const { return 2 * x + 1 - (2 * l + w); }

    // Covered pixels of row y as [L, R]; false when none.
    bool Span(i64 y, i64& L, i64& R) const
    {
        if (y < t || y >= t + h) return false;
        if (rowStart != nullptr) {
            const std::int32_t kmin = (*rowStart)[static_cast<std::size_t>(y - t)];
            if (kmin < 0) return false;
            L = l + kmin;
            R = l + w - 1 - kmin;
            return true;
        }
        const i64 v = V(y);
        i64 umax;
        if (w < kSmallSide && h < kSmallSide) {
            // The same in 64 bits, for the common small boxes.
            const i64 h2 = h * h;
            const i64 m = w * w * (h2 - v * v) / h2;
            umax = static_cast<i64>(std::sqrt(static_cast<double>(m)));
            while (umax > 0 && umax * umax > m) --umax;
            while ((umax + 1) * (umax + 1) <= m) ++umax;
        } else if (Exact()) {
            const auto h2 = static_cast<i128>(h) * h;
            const i128 n = static_cast<i128>(w) * w * (h2 - static_cast<i128>(v) * v);
            const auto m = static_cast<i64>(n / h2); // largest u with u*u <= m
            umax = static_cast<i64>(std::sqrt(static_cast<double>(m)));
            while (umax > 0 && umax * umax > m) --umax;
            while ((umax + 1) * (umax + 1) <= m) ++umax;
        } else {
            // Only a box wider or higher than 2^24 comes here, which the program never draws (its
            // largest ellipses are range rings a few hundred pixels across).
            const double r = static_cast<double>(v) / static_cast<double>(h);
            umax = static_cast<i64>(
                std::floor(std::sqrt(static_cast<double>(w) * static_cast<double>(w) * (1.0 - r * r))));
        }
        const i64 kmin = CeilDiv(static_cast<i128>(w) - 1 - umax, 2);
        if (2 * kmin > w - 1) return false;
        L = l + kmin;
        R = l + w - 1 - kmin;
        return true;
    }

    // Flat part of the outline (dots counted by x) rather than steep (by y).
    bool Flat(i64 x, i64 y) const
    {
        const i64 u = std::abs(U(x));
        const i64 v = std::abs(V(y));
        // Below 2^33 times 2^64 for any box of 32-bit corners.
        return static_cast<i128>(v) * w * w >= static_cast<i128>(u) * h * h;
    }
};

} // namespace

void SoftCanvas::SetPenColor(rtl::TColor color)
{
    PenColor_ = color;
    PenPixel_ = ToPixel(color);
}

void SoftCanvas::SetBrushColor(rtl::TColor color)
{
    BrushColor_ = color;
    BrushPixel_ = ToPixel(color);
    BrushStyle_ = rtl::TBrushStyle::Solid;
}

void SoftCanvas::PenPixel(const Paint& paint, std::uint32_t* p, std::int64_t phase)
{
    if (paint.penStyle == rtl::TPenStyle::Solid || ((phase % 6) + 6) % 6 < 3)
        *p = paint.pen;
    else if (paint.brushStyle == rtl::TBrushStyle::Solid)
        *p = paint.brush;
}

void SoftCanvas::PenRun(const Paint& paint, std::uint32_t* row, std::int64_t xa, std::int64_t xb,
                        std::int64_t phaseOrigin)
{
    if (xa > xb) return;
    if (paint.penStyle == rtl::TPenStyle::Solid) {
        std::fill(row + xa, row + xb + 1, paint.pen);
        return;
    }
    for (i64 x = xa; x <= xb; ++x) PenPixel(paint, row + x, x - phaseOrigin);
}

void SoftCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    const i64 l = std::min(x1, x2), r = i64{std::max(x1, x2)} - 1;
    const i64 t = std::min(y1, y2), b = i64{std::max(y1, y2)} - 1;
    const i64 W = Bitmap_.Width(), H = Bitmap_.Height();
    const i64 cl = std::max<i64>(l, 0), cr = std::min(r, W - 1);
    const i64 ct = std::max<i64>(t, 0), cb = std::min(b, H - 1);
    if (r < l || b < t || cl > cr || ct > cb) {
        Changed();
        return;
    }
    const Paint paint = CurrentPaint();
    const bool solidBrush = paint.brushStyle == rtl::TBrushStyle::Solid;
    const bool uniform = solidBrush && paint.pen == paint.brush;
    if (uniform && cl == 0 && ct == 0 && cr == W - 1 && cb == H - 1) {
        FillWhole(paint.brush);
        Changed();
        return;
    }
    MarkBox(cl, ct, cr, cb);
    for (i64 y = ct; y <= cb; ++y) {
        std::uint32_t* row = Bitmap_.CanvasRow(static_cast<std::int32_t>(y));
        if (uniform) {
            std::fill(row + cl, row + cr + 1, paint.brush);
        } else if (y == t || y == b) {
            PenRun(paint, row, cl, cr, l);
        } else {
            if (l == cl) PenPixel(paint, row + l, y - t);
            if (r == cr && r != l) PenPixel(paint, row + r, y - t);
            if (solidBrush) {
                const i64 fa = std::max(l + 1, cl), fb = std::min(r - 1, cr);
                if (fa <= fb) std::fill(row + fa, row + fb + 1, paint.brush);
            }
        }
    }
    Changed();
}

void SoftCanvas::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    MarkBox(std::min(x1, x2), std::min(y1, y2), i64{std::max(x1, x2)} - 1, i64{std::max(y1, y2)} - 1);
    EllipseRows(x1, y1, x2, y2, CurrentPaint(), 0, Bitmap_.Height(), SpanCache_);
    Changed();
}

void SoftCanvas::FillSpanCache(SpanCache& cache, std::int64_t w, std::int64_t h)
{
    const auto rows = static_cast<std::size_t>(h);
    cache.rowStart.assign(rows, -1);
    cache.interior.assign(rows, {0, -1});
    const EllipseBox at0{0, 0, w, h};
    std::vector<std::pair<i64, i64>> span(rows + 2, {0, -1}); // row r at r + 1; none above and below
    for (std::size_t r = 0; r < rows; ++r) {
        i64 L, R;
        if (!at0.Span(static_cast<i64>(r), L, R)) continue;
        cache.rowStart[r] = static_cast<std::int32_t>(L);
        span[r + 1] = {L, R};
    }
    // Interior: covered with all four neighbours covered.
    for (std::size_t r = 0; r < rows; ++r) {
        const auto [L, R] = span[r + 1];
        const auto [La, Ra] = span[r];
        const auto [Lb, Rb] = span[r + 2];
        if (L > R || La > Ra || Lb > Rb) continue;
        cache.interior[r] = {static_cast<std::int32_t>(std::max({L + 1, La, Lb})),
                             static_cast<std::int32_t>(std::min({R - 1, Ra, Rb}))};
    }
    cache.cover.assign(rows, 0);
    cache.inner.assign(rows, 0);
    const auto bits = [](i64 first, i64 last) {
        return first > last ? std::uint16_t{0} : static_cast<std::uint16_t>(((2u << last) - 1) & ~((1u << first) - 1));
    };
    if (w <= kSmallRowsWidth)
        for (std::size_t r = 0; r < rows; ++r) {
            const std::int32_t k = cache.rowStart[r];
            if (k < 0) continue;
            cache.cover[r] = bits(k, w - 1 - k);
            cache.inner[r] = bits(cache.interior[r].first, cache.interior[r].second);
        }
    cache.w = w;
    cache.h = h;
}

void SoftCanvas::EllipseRows(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, const Paint& paint,
                             std::int64_t band0, std::int64_t band1, SpanCache& cache)
{
    const i64 l = std::min(x1, x2), t = std::min(y1, y2);
    EllipseBox e{l, t, i64{std::max(x1, x2)} - l, i64{std::max(y1, y2)} - t};
    const i64 W = Bitmap_.Width();
    if (e.w == 0 || e.h == 0) return;
    const i64 yStart = std::max<i64>(t, band0);
    const i64 yEnd = std::min(t + e.h - 1, band1 - 1);
    if (yStart > yEnd) return;
    // The rows of a box depend on its size only; the program draws few sizes over and over.
    if (e.h <= kCachedRows && e.w < kSmallSide) {
        if (cache.w != e.w || cache.h != e.h) FillSpanCache(cache, e.w, e.h);
        e.rowStart = &cache.rowStart;
        if (paint.penStyle == rtl::TPenStyle::Solid && paint.brushStyle == rtl::TBrushStyle::Solid) {
            // A small disc wholly across the bitmap: a store a row, each reaching no further
            // than the bitmap's last pixel.
            if (SmallRows_ && e.w <= kSmallRowsWidth && l >= 0 && l + e.w <= W &&
                yEnd * W + l + kSmallRowsWidth <= W * i64{Bitmap_.Height()}) {
                const auto r0 = static_cast<std::size_t>(yStart - t);
                PaintSmallRows(Bitmap_.CanvasRow(static_cast<std::int32_t>(yStart)) + l, W, cache.cover.data() + r0,
                               cache.inner.data() + r0, yEnd - yStart + 1, paint.pen, paint.brush);
                return;
            }
            // A filled disc: each covered pixel is pen or brush, as its row's interior says.
            for (i64 y = yStart; y <= yEnd; ++y) {
                const auto r = static_cast<std::size_t>(y - t);
                const std::int32_t k = cache.rowStart[r];
                if (k < 0) continue;
                const i64 cl = std::max<i64>(l + k, 0), cr = std::min(l + e.w - 1 - k, W - 1);
                // Offsets within the visible run, in 32 bits so that the compiler tests four at once.
                const auto n = static_cast<std::int32_t>(cr - cl + 1);
                const auto [first, last] = cache.interior[r];
                const auto ia = first <= last ? static_cast<std::int32_t>(l + first - cl) : n; // none: past the run
                const auto inner = first <= last ? static_cast<std::uint32_t>(last - first) : 0u;
                std::uint32_t* run = Bitmap_.CanvasRow(static_cast<std::int32_t>(y)) + cl;
                for (std::int32_t j = 0; j < n; ++j)
                    run[j] = static_cast<std::uint32_t>(j - ia) <= inner ? paint.brush : paint.pen;
            }
            return;
        }
    }
    const bool solidBrush = paint.brushStyle == rtl::TBrushStyle::Solid;
    const bool uniform = solidBrush && paint.pen == paint.brush;
    // Spans of the rows above, at and below y, slid down one row per step.
    i64 La = 0, Ra = 0, L = 0, R = 0, Lb = 0, Rb = 0;
    bool hasA = e.Span(yStart - 1, La, Ra), has = e.Span(yStart, L, R), hasB = false;
    for (i64 y = yStart; y <= yEnd; ++y) {
        if (y > yStart) {
            hasA = has;
            La = L;
            Ra = R;
            has = hasB;
            L = Lb;
            R = Rb;
        }
        hasB = e.Span(y + 1, Lb, Rb);
        if (!has) continue;
        const i64 cl = std::max<i64>(L, 0), cr = std::min(R, W - 1);
        if (cl > cr) continue;
        std::uint32_t* row = Bitmap_.CanvasRow(static_cast<std::int32_t>(y));
        if (uniform) {
            std::fill(row + cl, row + cr + 1, paint.brush);
            continue;
        }
        // Interior: covered with all four neighbours covered.
        i64 ia = 1, ib = 0;
        if (hasA && hasB) {
            ia = std::max({L + 1, La, Lb});
            ib = std::min({R - 1, Ra, Rb});
        }
        auto outline = [&](i64 xa, i64 xb) {
            xa = std::max<i64>(xa, 0);
            xb = std::min(xb, W - 1);
            if (paint.penStyle == rtl::TPenStyle::Solid) {
                if (xa <= xb) std::fill(row + xa, row + xb + 1, paint.pen);
                return;
            }
            for (i64 x = xa; x <= xb; ++x) PenPixel(paint, row + x, e.Flat(x, y) ? x - l : y - t);
        };
        if (ia > ib) {
            outline(L, R);
            continue;
        }
        outline(L, ia - 1);
        outline(ib + 1, R);
        if (solidBrush) {
            const i64 fa = std::max<i64>(ia, 0), fb = std::min(ib, W - 1);
            if (fa <= fb) std::fill(row + fa, row + fb + 1, paint.brush);
        }
    }
}

void SoftCanvas::DrawEllipses(std::span<const rtl::TEllipseOp> ellipses, int workers)
{
    if (ellipses.empty()) return;
    const i64 H = Bitmap_.Height();
    // As with lines: every worker draws every ellipse in order into its own band of rows.
    // Bands of fewer than 32 rows would cost more to start than they save.
    const bool parallel = workers > 1 && H >= 64;
    if (!parallel) workers = 1;
    if (BandCaches_.size() < static_cast<std::size_t>(workers)) BandCaches_.resize(static_cast<std::size_t>(workers));
    for (const rtl::TEllipseOp& op : ellipses) {
        if (!Fill_.known) break;
        MarkBox(std::min(op.X1, op.X2), std::min(op.Y1, op.Y2), i64{std::max(op.X1, op.X2)} - 1,
                i64{std::max(op.Y1, op.Y2)} - 1);
    }
    const auto drawBand = [&](int worker, int team) {
        const auto t = static_cast<std::size_t>(worker);
        const i64 band0 = H * worker / team, band1 = H * (worker + 1) / team;
        SpanCache& cache = parallel ? BandCaches_[t] : SpanCache_;
        for (const rtl::TEllipseOp& op : ellipses) {
            if (std::min(op.Y1, op.Y2) >= band1 || std::max(op.Y1, op.Y2) <= band0) continue;
            const Paint paint{ToPixel(op.Pen), ToPixel(op.Brush), op.PenStyle, op.BrushStyle};
            EllipseRows(op.X1, op.Y1, op.X2, op.Y2, paint, band0, band1, cache);
        }
    };
    if (parallel)
        rtl::Jobs().RunTeam(workers, drawBand);
    else
        drawBand(0, 1);
    const rtl::TEllipseOp& last = ellipses.back();
    SetPenColor(last.Pen);
    PenStyle_ = last.PenStyle;
    SetBrushColor(last.Brush);
    BrushStyle_ = last.BrushStyle;
    Changed();
}

void SoftCanvas::FillWhole(std::uint32_t pixel)
{
    const i64 W = Bitmap_.Width(), H = Bitmap_.Height();
    FillMemory& m = Fill_;
    const std::uint64_t outside = Bitmap_.OutsideWrites();
    if (m.known && m.pixel == pixel && m.outsideWrites == outside) {
        // Everything else is still of the colour. The last column of tiles may be narrower.
        const i64 fullCols = W / kFillTile;
        std::vector<std::int32_t>& cols = m.dirtyCols;
        for (i64 ty = 0; ty < m.rows; ++ty) {
            std::uint8_t* const tiles = m.tiles.data() + ty * m.cols;
            cols.clear();
            for (i64 tx = 0; tx < m.cols; ++tx)
                if (tiles[tx] != 0) {
                    tiles[tx] = 0;
                    cols.push_back(static_cast<std::int32_t>(tx));
                }
            if (cols.empty()) continue;
            const i64 y0 = ty * kFillTile, y1 = std::min(H, y0 + kFillTile);
            for (i64 y = y0; y < y1; ++y) {
                std::uint32_t* const row = Bitmap_.CanvasRow(static_cast<std::int32_t>(y));
                for (const std::int32_t tx : cols) {
                    std::uint32_t* const p = row + i64{tx} * kFillTile;
                    if (tx < fullCols)
                        for (i64 j = 0; j < kFillTile; ++j) p[j] = pixel;
                    else
                        std::fill(p, row + W, pixel);
                }
            }
        }
    } else {
        for (i64 y = 0; y < H; ++y) {
            std::uint32_t* const row = Bitmap_.CanvasRow(static_cast<std::int32_t>(y));
            std::fill(row, row + W, pixel);
        }
        m.known = true;
        m.pixel = pixel;
        m.outsideWrites = outside;
        m.cols = (W + kFillTile - 1) / kFillTile;
        m.rows = (H + kFillTile - 1) / kFillTile;
        m.tiles.assign(static_cast<std::size_t>(m.cols * m.rows), 0);
    }
    m.written = 0;
}

bool SoftCanvas::Following()
{
    FillMemory& m = Fill_;
    if (m.known && m.outsideWrites != Bitmap_.OutsideWrites()) m.known = false; // written past the canvas, or resized
    return m.known;
}

void SoftCanvas::MarkTiles(i64 tx0, i64 tx1, i64 ty0, i64 ty1)
{
    FillMemory& m = Fill_;
    tx0 = std::max<i64>(tx0, 0);
    ty0 = std::max<i64>(ty0, 0);
    tx1 = std::min(tx1, m.cols - 1);
    ty1 = std::min(ty1, m.rows - 1);
    for (i64 ty = ty0; ty <= ty1; ++ty) {
        std::uint8_t* const tiles = m.tiles.data() + ty * m.cols;
        for (i64 tx = tx0; tx <= tx1; ++tx) {
            m.written += tiles[tx] == 0;
            tiles[tx] = 1;
        }
    }
}

void SoftCanvas::MarkBox(i64 x0, i64 y0, i64 x1, i64 y1)
{
    if (!Following()) return;
    const i64 W = Bitmap_.Width(), H = Bitmap_.Height();
    x0 = std::max<i64>(x0, 0);
    y0 = std::max<i64>(y0, 0);
    x1 = std::min(x1, W - 1);
    y1 = std::min(y1, H - 1);
    if (x0 > x1 || y0 > y1) return;
    MarkTiles(x0 / kFillTile, x1 / kFillTile, y0 / kFillTile, y1 / kFillTile);
    GiveUpWhenCrowded();
}

void SoftCanvas::GiveUpWhenCrowded()
{
    if (2 * Fill_.written > Fill_.cols * Fill_.rows) Fill_.known = false;
}

void SoftCanvas::MarkLine(i64 x0, i64 y0, i64 x1, i64 y1)
{
    if (!Following()) return;
    const i64 dx = x1 - x0, dy = y1 - y0;
    const i64 n = std::max(std::abs(dx), std::abs(dy));
    if (n > kLongestMarkedLine) {
        Fill_.known = false; // rare: a line longer than the plate is wide
        return;
    }
    // Along the major axis a line's pixels are exact; across it each lies within a pixel and
    // a half of the straight path. So each column of tiles it crosses (a row of tiles for a
    // steep line) holds its pixels between the path's ends there, two pixels to spare.
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const i64 a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0, da = xMajor ? dx : dy, db = xMajor ? dy : dx;
    const i64 aEnd = xMajor ? Bitmap_.Width() : Bitmap_.Height();
    const i64 lo = std::max<i64>(std::min(a0, a0 + da), 0), hi = std::min(std::max(a0, a0 + da), aEnd - 1);
    // Within a pixel of the path, well within the two to spare: the line is short.
    const double slope = da == 0 ? 0.0 : static_cast<double>(db) / static_cast<double>(da);
    const auto across = [&](i64 a) { return b0 + static_cast<i64>(slope * static_cast<double>(a - a0)); };
    for (i64 t = lo / kFillTile; lo <= hi && t <= hi / kFillTile; ++t) {
        const i64 aa = std::max(lo, t * kFillTile), ab = std::min(hi, t * kFillTile + kFillTile - 1);
        const i64 ba = across(aa), bb = across(ab);
        const i64 c0 = std::max<i64>(std::min(ba, bb) - 2, 0), c1 = std::max(ba, bb) + 2;
        if (c1 < 0) continue;
        if (xMajor)
            MarkTiles(t, t, c0 / kFillTile, c1 / kFillTile);
        else
            MarkTiles(c0 / kFillTile, c1 / kFillTile, t, t);
    }
    GiveUpWhenCrowded();
}

void SoftCanvas::MoveTo(std::int32_t x, std::int32_t y)
{
    PenX_ = x;
    PenY_ = y;
}

namespace {

// Rounded-up reciprocals of 2A for lines up to 1024 steps long.
const std::array<std::uint32_t, 1025>& Reciprocals()
{
    static const std::array<std::uint32_t, 1025> table = [] {
        std::array<std::uint32_t, 1025> r{};
        for (std::uint64_t a = 1; a < r.size(); ++a)
            r[static_cast<std::size_t>(a)] =
                static_cast<std::uint32_t>(((std::uint64_t{1} << 32) + 2 * a - 1) / (2 * a));
        return r;
    }();
    return table;
}

// The visible steps of a line from (x0, y0) up to but not including (x1, y1) on a W x H
// bitmap. Step i (0 <= i < n) moves i along the major axis and q(i) = floor((2iB + c) / 2A)
// along the minor one: i*B/A rounded, a half going to the smaller coordinate, so a line
// covers the same pixels in both directions (but for the end it leaves out). Bresenham's
// line in closed form, so that it can start at the first visible step.
struct LineSteps {
    bool xMajor = true;
    i64 a0 = 0, b0 = 0, sa = 1, sb = 1, A = 0, B = 0, c = 0;
    i64 lo = 0, hi = -1; // visible steps
    i64 q = 0, err = 0; // minor offset and error term at step lo
    std::ptrdiff_t majorStep = 0, minorStep = 0;

    // Plans the steps that land in columns [0, W) and rows [row0, row1) of a W x H bitmap;
    // false when there are none.
    bool Plan(i64 x0, i64 y0, i64 x1, i64 y1, i64 W, i64 H, i64 row0, i64 row1)
    {
        const i64 dx = x1 - x0, dy = y1 - y0;
        const i64 adx = std::abs(dx), ady = std::abs(dy);
        const i64 n = std::max(adx, ady);
        if (n == 0 || W == 0 || row0 >= row1) return false;
        xMajor = adx >= ady;
        a0 = xMajor ? x0 : y0;
        b0 = xMajor ? y0 : x0;
        const i64 da = xMajor ? dx : dy, db = xMajor ? dy : dx;
        sa = da < 0 ? -1 : 1;
        sb = db < 0 ? -1 : 1;
        A = n;
        B = xMajor ? ady : adx;
        c = sb > 0 ? A - 1 : A;
        lo = 0;
        hi = n - 1;
        q = 0;
        err = c;
        majorStep = static_cast<std::ptrdiff_t>(xMajor ? sa : sa * W);
        minorStep = static_cast<std::ptrdiff_t>(xMajor ? sb * W : sb);
        const bool inBitmap = x0 >= 0 && x0 < W && y0 >= 0 && y0 < H && x1 >= 0 && x1 < W && y1 >= 0 && y1 < H;
        if (inBitmap && std::min(y0, y1) >= row0 && std::max(y0, y1) < row1) return true;
        const i64 aLo = xMajor ? 0 : row0, aEnd = xMajor ? W : row1;
        const i64 bLo = xMajor ? row0 : 0, bEnd = xMajor ? row1 : W;
        if (sa > 0) {
            lo = std::max(lo, aLo - a0);
            hi = std::min(hi, aEnd - 1 - a0);
        } else {
            lo = std::max(lo, a0 - (aEnd - 1));
            hi = std::min(hi, a0 - aLo);
        }
        if (B == 0) {
            if (b0 < bLo || b0 >= bEnd) return false;
        } else {
            // q(i) must keep b0 + sb*q inside [bLo, bEnd).
            const i64 qa = sb > 0 ? bLo - b0 : b0 - (bEnd - 1);
            const i64 qb = sb > 0 ? bEnd - 1 - b0 : b0 - bLo;
            if (qb < 0) return false;
            if (qa > 0) lo = std::max(lo, CeilDiv(static_cast<i128>(2) * A * qa - c, static_cast<i128>(2) * B));
            hi = std::min(
                hi, CeilDiv(static_cast<i128>(2) * A * (static_cast<i128>(qb) + 1) - c, static_cast<i128>(2) * B) - 1);
        }
        if (lo > hi) return false;
        const i128 start = static_cast<i128>(2) * lo * B + c;
        q = FloorDiv(start, static_cast<i128>(2) * A);
        err = static_cast<i64>(start - static_cast<i128>(q) * 2 * A);
        return true;
    }

    i64 X(i64 i, i64 qi) const { return xMajor ? a0 + sa * i : b0 + sb * qi; }
    i64 Y(i64 i, i64 qi) const { return xMajor ? b0 + sb * qi : a0 + sa * i; }

    // Exact q(i) by a multiply with a rounded-up reciprocal of 2A, for lines up to 1024
    // steps long: for every step i < A the numerator 2iB + c stays below 2^21, where the
    // multiply's error stays below 1 / 2A.
    bool Reciprocal(std::uint64_t& r) const
    {
        if (A > 1024) return false;
        r = Reciprocals()[static_cast<std::size_t>(A)];
        return true;
    }
    static i64 QAt(std::uint64_t num, std::uint64_t r) { return static_cast<i64>((num * r) >> 32); }
};

constexpr i64 kSixteenStepsFrom = 8;
constexpr i64 kSixteenStepsWidth = i64{1} << 20;

// Paints a solid line's visible steps (A <= 1024): sixteen at a time where `sixteen` and the
// run is long enough to pay for it, on a bitmap narrow enough (W) for every step's offset from
// the first to fit 32 bits; else one at a time, each step's q by the reciprocal of 2A, free of
// the step-to-step dependence of the error term.
void PaintRun(const TStepRun& run, std::uint32_t pen, bool sixteen, i64 W)
{
    const std::uint32_t r = Reciprocals()[static_cast<std::size_t>(run.A)];
    if (sixteen && run.Count >= kSixteenStepsFrom && W <= kSixteenStepsWidth) {
        DrawSixteenSteps(run, pen, r);
        return;
    }
    DrawStepsOneByOne(run, pen, r);
}

} // namespace

SoftCanvas::SoftCanvas(PixelBuffer& bitmap)
    : Bitmap_(bitmap), SixteenSteps_(CanDrawSixteenSteps()), SmallRows_(CanPaintSmallRows())
{
}

void SoftCanvas::SetSixteenSteps(bool on)
{
    SixteenSteps_ = on && CanDrawSixteenSteps();
}

void SoftCanvas::SetSmallRows(bool on)
{
    SmallRows_ = on && CanPaintSmallRows();
}

void SoftCanvas::DrawLineRows(const rtl::TLineOp& op, std::int64_t band0, std::int64_t band1)
{
    const i64 W = Bitmap_.Width(), H = Bitmap_.Height();
    LineSteps l;
    if (!l.Plan(op.X0, op.Y0, op.X1, op.Y1, W, H, band0, band1)) return;
    std::uint32_t* const pixels = Bitmap_.CanvasRow(0);
    const std::uint32_t pen = ToPixel(op.Pen);
    const bool dotted = op.Style == rtl::TPenStyle::Dot;
    std::uint64_t r = 0;
    if (!dotted && l.Reciprocal(r)) {
        // The first step may lie outside the bitmap (clipped off); the visible ones do not.
        const i64 origin = l.Y(0, 0) * W + l.X(0, 0);
        const i64 qLo = LineSteps::QAt(static_cast<std::uint64_t>(2 * l.lo * l.B + l.c), r);
        PaintRun({pixels + (origin + l.lo * l.majorStep + qLo * l.minorStep), static_cast<std::int32_t>(l.majorStep),
                  static_cast<std::int32_t>(l.minorStep), l.lo, l.hi - l.lo + 1, l.A, l.B, l.c, qLo},
                 pen, SixteenSteps_, W);
        return;
    }
    const bool solidBrush = BrushStyle_ == rtl::TBrushStyle::Solid;
    i64 q = l.q, err = l.err;
    for (i64 i = l.lo; i <= l.hi; ++i) {
        std::uint32_t& p = pixels[l.Y(i, q) * W + l.X(i, q)];
        if (!dotted || i % 6 < 3)
            p = pen;
        else if (solidBrush)
            p = BrushPixel_;
        err += 2 * l.B;
        if (err >= 2 * l.A) {
            err -= 2 * l.A;
            ++q;
        }
    }
}

// Most bond lines lie inside the bitmap and one band of rows: their steps are the line's own,
// so the plan that clips a line is left out (as LineSteps::Plan gives them: all n steps, q
// from 0).
__attribute__((always_inline)) inline bool SoftCanvas::DrawInnerSolidLine(const rtl::TLineOp& op, std::uint32_t pen,
                                                                          std::int64_t band0, std::int64_t band1)
{
    const i64 W = Bitmap_.Width();
    const i64 x0 = op.X0, y0 = op.Y0, x1 = op.X1, y1 = op.Y1;
    const bool inside = rtl::All(op.Style == rtl::TPenStyle::Solid, x0 >= 0, x1 >= 0, x0 < W, x1 < W, y0 >= band0,
                                 y1 >= band0, y0 < band1, y1 < band1);
    if (!inside) return false;
    const i64 dx = x1 - x0, dy = y1 - y0, adx = Hi(dx, -dx), ady = Hi(dy, -dy);
    const bool xMajor = adx >= ady;
    const i64 A = Pick(xMajor, adx, ady), B = Pick(xMajor, ady, adx);
    if (A > 1024) return false;
    if (A == 0) return true; // draws nothing
    const i64 sa = (Pick(xMajor, dx, dy) >> 63) | 1, sb = (Pick(xMajor, dy, dx) >> 63) | 1; // -1 or 1
    const i64 majorStep = Pick(xMajor, sa, sa * W), minorStep = Pick(xMajor, sb * W, sb);
    const i64 c = A - static_cast<i64>(sb > 0);
    PaintRun({Bitmap_.CanvasRow(0) + (y0 * W + x0), static_cast<std::int32_t>(majorStep),
              static_cast<std::int32_t>(minorStep), 0, A, A, B, c, 0},
             pen, SixteenSteps_, W);
    return true;
}

void SoftCanvas::LineTo(std::int32_t x, std::int32_t y)
{
    const rtl::TLineOp op{PenX_, PenY_, x, y, PenColor_, PenStyle_};
    MarkLine(op.X0, op.Y0, op.X1, op.Y1);
    PenX_ = x;
    PenY_ = y;
    if (!DrawInnerSolidLine(op, ToPixel(op.Pen), 0, Bitmap_.Height())) DrawLineRows(op, 0, Bitmap_.Height());
    Changed();
}

void SoftCanvas::DrawLines(std::span<const rtl::TLineOp> lines, int workers)
{
    const std::span<const rtl::TLineOp> one[] = {lines};
    DrawLineBatches(one, workers);
}

void SoftCanvas::DrawLineBatches(std::span<const std::span<const rtl::TLineOp>> batches, int workers, std::size_t slot)
{
    const rtl::TLineOp* last = nullptr;
    for (const std::span<const rtl::TLineOp> lines : batches)
        if (!lines.empty()) last = &lines.back();
    if (last == nullptr) return;
    const i64 H = Bitmap_.Height();
    // Every thread draws every line in order, but only into its own band of rows: each
    // pixel still sees the lines in their order, so the picture is the one of drawing
    // them one after another.
    const bool parallel = workers > 1 && H >= 64;
    if (!parallel) workers = 1;
    if (Tiles_.size() < static_cast<std::size_t>(workers)) Tiles_.resize(static_cast<std::size_t>(workers));
    // Slots past the last share its split.
    constexpr std::size_t kSlots = 64;
    if (LineBands_.size() < kSlots) LineBands_.resize(kSlots);
    BandSplit& bands = LineBands_[std::min(slot, kSlots - 1)];
    bands.Prepare(workers);
    for (const std::span<const rtl::TLineOp> lines : batches)
        for (const rtl::TLineOp& op : lines) {
            if (!Fill_.known) break;
            MarkLine(op.X0, op.Y0, op.X1, op.Y1);
        }
    // Times count from before the workers start: one that starts late gets fewer rows.
    const auto start = std::chrono::steady_clock::now();
    int team = 1;
    const auto drawBand = [&](int t, int threads) {
        i64 band0 = 0, band1 = H;
        if (t == 0) team = threads;
        if (threads == workers) {
            std::tie(band0, band1) = bands.Band(t, H);
        } else { // a smaller team than asked for: even bands
            band0 = H * t / threads;
            band1 = H * (t + 1) / threads;
        }
        SolidTiles& tiles = Tiles_[static_cast<std::size_t>(t)];
        tiles.Begin(Bitmap_, band0, band1, parallel);
        for (const std::span<const rtl::TLineOp> lines : batches)
            for (const rtl::TLineOp& op : lines) {
                if (Lo(op.Y0, op.Y1) >= band1 || Hi(op.Y0, op.Y1) < band0) continue;
                const std::uint32_t pen = ToPixel(op.Pen);
                if (tiles.Unchanged(op, pen)) continue;
                if (!DrawInnerSolidLine(op, pen, band0, band1)) DrawLineRows(op, band0, band1);
                tiles.Painted(op, pen);
            }
        bands.Report(t, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    };
    if (parallel)
        rtl::Jobs().RunTeam(workers, drawBand);
    else
        drawBand(0, 1);
    if (parallel && team == workers) bands.Adjust();
    SetPenColor(last->Pen);
    PenStyle_ = last->Style;
    PenX_ = last->X1;
    PenY_ = last->Y1;
    Changed();
}

const rtl::TSolidMap* SoftCanvas::LookForSolid(rtl::TColor c)
{
    Looked_.Begin(Bitmap_, 0, Bitmap_.Height(), false);
    return &Looked_.Look(c);
}

void SoftCanvas::CopyRect(std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h, const rtl::TCanvas& source,
                          std::int32_t sx, std::int32_t sy)
{
    const auto* src = dynamic_cast<const SoftCanvas*>(&source);
    if (src == nullptr) return;
    const PixelBuffer& from = src->Bitmap();
    const i64 k0 = std::max({i64{0}, -i64{sx}, -i64{dx}});
    const i64 k1 = std::min({i64{w}, i64{from.Width()} - sx, i64{Bitmap_.Width()} - dx});
    const i64 r0 = std::max({i64{0}, -i64{sy}, -i64{dy}});
    const i64 r1 = std::min({i64{h}, i64{from.Height()} - sy, i64{Bitmap_.Height()} - dy});
    if (k0 >= k1 || r0 >= r1) return;
    const auto bytes = static_cast<std::size_t>(k1 - k0) * sizeof(std::uint32_t);
    MarkBox(i64{dx} + k0, i64{dy} + r0, i64{dx} + k1 - 1, i64{dy} + r1 - 1);
    for (i64 r = r0; r < r1; ++r) {
        std::memmove(Bitmap_.CanvasRow(static_cast<std::int32_t>(dy + r)) + dx + k0,
                     from.Row(static_cast<std::int32_t>(sy + r)) + sx + k0, bytes);
    }
}

} // namespace raster
