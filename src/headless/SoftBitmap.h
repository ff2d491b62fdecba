#pragma once
#include "facsSteer/SoftBitmap.h"

namespace ui {

using facsSteer::SoftBitmap;
using raster::FromPixel;
using raster::ToPixel;

} // namespace ui
