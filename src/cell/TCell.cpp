#include "TCell.h"

namespace cell {

void TBaseCell::Draw(rtl::TCanvas& Canvas)
{
    Canvas.SetPenWidth(1);
}

void TCell::Draw(rtl::TCanvas& Canvas)
{
    TBaseCell::Draw(Canvas);
    Canvas.SetPenColor(FillColor());
    Canvas.SetBrushColor(FillColor());
    Canvas.Rectangle(PositionX() - Size(), PositionY() - Size(), PositionX() + Size(), PositionY() + Size());
}

} // namespace cell
