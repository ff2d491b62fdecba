/*
 * Draws a cell as a filled square centred on its position, with the base class first setting pen
 * width 1.
 */
#include "TCell.h"

namespace cell {

void TBaseCell::Draw(rtl::TCanvas& Canvas) const
{
    Canvas.SetPenWidth(1);
}

void TCell::Draw(rtl::TCanvas& Canvas) const
{
    TBaseCell::Draw(Canvas);
    Canvas.SetPenColor(FillColor());
    Canvas.SetBrushColor(FillColor());
    Canvas.Rectangle(PositionX() - Size(), PositionY() - Size(), PositionX() + Size(), PositionY() + Size());
}

} // namespace cell
