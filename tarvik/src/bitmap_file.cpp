// Loading 24-bit bitmap files into packed pixel buffers: the checked reader's layout, then the
// rows read once, straight from the file into the final buffer, and swapped there.
#include "bitmap_file.h"

#include "bmp_reader.h"
#include "failure_report.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Tarvik {

namespace {

static_assert(BMP_PIXEL_LIMIT * 3 <= INT32_MAX, "packed offsets fit the pixel functions' range");

// Padded or top-down rows are read in blocks of about this many bytes, then put in place.
constexpr std::size_t READ_BLOCK_BYTES = 256 * 1024;

// Copies one stored row into its packed place, swapping to red-green-blue on the way.
void CopyToRgb(const std::uint8_t* stored, std::uint8_t* target, std::size_t pixels)
{
    for (std::size_t i = 0; i < pixels; ++i, stored += 3, target += 3) {
        target[0] = stored[2];
        target[1] = stored[1];
        target[2] = stored[0];
    }
}

bool IsPlain24Bit(const char* BmpFile, const BmpLayout& layout)
{
    if (layout.BitCount != 24) {
        return ReportFailure("%s: %u bits a pixel where 24 bits are needed", BmpFile,
                             unsigned(layout.BitCount));
    }
    if (layout.Coding != BmpCoding::Plain) {
        return ReportFailure("%s: compressed where plain 24-bit rows are needed", BmpFile);
    }
    return true;
}

// Rows that are neither padded nor top-down are the packed picture already: one read.
bool ReadPackedRows(BmpFileReader& file, PackedImage& image)
{
    if (!file.Read(image.Pixels.data(), image.Pixels.size())) return false;
    // The pixel limit keeps the count within SwapRGB's 32-bit range.
    SwapRGB(image.Pixels.data(), std::int32_t(image.Pixels.size() / 3));
    return true;
}

// Reads blocks of stored rows and puts each row in its packed place, bottom row first.
bool ReadRowsThroughBlocks(BmpFileReader& file, PackedImage& image)
{
    const BmpLayout& layout = file.Layout();
    const std::size_t stride = std::size_t(layout.Stride);
    const std::size_t rowBytes = std::size_t(layout.Width) * 3;
    const std::int32_t blockRows =
        std::int32_t(std::max<std::size_t>(1, std::min<std::size_t>(READ_BLOCK_BYTES / stride,
                                                                    std::size_t(layout.Height))));
    std::vector<std::uint8_t> block;
    const std::size_t blockBytes = stride * std::size_t(blockRows);
    if (!TryAllocating(file.Path(), blockBytes, [&] { block.resize(blockBytes); })) return false;
    for (std::int32_t first = 0; first < layout.Height; first += blockRows) {
        const std::int32_t count = std::min(blockRows, layout.Height - first);
        if (!file.Read(block.data(), stride * std::size_t(count))) return false;
        for (std::int32_t k = 0; k < count; ++k) {
            const std::int32_t stored = first + k;
            const std::int32_t row = layout.TopDown ? layout.Height - 1 - stored : stored;
            CopyToRgb(block.data() + stride * std::size_t(k),
                      image.Pixels.data() + rowBytes * std::size_t(row), std::size_t(layout.Width));
        }
    }
    return true;
}

} // namespace

bool FileExists(const char* BmpFile)
{
    if (BmpFile == nullptr || BmpFile[0] == '\0') return false;
    const DWORD attributes = GetFileAttributesA(BmpFile);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool LoadPackedBitmap24(const char* BmpFile, PackedImage& Image)
{
    if (!FileExists(BmpFile)) {
        return ReportFailure("%s: no such file", BmpFile ? BmpFile : "(no file name)");
    }
    BmpFileReader file;
    if (!file.Open(BmpFile) || !IsPlain24Bit(BmpFile, file.Layout())) return false;
    const BmpLayout& layout = file.Layout();
    // The reader's size limits keep this below 2^31 bytes, the pixel functions' offset range.
    const std::size_t bytes = std::size_t(layout.Width) * std::size_t(layout.Height) * 3;
    PackedImage loaded;
    if (!TryAllocating(BmpFile, bytes, [&] { loaded.Pixels.resize(bytes); })) return false;
    const bool packedAlready = layout.Stride == std::uint64_t(layout.Width) * 3 && !layout.TopDown;
    if (!(packedAlready ? ReadPackedRows(file, loaded) : ReadRowsThroughBlocks(file, loaded)))
        return false;
    loaded.Width = layout.Width;
    loaded.Height = layout.Height;
    Image = std::move(loaded);
    return true;
}

} // namespace Tarvik
