#include <algorithm>

#include "TMovePlate.h"
#include "rtl/Round.h"

namespace facsSteer {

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
        Canvas.Ellipse(rtl::Clamp32(Agent.X + inset), rtl::Clamp32(Agent.Y + inset), rtl::Clamp32(Agent.X - inset),
                       rtl::Clamp32(Agent.Y - inset));
    }
}

void TMovePlate::FindPairLinesDrawnBack()
{
    // For every agent a, the later agents b (ascending) whose pair lists name a and whose
    // colour is a's: b's line back to a covers a's line but for a's own pixel.
    const std::int32_t n = Agents->Count();
    PairBackStart_.assign(static_cast<std::size_t>(n) + 1, 0);
    PairColor_.resize(static_cast<std::size_t>(n));
    for (std::int32_t b = 0; b < n; ++b) {
        const agenten::TAgent& B = (*Agents)[b];
        PairColor_[static_cast<std::size_t>(b)] = B.Color;
        for (const std::int32_t a : B.Pairs)
            if (a >= 0 && a < b) ++PairBackStart_[static_cast<std::size_t>(a) + 1];
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) PairBackStart_[i + 1] += PairBackStart_[i];
    PairBack_.resize(static_cast<std::size_t>(PairBackStart_.back()));
    std::vector<std::int32_t>& fill = PairBackFill_;
    fill.assign(PairBackStart_.begin(), PairBackStart_.end() - 1);
    for (std::int32_t b = 0; b < n; ++b)
        for (const std::int32_t a : (*Agents)[b].Pairs)
            if (a >= 0 && a < b) PairBack_[static_cast<std::size_t>(fill[static_cast<std::size_t>(a)]++)] = b;
}

void TMovePlate::DrawBondLines()
{
    rtl::TCanvas& canvas = BackBuffer->Canvas();
    const std::int32_t n = Agents->Count();
    const auto rows = static_cast<std::int64_t>(Positions.size());
    if (UsePlainBondLines) {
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
            for (const std::int32_t p : a.Links) {
                if (p < 0 || p >= rows) continue;
                canvas.SetPenColor(a.Color);
                canvas.MoveTo(from[0], from[1]);
                canvas.LineTo(Positions[static_cast<std::size_t>(p)][0], Positions[static_cast<std::size_t>(p)][1]);
            }
        }
        return;
    }
    // The same lines as one batch, which the canvas may paint back to front. A pair line
    // a-b is drawn by a and again, over the same pixels but for its ends, by b; the later
    // line repaints every pixel of the earlier one except a's own, so of the earlier one
    // only that first pixel is drawn.
    if (n > 0) canvas.SetPenWidth(1);
    FindPairLinesDrawnBack();
    rtl::TPenStyle style = canvas.PenStyle();
    std::vector<rtl::TLineOp>& ops = LineOps_;
    ops.clear();
    std::array<std::int32_t, 2> lastTo{};
    for (std::int32_t index = 0; index < n; ++index) {
        const agenten::TAgent& a = (*Agents)[index];
        const auto& from = Positions[static_cast<std::size_t>(index)];
        const auto backBegin = PairBack_.begin() + PairBackStart_[static_cast<std::size_t>(index)];
        const auto backEnd = PairBack_.begin() + PairBackStart_[static_cast<std::size_t>(index) + 1];
        for (const std::int32_t p : a.Pairs) {
            if (p < 0 || p >= rows) continue;
            style = rtl::TPenStyle::Solid;
            const auto& to = Positions[static_cast<std::size_t>(p)];
            lastTo = to;
            if (p > index && (from[0] != to[0] || from[1] != to[1]) && PairColor_[static_cast<std::size_t>(p)] == a.Color &&
                std::binary_search(backBegin, backEnd, p)) {
                const bool vertical = from[0] == to[0];
                ops.push_back({from[0], from[1], vertical ? from[0] : from[0] + (to[0] > from[0] ? 1 : -1),
                               vertical ? from[1] + (to[1] > from[1] ? 1 : -1) : from[1], a.Color, style});
                continue;
            }
            ops.push_back({from[0], from[1], to[0], to[1], a.Color, style});
        }
        for (const std::int32_t p : a.Links) {
            if (p < 0 || p >= rows) continue;
            const auto& to = Positions[static_cast<std::size_t>(p)];
            lastTo = to;
            ops.push_back({from[0], from[1], to[0], to[1], a.Color, style});
        }
    }
    canvas.DrawLines(ops);
    if (!ops.empty()) canvas.MoveTo(lastTo[0], lastTo[1]);
}

} // namespace facsSteer
