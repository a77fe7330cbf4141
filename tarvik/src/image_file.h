// Image files: PNG of any colour type and depth, or BMP through the checked bitmap reader, told
// apart by their content and decoded to 8-bit red, green, blue, alpha with row 0 the bottom
// row. Free of platform headers, so decoding is tested and fuzzed natively on byte buffers.
// Every refusal is reported as "<file>: <what>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tarvik {

// The caps of a picture read from a file: those of a height field.
constexpr std::int64_t IMAGE_MAX_SIDE = 16384;
constexpr std::int64_t IMAGE_MAX_PIXELS = std::int64_t(1) << 28;
// Largest file read: the decoder counts bytes in `int`.
constexpr std::uint64_t IMAGE_FILE_MAX_BYTES = 0x7FFFFFFF;

// A decoded picture: Width × Height pixels of 4 bytes (red, green, blue, alpha), row 0 the
// bottom row.
struct RgbaPicture {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Pixels;
};

// Decodes a whole file held in memory: a PNG signature makes it PNG (see DecodePngRgba8), a
// "BM" one BMP (any kind the bitmap reader takes; alpha from the file's alpha mask where a
// 16- or 32-bit colour-mask file has one, else 255). False with a reason, `picture` unchanged,
// for anything else.
bool DecodeImageFile(const std::uint8_t* bytes, std::size_t size, const char* name,
                     RgbaPicture& picture);

// Reads the file (at most IMAGE_FILE_MAX_BYTES; a PNG file read as it is decoded, a bitmap only
// up to the end of its pixel data) and decodes it as DecodeImageFile does. False with a
// reason, `picture` unchanged.
bool ReadImageFile(const char* path, RgbaPicture& picture);

} // namespace Tarvik
