#pragma once
#include <array>
#include <cstdint>

namespace rtl {

// The stages of a tick and a frame that may run on several workers.
enum class TStage : std::uint8_t { Scan, BondLines, Discs, LineBatch, EllipseBatch };
inline constexpr std::size_t kStageCount = 5;

// How many workers each parallel stage of one world uses. Every stage gives the same
// results on any number of workers; only its time depends on the choice.
class TWorkerPolicy {
public:
    // Workers for `stage` over `items` (scanned agents, agents, lines or ellipses): one
    // below the stage's threshold, where starting workers costs more than they save;
    // otherwise as many as the policy allows.
    int Workers(TStage stage, std::int64_t items) const;
    // At most `limit` workers (0: one per core). A sweep that runs a world per core sets 1.
    void SetLimit(int limit) { Limit_ = limit; }
    int Limit() const { return Limit_; }

private:
    int Limit_ = 0;
};

} // namespace rtl
