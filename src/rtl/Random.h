#pragma once
#include <cstdint>

namespace rtl {

constexpr std::uint32_t kRandMultiplier = 134775813u;

// The state after `steps` further draws from `seed`, without making them (affine LCG jump).
std::uint32_t RandSkip(std::uint32_t seed, std::uint64_t steps);

// The random generator of a world. It is never seeded from the clock: a world starts from
// state 0 and so draws the same sequence on every run. The world owns it; everything that
// draws is handed it.
struct TRandom {
    std::uint32_t RandSeed = 0;

    // A uniform integer in 0 .. n-1; advances the state by one step.
    std::int32_t Random(std::int32_t n)
    {
        RandSeed = RandSeed * kRandMultiplier + 1u;
        return static_cast<std::int32_t>((static_cast<std::uint64_t>(RandSeed) * static_cast<std::uint32_t>(n)) >> 32);
    }
    // Passes over `steps` draws whose values nobody reads.
    void Skip(std::uint64_t steps) { RandSeed = RandSkip(RandSeed, steps); }
};

} // namespace rtl
