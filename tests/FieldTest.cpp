/*
 * Checks how agents' marks become field values, cell colours and finally pixels. Most field tests
 * put still agents into a World, run one tick through MarkedTick and then read Cells, because
 * Field is back at 0 by the time the tick ends while the cells keep their State and FillColor. The
 * cell tests draw straight into a SoftBitmap to pin which pixels a cell covers. The remaining
 * tests compare two worlds: one pair draws the same field along different paths, the other passes
 * cells on through a snapshot.
 */
#include <gtest/gtest.h>

#include <random>

#include "WorldFixture.h"
#include "facsSteer/TMovePlate.h"
#include "headless/SoftBitmap.h"
#include "keep/Snapshot.h"
#include "keep/SnapshotStream.h"
#include "raster/SoftCanvas.h"

using testing_support::World;

namespace {

rtl::TColor CellColor(World& w, int row, int col)
{
    return w.plate().Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]->FillColor();
}

// Runs one marked tick with motionless agents that neither bond nor jitter.
void MarkedTick(World& w, std::initializer_list<std::tuple<int, int, int>> agents)
{
    // Attach and repel distance are both 1 and both velocities 0, so agents a few pixels apart
    // stay in the cell they were placed in.
    for (const auto& [kind, x, y] : agents) w.add({kind, x, y, 1, 1, 6, 0.0, 0.0});
    w.window.SetSlider("ScrollBar_MinDist", 1);
    w.window.SetCheck("CheckB_Zellen", true);
    w.window.Idle();
}

} // namespace

TEST(Field, ColourOfAFieldValue)
{
    // The sign picks the hue and the magnitude the brightness, capped at 255: -55 gives 0x37 in
    // the blue byte alone, 50 gives 0x32 in both green and red, which is yellow, and -275 stays at
    // 0xFF.
    const struct {
        std::int32_t v;
        rtl::TColor color;
    } cases[] = {{-55, 0x370000},  {-110, 0x6E0000}, {-165, 0xA50000}, {-220, 0xDC0000}, {-255, 0xFF0000},
                 {-275, 0xFF0000}, {-495, 0xFF0000}, {-5, 0x050000},   {0, 0},           {50, 0x003232},
                 {100, 0x006464},  {150, 0x009696},  {200, 0x00C8C8},  {250, 0x00FAFA},  {255, 0x00FFFF},
                 {300, 0x00FFFF},  {450, 0x00FFFF}};
    for (const auto& c : cases) EXPECT_EQ(facsSteer::FieldColor(c.v), c.color) << c.v;
}

TEST(Field, OneMarkColoursItsThreeByThreeBlock)
{
    for (const auto& [kind, color] : {std::pair{1, 0x370000u}, {2, 0x003232u}}) {
        World w;
        MarkedTick(w, {{kind, 105, 105}});
        for (int r = 0; r < 46; ++r)
            for (int c = 0; c < 77; ++c) {
                // Cell centres lie at 5 + 10 * index, so 105 is the centre of row and column 10
                // and the block spans 9 to 11.
                const bool inBlock = r >= 9 && r <= 11 && c >= 9 && c <= 11;
                ASSERT_EQ(CellColor(w, r, c), inBlock ? color : 0u) << r << "," << c;
            }
        EXPECT_EQ(w.plate().Cells[10][10]->State(), kind == 1 ? -55 : 50);
    }
}

TEST(Field, BlueAndYellowMarksAdd)
{
    World w;
    MarkedTick(w, {{1, 105, 105}, {2, 115, 105}});
    for (int r = 9; r <= 11; ++r) {
        EXPECT_EQ(CellColor(w, r, 9), 0x370000u);
        // The blocks cover columns 9 to 11 and 10 to 12; where they overlap, -55 + 50 = -5 leaves
        // a faint blue.
        EXPECT_EQ(CellColor(w, r, 10), 0x050000u);
        EXPECT_EQ(CellColor(w, r, 11), 0x050000u);
        EXPECT_EQ(CellColor(w, r, 12), 0x003232u);
    }
}

