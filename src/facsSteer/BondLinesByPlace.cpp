#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <vector>

#include "BondLinePainter.h"
#include "agenten/TBaseShape.h"
#include "rtl/Branchless.h"

// Where a crowd of one colour already covers the picture, most of a red agent's pair lines
// change nothing: those that still can are found here, by the part of its reach that was not
// yet of its colour, instead of by reading its whole list.
namespace facsSteer {

void TBondLinePainter::FileReds(const TScene& scene)
{
    TRedCells& cells = RedCells_;
    const auto count = static_cast<std::int32_t>(
        std::min<std::int64_t>(scene.Agents.Count(), static_cast<std::int64_t>(scene.Positions.size())));
    const auto isRed = [&](std::int32_t i) { return Facts_[static_cast<std::size_t>(i)].Kind == agenten::KindRed; };
    std::int64_t x0 = INT64_MAX, x1 = INT64_MIN, y0 = INT64_MAX, y1 = INT64_MIN;
    for (std::int32_t i = 0; i < count; ++i)
        if (isRed(i)) {
            const auto& at = scene.Positions[static_cast<std::size_t>(i)];
            x0 = std::min<std::int64_t>(x0, at[0]);
            x1 = std::max<std::int64_t>(x1, at[0]);
            y0 = std::min<std::int64_t>(y0, at[1]);
            y1 = std::max<std::int64_t>(y1, at[1]);
        }
    cells.X0 = x0 <= x1 ? x0 : 0;
    cells.Y0 = y0 <= y1 ? y0 : 0;
    cells.Cols = x0 <= x1 ? (x1 - x0) / TRedCells::kSide + 1 : 0;
    cells.Rows = y0 <= y1 ? (y1 - y0) / TRedCells::kSide + 1 : 0;
    // Reds on the grid span a plate; a grid far larger than any is left to the lists.
    if (cells.Cols > (1 << 12) || cells.Rows > (1 << 12)) return;
    const auto cellOf = [&](std::int32_t i) {
        const auto& at = scene.Positions[static_cast<std::size_t>(i)];
        return static_cast<std::size_t>((at[1] - cells.Y0) / TRedCells::kSide * cells.Cols +
                                        (at[0] - cells.X0) / TRedCells::kSide);
    };
    cells.Start.assign(static_cast<std::size_t>(cells.Cols * cells.Rows) + 1, 0);
    for (std::int32_t i = 0; i < count; ++i)
        if (isRed(i)) ++cells.Start[cellOf(i) + 1];
    for (std::size_t c = 1; c < cells.Start.size(); ++c) cells.Start[c] += cells.Start[c - 1];
    cells.Agents.resize(static_cast<std::size_t>(cells.Start.back()));
    std::vector<std::int32_t> fill(cells.Start.begin(), cells.Start.end() - 1);
    for (std::int32_t i = 0; i < count; ++i)
        if (isRed(i)) {
            const auto& at = scene.Positions[static_cast<std::size_t>(i)];
            cells.Agents[static_cast<std::size_t>(fill[cellOf(i)]++)] = {i, at[0], at[1]};
        }
    cells.Filed = true;
}

// The lines red agent `index` draws to earlier reds that can change a pixel, as reading its
// list of this tick would give them: its list names every other red strictly within reach,
// and the later ones draw their lines back. Every line of a batch with a look has one pen,
// so their order does not matter. Its own pixel is settled, so it is never needed.
void TBondLinePainter::AppendByPlace(const TScene& scene, std::int32_t index, const std::array<bool, 4>& quarterSettled,
                                     const TSolidLook& look, std::vector<rtl::TLineOp>& ops) const
{
    const auto& positions = scene.Positions;
    const std::array<std::int32_t, 2>& from = positions[static_cast<std::size_t>(index)];
    const TAgentFacts& facts = Facts_[static_cast<std::size_t>(index)];
    const std::int64_t r = facts.AttachDist;
    const TRedCells& cells = RedCells_;
    const auto cell = [](std::int64_t v, std::int64_t count) {
        return std::clamp<std::int64_t>(v < 0 ? -1 : v / TRedCells::kSide, -1, count);
    };
    for (std::size_t q = 0; q < quarterSettled.size() && r > 0; ++q) {
        if (quarterSettled[q]) continue;
        const bool left = (q & 1) != 0, up = (q & 2) != 0;
        const std::array<TCorner, 2> corner = look.Corners(from[0], from[1], q, r);
        // A partner lies less than r away on each axis; left and above take the agent's own
        // column and row.
        const std::int64_t qx0 = left ? from[0] - (r - 1) : from[0] + 1, qx1 = left ? from[0] : from[0] + (r - 1);
        const std::int64_t qy0 = up ? from[1] - (r - 1) : from[1] + 1, qy1 = up ? from[1] : from[1] + (r - 1);
        const std::int64_t c0 = std::max<std::int64_t>(0, cell(qx0 - cells.X0, cells.Cols));
        const std::int64_t c1 = std::min(cells.Cols - 1, cell(qx1 - cells.X0, cells.Cols));
        const std::int64_t r0 = std::max<std::int64_t>(0, cell(qy0 - cells.Y0, cells.Rows));
        const std::int64_t r1 = std::min(cells.Rows - 1, cell(qy1 - cells.Y0, cells.Rows));
        for (std::int64_t row = r0; row <= r1; ++row)
            for (std::int64_t col = c0; col <= c1; ++col) {
                // The quarter's part of the cell: wholly in a corner, its lines change nothing.
                const std::int64_t bx0 = std::max(qx0, cells.X0 + col * TRedCells::kSide);
                const std::int64_t bx1 = std::min(qx1, cells.X0 + col * TRedCells::kSide + TRedCells::kSide - 1);
                const std::int64_t by0 = std::max(qy0, cells.Y0 + row * TRedCells::kSide);
                const std::int64_t by1 = std::min(qy1, cells.Y0 + row * TRedCells::kSide + TRedCells::kSide - 1);
                if (TSolidLook::InCorner(corner, left ? from[0] - bx0 : bx1 - from[0],
                                         up ? from[1] - by0 : by1 - from[1]))
                    continue;
                const auto c = static_cast<std::size_t>(row * cells.Cols + col);
                for (std::int32_t k = cells.Start[c]; k < cells.Start[c + 1]; ++k) {
                    const TRedCells::TRed& red = cells.Agents[static_cast<std::size_t>(k)];
                    if (red.Index >= index) break;
                    const std::array<std::int32_t, 2> to{red.X, red.Y};
                    const std::int64_t dx = static_cast<std::int64_t>(to[0]) - from[0];
                    const std::int64_t dy = static_cast<std::int64_t>(to[1]) - from[1];
                    // Each test is a coin toss from one red to the next: they are taken together,
                    // with one branch. (Within reach as WithinAttach has it, its squares kept
                    // from growing past r.)
                    const std::int64_t ax = rtl::Hi(dx, -dx), ay = rtl::Hi(dy, -dy);
                    const std::int64_t cx = rtl::Lo(ax, r), cy = rtl::Lo(ay, r);
                    const bool other =
                        rtl::Any((dx <= 0) != left, (dy <= 0) != up, rtl::All(dx == 0, dy == 0), ax >= r, ay >= r,
                                 cx * cx + cy * cy > agenten::SquaredBelow(r), TSolidLook::InCorner(corner, ax, ay));
                    if (other) continue;
                    if (look.Box(rtl::Lo(from[0], to[0]), rtl::Lo(from[1], to[1]), rtl::Hi(from[0], to[0]),
                                 rtl::Hi(from[1], to[1])))
                        continue;
                    ops.push_back({from[0], from[1], to[0], to[1], facts.Color, rtl::TPenStyle::Solid});
                }
            }
    }
}

} // namespace facsSteer
