#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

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
};

} // namespace rtl
