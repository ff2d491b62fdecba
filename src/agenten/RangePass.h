#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace agenten {

// The agents that can lie in range of a group of agents, in index order, with their
// positions (held near the plate) and kinds. Padded to a multiple of sixteen entries that
// are never in range, for the vector passes.
struct RangeUnion {
    static constexpr std::int32_t kPadPosition = 1 << 14;
    // Positions within this bound keep every difference of the vector passes in 16 bits and
    // every squared distance in 32.
    static constexpr std::int32_t kVectorBound = 1 << 13;

    // Entries [0, Size()); the storage only grows. `xy` holds each position as two 16-bit
    // halves (x low), for the vector passes, which take a squared distance from it with one
    // multiply-add; it is meaningful only for positions within kVectorBound.
    std::vector<std::int32_t> idx, x, y, kind, xy;

    static std::int32_t Packed(std::int32_t px, std::int32_t py)
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(px)) |
                                         (static_cast<std::uint32_t>(static_cast<std::uint16_t>(py)) << 16));
    }
    void Set(std::size_t k, std::int32_t i, std::int32_t px, std::int32_t py, std::int32_t kd)
    {
        idx[k] = i;
        x[k] = px;
        y[k] = py;
        kind[k] = kd;
        xy[k] = Packed(px, py);
    }

    std::size_t Size() const { return Size_; }
    // Room for `count` entries and the padding after them, which is written here.
    void Resize(std::size_t count)
    {
        Size_ = (count + 15) / 16 * 16;
        if (idx.size() < Size_) {
            idx.resize(Size_);
            x.resize(Size_);
            y.resize(Size_);
            kind.resize(Size_);
            xy.resize(Size_);
        }
        for (std::size_t k = count; k < Size_; ++k) Set(k, -1, kPadPosition, kPadPosition, -1);
    }

private:
    std::size_t Size_ = 0;
};

// A small world's agents sorted by x (ties by index), and the first place of each bucket of x
// (x0 + (b << shift) on): the same for every agent of a tick.
struct TByX {
    RangeUnion agents;
    std::int32_t count = 0;
    std::vector<std::int32_t> bucketStart;
    std::int64_t x0 = 0;
    int shift = 0;
};

// One agent's pass over a union: the agents strictly within its attachment distance in
// index order, their running minimum (first index among equals) and same-kind record,
// and the ones of the kind a bond needs.
struct RangeQuery {
    std::int32_t self = 0, x = 0, y = 0;
    std::int64_t threshold = -1; // squared distances up to this are in range
    std::int32_t kind = 0, partnerKind = 0;
    std::int32_t farDist = 1000; // distances from this on never become the running minimum
    // The union is the whole list, each agent at the place of its index, and byX (below) the
    // same agents sorted by x: the pass gives the nearest agent and the same-kind record
    // itself, from a window of byX and, where that does not settle the record, the whole list.
    bool wholeList = false;
    // `rounded` holds the squared distances below this; a larger one is rounded here.
    std::int64_t roundedEnd = 0;
    // For the whole-list pass: room for the union's size of squared distances (as 32-bit or
    // 64-bit squares, as the lanes keep them), and the first agent of this agent's kind (none
    // before it can be a same-kind record).
    std::int64_t* squares = nullptr;
    std::int32_t firstSame = 0;
    // For the window pass of a small world: the list sorted by x, the agent's place in it, how
    // many others have its kind, the half width to try first, and room for a bit an agent,
    // all clear, to put a list in index order.
    const TByX* byX = nullptr;
    std::int32_t place = 0, othersOfKind = 0;
    std::int64_t width = 0;
    std::uint64_t* listBits = nullptr;
    // Agents below this index all have other kinds than the agent.
    std::int32_t otherKindsBelow = 0;
};

struct RangeResult {
    std::size_t count = 0, found = 0;
    std::size_t before = 0; // listed agents before the first of the kind a bond needs
    std::int32_t nearestIdx = -1, nearestDist = 0;
    std::int32_t recordIdx = -1, recordDist = 0;
    std::int32_t reach = 0; // how far the window pass must reach for the agent next tick
    // The window pass's nearest agent below RangeQuery::otherKindsBelow, as far as its window
    // saw (a distance no agent of them is farther than), or -1.
    std::int32_t otherKindsDist = -1;
};

// How a pass runs over the union: one candidate at a time, four (SSE4.1), eight (AVX2) or
// sixteen (AVX-512 F and BW). Each gives the same results.
enum class TPass : std::uint8_t { Scalar, Sse, Avx2, Avx512 };
// The widest pass this build and processor can run.
TPass WidestPass();
// Whether this build and processor can run `pass`.
bool CanRun(TPass pass);

// The places of the set bits of bits[64 v .. 64 v + 63] for v from vLo to vHi, in order, where
// words[v] tells which of those words hold one; written to `out`, which needs room for their
// number plus sixteen. Clears the words and bits it reads. Returns the number written. The
// sixteen-lane form (TPass::Avx512) writes sixteen places at a time, without a branch a bit.
std::size_t SetBitPlaces(std::uint64_t* bits, std::uint64_t* words, std::int32_t vLo, std::int32_t vHi,
                         std::int32_t* out, TPass pass);

// `list` and `partners` need room for the union's size plus sixteen. `rounded` maps a squared
// distance up to the threshold to its rounded distance. A vector pass only when every
// position lies within kVectorBound of the origin, and CanRun says yes.
RangeResult RangePass(const RangeUnion& u, const RangeQuery& q, const std::uint16_t* rounded, std::int32_t* list,
                      std::int32_t* partners, TPass pass);

} // namespace agenten
