#include "Random.h"

#include <array>

namespace rtl {

namespace {

// The map x -> Mul*x + Add that `steps` draws apply to the state.
struct TAffine {
    std::uint32_t Mul = 1u, Add = 0u;
};

// Composes x -> a*x + c with itself by repeated squaring.
constexpr TAffine Power(std::uint64_t steps)
{
    TAffine r;
    std::uint32_t a = kRandMultiplier, c = 1u;
    while (steps != 0) {
        if (steps & 1u) {
            r.Mul = r.Mul * a;
            r.Add = r.Add * a + c;
        }
        c = c * a + c;
        a = a * a;
        steps >>= 1;
    }
    return r;
}

// The maps of k and of k * 256 steps, k < 256: the rules skip a few hundred draws for nearly
// every agent, and two lookups cost less than the squarings.
constexpr std::array<std::array<TAffine, 256>, 2> MakeTables()
{
    std::array<std::array<TAffine, 256>, 2> t{};
    for (std::uint64_t k = 0; k < 256; ++k) {
        t[0][static_cast<std::size_t>(k)] = Power(k);
        t[1][static_cast<std::size_t>(k)] = Power(k << 8);
    }
    return t;
}

constexpr auto kTables = MakeTables();

} // namespace

std::uint32_t RandSkip(std::uint32_t seed, std::uint64_t steps)
{
    if (steps < (1u << 16)) {
        const TAffine& low = kTables[0][static_cast<std::size_t>(steps & 0xFFu)];
        const TAffine& high = kTables[1][static_cast<std::size_t>(steps >> 8)];
        return (seed * low.Mul + low.Add) * high.Mul + high.Add;
    }
    const TAffine r = Power(steps);
    return seed * r.Mul + r.Add;
}

} // namespace rtl
