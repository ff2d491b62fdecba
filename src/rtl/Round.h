#pragma once
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace rtl {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -0.5 -> 0).
// Values beyond the 64-bit range saturate, NaN gives 0, so the cast is always defined.
inline std::int64_t Round(double x)
{
    constexpr double kLimit = 9.2e18;
    if (!(x > -kLimit)) return x != x ? 0 : INT64_MIN;
    if (!(x < kLimit)) return INT64_MAX;
    return static_cast<std::int64_t>(std::nearbyint(x));
}

// Grid column or row of a plate coordinate: Round((v - 5) / 10), divided as reals. In whole
// numbers: (v - 5) / 10 is q + r / 10 with 0 <= r < 10, a half exactly when r is 5, and the
// double quotient of a 32-bit v lies far nearer its true value than a tenth (a division
// waits longer than the tick's other steps for an agent).
inline std::int64_t GridIndex(std::int32_t v)
{
    const std::int64_t w = static_cast<std::int64_t>(v) - 5;
    const std::int64_t q = (w >= 0 ? w : w - 9) / 10, r = w - 10 * q;
    return r < 5 ? q : r > 5 ? q + 1 : q + (q & 1);
}

// floor(v / d) as a multiply, for 0 <= v < kBelow and 1 <= d < kBelow: (v * m) >> 40 with
// m = floor(2^40 / d) + 1 exceeds v / d by less than 2^-20 <= 1 / d, too little to reach
// the next whole number, and v * m stays below 2^61. A division costs several multiplies.
class TQuotient {
public:
    static constexpr std::int64_t kBelow = std::int64_t{1} << 20;
    explicit TQuotient(std::int64_t d) : M_((std::uint64_t{1} << 40) / static_cast<std::uint64_t>(d) + 1) {}
    std::int64_t Of(std::int64_t v) const
    {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(v) * M_) >> 40);
    }

private:
    std::uint64_t M_;
};

// A 64-bit value held to the 32-bit range, for drawing boxes around far-off points.
inline std::int32_t Clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// Whether a plate point lies in a cell of a grid of `cols` x `rows` cells.
inline bool OnGrid(std::int32_t x, std::int32_t y, std::int32_t cols, std::int32_t rows)
{
    const std::int64_t col = GridIndex(x), row = GridIndex(y);
    return col >= 0 && col < cols && row >= 0 && row < rows;
}

// The coordinates whose grid index lies in [0, count), as a span of them (GridIndex never
// decreases): from 0 (the first of index 0) to the last below index `count`.
struct TGridSpan {
    std::int64_t last = -1;

    explicit TGridSpan(std::int32_t count)
    {
        std::int64_t v = std::clamp<std::int64_t>(10 * std::int64_t{count} + 5, INT32_MIN, INT32_MAX);
        while (v > INT32_MIN && GridIndex(static_cast<std::int32_t>(v)) >= count) --v;
        while (v < INT32_MAX && GridIndex(static_cast<std::int32_t>(v + 1)) < count) ++v;
        last = v;
    }
    bool Holds(std::int32_t v) const { return v >= 0 && v <= last; }
};

// OnGrid for many points of one grid.
struct TGridBox {
    TGridSpan cols, rows;
    TGridBox(std::int32_t c, std::int32_t r) : cols(c), rows(r) {}
    bool Holds(std::int32_t x, std::int32_t y) const { return cols.Holds(x) && rows.Holds(y); }
};

// The low 32 bits of a sum, as 32-bit integer additions wrap.
inline std::int32_t WrapAdd(std::int32_t a, std::int64_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

} // namespace rtl
