/*
 * Finds the root by integer Newton steps from a floating-point guess, then rounds twice and undoes
 * the scaling.
 */
#include "RoundedRoot.h"

#include <bit>
#include <cmath>

#include "Int128.h"

namespace rtl {

double SqrtRoundedTwice(std::uint64_t s)
{
    const int lead = 63 - std::countl_zero(s);
    const int e = (127 - lead) / 2;
    const UInt128 n = static_cast<UInt128>(s) << (2 * e);
    // A double's root is within 3 * 2^11 of floor(r); Newton's step from above lands on it.
    const double guess = std::sqrt(static_cast<double>(n));
    // The added 8192 exceeds 3 * 2^11 = 6144, so m starts at or above floor(r) and the steps fall
    // to it.
    UInt128 m = guess >= 0x1p64 ? ~std::uint64_t{0} : static_cast<UInt128>(static_cast<std::uint64_t>(guess)) + 8192;
    if (m > ~std::uint64_t{0}) m = ~std::uint64_t{0};
    for (;;) {
        const UInt128 next = (m + n / m) / 2;
        if (next >= m) break;
        m = next;
    }
    if (n - m * m > m) ++m;
    if (m >> 64 != 0) return std::ldexp(1.0, 64 - e);
    auto q = static_cast<std::uint64_t>(m >> 11);
    const auto rest = static_cast<std::uint32_t>(m & 0x7FF);
    // Rounding up may carry q to 2^53, which a double still holds exactly.
    if (rest > 0x400 || (rest == 0x400 && (q & 1) != 0)) ++q;
    return std::ldexp(static_cast<double>(q), 11 - e);
}

} // namespace rtl
