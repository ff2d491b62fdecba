#pragma once
#include <string>

namespace facsSteer {
class SoftBitmap;
} // namespace facsSteer

namespace ui {

using facsSteer::SoftBitmap;

// Writes the bitmap as an 8-bit RGB PNG, replacing a file at `path` only when complete
// (`durable`: flushed to the disk); false, with the reason, when it cannot be written.
bool WritePng(const SoftBitmap& bitmap, const std::string& path, bool durable, std::string& reason);

} // namespace ui