TEST(Field, MarksCountOncePerCellAndTheLastAgentDecides)
{
    World three;
    // The three positions share cell (10, 10), so its value stays at -55 instead of reaching -165.
    MarkedTick(three, {{1, 105, 105}, {1, 106, 104}, {1, 104, 106}});
    EXPECT_EQ(three.plate().Cells[10][10]->State(), -55);

    World redLast;
    // Both agents sit in the same cell. The later one in the list wins, and a kind 0 agent leaves
    // no colour.
    MarkedTick(redLast, {{1, 105, 105}, {0, 106, 105}});
    EXPECT_EQ(CellColor(redLast, 10, 10), 0u);

    World blueLast;
    MarkedTick(blueLast, {{0, 106, 105}, {1, 105, 105}});
    EXPECT_EQ(CellColor(blueLast, 10, 10), 0x370000u);
}

TEST(Field, OuterRingNeverChangesAndFieldIsClearedAfterEveryTick)
{
    World w;
    // These agents fall into the corner cells (0, 0) and (45, 76). Of each 3 x 3 block only the
    // diagonal neighbour, (1, 1) or (44, 75), lies inside the outer ring.
    MarkedTick(w, {{1, 5, 6}, {2, 764, 451}}); // inside the wrap-around bounds
    for (int r = 0; r < 46; ++r)
        for (int c = 0; c < 77; ++c) {
            const bool changed = (r == 1 && c == 1) || (r == 44 && c == 75);
            EXPECT_EQ(CellColor(w, r, c) != 0, changed) << r << "," << c;
            EXPECT_EQ(w.plate().Field[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)], 0);
        }
    // With the field switched off, one more tick has to bring the coloured cells back to 0.
    w.window.SetCheck("CheckB_Zellen", false);
    w.window.Idle();
    for (int r = 0; r < 46; ++r)
        for (int c = 0; c < 77; ++c)
            ASSERT_EQ(w.plate().Cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]->State(), 0);
}

TEST(Cells, PlacementAndWhatStaysVisible)
{
    World w;
    const auto& cells = w.plate().Cells;
    ASSERT_EQ(cells.size(), 46u);
    ASSERT_EQ(cells[0].size(), 77u);
    EXPECT_EQ(cells[0][0]->PositionX(), 5);
    EXPECT_EQ(cells[0][0]->PositionY(), 5);
    EXPECT_EQ(cells[45][76]->PositionX(), 765);
    EXPECT_EQ(cells[45][76]->PositionY(), 455);
    EXPECT_EQ(cells[3][4]->Size(), 6);

    // Every cell its own colour, drawn in row-major order: each pixel shows the cell
    // whose 10 x 10 block (or, at the last row and column, the rest of its square) holds it.
    ui::SoftBitmap bitmap(769, 456);
    for (int r = 0; r < 46; ++r)
        for (int c = 0; c < 77; ++c) {
            // The column part is at most 77, below the row step of 100, so each colour is unique,
            // and none is 0, the colour of an untouched bitmap.
            cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]->SetFillColor(
                static_cast<rtl::TColor>(r * 100 + c + 1));
            cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]->Draw(bitmap.Canvas());
        }
    for (int y = 0; y < 456; ++y)
        for (int x = 0; x < 769; ++x) {
            // Cell c spans x from 10c - 1 to 10c + 10, and its right neighbour paints over the
            // last two columns. Pixel 9 therefore belongs to column 1: (9 + 1) / 10.
            const int c = std::min((x + 1) / 10, 76), r = std::min((y + 1) / 10, 45);
            ASSERT_EQ(ui::FromPixel(bitmap.Pixel(x, y)), static_cast<rtl::TColor>(r * 100 + c + 1)) << x << "," << y;
        }
}

TEST(Cells, BackBufferIsBlackAfterCreationAndACellIgnoresLeftOverStyles)
{
    World w;
    auto& back = static_cast<ui::SoftBitmap&>(*w.plate().BackBuffer);
    for (const auto p : back.Pixels()) ASSERT_EQ(p, 0xFF000000u);

    ui::SoftBitmap bitmap(30, 30);
    auto& canvas = bitmap.Canvas();
    // A dotted pen or a clear brush left by an earlier drawer would spoil the square if Draw did
    // not set its own styles.
    canvas.SetPenStyle(rtl::TPenStyle::Dot);
    canvas.SetBrushStyle(rtl::TBrushStyle::Clear);
    cell::TCell c;
    c.SetPositionX(15);
    c.SetPositionY(15);
    c.SetSize(6);
    c.SetFillColor(0x123456);
    c.Draw(canvas);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            // Size is half the edge: 15 - 6 = 9 is the first pixel and 15 + 6 = 21 is just
            // outside.
            const bool inside = x >= 9 && x < 21 && y >= 9 && y < 21;
            ASSERT_EQ(bitmap.Pixel(x, y), inside ? ui::ToPixel(0x123456) : 0xFF000000u) << x << "," << y;
        }
    EXPECT_EQ(canvas.BrushStyle(), rtl::TBrushStyle::Solid);
    EXPECT_EQ(canvas.PenColor(), 0x123456u);
}

