// The library's one BMP reader: checks a file's headers, colour table and pixel data before any
// pixel is used, and turns the pixel data into plain bottom-up rows. Every path that reads a
// bitmap file goes through it. Free of platform headers, so it is tested and fuzzed natively.
// Every refusal is reported through ReportFailure as "<file>: <what>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <vector>

namespace Tarvik {

// Largest width or height, and largest pixel count, of a picture the reader accepts: a declared
// size cannot make the library allocate or scan more than this.
constexpr std::int64_t BMP_SIDE_LIMIT = 16384;
constexpr std::int64_t BMP_PIXEL_LIMIT = std::int64_t(1) << 26;

// Bytes of a file's start that hold everything ReadBmpLayout needs: the file header, the
// largest info header, colour masks and a full colour table.
constexpr std::size_t BMP_HEAD_LIMIT = 14 + 124 + 16 + 256 * 4;

enum class BmpCoding {
    Plain,     // uncompressed rows of 1, 4, 8, 16, 24 or 32 bits a pixel
    BitFields, // uncompressed 16- or 32-bit rows with explicit colour masks
    Rle8,      // run-length coded 8-bit indices
    Rle4,      // run-length coded 4-bit indices
};

// What a checked file holds. Width and Height are positive; TopDown tells the order in which
// the file stores its rows. Stride is the length of one uncompressed row (padded to 4 bytes).
struct BmpLayout {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool TopDown = false;
    std::uint16_t BitCount = 0;
    BmpCoding Coding = BmpCoding::Plain;
    std::uint32_t Masks[3] = {};    // red, green, blue, for BitFields
    std::uint32_t ColourCount = 0;  // colour-table entries used, at most 256 (0 above 8 bits)
    std::uint8_t Colours[256][4] = {}; // blue, green, red, 0: the platform's colour-table layout
    std::uint64_t PixelOffset = 0;  // where the pixel data starts in the file
    std::uint64_t DataBytes = 0;    // bytes from PixelOffset that DecodeBmpRows reads
    std::uint64_t Stride = 0;
};

// Reads and checks a file `fileSize` bytes long whose first `headLength` bytes are `head`
// (BMP_HEAD_LIMIT bytes suffice). On refusal reports "<name>: <reason>" and returns false;
// `layout` is then unspecified.
bool ReadBmpLayout(const char* name, const std::uint8_t* head, std::size_t headLength,
                   std::uint64_t fileSize, BmpLayout& layout);

// Bytes of the bottom-up rows DecodeBmpRows writes: Stride x Height.
std::uint64_t BmpRowBytes(const BmpLayout& layout);

// Turns the pixel data (`data`, the layout's DataBytes bytes read from PixelOffset) into
// bottom-up, uncompressed rows of Stride bytes at `rows`, in the file's own pixel format (colour
// indices, 16-bit words, blue-green-red triples or 32-bit words). Run-length data stops at its
// end marker or at the end of the data, and pixels it skips or leaves out are index 0; nothing
// is written outside the picture. False (with a reason) only when `dataLength` is short.
bool DecodeBmpRows(const char* name, const BmpLayout& layout, const std::uint8_t* data,
                   std::size_t dataLength, std::uint8_t* rows);

// The colour of pixel (x, y) of decoded rows, y = 0 the bottom row, as 0xRRGGBB. Indices
// beyond the colour table give black; BitFields pixels are scaled to 8 bits a channel.
std::uint32_t BmpPixelColour(const BmpLayout& layout, const std::uint8_t* rows, std::int32_t x,
                             std::int32_t y);

// A bitmap file opened with its layout checked, read from the start of its pixel data on.
class BmpFileReader {
public:
    // Opens `path`, reads its head and checks it. On refusal reports the reason and returns
    // false. `path` must stay valid while the reader is used.
    bool Open(const char* path);

    const BmpLayout& Layout() const { return layout_; }
    const char* Path() const { return path_; }

    // Reads the next `length` bytes of pixel data into `to`; reports a short read.
    bool Read(std::uint8_t* to, std::size_t length);

    // Passes over the next `length` bytes.
    bool Skip(std::size_t length);

private:
    std::ifstream file_;
    const char* path_ = "";
    BmpLayout layout_;
};

// Reads the pixel data of an opened file as DecodeBmpRows gives it, into `rows` (BmpRowBytes
// bytes): uncompressed rows straight from the file, run-length data through a buffer allocated
// with TryAllocating. False with a reason on any failure.
bool ReadBmpRows(BmpFileReader& file, std::uint8_t* rows);

} // namespace Tarvik
