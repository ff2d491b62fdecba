#include "TAgent.h"

#include "rtl/Round.h"

namespace agenten {

void TAgent::Draw(rtl::TCanvas& Canvas) const
{
    const rtl::TEllipseOp disc = DiscOp();
    TBaseShape::Draw(Canvas);
    Canvas.SetPenColor(disc.Pen);
    Canvas.SetPenStyle(disc.PenStyle);
    Canvas.Ellipse(disc.X1, disc.Y1, disc.X2, disc.Y2);
}

rtl::TEllipseOp TAgent::DiscOp() const
{
    // An agent can stand at the very edge of the 32-bit range (created where the pointer was).
    return {rtl::Clamp32(std::int64_t{X} - Radius),
            rtl::Clamp32(std::int64_t{Y} - Radius),
            rtl::Clamp32(std::int64_t{X} + Radius),
            rtl::Clamp32(std::int64_t{Y} + Radius),
            rtl::clr::Green,
            rtl::TPenStyle::Solid,
            Color,
            rtl::TBrushStyle::Solid};
}

} // namespace agenten
