#pragma once
#include <string>

namespace ui {

class HeadlessWindow;

// The world as one line of JSON (no newline); with `cells`, also every cell's
// State and FillColor.
std::string DumpJson(HeadlessWindow& window, bool cells);

} // namespace ui
