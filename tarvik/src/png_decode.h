// PNG files for height fields and images: our own check of a file's structure (signature, chunk lengths
// and CRCs, the header against the caller's caps) before any pixel is decoded, then stb_image
// (Debian's libstb-dev, only its PNG part compiled in) decodes the pixels under a memory budget
// set from that header. Free of platform headers, so it is tested and fuzzed natively. Every
// refusal is reported through ReportFailure as "<file>: <what>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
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

// Where a PNG file's bytes come from: memory, or a file read as the decoder goes, so that a
// large file is never held whole beside its pixels.
class PngSource {
public:
    virtual ~PngSource() = default;
    // The file's length in bytes.
    virtual std::uint64_t Size() const = 0;
    // Copies `length` bytes from `offset` to `to`; false when they cannot all be read.
    virtual bool ReadAt(std::uint64_t offset, std::uint8_t* to, std::size_t length) = 0;
};

// A file held in memory; the bytes stay the caller's.
class PngMemorySource : public PngSource {
public:
    PngMemorySource(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, std::uint8_t* to, std::size_t length) override;

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
};

// A file read where the decoder asks, so that it is never held whole beside its pixels. The
// stream stays the caller's and must stay open while the source is used.
class PngFileSource : public PngSource {
public:
    PngFileSource(std::ifstream& file, std::uint64_t size) : file_(file), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, std::uint8_t* to, std::size_t length) override;

private:
    static constexpr std::uint64_t UNKNOWN_POSITION = ~std::uint64_t(0);
    std::ifstream& file_;
    std::uint64_t size_;
    std::uint64_t position_ = UNKNOWN_POSITION;
};

// True when the bytes start with the PNG signature.
bool HasPngSignature(const std::uint8_t* bytes, std::size_t size);

// The CRC-32 that PNG chunks carry, over `length` bytes, continuing from `crc` (0 to start).
std::uint32_t PngCrc32(const std::uint8_t* bytes, std::size_t length, std::uint32_t crc = 0);

// Decodes the first channel of every pixel as a 16-bit value, rows as the file stores them
// (top row first), into `samples` (Width × Height): grey of 1 to 16 bits scaled to 16 bits
// (v × 65535 / (2^bits − 1)), the red of a palette entry or of a colour pixel likewise; alpha
// is ignored. The whole file is checked before a pixel is decoded: signature, IHDR first and
// valid within `limits`, every chunk inside the file with a correct CRC, a palette where one is
// needed, image data neither too little nor too much for the declared rows, and IEND. Then the
// image data is inflated once without being kept: it must be a whole zlib stream with a correct
// Adler-32 that inflates to exactly the declared rows, and the pass stops as soon as it
// inflates past them. Pictures whose rows or decoded pixels exceed what stb counts (2^31 − 1
// bytes) are refused before that. False with a reason, `samples` unchanged, for a file that
// fails those checks, a pixel whose palette index is past the palette, data that cannot be
// decoded, a file that changes while it is read, or memory that cannot be had. `header`
// receives the file's header on success.
bool DecodePngFirstChannel(const char* name, PngSource& source, const PngLimits& limits,
                           PngHeader& header, std::vector<std::uint16_t>& samples);
bool DecodePngFirstChannel(const char* name, const std::uint8_t* bytes, std::size_t size,
                           const PngLimits& limits, PngHeader& header,
                           std::vector<std::uint16_t>& samples);

// Decodes every pixel as 8-bit red, green, blue and alpha into `rgba` (4 × Width × Height
// bytes), rows as the file stores them (top row first), with the same checks and failures as
// DecodePngFirstChannel. Grey is copied to red, green and blue; 16-bit channels are rounded to
// 8 bits; bit depths below 8 are scaled to 0–255. Alpha is the file's alpha channel, a
// palette entry's tRNS alpha (255 for entries it does not cover), 0 for the tRNS colour key of
// a grey or colour picture (compared at the file's own depth), and otherwise 255.
bool DecodePngRgba8(const char* name, PngSource& source, const PngLimits& limits,
                    PngHeader& header, std::vector<std::uint8_t>& rgba);

} // namespace Tarvik
