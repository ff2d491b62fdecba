#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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

// A generator state whose next Random(n) is `want`.
inline std::uint32_t SeedGiving(std::int32_t n, std::int32_t want)
{
    for (std::uint32_t seed = 0;; ++seed) {
        rtl::TRandom probe{seed};
        if (probe.Random(n) == want) return seed;
    }
}

// The value of the draw of Random(n) that follows `skip` draws from `seed`.
inline std::int32_t DrawAt(std::uint32_t seed, std::uint64_t skip, std::int32_t n)
{
    rtl::TRandom probe{rtl::RandSkip(seed, skip)};
    return probe.Random(n);
}

// The whole file at `path` as it stands (empty when it cannot be read).
inline std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace testing_support
