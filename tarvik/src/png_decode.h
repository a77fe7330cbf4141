// PNG files for height fields: our own check of a file's structure (signature, chunk lengths
// and CRCs, the header against the caller's caps) before any pixel is decoded, then stb_image
// (Debian's libstb-dev, only its PNG part compiled in) decodes the pixels under a memory budget
// set from that header. Free of platform headers, so it is tested and fuzzed natively. Every
// refusal is reported through ReportFailure as "<file>: <what>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tarvik {

// The eight bytes every PNG file starts with.
constexpr std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG colour types: how many channels a pixel has and what they mean.
enum class PngColour : std::uint8_t {
    Grey = 0,
    Rgb = 2,
    Palette = 3,
    GreyAlpha = 4,
    Rgba = 6,
};

// What a checked file's header says.
struct PngHeader {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint8_t BitDepth = 0; // bits a channel: 1, 2, 4, 8 or 16 as the colour type allows
    PngColour Colour = PngColour::Grey;
    bool Interlaced = false; // Adam7
};

// Sizes a caller accepts: the largest side and the largest number of pixels.
struct PngLimits {
    std::int64_t MaxSide = 0;
    std::int64_t MaxPixels = 0;
};

// True when the bytes start with the PNG signature.
bool HasPngSignature(const std::uint8_t* bytes, std::size_t size);

// The CRC-32 that PNG chunks carry, over `length` bytes, continuing from `crc` (0 to start).
std::uint32_t PngCrc32(const std::uint8_t* bytes, std::size_t length, std::uint32_t crc = 0);

// Checks a whole file in memory: signature, IHDR first and valid, every chunk inside the file
// with a correct CRC, a palette where one is needed, image data, and IEND. False with a reason
// otherwise; `header` is then unspecified.
bool ReadPngHeader(const char* name, const std::uint8_t* bytes, std::size_t size,
                   const PngLimits& limits, PngHeader& header);

// Decodes the first channel of every pixel as a 16-bit value, rows as the file stores them
// (top row first), into `samples` (Width × Height): grey of 1 to 16 bits scaled to 16 bits
// (v × 65535 / (2^bits − 1)), the red of a palette entry or of a colour pixel likewise; alpha
// is ignored. False with a reason, `samples` unchanged, for a file ReadPngHeader refuses, a
// pixel whose palette index is past the palette, data that cannot be decoded, or memory that
// cannot be had.
bool DecodePngFirstChannel(const char* name, const std::uint8_t* bytes, std::size_t size,
                           const PngLimits& limits, PngHeader& header,
                           std::vector<std::uint16_t>& samples);

} // namespace Tarvik