TEST(Field, BlockDrawingEqualsCellByCellDrawing)
{
    for (int round = 0; round < 20; ++round) {
        World plain, fast;
        plain.plate().Paths.PlainDrawing = true;
        for (World* w : {&plain, &fast}) {
            // A separate generator per world with the same seed gives both worlds the same field.
            std::mt19937 fieldRng(static_cast<unsigned>(round));
            auto& canvas = w->plate().BackBuffer->Canvas();
            canvas.SetPenStyle(round % 2 ? rtl::TPenStyle::Dot : rtl::TPenStyle::Solid);
            canvas.SetBrushStyle(rtl::TBrushStyle::Clear);
            // The values are multiples of 55 from -165 to 330, so equal neighbours, zeros and
            // values beyond the colour cap all occur.
            for (auto& row : w->plate().Field)
                for (auto& v : row)
                    v = static_cast<std::int32_t>(fieldRng() % 7) * 55 - 165 * static_cast<int>(fieldRng() % 2);
            w->plate().SettleCells();
            w->plate().DrawField(canvas);
        }
        auto& a = static_cast<ui::SoftBitmap&>(*plain.plate().BackBuffer);
        auto& b = static_cast<ui::SoftBitmap&>(*fast.plate().BackBuffer);
        ASSERT_EQ(a.Pixels(), b.Pixels());
        auto& ca = a.Canvas();
        auto& cb = b.Canvas();
        // The canvas state must match too, since whatever is drawn next inherits it.
        EXPECT_EQ(ca.PenColor(), cb.PenColor());
        EXPECT_EQ(ca.BrushColor(), cb.BrushColor());
        EXPECT_EQ(ca.PenStyle(), cb.PenStyle());
        EXPECT_EQ(ca.BrushStyle(), cb.BrushStyle());
        EXPECT_EQ(ca.PenWidth(), cb.PenWidth());
        for (std::size_t r = 0; r < 46; ++r)
            for (std::size_t c = 0; c < 77; ++c) {
                ASSERT_EQ(plain.plate().Cells[r][c]->State(), fast.plate().Cells[r][c]->State());
                ASSERT_EQ(plain.plate().Cells[r][c]->FillColor(), fast.plate().Cells[r][c]->FillColor());
                ASSERT_EQ(fast.plate().Field[r][c], 0);
            }
    }
}

// A tick with the field off leaves out settling cells that are all 0 already; cells that a
// snapshot brings in are settled again.
TEST(Field, CellsASnapshotBringsAreSettledWithTheFieldOff)
{
    World marked, resting;
    MarkedTick(marked, {{1, 105, 105}});
    // No tick follows before the save, so the snapshot still holds the coloured cells although the
    // field is off.
    marked.window.SetCheck("CheckB_Zellen", false);
    ui::TBytesOut bytes;
    std::string problem;
    ASSERT_TRUE(ui::SaveSnapshot(marked.window, bytes, problem)) << problem;
    // These ticks leave the cells at 0, the state in which settling is skipped; loading must end
    // that state.
    resting.window.Idle();
    resting.window.Idle();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.Bytes.data());
    ASSERT_TRUE(ui::LoadSnapshot(resting.window, ui::TBytesIn({data, bytes.Bytes.size()}), "marked", problem))
        << problem;
    ASSERT_EQ(CellColor(resting, 10, 10), 0x370000u);
    for (World* w : {&marked, &resting}) {
        w->window.Idle();
        EXPECT_EQ(CellColor(*w, 10, 10), 0u);
        EXPECT_EQ(w->plate().Cells[10][10]->State(), 0);
    }
}
