#include "Random.h"

namespace rtl {

std::uint32_t RandSkip(std::uint32_t seed, std::uint64_t steps)
{
    // Compose x -> a*x + c with itself by repeated squaring.
    std::uint32_t mul = 1u, add = 0u;
    std::uint32_t a = kRandMultiplier, c = 1u;
    while (steps != 0) {
        if (steps & 1u) {
            mul = mul * a;
            add = add * a + c;
        }
        c = c * a + c;
        a = a * a;
        steps >>= 1;
    }
    return seed * mul + add;
}

} // namespace rtl
