/*
 * Packs a bitmap's pixels into RGB bytes, has libpng encode them in memory and hands the finished
 * bytes to WriteWholeFile. An empty picture or a failed encoding returns false with a reason
 * before the path is touched.
 */
#include "PngFile.h"

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "WholeFile.h"
#include "facsSteer/SoftBitmap.h"

namespace ui {

bool WritePng(const SoftBitmap& bitmap, const std::string& path, bool durable, std::string& reason)
{
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) {
        reason = "the picture is empty";
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(bitmap.Width());
    image.height = static_cast<png_uint_32>(bitmap.Height());
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb;
    rgb.reserve(bitmap.Pixels().size() * 3);
    for (const std::uint32_t p : bitmap.Pixels()) {
        // Red, green, blue; the top byte is dropped, so 0xFF102030 becomes 10 20 30 in hex.
        rgb.push_back(static_cast<unsigned char>(p >> 16));
        rgb.push_back(static_cast<unsigned char>(p >> 8));
        rgb.push_back(static_cast<unsigned char>(p));
    }
    // Encoded in memory first, so that a file at the path is only ever replaced whole.
    png_alloc_size_t size = 0;
    // With no buffer given, this call only reports the size needed.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        reason = "cannot encode the picture";
        return false;
    }
    std::string encoded(size, '\0');
    const int ok = png_image_write_to_memory(&image, encoded.data(), &size, 0, rgb.data(), 0, nullptr);
    png_image_free(&image);
    if (ok == 0) {
        reason = "cannot encode the picture";
        return false;
    }
    // The second call sets size to the bytes really written, so any unused tail is cut off.
    encoded.resize(size);
    return WriteWholeFile(path, encoded, durable, reason);
}

} // namespace ui
