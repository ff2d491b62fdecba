#include "TAgent.h"

#include "rtl/Round.h"

namespace agenten {

rtl::TColor KindColor(std::int32_t Kind)
{
    switch (Kind) {
    case KindRed: return rtl::clr::Red;
    case KindBlue: return rtl::clr::Blue;
    case KindYellow: return rtl::clr::Yellow;
    default: return rtl::clr::Black;
    }
}

void TAgent::Draw(rtl::TCanvas& Canvas)
{
    Color = KindColor(Kind);
    TBaseShape::Draw(Canvas);
    Canvas.SetPenColor(rtl::clr::Green);
    Canvas.SetPenStyle(rtl::TPenStyle::Solid);
    // An agent can stand at the very edge of the 32-bit range (created where the pointer was).
    Canvas.Ellipse(rtl::Clamp32(std::int64_t{X} - Radius), rtl::Clamp32(std::int64_t{Y} - Radius),
                   rtl::Clamp32(std::int64_t{X} + Radius), rtl::Clamp32(std::int64_t{Y} + Radius));
}

} // namespace agenten
