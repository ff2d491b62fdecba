/*
 * Turns agent positions into a coloured influence field. MarkCells writes agent kinds into the
 * cells, ComputeField sums each inner cell's neighbourhood into Field, and SettleCells moves the
 * sums back into the cells as state and colour; they must run in that order. Keeping the sums in
 * Field until all are done stops a cell from reading a neighbour's new value. DrawField then
 * paints from the cells alone.
 */
#include <algorithm>

#include "TWorld.h"
#include "rtl/Round.h"

namespace facsSteer {

// Strength sets the brightness, capped at 255: negative values fill the third byte, positive ones
// the two lowest bytes equally. So -110 gives 0x6E0000 and 100 gives 0x6464. Clamping comes before
// abs, which would overflow on the smallest int32.
rtl::TColor FieldColor(std::int32_t v)
{
    const std::int32_t m = std::min(std::abs(std::clamp(v, -255, 255)), 255);
    if (v < 0) return static_cast<rtl::TColor>(m) * 65536u;
    if (v > 0) return static_cast<rtl::TColor>(m) * 257u;
    return 0;
}

// Agents outside the grid leave no mark. Where several share a cell, the one with the highest
// index sets its state last.
void TWorld::MarkCells()
{
    CellsAtRest_ = false;
    const std::int32_t n = Agents->Count();
    for (std::int32_t i = 0; i < n; ++i) {
        const agenten::TAgent& a = (*Agents)[i];
        const std::int64_t col = rtl::GridIndex(a.X);
        const std::int64_t row = rtl::GridIndex(a.Y);
        if (col >= 0 && col <= GridCols - 1 && row >= 0 && row <= GridRows - 1)
            Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]->SetState(a.Kind);
    }
}

void TWorld::ComputeField()
{
    // The outermost rows and columns are left out so that every 3 by 3 neighbourhood lies inside
    // the grid; a grid under three cells either way gets no sums.
    for (std::int32_t row = 1; row <= GridRows - 2; ++row)
        for (std::int32_t col = 1; col <= GridCols - 2; ++col) SumNeighborhood(row, col);
}

void TWorld::SumNeighborhood(std::int32_t row, std::int32_t col)
{
    std::int32_t sum = 0;
    for (std::int32_t r = row - 1; r <= row + 1; ++r) {
        for (std::int32_t c = col - 1; c <= col + 1; ++c) {
            const std::int32_t s = Cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]->State();
            // Two cells in state 1 and one in state 2 give -110 + 50 = -60. Sums are multiples of
            // 5, so one kept as a cell's state can never pass for a mark of 1 or 2. Nor can marks
            // cancel to zero, which would take 11 cells of one and 10 of the other.
            if (s == 1) sum -= 55;
            if (s == 2) sum += 50;
        }
    }
    Field[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = sum;
}

void TWorld::SettleCells()
{
    bool rest = true;
    for (std::int32_t row = 0; row < GridRows; ++row) {
        for (std::int32_t col = 0; col < GridCols; ++col) {
            cell::TCell& c = *Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            std::int32_t& v = Field[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            c.SetState(v);
            c.SetFillColor(FieldColor(v));
            // Must read the sum before it is cleared below; one nonzero sum anywhere means the
            // cells are not at rest.
            rest = rest && v == 0;
            v = 0;
        }
    }
    CellsAtRest_ = rest;
}

void TWorld::DrawField(rtl::TCanvas& Canvas, TFrameScratch& scratch) const
{
    if (!Paths.PlainDrawing) {
        DrawFieldBlocks(Canvas, scratch);
        return;
    }
    for (std::int32_t row = 0; row < GridRows; ++row)
        for (std::int32_t col = 0; col < GridCols; ++col)
            Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]->Draw(Canvas);
}

// Drawn in row-major order, each 12-pixel square of the 10-pixel grid stays visible only
// as the block up to where its right and lower neighbours begin (the last column and row
// keep their whole square). Painting just those blocks, with runs of one colour in a row
// band merged, gives the same pixels and leaves the canvas as the last cell's Draw would.
void TWorld::DrawFieldBlocks(rtl::TCanvas& Canvas, TFrameScratch& scratch) const
{
    // An empty grid has no last colour to read below.
    if (GridRows == 0 || GridCols == 0) return;
    Canvas.SetPenWidth(1);
    std::vector<rtl::TColor>& colors = scratch.FieldColors;
    colors.resize(static_cast<std::size_t>(GridRows) * static_cast<std::size_t>(GridCols));
    bool oneColor = true;
    for (std::int32_t row = 0; row < GridRows; ++row)
        for (std::int32_t col = 0; col < GridCols; ++col) {
            const rtl::TColor c = Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]->FillColor();
            colors[static_cast<std::size_t>(row) * static_cast<std::size_t>(GridCols) + static_cast<std::size_t>(col)] =
                c;
            oneColor = oneColor && c == colors.front();
        }
    const rtl::TColor last = colors.back();
    if (oneColor) {
        // The blocks of one colour cover one box, which a canvas may paint faster as a whole.
        Canvas.SetPenColor(last);
        Canvas.SetBrushColor(last);
        // The right edge is the last square's: with 3 columns it starts at 19 and ends at 31,
        // which is 2 * 10 + 11.
        Canvas.Rectangle(-1, -1, (GridCols - 1) * 10 + 11, (GridRows - 1) * 10 + 11);
        return;
    }
    for (std::int32_t row = 0; row < GridRows; ++row) {
        const rtl::TColor* const rowColors =
            colors.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(GridCols);
        const std::int32_t y1 = row * 10 - 1;
        const std::int32_t y2 = row + 1 < GridRows ? y1 + 10 : y1 + 12;
        std::int32_t start = 0;
        // Runs one step past the last column to paint the final run. Colours A A B paint -1 to 19
        // at col 2, then 19 to 31 at col 3. The bound is tested first below, so the extra step
        // never reads beyond the row.
        for (std::int32_t col = 1; col <= GridCols; ++col) {
            if (col < GridCols &&
                rowColors[static_cast<std::size_t>(col)] == rowColors[static_cast<std::size_t>(start)])
                continue;
            const rtl::TColor color = rowColors[static_cast<std::size_t>(start)];
            Canvas.SetPenColor(color);
            Canvas.SetBrushColor(color);
            const std::int32_t x2 = col < GridCols ? col * 10 - 1 : (col - 1) * 10 + 11;
            Canvas.Rectangle(start * 10 - 1, y1, x2, y2);
            start = col;
        }
    }
    Canvas.SetPenColor(last);
    Canvas.SetBrushColor(last);
}

} // namespace facsSteer
