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
    DrawBondLineBatches(canvas);
}

} // namespace facsSteer
