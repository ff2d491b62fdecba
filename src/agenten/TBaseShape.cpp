/*
 * Measures rounded distances between agents and applies the neighbour rules that turn them into
 * bonds and velocities. NeigborCheck walks the list and fills Neighbors: slot 0 holds the nearest
 * agent, slot 1 a same-kind record, and agents within AttachDist follow from slot 2. It then hands
 * these lists to Bond and Jitter. Bond also writes to the agents it names, so the order in which
 * agents are scanned, like the order of the random draws, is part of the result.
 */
#include "TBaseShape.h"

#include <algorithm>
#include <cmath>

#include "TAgentList.h"
#include "rtl/Int128.h"
#include "rtl/Round.h"
#include "rtl/RoundedRoot.h"

namespace agenten {

std::int32_t Distance(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2)
{
    // Widened before subtracting, since two 32-bit coordinates can lie up to 2^32 - 1 apart.
    const std::int64_t dx = static_cast<std::int64_t>(X1) - X2;
    const std::int64_t dy = static_cast<std::int64_t>(Y1) - Y2;
    const auto ax = static_cast<std::uint64_t>(dx < 0 ? -dx : dx);
    const auto ay = static_cast<std::uint64_t>(dy < 0 ? -dy : dy);
    // Each square fits 64 bits; their sum may not, and then the root passes 2^32.
    const rtl::UInt128 s = static_cast<rtl::UInt128>(ax * ax) + ay * ay;
    if (s >> 64 != 0) return INT32_MAX;
    const auto s64 = static_cast<std::uint64_t>(s);
    // Below 2^53 the sum converts to double exactly; larger sums take the 64-bit root instead.
    const double d = s64 < (std::uint64_t{1} << 53) ? std::sqrt(static_cast<double>(s64)) : rtl::SqrtRoundedTwice(s64);
    if (d >= 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(rtl::Round(d));
}

void TBaseShape::Draw(rtl::TCanvas& Canvas) const
{
    Canvas.SetBrushColor(Color);
    Canvas.SetBrushStyle(rtl::TBrushStyle::Solid);
    Canvas.SetPenWidth(1);
}

std::int32_t TBaseShape::DistanceTo(std::int32_t AX, std::int32_t AY) const
{
    return Distance(AX, AY, X, Y);
}

void TBaseShape::NeigborCheck(TAgentList& List, std::int32_t Index, std::int32_t MinDist, rtl::TRandom& Rand)
{
    // Slots 0 and 1 keep their values from the last scan until a new record overwrites them; what
    // follows them is dropped.
    Neighbors.resize(2);
    Links.clear();
    Pairs.clear();
    NearestDist = 1000.0;
    const std::int32_t n = List.Count();
    for (std::int32_t idx = 0; idx < n; ++idx) {
        if (idx == Index) continue;
        const TAgent& O = List[idx];
        LastDist = DistanceTo(O.X, O.Y);
        if (LastDist < AttachDist) Neighbors.push_back(idx);
        // The same-kind record moves only when that agent is also the nearest so far. With
        // same-kind agents at 50 and 30 and another kind at 20 between them in the list, it stays
        // at 50. Ties keep the lower index.
        if (LastDist < NearestDist) {
            NearestDist = LastDist;
            Neighbors[0] = idx;
            if (O.Kind == Kind) {
                NearestSameDist = LastDist;
                Neighbors[1] = idx;
            }
        }
    }
    if (AttachDist > NearestDist) Bond(List, Rand);
    if (MinDist > NearestDist) Jitter(0.8, Rand);
}

void TBaseShape::Bond(TAgentList& List, rtl::TRandom& Rand)
{
    BondState = 0;
    if (Neighbors.size() < 3) return;
    for (std::size_t p = 2; p < Neighbors.size(); ++p) {
        const std::int32_t n = Neighbors[p];
        TAgent& P = List[n];
        // A listed agent already at MaxBonds falls through to the 1.1 jitter, unless an earlier
        // entry bonded.
        if (AttachesTo(Kind, P.Kind) && P.BondCount < P.MaxBonds) {
            P.BondCount = P.BondCount + 1;
            BondState = 1;
            AlignToLowest(List);
            Links.push_back(n);
        } else if (PairsWith(Kind, P.Kind)) {
            BondState = 2;
            P.BondState = 2;
            VX = 0.0;
            VY = 0.0;
            Pairs.push_back(n);
        } else if (BondState == 0) {
            Jitter(1.1, Rand);
        }
        // A recorded same-kind index can outlive its agent after a removal: then no repel.
        const std::int32_t r = Neighbors[1];
        if (r < 0 || r >= List.Count()) continue;
        const TAgent& R = List[r];
        // With AttachDist 30 and RepelDist 10, a recorded distance of 19 repels and 20 does not.
        if (R.Kind == Kind &&
            static_cast<double>(static_cast<std::int64_t>(AttachDist) - RepelDist) > NearestSameDist) {
            VX = (Rand.Random(3) - 1) + static_cast<double>(static_cast<std::int64_t>(X) - R.X) / 20.0;
            VY = (Rand.Random(3) - 1) + static_cast<double>(static_cast<std::int64_t>(Y) - R.Y) / 20.0;
        }
    }
}

void TBaseShape::AlignToLowest(TAgentList& List)
{
    const std::int32_t count = List.Count();
    std::size_t best = 0;
    for (std::size_t k = 1; k < Neighbors.size(); ++k) {
        const std::int32_t idx = Neighbors[k];
        if (idx < 0 || idx >= count) continue; // a stale same-kind entry is not a candidate
        if (List[idx].Kind < List[Neighbors[best]].Kind) best = k;
    }
    const TAgent& B = List[Neighbors[best]];
    VX = B.VX;
    VY = B.VY;
}

void TBaseShape::Jitter(double F, rtl::TRandom& Rand)
{
    // X draws before Y; the clamp follows the scaling, so the bound holds for what is stored.
    VX = std::clamp(((Rand.Random(3) - 1) + VX) * F, -kVelocityBound, kVelocityBound);
    VY = std::clamp(((Rand.Random(3) - 1) + VY) * F, -kVelocityBound, kVelocityBound);
}

} // namespace agenten
