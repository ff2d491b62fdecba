#pragma once
#include <cstdint>
#include <memory>

#include "agenten/TAgentList.h"
#include "rtl/Random.h"

namespace testing_support {

struct AgentSpec {
    std::int32_t Kind, X, Y;
    std::int32_t AttachDist = 75, RepelDist = 10, MaxBonds = 6;
    double VX = 0.0, VY = 0.0;
};

inline void Append(agenten::TAgentList& list, const AgentSpec& s)
{
    auto a = std::make_unique<agenten::TAgent>();
    a->Kind = s.Kind;
    a->X = s.X;
    a->Y = s.Y;
    a->AttachDist = s.AttachDist;
    a->RepelDist = s.RepelDist;
    a->MaxBonds = s.MaxBonds;
    a->VX = s.VX;
    a->VY = s.VY;
    a->Radius = 3;
    list.Add(std::move(a));
}

// Sets the generator to a state whose next Random(n) is `want`, and returns it.
inline std::uint32_t SeedGiving(std::int32_t n, std::int32_t want)
{
    for (std::uint32_t seed = 0;; ++seed) {
        rtl::RandSeed = seed;
        if (rtl::Random(n) == want) {
            rtl::RandSeed = seed;
            return seed;
        }
    }
}

// The values of the next `count` draws of Random(n) from `seed`, leaving the state alone.
inline std::int32_t DrawAt(std::uint32_t seed, std::uint64_t skip, std::int32_t n)
{
    const std::uint32_t saved = rtl::RandSeed;
    rtl::RandSeed = rtl::RandSkip(seed, skip);
    const std::int32_t r = rtl::Random(n);
    rtl::RandSeed = saved;
    return r;
}

} // namespace testing_support
