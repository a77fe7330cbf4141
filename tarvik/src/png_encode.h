// Writing PNG files (16-bit greyscale, 8-bit RGB), compressed with stb_image_write's deflate
// (Debian's libstb-dev). Free of platform headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tarvik {

// Encodes `width` × `height` 16-bit grey samples, row 0 the bottom row, as a PNG file whose
// top row comes first. False with a reason ("<name>: <what>"), `file` unchanged, for a size
// that is not positive or not within `maxSide` and `maxPixels`, or memory that cannot be had.
bool EncodeGrey16Png(const char* name, std::int32_t width, std::int32_t height,
                     const std::uint16_t* samples, std::int64_t maxSide, std::int64_t maxPixels,
                     std::vector<std::uint8_t>& file);

// Encodes `width` × `height` pixels of 8-bit red, green, blue (3 bytes a pixel, rows packed
// without padding, row 0 the bottom row) as an 8-bit RGB PNG file whose top row comes first.
// Fails as EncodeGrey16Png does.
bool EncodeRgb8Png(const char* name, std::int32_t width, std::int32_t height,
                   const std::uint8_t* pixels, std::int64_t maxSide, std::int64_t maxPixels,
                   std::vector<std::uint8_t>& file);

// Writes `bytes` as the whole file `path`. False with a reason ("<path>: cannot be created" or
// "cannot be written") when it cannot; a partly written file is removed.
bool WriteWholeFile(const char* path, const std::vector<std::uint8_t>& bytes);

} // namespace Tarvik
