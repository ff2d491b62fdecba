#pragma once
#include "TBaseCell.h"

namespace cell {

class TCell : public TBaseCell {
public:
    // A square of one colour, FillColor, whatever pen and brush styles were left behind.
    void Draw(rtl::TCanvas& Canvas) const override;
};

} // namespace cell
