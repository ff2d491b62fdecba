#include "TAgent.h"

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
    Canvas.Ellipse(X - Radius, Y - Radius, X + Radius, Y + Radius);
}

} // namespace agenten
