#pragma once
#include <cstdint>

namespace rtl {

// The root of s (2^53 <= s < 2^64) as it has always been taken: rounded to 64 significant bits
// (an extended-precision square root) and that rounded to a double, both to nearest with ties
// to even. Done in integers, so that every IEEE platform gives these bits:
// - s is exact in 64 bits, so only the root rounds there. Scaled by 2^e, the root
//   r = sqrt(N), N = s * 4^e in [2^126, 2^128), has exactly 64 integer bits, so the 64-bit
//   rounding is to the nearest integer: m = floor(r), plus 1 when r > m + 1/2, that is when
//   N - m^2 > m + 1/4, i.e. N - m^2 > m in integers. A tie would need r = m + 1/2, whose square
//   is no integer.
// - The double keeps the top 53 of those 64 bits, the low 11 rounded to nearest, ties to even.
double SqrtRoundedTwice(std::uint64_t s);

} // namespace rtl
