#pragma once
#include <cstdint>
#include <vector>

#include "rtl/Canvas.h"
#include "rtl/Random.h"

namespace agenten {

class TAgentList;

enum : std::int32_t { KindRed = 0, KindBlue = 1, KindYellow = 2 };

// Every field and operation of an agent. Agents refer to one another only by
// their index in the agent list.
class TBaseShape {
public:
    TBaseShape() = default;
    virtual ~TBaseShape() = default;
    TBaseShape(const TBaseShape&) = delete;
    TBaseShape& operator=(const TBaseShape&) = delete;

    // Brush solid in Color, pen width 1; draws nothing.
    virtual void Draw(rtl::TCanvas& Canvas) const;

    // Rounded Euclidean distance from the centre to (AX, AY); exact for any inputs,
    // saturating at INT32_MAX so a huge distance still exceeds every radius.
    std::int32_t DistanceTo(std::int32_t AX, std::int32_t AY) const;

    // The list-order scan of this agent, which stands at List[Index], and its rules; every
    // random draw comes from `Rand`, the world's generator.
    void NeigborCheck(TAgentList& List, std::int32_t Index, std::int32_t MinDist, rtl::TRandom& Rand);
    void Bond(TAgentList& List, rtl::TRandom& Rand);
    void AlignToLowest(TAgentList& List);
    void Jitter(double F, rtl::TRandom& Rand);

    void SetX(std::int32_t v) { X = v; }
    void SetY(std::int32_t v) { Y = v; }
    void SetRadius(std::int32_t v) { Radius = v; }
    void SetVX(double v) { VX = v; }
    void SetVY(double v) { VY = v; }
    void SetColor(rtl::TColor v) { Color = v; }
    void SetKind(std::int32_t v) { Kind = v; }
    void SetAttachDist(std::int32_t v) { AttachDist = v; }
    void SetRepelDist(std::int32_t v) { RepelDist = v; }
    void SetBondCount(std::int32_t v) { BondCount = v; }
    void SetMaxBonds(std::int32_t v) { MaxBonds = v; }
    void SetNearestDist(double v) { NearestDist = v; }
    void SetNearestSameDist(double v) { NearestSameDist = v; }
    void SetBondState(std::int32_t v) { BondState = v; }
    void SetLastDist(std::int32_t v) { LastDist = v; }

    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Radius = 0;
    double VX = 0.0;
    double VY = 0.0;
    rtl::TColor Color = 0;
    std::int32_t Kind = 0;
    std::int32_t AttachDist = 0;
    std::int32_t RepelDist = 0;
    std::int32_t BondCount = 0;
    std::int32_t MaxBonds = 0;
    double NearestDist = 0.0;
    double NearestSameDist = 0.0;
    std::int32_t BondState = 0;
    std::int32_t LastDist = 0;
    std::vector<std::int32_t> Neighbors;
    std::vector<std::int32_t> Pairs;
    std::vector<std::int32_t> Links;
};

// Draws of one Jitter, and of one repel from the same-kind record (one per component).
// The fast scan passes over draws whose values are overwritten by counting these.
constexpr std::uint64_t kJitterDraws = 2;
constexpr std::uint64_t kRepelDraws = 2;

// Largest velocity component that a jitter may leave: beyond it the move's
// integer arithmetic would overflow after repeated 1.1-jitters.
constexpr double kVelocityBound = 1000000.0;

// The bonding rules' two kinds of bond, for an agent of kind `kind` and a listed agent of
// kind `other`: two red agents pair; an agent of another kind attaches to one of the kind
// below it (blue to red, yellow to blue).
constexpr bool PairsWith(std::int32_t kind, std::int32_t other)
{
    return kind == other && kind == KindRed;
}
constexpr bool AttachesTo(std::int32_t kind, std::int32_t other)
{
    return kind == other + 1 && kind > KindRed;
}

// Rounded Euclidean distance between two points, exact for any 32-bit inputs.
std::int32_t Distance(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2);

// The largest whole squared distance whose rounded root is below r (-1 for none):
// Round(sqrt(d2)) < r  <=>  sqrt(d2) < r - 1/2  <=>  d2 <= r(r - 1).
constexpr std::int64_t SquaredBelow(std::int64_t r)
{
    return r <= 0 ? -1 : r * (r - 1);
}

// Whether a point (dx, dy) away lies in the list of an agent of attachment distance r: its
// rounded distance is below r. Any 32-bit coordinate differences; the box test first keeps
// the squares small.
constexpr bool WithinAttach(std::int64_t dx, std::int64_t dy, std::int64_t r)
{
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    return dx < r && dy < r && dx * dx + dy * dy <= SquaredBelow(r);
}

} // namespace agenten
