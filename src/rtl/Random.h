#pragma once
#include <cstdint>

// The one random generator of the program. It is never seeded from the clock:
// every run starts from state 0 and so draws the same sequence.
namespace rtl {

extern std::uint32_t RandSeed;

constexpr std::uint32_t kRandMultiplier = 134775813u;

// A uniform integer in 0 .. n-1; advances the shared state by one step.
inline std::int32_t Random(std::int32_t n)
{
    RandSeed = RandSeed * kRandMultiplier + 1u;
    return static_cast<std::int32_t>(
        (static_cast<std::uint64_t>(RandSeed) * static_cast<std::uint32_t>(n)) >> 32);
}

// The state after `steps` further draws, without making them (affine LCG jump).
std::uint32_t RandSkip(std::uint32_t seed, std::uint64_t steps);

} // namespace rtl
