#pragma once
#include <string>

namespace ui {

class SoftBitmap;

// Writes the bitmap as an 8-bit RGB PNG; false when the file cannot be written.
bool WritePng(const SoftBitmap& bitmap, const std::string& path);

} // namespace ui
