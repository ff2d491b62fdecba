/*
 * Resets the agents' per-tick state and composes a picture back to front: influence field, bond
 * lines if their box is ticked, then discs and range rings. With Paths.PlainDrawing set, the
 * shapes go to the canvas one call at a time; otherwise the methods work from buffers in the
 * caller's TFrameScratch, which lets them stay const. Both ways take a ring's colour from
 * RingColour and its corners from RangeOp, so a change there reaches both.
 */
#include <algorithm>
#include <optional>

#include "TWorld.h"
#include "rtl/Jobs.h"
#include "rtl/Round.h"

namespace facsSteer {

// Each iteration writes only to its own agent, so the workers need no lock and their order does
// not matter.
void TWorld::SettleAgents()
{
    const std::int32_t n = Agents->Count();
    const int workers = Workers.Workers(rtl::TStage::Discs, n);
    rtl::ForEach(workers, n, [&](std::int64_t i) {
        agenten::TAgent& a = (*Agents)[static_cast<std::int32_t>(i)];
        a.SetBondCount(0);
        a.SetColor(agenten::KindColor(a.Kind));
    });
}

// Empty when the kind's box is unticked or the kind is none of these three; the agent is then
// drawn without rings.
std::optional<rtl::TColor> TWorld::RingColour(const agenten::TAgent& a) const
{
    if (a.Kind == agenten::KindRed && CB_showRed.Checked()) return rtl::clr::Maroon;
    if (a.Kind == agenten::KindBlue && CB_showBlau.Checked()) return rtl::clr::Navy;
    if (a.Kind == agenten::KindYellow && CB_showGelb.Checked()) return rtl::clr::Olive;
    return std::nullopt;
}

void TWorld::DrawAgents(rtl::TCanvas& Canvas, TFrameScratch& scratch) const
{
    const std::int32_t n = Agents->Count();
    const bool showRed = CB_showRed.Checked();
    const bool showBlau = CB_showBlau.Checked();
    const bool showGelb = CB_showGelb.Checked();
    if (Paths.PlainDrawing) {
        for (std::int32_t i = 0; i < n; ++i) {
            const agenten::TAgent& a = (*Agents)[i];
            a.Draw(Canvas);
            if (const auto ring = RingColour(a)) {
                Canvas.SetPenColor(*ring);
                DrawRanges(Canvas, a);
            }
        }
        return;
    }
    // The same ellipses as one batch, which the canvas may draw in parallel.
    std::vector<rtl::TEllipseOp>& ops = scratch.DiscOps;
    ops.clear();
    // Without rings, agent i's disc belongs in slot i, so workers can fill the batch
    // independently. A ringed agent takes three slots, which shifts all that follow: if agent 0 is
    // ringed, agent 1's disc lands in slot 3. One worker therefore appends in order whenever a
    // ring box is ticked.
    const int discWorkers = showRed || showBlau || showGelb ? 1 : Workers.Workers(rtl::TStage::Discs, n);
    if (discWorkers > 1) {
        // One disc an agent: each worker fills its own share.
        ops.resize(static_cast<std::size_t>(n));
        rtl::ForEach(discWorkers, n, [&](std::int64_t i) {
            ops[static_cast<std::size_t>(i)] = (*Agents)[static_cast<std::int32_t>(i)].DiscOp();
        });
    } else {
        for (std::int32_t i = 0; i < n; ++i) {
            const agenten::TAgent& a = (*Agents)[i];
            ops.push_back(a.DiscOp());
            if (const auto ring = RingColour(a))
                for (std::int64_t k = 0; k <= 1; ++k) ops.push_back(RangeOp(a, k, *ring));
        }
    }
    if (n > 0) Canvas.SetPenWidth(1);
    Canvas.DrawEllipses(ops, Workers.Workers(rtl::TStage::EllipseBatch, static_cast<std::int64_t>(ops.size())));
}

rtl::TEllipseOp TWorld::RangeOp(const agenten::TAgent& Agent, std::int64_t ring, rtl::TColor pen)
{
    // Ring 0 has radius AttachDist, ring 1 AttachDist - RepelDist. With X = 100, AttachDist = 50
    // and RepelDist = 20, the insets are -50 and -30, giving 50 to 150 and 70 to 130 across.
    const std::int64_t inset = ring * Agent.RepelDist - Agent.AttachDist;
    return {rtl::Clamp32(Agent.X + inset),
            rtl::Clamp32(Agent.Y + inset),
            rtl::Clamp32(Agent.X - inset),
            rtl::Clamp32(Agent.Y - inset),
            pen,
            rtl::TPenStyle::Dot,
            Agent.Color,
            rtl::TBrushStyle::Clear};
}

// The rings take the pen colour the canvas already has, so the caller must set it first, and after
// the agent's disc is drawn.
void TWorld::DrawRanges(rtl::TCanvas& Canvas, const agenten::TAgent& Agent) const
{
    Canvas.SetBrushStyle(rtl::TBrushStyle::Clear);
    Canvas.SetPenStyle(rtl::TPenStyle::Dot);
    for (std::int64_t i = 0; i <= 1; ++i) {
        const rtl::TEllipseOp e = RangeOp(Agent, i, Canvas.PenColor());
        Canvas.Ellipse(e.X1, e.Y1, e.X2, e.Y2);
    }
}

void TWorld::DrawBondLines(rtl::TCanvas& canvas, TFrameScratch& scratch, bool listsFromThisTick) const
{
    if (!Paths.PlainDrawing) {
        scratch.BondLines.Draw({*Agents, Positions, GridCols, GridRows, listsFromThisTick, Paths.LookForSolidAfter},
                               Workers, canvas);
        return;
    }
    const std::int32_t n = Agents->Count();
    const auto rows = static_cast<std::int64_t>(Positions.size());
    for (std::int32_t index = 0; index < n; ++index) {
        const agenten::TAgent& a = (*Agents)[index];
        canvas.SetPenWidth(1);
        const auto& from = Positions[static_cast<std::size_t>(index)];
        for (const std::int32_t p : a.Pairs) {
            if (p < 0 || p >= rows) continue; // partner removed since the list was written
            canvas.SetPenColor(a.Color);
            canvas.SetPenStyle(rtl::TPenStyle::Solid);
            canvas.MoveTo(from[0], from[1]);
            canvas.LineTo(Positions[static_cast<std::size_t>(p)][0], Positions[static_cast<std::size_t>(p)][1]);
        }
        // Links set no pen style: they keep the one the canvas had on entry until some pair line
        // switches it to solid, which then holds for all later agents too. The batched path has to
        // reproduce this.
        for (const std::int32_t p : a.Links) {
            if (p < 0 || p >= rows) continue;
            canvas.SetPenColor(a.Color);
            canvas.MoveTo(from[0], from[1]);
            canvas.LineTo(Positions[static_cast<std::size_t>(p)][0], Positions[static_cast<std::size_t>(p)][1]);
        }
    }
}

void TWorld::Draw(rtl::TCanvas& canvas, TFrameScratch& scratch) const
{
    DrawField(canvas, scratch);
    // The false tells the batched painter not to count on the pair lists having been written this
    // tick.
    if (CB_Verbind.Checked()) DrawBondLines(canvas, scratch, false);
    DrawAgents(canvas, scratch);
}

} // namespace facsSteer
