#include <algorithm>

#include "TMovePlate.h"

namespace facsSteer {

namespace {

std::int32_t Clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

void TMovePlate::DrawAgents(rtl::TCanvas& Canvas)
{
    const std::int32_t n = Agents->Count();
    const bool showRed = CB_showRed.Checked();
    const bool showBlau = CB_showBlau.Checked();
    const bool showGelb = CB_showGelb.Checked();
    for (std::int32_t i = 0; i < n; ++i) {
        agenten::TAgent& a = (*Agents)[i];
        a.SetBondCount(0);
        a.Draw(Canvas);
        if (a.Kind == agenten::KindRed && showRed) {
            Canvas.SetPenColor(rtl::clr::Maroon);
            DrawRanges(Canvas, a);
        }
        if (a.Kind == agenten::KindBlue && showBlau) {
            Canvas.SetPenColor(rtl::clr::Navy);
            DrawRanges(Canvas, a);
        }
        if (a.Kind == agenten::KindYellow && showGelb) {
            Canvas.SetPenColor(rtl::clr::Olive);
            DrawRanges(Canvas, a);
        }
    }
}

void TMovePlate::DrawRanges(rtl::TCanvas& Canvas, const agenten::TAgent& Agent)
{
    Canvas.SetBrushStyle(rtl::TBrushStyle::Clear);
    Canvas.SetPenStyle(rtl::TPenStyle::Dot);
    for (std::int64_t i = 0; i <= 1; ++i) {
        const std::int64_t inset = i * Agent.RepelDist - Agent.AttachDist;
        Canvas.Ellipse(Clamp32(Agent.X + inset), Clamp32(Agent.Y + inset), Clamp32(Agent.X - inset),
                       Clamp32(Agent.Y - inset));
    }
}

// Agent b also draws a pair line back to agent a, later and in the same colour.
static bool PairedBackLater(const agenten::TAgentList& agents, std::int32_t a, std::int32_t b,
                            const std::vector<std::uint8_t>& pairsSorted)
{
    if (b <= a || b >= agents.Count()) return false;
    const agenten::TAgent& B = agents[b];
    if (B.Color != agents[a].Color || !pairsSorted[static_cast<std::size_t>(b)]) return false;
    return std::binary_search(B.Pairs.begin(), B.Pairs.end(), a);
}

void TMovePlate::DrawBondLines()
{
    rtl::TCanvas& canvas = BackBuffer->Canvas();
    const std::int32_t n = Agents->Count();
    const auto rows = static_cast<std::int64_t>(Positions.size());
    // A pair line a-b is drawn by a and again, over the same pixels but for its ends, by
    // b. The later line repaints every pixel of the earlier one except a's own, so of the
    // earlier one only that first pixel is drawn.
    std::vector<std::uint8_t>& sorted = PairsSorted_;
    sorted.assign(static_cast<std::size_t>(n), 0);
    for (std::int32_t i = 0; i < n; ++i)
        sorted[static_cast<std::size_t>(i)] = std::is_sorted((*Agents)[i].Pairs.begin(), (*Agents)[i].Pairs.end());
    for (std::int32_t index = 0; index < n; ++index) {
        const agenten::TAgent& a = (*Agents)[index];
        canvas.SetPenWidth(1);
        const auto& from = Positions[static_cast<std::size_t>(index)];
        for (const std::int32_t p : a.Pairs) {
            if (p < 0 || p >= rows) continue; // partner removed since the list was written
            canvas.SetPenColor(a.Color);
            canvas.SetPenStyle(rtl::TPenStyle::Solid);
            const auto& to = Positions[static_cast<std::size_t>(p)];
            if (!UsePlainBondLines && PairedBackLater(*Agents, index, p, sorted) && (from[0] != to[0] || from[1] != to[1])) {
                canvas.MoveTo(from[0], from[1]);
                canvas.LineTo(from[0] == to[0] ? from[0] : from[0] + (to[0] > from[0] ? 1 : -1),
                              from[0] == to[0] ? from[1] + (to[1] > from[1] ? 1 : -1) : from[1]);
                canvas.MoveTo(to[0], to[1]);
                continue;
            }
            canvas.MoveTo(from[0], from[1]);
            canvas.LineTo(to[0], to[1]);
        }
        for (const std::int32_t p : a.Links) {
            if (p < 0 || p >= rows) continue;
            canvas.SetPenColor(a.Color);
            canvas.MoveTo(from[0], from[1]);
            canvas.LineTo(Positions[static_cast<std::size_t>(p)][0], Positions[static_cast<std::size_t>(p)][1]);
        }
    }
}

} // namespace facsSteer
