// Loading 24-bit bitmap files into packed pixel buffers: the checked reader's layout, then the
// rows read once, straight from the file into the final buffer, and swapped there.
#include "bitmap_file.h"

#include "bmp_reader.h"
#include "failure_report.h"

#include <utility>

namespace Tarvik {

namespace {

// Turns blue-green-red triples into red-green-blue in place.
void SwapToRgb(std::uint8_t* row, std::size_t pixels)
{
    for (std::size_t i = 0; i < pixels; ++i, row += 3) std::swap(row[0], row[2]);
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

// Reads the rows into their packed places, bottom row first, dropping each row's padding.
bool ReadPackedRows(BmpFileReader& file, PackedImage& image)
{
    const BmpLayout& layout = file.Layout();
    const std::size_t rowBytes = std::size_t(layout.Width) * 3;
    const std::size_t padding = std::size_t(layout.Stride) - rowBytes;
    std::uint8_t* pixels = image.Pixels.data();
    if (padding == 0 && !layout.TopDown) {
        if (!file.Read(pixels, rowBytes * std::size_t(layout.Height))) return false;
        SwapToRgb(pixels, std::size_t(layout.Width) * std::size_t(layout.Height));
        return true;
    }
    for (std::int32_t stored = 0; stored < layout.Height; ++stored) {
        const std::int32_t row = layout.TopDown ? layout.Height - 1 - stored : stored;
        std::uint8_t* target = pixels + rowBytes * std::size_t(row);
        if (!file.Read(target, rowBytes)) return false;
        if (padding && !file.Skip(padding)) return false;
        SwapToRgb(target, std::size_t(layout.Width));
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
    if (!ReadPackedRows(file, loaded)) return false;
    loaded.Width = layout.Width;
    loaded.Height = layout.Height;
    Image = std::move(loaded);
    return true;
}

} // namespace Tarvik
