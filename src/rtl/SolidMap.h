#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Branchless.h"
#include "Canvas.h"

namespace rtl {

// The 8 x 8 tiles of a picture that were wholly one colour when it was looked at, kept as
// the count of such tiles above and left of each tile corner: whether a box lay wholly in
// that colour is then four reads.
struct TSolidMap {
    static constexpr std::int64_t kShift = 3;

    TColor Color = 0;
    std::int64_t Width = 0, Height = 0, Cols = 0, Rows = 0;
    std::vector<std::int32_t> Sums; // (Rows + 1) x (Cols + 1)

    // Whether every pixel of the box [x0, x1] x [y0, y1] that lies on the picture had Color.
    bool Box(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) const
    {
        const std::int64_t xa = std::max<std::int64_t>(x0, 0), xb = std::min(x1, Width - 1);
        const std::int64_t ya = std::max<std::int64_t>(y0, 0), yb = std::min(y1, Height - 1);
        if (xa > xb || ya > yb) return true;
        if (Sums.empty()) return false;
        const std::int64_t c0 = xa >> kShift, c1 = (xb >> kShift) + 1;
        const std::int64_t r0 = ya >> kShift, r1 = (yb >> kShift) + 1;
        const std::int32_t* s = Sums.data();
        const std::int64_t w = Cols + 1;
        return s[r1 * w + c1] - s[r0 * w + c1] - s[r1 * w + c0] + s[r0 * w + c0] == (c1 - c0) * (r1 - r0);
    }

    // A box with a point at its corner, reaching into one quarter around it: columns across
    // and rows down from the point (-1: none).
    struct TCorner {
        std::int64_t Across = -1, Down = -1;
    };
    // Whether a point `across` columns and `down` rows from the corner lies in either box.
    static bool InCorner(const std::array<TCorner, 2>& c, std::int64_t across, std::int64_t down)
    {
        // One branch at most: each test is a coin toss from one line to the next.
        return Any(All(across <= c[0].Across, down <= c[0].Down), All(across <= c[1].Across, down <= c[1].Down));
    }
    // Two boxes with (x, y) at their corner, reaching at most r into quarter q around it
    // (left and up for its set bits), that lay wholly in Color: one grown first across and
    // then down, the other the other way round; neither can grow by a column or a row.
    std::array<TCorner, 2> Corners(std::int64_t x, std::int64_t y, std::size_t q, std::int64_t r) const;
};

} // namespace rtl
