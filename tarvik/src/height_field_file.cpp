// Height-field files. The format is decided by the content first (PNG, then BMP), then by the
// name for headerless RAW files. Every decoder produces rows top first as files store them,
// except the bitmap reader, which already turns rows bottom first; one flip at the end puts
// row 0 at the bottom.
#include "height_field_file.h"

#include "bmp_reader.h"
#include "failure_report.h"
#include "file_start.h"
#include "png_decode.h"
#include "png_encode.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace TVK_Terrain {

namespace {

using Tarvik::ReportFailure;
using Tarvik::TryAllocating;

void FlipRows(HeightGrid& grid)
{
    const std::size_t width = std::size_t(grid.Width);
    for (std::int32_t top = 0, bottom = grid.Height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(grid.Samples.begin() + std::ptrdiff_t(width * std::size_t(top)),
                         grid.Samples.begin() + std::ptrdiff_t(width * std::size_t(top + 1)),
                         grid.Samples.begin() + std::ptrdiff_t(width * std::size_t(bottom)));
    }
}

bool DecodePng(Tarvik::PngSource& source, const char* name, HeightGrid& grid)
{
    const Tarvik::PngLimits limits = {HEIGHT_GRID_MAX_SIDE, HEIGHT_GRID_MAX_SAMPLES};
    Tarvik::PngHeader header;
    if (!Tarvik::DecodePngFirstChannel(name, source, limits, header, grid.Samples)) return false;
    grid.Width = header.Width;
    grid.Height = header.Height;
    FlipRows(grid);
    return true;
}

bool HasBmpSignature(const std::uint8_t* bytes, std::size_t size)
{
    return size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

// Any bitmap the reader accepts, its red channel scaled to 16 bits; its rows come bottom first.
bool DecodeBmp(const std::uint8_t* bytes, std::size_t size, const char* name, HeightGrid& grid)
{
    Tarvik::BmpLayout layout;
    if (!Tarvik::ReadBmpLayout(name, bytes, size, size, layout)) return false;
    std::vector<std::uint8_t> rows;
    const std::size_t rowBytes = std::size_t(Tarvik::BmpRowBytes(layout));
    if (!TryAllocating(name, rowBytes, [&] { rows.resize(rowBytes); })) return false;
    const std::size_t offset = std::size_t(layout.PixelOffset);
    if (!Tarvik::DecodeBmpRows(name, layout, bytes + offset, size - offset, rows.data())) return false;
    const std::size_t count = std::size_t(layout.Width) * std::size_t(layout.Height);
    HeightGrid result;
    if (!TryAllocating(name, count * 2, [&] { result.Samples.resize(count); })) return false;
    std::size_t i = 0;
    for (std::int32_t y = 0; y < layout.Height; ++y) {
        for (std::int32_t x = 0; x < layout.Width; ++x) {
            const std::uint32_t red = (Tarvik::BmpPixelColour(layout, rows.data(), x, y) >> 16) & 0xFF;
            result.Samples[i++] = std::uint16_t(red * 257u);
        }
    }
    result.Width = layout.Width;
    result.Height = layout.Height;
    grid = std::move(result);
    return true;
}

// The side N of a RAW file of `size` bytes, or 0 when the size is not 2 × N × N with N ≥ 2.
std::int64_t RawSide(std::uint64_t size)
{
    if (size % 2 != 0) return 0;
    const std::uint64_t samples = size / 2;
    auto side = std::uint64_t(std::sqrt(double(samples)));
    while (side * side > samples) --side;
    while ((side + 1) * (side + 1) <= samples) ++side;
    return side >= 2 && side * side == samples ? std::int64_t(side) : 0;
}

// The side of a RAW file of `size` bytes, checked against the caps; 0, with the reason
// reported, when the size makes no field or one too large.
std::int64_t CheckedRawSide(std::uint64_t size, const char* name)
{
    const std::int64_t side = RawSide(size);
    if (side == 0) {
        ReportFailure("%s: %llu bytes is not a square RAW field of 2 x N x N bytes with N at "
                      "least 2", name, static_cast<unsigned long long>(size));
        return 0;
    }
    if (side > HEIGHT_GRID_MAX_SIDE) {
        ReportFailure("%s: %lld x %lld samples is more than %lld a side", name,
                      static_cast<long long>(side), static_cast<long long>(side),
                      static_cast<long long>(HEIGHT_GRID_MAX_SIDE));
        return 0;
    }
    return side;
}

// RAW samples are little-endian 16-bit, first row on top. `fill` puts the file's bytes at the
// start of the samples' storage (which the bytes exactly fill); they are then turned into
// values in place, on any machine, and the rows flipped.
template <typename Fill>
bool MakeRawField(std::size_t size, const char* name, HeightGrid& grid, Fill&& fill)
{
    const std::int64_t side = CheckedRawSide(size, name);
    if (side == 0) return false;
    HeightGrid result;
    const std::size_t count = size / 2;
    if (!TryAllocating(name, size, [&] { result.Samples.resize(count); })) return false;
    auto* bytes = reinterpret_cast<std::uint8_t*>(result.Samples.data());
    if (!fill(bytes)) return false;
    for (std::size_t i = 0; i < count; ++i) {
        result.Samples[i] = std::uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    result.Width = result.Height = std::int32_t(side);
    FlipRows(result);
    grid = std::move(result);
    return true;
}

bool DecodeRaw(const std::uint8_t* bytes, std::size_t size, const char* name, HeightGrid& grid)
{
    return MakeRawField(size, name, grid, [&](std::uint8_t* to) {
        std::memcpy(to, bytes, size);
        return true;
    });
}

// A RAW file read straight into the samples' storage: no second copy of the field.
bool ReadRawFile(std::ifstream& file, const char* path, std::size_t size, HeightGrid& grid)
{
    return MakeRawField(size, path, grid, [&](std::uint8_t* to) {
        file.clear();
        file.seekg(0);
        return bool(file.read(reinterpret_cast<char*>(to), std::streamsize(size))) ||
               ReportFailure("%s: cannot be read", path);
    });
}

// What to read of a file that is not PNG, judged from its head and size before anything
// large is allocated.
enum class ReadPlan {
    Refused,   // refused already, the reason reported
    HeadOnly,  // the head decides (it is refused, or a whole small file)
    Bitmap,    // the bitmap up to the end of its pixel data
    Raw,       // a RAW field within the caps, read straight into the samples
};

ReadPlan PlanRead(const char* path, const std::uint8_t* head, std::size_t headLength,
                  std::size_t size, std::size_t& bitmapBytes)
{
    const bool rawName = HasRawHeightName(path);
    if (HasBmpSignature(head, headLength)) {
        Tarvik::BmpLayout layout;
        if (Tarvik::ReadBmpLayout(path, head, headLength, size, layout)) {
            bitmapBytes = std::size_t(std::min<std::uint64_t>(size, layout.PixelOffset + layout.DataBytes));
            return ReadPlan::Bitmap;
        }
        if (!rawName) return ReadPlan::Refused;
    }
    if (!rawName) return ReadPlan::HeadOnly;
    return CheckedRawSide(size, path) == 0 ? ReadPlan::Refused : ReadPlan::Raw;
}

} // namespace

bool HasRawHeightName(const char* name)
{
    const std::size_t length = std::strlen(name);
    if (length < 4) return false;
    char ending[5] = {};
    for (int i = 0; i < 4; ++i) {
        ending[i] = char(std::tolower(static_cast<unsigned char>(name[length - 4 + i])));
    }
    return std::strcmp(ending, ".r16") == 0 || std::strcmp(ending, ".raw") == 0;
}

bool DecodeHeightField(const std::uint8_t* bytes, std::size_t size, const char* name,
                       HeightGrid& grid)
{
    if (size == 0) return ReportFailure("%s: file is empty", name);
    HeightGrid result;
    if (Tarvik::HasPngSignature(bytes, size)) {
        Tarvik::PngMemorySource source(bytes, size);
        if (!DecodePng(source, name, result)) return false;
    } else if (HasBmpSignature(bytes, size) && !HasRawHeightName(name)) {
        if (!DecodeBmp(bytes, size, name, result)) return false;
    } else if (HasBmpSignature(bytes, size)) {
        // A RAW field may start with the height 0x4D42, which reads "BM": a bitmap it is only
        // when the reader accepts it.
        if (!DecodeBmp(bytes, size, name, result) && !DecodeRaw(bytes, size, name, result)) return false;
    } else if (HasRawHeightName(name)) {
        if (!DecodeRaw(bytes, size, name, result)) return false;
    } else {
        return ReportFailure("%s: not a PNG or BMP file, and not named .r16 or .raw", name);
    }
    grid = std::move(result);
    return true;
}

bool ReadHeightFieldFile(const char* path, HeightGrid& grid)
{
    if (!path || !path[0]) return ReportFailure("no height-field file named");
    Tarvik::FileStart file;
    if (!Tarvik::OpenFileStart(path, HEIGHT_FILE_MAX_BYTES, "a height-field file", file))
        return false;
    if (Tarvik::HasPngSignature(file.Head, file.HeadLength)) {
        Tarvik::PngFileSource source(file.Stream, file.Size);
        HeightGrid result;
        if (!DecodePng(source, path, result)) return false;
        grid = std::move(result);
        return true;
    }
    std::size_t wanted = 0;
    switch (PlanRead(path, file.Head, file.HeadLength, file.Size, wanted)) {
    case ReadPlan::Refused: return false;
    case ReadPlan::HeadOnly: return DecodeHeightField(file.Head, file.HeadLength, path, grid);
    case ReadPlan::Raw: return ReadRawFile(file.Stream, path, file.Size, grid);
    case ReadPlan::Bitmap: break;
    }
    std::vector<std::uint8_t> bytes;
    if (!Tarvik::ReadFileStart(file, path, wanted, bytes)) return false;
    return DecodeHeightField(bytes.data(), wanted, path, grid);
}

bool WriteHeightFieldFile(const char* path, std::int32_t width, std::int32_t height,
                          const std::uint16_t* samples, std::size_t count)
{
    if (!path || !path[0]) return ReportFailure("no height-field file named");
    if (width <= 0 || height <= 0 || count != std::size_t(width) * std::size_t(height)) {
        return ReportFailure("%s: %llu samples do not make a field of %d x %d", path,
                             static_cast<unsigned long long>(count), int(width), int(height));
    }
    std::vector<std::uint8_t> bytes;
    if (!Tarvik::EncodeGrey16Png(path, width, height, samples, HEIGHT_GRID_MAX_SIDE,
                                 HEIGHT_GRID_MAX_SAMPLES, bytes)) {
        return false;
    }
    return Tarvik::WriteWholeFile(path, bytes);
}

} // namespace TVK_Terrain
