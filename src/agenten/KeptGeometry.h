#pragma once
#include <cstdint>
#include <vector>

#include "RangePass.h"

namespace agenten {

// A small world's agents as one tick's geometric pass reads them.
struct TPlaced {
    std::int32_t n = 0;
    const std::int32_t *px = nullptr, *py = nullptr;
    // The positions held near the scanned agents, which keeps every distance up to the
    // pass's reach from a scanned agent and every larger one beyond it.
    const std::int32_t *nearX = nullptr, *nearY = nullptr;
    const std::int8_t* kind = nullptr;
    const std::int32_t* attach = nullptr;
    const std::uint8_t* scanned = nullptr;
};

// What a small world's geometric pass found for each scanned agent on the last tick, kept
// for the next: most agents of such a world stand still from one tick to the next, often
// all of them. An agent's findings depend on the positions alone, and an agent that moved
// changes them only where, before its move or after it, it lay within the agent's reach.
// An agent after the nearest one (first index among equals) must come within the attachment
// distance (the list) or as near as the nearest (every agent after it can lower the running
// minimum only below that). One before it must also come as near as the same-kind record
// (every agent that lowers the running minimum after the record lies nearer than it, and
// one before it that stays farther leaves the record as it is), or where there is none, as
// near as the nearest agent before the first other agent of its kind (no agent of its kind
// can lower the running minimum unless it is nearer than that). Agents farther than that
// from every agent that moved keep what they found.
class TKeptGeometry {
public:
    // This tick's agents against the last tick's: which scanned agents are passed again, all
    // of them unless only the positions changed and all the scanned agents were kept.
    // Whether any is.
    bool Compare(const TPlaced& now);
    bool PassAgain(std::int32_t s) const { return Again_[static_cast<std::size_t>(s)] != 0; }
    // Whether the distance to the last agent changed: it or the agent moved.
    bool MeasureLastAgain(std::int32_t s) const { return LastAgain_[static_cast<std::size_t>(s)] != 0; }

    // Agent s's findings: the pass's result with its list and partners, `threshold` its squared
    // attachment distance, `farBelow` the squared distances below which an agent can be the
    // nearest, `othersOfKind` whether any other agent has its kind.
    void Keep(std::int32_t s, const RangeResult& found, const std::int32_t* list, const std::int32_t* partners,
              std::int64_t threshold, std::int64_t farBelow, bool othersOfKind);
    void KeepLastDist(std::int32_t s, std::int32_t d) { LastDist_[static_cast<std::size_t>(s)] = d; }
    // Every scanned agent was kept on this tick.
    void Filled() { Filled_ = true; }
    // Nothing is kept.
    void Forget() { Filled_ = false; }

    const RangeResult& Found(std::int32_t s) const { return Found_[static_cast<std::size_t>(s)]; }
    const std::int32_t* List(std::int32_t s) const { return Lists_[static_cast<std::size_t>(s)].data(); }
    const std::int32_t* Partners(std::int32_t s) const
    {
        return Lists_[static_cast<std::size_t>(s)].data() + Found_[static_cast<std::size_t>(s)].count;
    }
    std::int32_t LastDist(std::int32_t s) const { return LastDist_[static_cast<std::size_t>(s)]; }

private:
    void PassAll(std::int32_t n);
    void MarkNear(std::int32_t t, const TPlaced& now, bool small);

    bool Filled_ = false;
    std::int32_t N_ = 0;
    // Last tick's agents.
    std::vector<std::int32_t> Px_, Py_, NearX_, NearY_, Attach_;
    std::vector<std::int8_t> Kind_;
    std::vector<std::uint8_t> Scanned_;
    // By agent: what it found, how near an agent that moved must come to change that, its
    // list followed by its partners, and its distance to the last agent.
    std::vector<RangeResult> Found_;
    // The squares of the reach for agents that moved before the nearest one and after it,
    // and the nearest agent (INT32_MAX where there is none).
    std::vector<std::int32_t> ReachBefore_, ReachAfter_, Nearest_;
    std::vector<std::vector<std::int32_t>> Lists_;
    std::vector<std::int32_t> LastDist_;
    std::vector<std::uint8_t> Again_, LastAgain_;
    std::vector<std::int32_t> Moved_;
};

} // namespace agenten
