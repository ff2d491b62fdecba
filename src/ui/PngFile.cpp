/*
 * Converts a bitmap's packed 32-bit pixels to three bytes each and has libpng's simplified API
 * write them as a PNG, after refusing a bitmap without area.
 */
#include "PngFile.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "SoftBitmap.h"

namespace ui {

bool WritePng(const SoftBitmap& bitmap, const std::string& path)
{
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(bitmap.Width());
    image.height = static_cast<png_uint_32>(bitmap.Height());
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb;
    rgb.reserve(bitmap.Pixels().size() * 3);
    for (const std::uint32_t p : bitmap.Pixels()) {
        // Red comes from bits 16 to 23, so 0x00112233 gives 0x11, 0x22, 0x33 and the top byte is
        // dropped.
        rgb.push_back(static_cast<unsigned char>(p >> 16));
        rgb.push_back(static_cast<unsigned char>(p >> 8));
        rgb.push_back(static_cast<unsigned char>(p));
    }
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

} // namespace ui
