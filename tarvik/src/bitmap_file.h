// Checked loading of 24-bit bitmap files into packed pixel buffers, shared by the terrain
// texture and the terrain mesh builders.
#pragma once

#include "tarvik/tarvik.h"

#include <cstdint>
#include <vector>

namespace Tarvik {

// A picture as the pixel functions expect it: 3 bytes a pixel in red-green-blue order, rows one
// after another with no padding, row 0 the bottom row of the picture.
struct PackedImage {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Pixels;
};

// True only for an existing file (not a directory).
bool FileExists(const char* BmpFile);

// Reads an uncompressed 24-bit bitmap file through the checked reader straight into Image, rows
// packed bottom row first (top-down files are turned the right way up) and swapped to
// red-green-blue. False, with Image left as it was and the reason reported, when the file is
// missing, is refused by the reader (cut short, malformed, over the size limits), is not plain
// 24 bits a pixel, or its pixels cannot be allocated.
bool LoadPackedBitmap24(const char* BmpFile, PackedImage& Image);

} // namespace Tarvik
