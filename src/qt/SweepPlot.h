#pragma once
#include <string>
#include <vector>

#include "script/SweepTable.h"

namespace ui::qt {

// Draws each line's mean against X with its least-to-greatest band, a legend naming the
// lines, as an 800 x 500 PNG at `path`; needs a QApplication (offscreen will do).
// False, with `problem`, when the file cannot be written.
bool WritePlot(const std::vector<TPlotLine>& lines, const std::string& x, const std::string& y, const std::string& path,
               std::string& problem);

} // namespace ui::qt
