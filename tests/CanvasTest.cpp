#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "headless/SoftBitmap.h"
#include "raster/LineStepsVector.h"
#include "raster/SmallRows.h"
#include "raster/SoftCanvas.h"
#include "raster/TileLook.h"
#include "rtl/SolidMap.h"
#include "rtl/Workers.h"

namespace {

constexpr rtl::TColor P = 0x0000FF; // pen
constexpr rtl::TColor B = 0xFF0000; // brush

// The bitmap as rows of characters: '.' black, 'p' pen, 'b' brush, '?' anything else.
std::vector<std::string> Picture(const ui::SoftBitmap& bmp)
{
    std::vector<std::string> rows;
    for (int y = 0; y < bmp.Height(); ++y) {
        std::string row;
        for (int x = 0; x < bmp.Width(); ++x) {
            const rtl::TColor c = ui::FromPixel(bmp.Pixel(x, y));
            row += c == 0 ? '.' : c == P ? 'p' : c == B ? 'b' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

struct CanvasFixture : testing::Test {
    ui::SoftBitmap bmp{10, 8};
    rtl::TCanvas& canvas = bmp.Canvas();
    void SetUp() override
    {
        canvas.SetPenColor(P);
        canvas.SetBrushColor(B);
    }
};

} // namespace

TEST_F(CanvasFixture, RectangleFillsUpToButNotIncludingTheSecondCorner)
{
    canvas.Rectangle(1, 1, 6, 5);
    const std::vector<std::string> want = {
        "..........", ".ppppp....", ".pbbbp....", ".pbbbp....", ".ppppp....", "..........", "..........", "..........",
    };
    EXPECT_EQ(Picture(bmp), want);
    ui::SoftBitmap reversed(10, 8);
    reversed.Canvas().SetPenColor(P);
    reversed.Canvas().SetBrushColor(B);
    reversed.Canvas().Rectangle(6, 5, 1, 1);
    EXPECT_EQ(Picture(reversed), want);
}

TEST_F(CanvasFixture, EmptyBoxesDrawNothing)
{
    canvas.Rectangle(3, 3, 3, 7);
    canvas.Rectangle(2, 4, 8, 4);
    canvas.Ellipse(3, 3, 3, 7);
    canvas.Ellipse(2, 4, 8, 4);
    for (const auto& row : Picture(bmp)) EXPECT_EQ(row, "..........");
}

TEST_F(CanvasFixture, AgentDiscIsSixPixelsAcross)
{
    canvas.Ellipse(2, 1, 8, 7); // an agent of radius 3 at (5, 4)
    const std::vector<std::string> want = {
        "..........", "...pppp...", "..pbbbbp..", "..pbbbbp..", "..pbbbbp..", "..pbbbbp..", "...pppp...", "..........",
    };
    EXPECT_EQ(Picture(bmp), want);
}

// A filled ellipse's outline is every covered pixel with an uncovered 4-neighbour, and an
// ellipse cut by the bitmap's edges shows just the part of the whole one that lies inside.
TEST(Canvas, FilledEllipsesOutlineTheirEdgeAndClipToTheBitmap)
{
    constexpr int kMargin = 30;
    for (int w = 1; w <= 24; ++w)
        for (int h = 1; h <= 24; ++h) {
            // The whole ellipse, well inside a bitmap of its own.
            ui::SoftBitmap whole(w + 2 * kMargin, h + 2 * kMargin);
            whole.Canvas().SetPenColor(P);
            whole.Canvas().SetBrushColor(B);
            whole.Canvas().Ellipse(kMargin, kMargin, kMargin + w, kMargin + h);
            const auto at = [&](int x, int y) { return ui::FromPixel(whole.Pixel(x, y)); };
            for (int y = 1; y + 1 < whole.Height(); ++y)
                for (int x = 1; x + 1 < whole.Width(); ++x) {
                    if (at(x, y) == 0) continue;
                    const bool edge = at(x - 1, y) == 0 || at(x + 1, y) == 0 || at(x, y - 1) == 0 || at(x, y + 1) == 0;
                    ASSERT_EQ(at(x, y), edge ? P : B) << w << "x" << h << " at " << x - kMargin << "," << y - kMargin;
                }
            // The same ellipse over each edge and corner of a small bitmap.
            for (const int dx : {-w / 2 - 1, 3, 12 - w / 2})
                for (const int dy : {-h / 2 - 1, 3, 9 - h / 2}) {
                    ui::SoftBitmap cut(12, 9);
                    cut.Canvas().SetPenColor(P);
                    cut.Canvas().SetBrushColor(B);
                    cut.Canvas().Ellipse(dx, dy, dx + w, dy + h);
                    for (int y = 0; y < cut.Height(); ++y)
                        for (int x = 0; x < cut.Width(); ++x)
                            ASSERT_EQ(cut.Pixel(x, y), whole.Pixel(x - dx + kMargin, y - dy + kMargin))
                                << w << "x" << h << " at " << dx << "," << dy << ", pixel " << x << "," << y;
                }
        }
}

TEST_F(CanvasFixture, ClearBrushLeavesTheInsideAndDottedGapsAlone)
{
    canvas.SetBrushStyle(rtl::TBrushStyle::Clear);
    canvas.SetPenStyle(rtl::TPenStyle::Dot);
    canvas.Rectangle(0, 0, 10, 3);
    const std::vector<std::string> want = {"ppp...ppp.", "p........p", "ppp...ppp."};
    for (int y = 0; y < 3; ++y) EXPECT_EQ(Picture(bmp)[static_cast<std::size_t>(y)], want[static_cast<std::size_t>(y)]);
    // Setting the brush colour makes the brush solid again: gaps take its colour.
    canvas.SetBrushColor(B);
    EXPECT_EQ(canvas.BrushStyle(), rtl::TBrushStyle::Solid);
    canvas.MoveTo(0, 6);
    canvas.LineTo(9, 6);
    EXPECT_EQ(Picture(bmp)[6], "pppbbbppp.");
    EXPECT_EQ(canvas.PenStyle(), rtl::TPenStyle::Dot); // settings persist
}

TEST_F(CanvasFixture, LinesLeaveOutTheirEndPointAndMoveThePen)
{
    canvas.MoveTo(0, 0);
    canvas.LineTo(4, 2);
    canvas.LineTo(4, 5);
    const std::vector<std::string> want = {
        "pp........", "..pp......", "....p.....", "....p.....", "....p.....", "..........", "..........", "..........",
    };
    EXPECT_EQ(Picture(bmp), want);
    EXPECT_EQ(bmp.Soft().PenX(), 4);
    EXPECT_EQ(bmp.Soft().PenY(), 5);
}

TEST(Canvas, ClippedLinesMatchTheUnclippedStepping)
{
    // A line drawn on a large bitmap and the same line on a small window of it give the
    // same pixels where the window lies, whatever the line's ends.
    const struct {
        int x0, y0, x1, y1;
    } lines[] = {{-300, -120, 250, 90}, {500, -50, -400, 60},   {10, 500, 30, -500}, {-77, 33, 400, 33},
                 {45, -1000, 45, 1000}, {-999, 999, 999, -999}, {0, 0, 1, 400},      {400, 17, -400, 18}};
    for (const auto& l : lines) {
        for (const auto style : {rtl::TPenStyle::Solid, rtl::TPenStyle::Dot}) {
            ui::SoftBitmap big(2400, 2400), small(50, 40);
            for (auto* bm : {&big, &small}) {
                bm->Canvas().SetPenColor(P);
                bm->Canvas().SetBrushColor(B);
                bm->Canvas().SetPenStyle(style);
            }
            big.Canvas().MoveTo(l.x0 + 1200, l.y0 + 1200);
            big.Canvas().LineTo(l.x1 + 1200, l.y1 + 1200);
            small.Canvas().MoveTo(l.x0, l.y0);
            small.Canvas().LineTo(l.x1, l.y1);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 50; ++x)
                    ASSERT_EQ(small.Pixel(x, y), big.Pixel(x + 1200, y + 1200))
                        << l.x0 << "," << l.y0 << " " << x << "," << y;
        }
    }
}

// A solid line is drawn by its quick path (each step's offset computed on its own, one step
// at a time or sixteen where the processor can); a dotted line whose gaps take the pen's
// colour is walked step by step. Both must cover the same pixels, for lines of every slope
// and direction, inside the bitmap or cut by its edges, up to the longest the quick path
// takes (1,024 steps) and beyond.
class SolidLines : public testing::TestWithParam<bool> {};

TEST_P(SolidLines, CoverWhatTheStepByStepWalkCovers)
{
    const bool sixteen = GetParam();
    if (sixteen && !raster::CanDrawSixteenSteps()) GTEST_SKIP() << "this processor has no AVX-512";
    const struct {
        int width, height, rounds, reach; // lines start near the bitmap and run up to reach
    } sizes[] = {{200, 100, 3000, 300}, {1100, 700, 150, 1100}};
    std::mt19937 rng(20261217);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (const auto& size : sizes) {
        for (int round = 0; round < size.rounds; ++round) {
            const int x0 = pick(-60, size.width + 60), y0 = pick(-40, size.height + 40);
            // Shallow ones often.
            const int dx = pick(-size.reach, size.reach);
            const int dy = round % 3 == 0 ? pick(-size.reach, size.reach) : dx / pick(3, 40) + pick(-2, 2);
            const bool steep = round % 2 == 0;
            ui::SoftBitmap solid(size.width, size.height), walked(size.width, size.height);
            solid.Soft().SetSixteenSteps(sixteen);
            ASSERT_EQ(solid.Soft().SixteenSteps(), sixteen);
            solid.Canvas().SetPenColor(P);
            walked.Canvas().SetPenColor(P);
            walked.Canvas().SetBrushColor(P);
            walked.Canvas().SetPenStyle(rtl::TPenStyle::Dot);
            for (auto* bm : {&solid, &walked}) {
                bm->Canvas().MoveTo(x0, y0);
                bm->Canvas().LineTo(steep ? x0 + dy : x0 + dx, steep ? y0 + dx : y0 + dy);
            }
            ASSERT_EQ(solid.Pixels(), walked.Pixels())
                << x0 << "," << y0 << " by " << (steep ? dy : dx) << "," << (steep ? dx : dy);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Canvas, SolidLines, testing::Values(false, true), [](const testing::TestParamInfo<bool>& row) {
    return row.param ? "SixteenSteps" : "OneStep";
});

TEST(Canvas, ShapesFarOffTheBitmapAreHarmless)
{
    ui::SoftBitmap bmp(769, 456);
    auto& c = bmp.Canvas();
    c.MoveTo(INT32_MIN, INT32_MIN);
    c.LineTo(INT32_MAX, INT32_MAX); // crosses the bitmap on its diagonal
    c.MoveTo(INT32_MIN, 0);
    c.LineTo(INT32_MAX, 1);
    c.Ellipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    c.Rectangle(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    c.Ellipse(1000000, 1000000, 1000400, 1000400);
    c.SetPenStyle(rtl::TPenStyle::Dot);
    c.SetBrushStyle(rtl::TBrushStyle::Clear);
    c.Ellipse(-2000000000, -2000000000, 2000000000, 2000000000);
    EXPECT_EQ(ui::FromPixel(bmp.Pixel(300, 300)), rtl::clr::White);
}

TEST(Canvas, DottedRingsShowDotsAndGaps)
{
    ui::SoftBitmap bmp(200, 200);
    auto& c = bmp.Canvas();
    c.SetPenColor(P);
    c.SetBrushStyle(rtl::TBrushStyle::Clear);
    c.SetPenStyle(rtl::TPenStyle::Dot);
    c.Ellipse(25, 25, 175, 175);
    int pen = 0;
    for (const auto p : bmp.Pixels()) pen += ui::FromPixel(p) == P;
    // Roughly half of a circle of radius 75 (about 470 outline pixels) is on.
    EXPECT_GT(pen, 180);
    EXPECT_LT(pen, 300);
    EXPECT_EQ(ui::FromPixel(bmp.Pixel(100, 100)), 0u); // clear brush: inside untouched
}

TEST(Canvas, CopyRectClipsBothSides)
{
    ui::SoftBitmap src(4, 4), dst(4, 4);
    src.Canvas().SetPenColor(P);
    src.Canvas().SetBrushColor(P);
    src.Canvas().Rectangle(0, 0, 4, 4);
    dst.Canvas().CopyRect(2, -1, 4, 4, src.Canvas(), 0, 0);
    const std::vector<std::string> want = {"..pp", "..pp", "..pp", "...."};
    ui::SoftBitmap& d = dst;
    std::vector<std::string> got;
    for (int y = 0; y < 4; ++y) {
        std::string row;
        for (int x = 0; x < 4; ++x) row += ui::FromPixel(d.Pixel(x, y)) == P ? 'p' : '.';
        got.push_back(row);
    }
    EXPECT_EQ(got, want);
}

TEST(Canvas, ALineCoversTheSamePixelsInBothDirections)
{
    const struct {
        int x0, y0, x1, y1;
    } lines[] = {{0, 0, 4, 2}, {1, 7, 9, 0}, {3, 3, 8, 8}, {0, 5, 9, 4}, {2, 0, 5, 9}, {9, 9, 0, 6}};
    for (const auto& l : lines) {
        ui::SoftBitmap forth(10, 10), back(10, 10);
        for (auto* bm : {&forth, &back}) bm->Canvas().SetPenColor(P);
        forth.Canvas().MoveTo(l.x0, l.y0);
        forth.Canvas().LineTo(l.x1, l.y1);
        back.Canvas().MoveTo(l.x1, l.y1);
        back.Canvas().LineTo(l.x0, l.y0);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                if ((x == l.x0 && y == l.y0) || (x == l.x1 && y == l.y1)) continue;
                ASSERT_EQ(forth.Pixel(x, y), back.Pixel(x, y)) << l.x0 << "," << l.y0 << " " << x << "," << y;
            }
        EXPECT_EQ(ui::FromPixel(forth.Pixel(l.x0, l.y0)), P);
        EXPECT_EQ(ui::FromPixel(back.Pixel(l.x1, l.y1)), P);
    }
}

// Small filled discs wholly across the bitmap are painted a row at a time with one store; the
// pixel-by-pixel rows must give the same picture, every other pixel left alone, at the
// bitmap's edges and last rows too, drawn alone or in bands.
TEST(Canvas, SmallDiscRowsEqualPixelByPixelRows)
{
    if (!raster::CanPaintSmallRows()) GTEST_SKIP() << "this processor has no AVX-512";
    constexpr int kW = 40, kH = 66;
    const auto prepared = [&](bool smallRows) {
        auto bmp = std::make_unique<ui::SoftBitmap>(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                bmp->Soft().Bitmap().Row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(y * kW + x);
        bmp->Soft().SetSmallRows(smallRows);
        bmp->Canvas().SetPenColor(P);
        bmp->Canvas().SetBrushColor(B);
        return bmp;
    };
    for (int w = 1; w <= 17; ++w)
        for (int h = 1; h <= 17; ++h)
            for (const int x : {-3, 0, 5, kW - 17, kW - 16, kW - w, kW - w + 1})
                for (const int y : {-2, 0, 10, kH - h, kH - h + 2, kH - 1}) {
                    const auto rows = prepared(true), pixels = prepared(false);
                    ASSERT_TRUE(rows->Soft().SmallRows());
                    for (const auto* bmp : {&rows, &pixels}) (*bmp)->Canvas().Ellipse(x, y, x + w, y + h);
                    ASSERT_EQ(rows->Pixels(), pixels->Pixels()) << w << "x" << h << " at " << x << "," << y;
                }
    std::mt19937 rng(5);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<rtl::TEllipseOp> discs;
    for (int i = 0; i < 3000; ++i) {
        const int x = pick(-8, kW + 2), y = pick(-8, kH + 2), w = pick(1, 17), h = pick(1, 17);
        discs.push_back({x, y, x + w, y + h, static_cast<rtl::TColor>(pick(1, 6) * 0x203040), rtl::TPenStyle::Solid,
                         static_cast<rtl::TColor>(pick(1, 6) * 0x102030), rtl::TBrushStyle::Solid});
    }
    const auto rows = prepared(true), pixels = prepared(false);
    for (const auto* bmp : {&rows, &pixels}) (*bmp)->Canvas().DrawEllipses(discs, 2);
    ASSERT_EQ(rows->Pixels(), pixels->Pixels());
}

TEST(Canvas, EllipseBatchEqualsDrawingEachEllipse)
{
    std::mt19937 rng(11);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (const int count : {1, 300, 5000}) { // large batches are drawn in bands
        std::vector<rtl::TEllipseOp> ops;
        for (int i = 0; i < count; ++i) {
            const int x = pick(-30, 150), y = pick(-30, 110), rx = pick(0, i % 50 == 0 ? 90 : 6), ry = pick(0, 6);
            const bool ring = pick(0, 3) == 0; // a dotted range ring over a clear brush, or a filled disc
            ops.push_back({x - rx, y - (ring ? rx : ry), x + rx, y + (ring ? rx : ry),
                           static_cast<rtl::TColor>(pick(0, 5) * 0x203040),
                           ring ? rtl::TPenStyle::Dot : rtl::TPenStyle::Solid,
                           static_cast<rtl::TColor>(pick(0, 5) * 0x102030),
                           ring && pick(0, 1) == 0 ? rtl::TBrushStyle::Clear : rtl::TBrushStyle::Solid});
        }
        ui::SoftBitmap each(120, 80), batch(120, 80);
        for (const auto& op : ops) {
            each.Canvas().SetPenColor(op.Pen);
            each.Canvas().SetPenStyle(op.PenStyle);
            each.Canvas().SetBrushColor(op.Brush);
            each.Canvas().SetBrushStyle(op.BrushStyle);
            each.Canvas().Ellipse(op.X1, op.Y1, op.X2, op.Y2);
        }
        batch.Canvas().DrawEllipses(ops, rtl::TWorkerPolicy{}.Workers(rtl::TStage::EllipseBatch, count));
        ASSERT_EQ(each.Pixels(), batch.Pixels()) << count << " ellipses";
        EXPECT_EQ(each.Canvas().PenColor(), batch.Canvas().PenColor());
        EXPECT_EQ(each.Canvas().PenStyle(), batch.Canvas().PenStyle());
        EXPECT_EQ(each.Canvas().BrushColor(), batch.Canvas().BrushColor());
        EXPECT_EQ(each.Canvas().BrushStyle(), batch.Canvas().BrushStyle());
    }
}

// A fill of the whole bitmap in the colour of the last such fill repaints only what was drawn
// since. Against a bitmap that is written past its canvas before each fill, so that its
// canvas always fills it all, after every step of random drawing.
TEST(Canvas, AWholeFillAgainRepaintsWhatWasDrawnSince)
{
    std::mt19937 rng(23);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    ui::SoftBitmap fast(61, 45), plain(61, 45), source(20, 20); // a narrower last column of tiles
    source.Canvas().SetBrushColor(0x123456);
    source.Canvas().Rectangle(0, 0, 20, 20);
    const auto both = [&](const auto& draw) {
        draw(fast);
        draw(plain);
    };
    for (int step = 0; step < 4000; ++step) {
        const auto colour = static_cast<rtl::TColor>(pick(0, 3) * 0x304050);
        const int x = pick(-30, 90), y = pick(-30, 75), x2 = x + pick(-25, 25), y2 = y + pick(-25, 25);
        const bool far = pick(0, 40) == 0;
        const int kind = pick(0, 9);
        switch (kind) {
        case 0:
        case 1: { // the whole bitmap, mostly in one colour, by a box that may reach past it
            const rtl::TColor whole = pick(0, 5) == 0 ? colour : 0;
            const int over = pick(0, 3);
            (void)plain.Row(0);
            both([&](ui::SoftBitmap& b) {
                b.Canvas().SetPenColor(whole);
                b.Canvas().SetBrushColor(whole);
                b.Canvas().Rectangle(-over, -over, b.Width() + over, b.Height());
            });
            break;
        }
        case 2:
            both([&](ui::SoftBitmap& b) {
                b.Canvas().SetPenColor(colour);
                b.Canvas().SetBrushColor(colour ^ 0x808080);
                b.Canvas().Rectangle(x, y, x2, y2);
            });
            break;
        case 3:
            both([&](ui::SoftBitmap& b) {
                b.Canvas().SetBrushColor(colour);
                b.Canvas().Ellipse(x, y, x2, y2);
            });
            break;
        case 4: { // lines: short, long, and far off the bitmap
            const int ex = far ? pick(-100000, 100000) : x2, ey = far ? pick(-100000, 100000) : y2;
            const auto style = pick(0, 1) == 0 ? rtl::TPenStyle::Solid : rtl::TPenStyle::Dot;
            both([&](ui::SoftBitmap& b) {
                b.Canvas().SetPenColor(colour);
                b.Canvas().SetPenStyle(style);
                b.Canvas().MoveTo(x, y);
                b.Canvas().LineTo(ex, ey);
            });
            break;
        }
        case 5: {
            std::vector<rtl::TLineOp> lines;
            std::vector<rtl::TEllipseOp> discs;
            for (int k = pick(1, 40); k > 0; --k) {
                const int lx = pick(-10, 70), ly = pick(-10, 55);
                lines.push_back({lx, ly, lx + pick(-40, 40), ly + pick(-40, 40), colour, rtl::TPenStyle::Solid});
                discs.push_back(
                    {lx, ly, lx + 6, ly + 6, rtl::clr::Green, rtl::TPenStyle::Solid, colour, rtl::TBrushStyle::Solid});
            }
            both([&](ui::SoftBitmap& b) {
                b.Canvas().DrawLines(lines, 2);
                b.Canvas().DrawEllipses(discs, 2);
            });
            break;
        }
        case 6: {
            const int sx = pick(-5, 5);
            both([&](ui::SoftBitmap& b) { b.Canvas().CopyRect(x, y, 20, 20, source.Canvas(), sx, 0); });
            break;
        }
        case 7: // pixels written past the canvas
            both([&](ui::SoftBitmap& b) {
                if (x >= 0 && x < b.Width() && y >= 0 && y < b.Height()) b.Row(y)[x] = 0xFF00FF00u;
            });
            break;
        case 8:
            if (pick(0, 20) == 0) {
                const int w = pick(55, 70), h = pick(40, 50);
                both([&](ui::SoftBitmap& b) { b.Resize(w, h); });
            }
            break;
        default: break;
        }
        ASSERT_EQ(fast.Pixels(), plain.Pixels()) << "step " << step << ", drawing " << kind;
    }
}

TEST(Canvas, LineBatchEqualsDrawingEachLine)
{
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 40; ++round) {
        std::vector<rtl::TLineOp> ops;
        const int count = round < 8 ? 25000 : pick(1, 3000); // large batches are drawn in bands
        // Long runs of one colour fill the bitmap, so that later lines of the run change
        // nothing, until a line of another colour or a dotted one breaks the run.
        const bool runs = round % 2 == 0;
        auto colour = static_cast<rtl::TColor>(pick(0, 5) * 0x203040);
        for (int i = 0; i < count; ++i) {
            const int x0 = pick(-20, 140), y0 = pick(-20, 100);
            const bool far = pick(0, 30) == 0;
            const bool other = !runs || pick(0, 15000) == 0;
            if (other) colour = static_cast<rtl::TColor>(pick(0, 5) * 0x203040);
            const bool dotted = runs ? pick(0, 3000) == 0 : pick(0, 2) == 0;
            ops.push_back({x0, y0, far ? pick(-100000, 100000) : x0 + pick(-40, 40),
                           far ? pick(-100000, 100000) : y0 + pick(-40, 40), colour,
                           dotted ? rtl::TPenStyle::Dot : rtl::TPenStyle::Solid});
        }
        ui::SoftBitmap each(120, 80), batch(120, 80), pieces(120, 80);
        for (auto* bm : {&each, &batch, &pieces}) {
            bm->Canvas().SetBrushColor(0x777777);
            if (round % 2) bm->Canvas().SetBrushStyle(rtl::TBrushStyle::Clear);
        }
        for (const auto& op : ops) {
            each.Canvas().SetPenColor(op.Pen);
            each.Canvas().SetPenStyle(op.Style);
            each.Canvas().MoveTo(op.X0, op.Y0);
            each.Canvas().LineTo(op.X1, op.Y1);
        }
        const int workers = rtl::TWorkerPolicy{}.Workers(rtl::TStage::LineBatch, count);
        batch.Canvas().DrawLines(ops, workers);
        // The same lines cut into pieces, some of them empty (the last ones too).
        std::vector<std::span<const rtl::TLineOp>> cut;
        for (std::size_t at = 0; at < ops.size();) {
            const auto size = std::min(ops.size() - at, static_cast<std::size_t>(pick(0, 2) == 0 ? 0 : pick(1, 4000)));
            cut.push_back(std::span<const rtl::TLineOp>(ops).subspan(at, size));
            at += size;
        }
        cut.emplace_back();
        pieces.Canvas().DrawLineBatches(cut, workers);
        for (auto* drawn : {&batch, &pieces}) {
            ASSERT_EQ(each.Pixels(), drawn->Pixels()) << "round " << round;
            EXPECT_EQ(each.Canvas().PenColor(), drawn->Canvas().PenColor());
            EXPECT_EQ(each.Canvas().PenStyle(), drawn->Canvas().PenStyle());
            EXPECT_EQ(each.Soft().PenX(), drawn->Soft().PenX());
            EXPECT_EQ(each.Soft().PenY(), drawn->Soft().PenY());
        }
    }
}

// The boxes a point's quarters hold of a map's settled tiles, against trying every box:
// each found box is settled, and neither a column nor a row more would be.
TEST(Canvas, SettledCornersAreSettledAndCannotGrow)
{
    std::mt19937 rng(5);
    const auto pick = [&](std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
    };
    for (int round = 0; round < 300; ++round) {
        rtl::TSolidMap map;
        map.Width = pick(1, 120);
        map.Height = pick(1, 90);
        map.Cols = (map.Width + 7) / 8;
        map.Rows = (map.Height + 7) / 8;
        // Mostly settled, with unsettled tiles along an edge and here and there.
        const std::int64_t edge = pick(0, 3), scatter = pick(0, 12);
        std::vector<std::int32_t> solid(static_cast<std::size_t>(map.Cols * map.Rows));
        for (std::int64_t r = 0; r < map.Rows; ++r)
            for (std::int64_t c = 0; c < map.Cols; ++c) {
                const bool onEdge = (edge == 0 && c == 0) || (edge == 1 && r == 0) ||
                                    (edge == 2 && c == map.Cols - 1) || (edge == 3 && r == map.Rows - 1);
                solid[static_cast<std::size_t>(r * map.Cols + c)] = onEdge || pick(0, 99) < scatter ? 0 : 1;
            }
        const std::int64_t w = map.Cols + 1;
        map.Sums.assign(static_cast<std::size_t>((map.Rows + 1) * w), 0);
        for (std::int64_t r = 0; r < map.Rows; ++r)
            for (std::int64_t c = 0; c < map.Cols; ++c)
                map.Sums[static_cast<std::size_t>((r + 1) * w + c + 1)] =
                    solid[static_cast<std::size_t>(r * map.Cols + c)] +
                    map.Sums[static_cast<std::size_t>(r * w + c + 1)] +
                    map.Sums[static_cast<std::size_t>((r + 1) * w + c)] - map.Sums[static_cast<std::size_t>(r * w + c)];
        const std::int64_t x = pick(-5, map.Width + 5), y = pick(-5, map.Height + 5), reach = pick(0, 70);
        for (std::size_t q = 0; q < 4; ++q) {
            const auto settled = [&](std::int64_t across, std::int64_t down) {
                const std::int64_t x0 = (q & 1) != 0 ? x - across : x, y0 = (q & 2) != 0 ? y - down : y;
                return map.Box(x0, y0, x0 + across, y0 + down);
            };
            SCOPED_TRACE("round " + std::to_string(round) + ", quarter " + std::to_string(q));
            const auto corners = map.Corners(x, y, q, reach);
            for (const rtl::TSolidMap::TCorner& c : corners) {
                if (!settled(0, 0)) {
                    EXPECT_EQ(c.Across, -1);
                    EXPECT_EQ(c.Down, -1);
                    continue;
                }
                ASSERT_TRUE(c.Across >= 0 && c.Across <= reach && c.Down >= 0 && c.Down <= reach);
                EXPECT_TRUE(settled(c.Across, c.Down));
                EXPECT_TRUE(c.Across == reach || !settled(c.Across + 1, c.Down));
                EXPECT_TRUE(c.Down == reach || !settled(c.Across, c.Down + 1));
            }
        }
    }
}

// The rows as one store a row and pixel by pixel (what processors without the vector units
// paint): the same pixels, the uncovered ones untouched.
TEST(Canvas, SmallRowsStoredWholeEqualThemPixelByPixel)
{
    if (!raster::CanPaintSmallRows()) GTEST_SKIP() << "this processor has no AVX-512";
    std::mt19937 rng(5);
    constexpr std::int64_t kStride = 24, kRows = 17;
    std::vector<std::uint16_t> cover(kRows), inner(kRows);
    for (int round = 0; round < 200; ++round) {
        for (std::int64_t r = 0; r < kRows; ++r) {
            cover[static_cast<std::size_t>(r)] = static_cast<std::uint16_t>(rng());
            inner[static_cast<std::size_t>(r)] = static_cast<std::uint16_t>(rng() & cover[static_cast<std::size_t>(r)]);
        }
        std::vector<std::uint32_t> whole(kRows * kStride, 7u), single(kRows * kStride, 7u);
        raster::PaintSmallRows(whole.data(), kStride, cover.data(), inner.data(), kRows, 1u, 2u);
        raster::PaintSmallRowsOneByOne(single.data(), kStride, cover.data(), inner.data(), kRows, 1u, 2u);
        ASSERT_EQ(whole, single) << "round " << round;
    }
}

// A look at a picture finds every tile wholly of a colour, and no other, while the picture
// changes between looks: tiles fill up, lose a pixel, fill up again, and the last column of
// tiles changes width.
// A whole tile looked at in one go finds the first pixel of another colour, row by row, that
// reading the pixels one by one finds: none, one anywhere (the first and last included), many.
TEST(Canvas, AWholeTileLookFindsTheFirstOtherPixel)
{
    std::mt19937 rng(11);
    constexpr std::int64_t kStride = 21;
    std::vector<std::uint32_t> pixels(8 * kStride);
    const std::uint32_t pen = 0xFF112233u;
    for (int round = 0; round < 300; ++round) {
        std::fill(pixels.begin(), pixels.end(), pen);
        const int others = round < 65 ? (round == 64 ? 0 : 1) : static_cast<int>(rng() % 20);
        for (int k = 0; k < others; ++k) {
            const auto at = round < 64 ? round : static_cast<int>(rng() % 64);
            pixels[static_cast<std::size_t>(at / 8 * kStride + at % 8)] = pen ^ (1u << (rng() % 32));
        }
        pixels[8] = pen ^ 1u; // beside the tile, in its first row
        int expected = -1;
        for (int at = 0; at < 64 && expected < 0; ++at)
            if (pixels[static_cast<std::size_t>(at / 8 * kStride + at % 8)] != pen) expected = at;
        EXPECT_EQ(raster::FirstOtherPixelOneByOne(pixels.data(), kStride, pen), expected) << "round " << round;
        if (raster::CanLookAtWholeTiles()) {
            EXPECT_EQ(raster::FirstOtherPixel(pixels.data(), kStride, pen), expected) << "round " << round;
        }
    }
}

TEST(Canvas, LooksFindExactlyTheSolidTiles)
{
    std::mt19937 rng(11);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    constexpr rtl::TColor kFill = 0x3050A0, kOther = 0x00FF00;
    const std::uint32_t fill = ui::ToPixel(kFill), other = ui::ToPixel(kOther);
    for (int picture = 0; picture < 12; ++picture) {
        ui::SoftBitmap bmp(pick(1, 70), pick(1, 50));
        for (int look = 0; look < 25; ++look) {
            // Mostly rectangles of the colour looked for; a few pixels of another.
            const int rectangles = pick(0, 6), dots = pick(0, 10);
            for (int k = 0; k < rectangles + dots; ++k) {
                const bool dot = k >= rectangles;
                const int x0 = pick(0, bmp.Width() - 1), y0 = pick(0, bmp.Height() - 1);
                const int x1 = dot ? x0 : std::min(bmp.Width() - 1, x0 + pick(0, 30));
                const int y1 = dot ? y0 : std::min(bmp.Height() - 1, y0 + pick(0, 30));
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x) bmp.Row(y)[x] = dot ? other : fill;
            }
            if (look % 8 == 7) { // the same tiles, the last column narrower or wider
                const int cols = (bmp.Width() + 7) / 8;
                bmp.SetWidth(pick(8 * cols - 7, 8 * cols));
            }
            if (look % 5 == 4) // everything of the colour, so that every tile fills up once
                for (int y = 0; y < bmp.Height(); ++y)
                    for (int x = 0; x < bmp.Width(); ++x) bmp.Row(y)[x] = fill;
            const rtl::TSolidMap* map = bmp.Canvas().LookForSolid(kFill);
            ASSERT_NE(map, nullptr);
            for (int y0 = 0; y0 < bmp.Height(); y0 += 8)
                for (int x0 = 0; x0 < bmp.Width(); x0 += 8) {
                    const int x1 = std::min(bmp.Width(), x0 + 8) - 1, y1 = std::min(bmp.Height(), y0 + 8) - 1;
                    bool solid = true;
                    for (int y = y0; y <= y1; ++y)
                        for (int x = x0; x <= x1; ++x) solid &= bmp.Pixel(x, y) == fill;
                    ASSERT_EQ(map->Box(x0, y0, x1, y1), solid)
                        << "picture " << picture << ", look " << look << ", tile at " << x0 << ", " << y0;
                }
        }
    }
}
