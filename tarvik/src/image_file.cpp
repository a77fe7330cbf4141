// Image files decoded to 8-bit RGBA. PNG goes through the checked PNG decoder (rows top first,
// flipped at the end); BMP through the checked bitmap reader, whose rows already come bottom
// first.
#include "image_file.h"

#include "bmp_reader.h"
#include "failure_report.h"
#include "file_start.h"
#include "png_decode.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace Tarvik {

namespace {

constexpr std::uint64_t BMP_FILE_HEADER = 14;
constexpr std::uint32_t BMP_INFO_HEADER = 40;
constexpr std::uint32_t BMP_ALPHA_BIT_FIELDS = 6;
// Where a bitmap's alpha mask is: after the red, green and blue masks that follow the 40-byte
// header's fields, inside the longer headers or after the 40-byte one.
constexpr std::uint64_t BMP_ALPHA_MASK_AT = BMP_FILE_HEADER + BMP_INFO_HEADER + 12;

std::uint32_t ReadLe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

bool HasBmpSignature(const std::uint8_t* bytes, std::size_t size)
{
    return size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

void FlipRows(RgbaPicture& picture)
{
    const std::size_t rowBytes = 4 * std::size_t(picture.Width);
    auto row = [&](std::int32_t y) {
        return picture.Pixels.begin() + std::ptrdiff_t(rowBytes * std::size_t(y));
    };
    for (std::int32_t top = 0, bottom = picture.Height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(row(top), row(top + 1), row(bottom));
    }
}

bool DecodePng(PngSource& source, const char* name, RgbaPicture& picture)
{
    const PngLimits limits = {IMAGE_MAX_SIDE, IMAGE_MAX_PIXELS};
    PngHeader header;
    RgbaPicture result;
    if (!DecodePngRgba8(name, source, limits, header, result.Pixels)) return false;
    result.Width = header.Width;
    result.Height = header.Height;
    FlipRows(result);
    picture = std::move(result);
    return true;
}

// The alpha mask of a colour-mask bitmap that really has one (a header of 56 bytes or more, or
// the 40-byte header with four masks); 0 when it has none. `head` holds the whole head.
std::uint32_t BmpAlphaMask(const BmpLayout& layout, const std::uint8_t* head, std::size_t headLength)
{
    if (layout.Coding != BmpCoding::BitFields || headLength < BMP_ALPHA_MASK_AT + 4) return 0;
    const std::uint32_t infoSize = ReadLe32(head + BMP_FILE_HEADER);
    const std::uint32_t compression = ReadLe32(head + BMP_FILE_HEADER + 16);
    const bool hasAlphaMask = infoSize >= 56 || (infoSize == BMP_INFO_HEADER &&
                                                 compression == BMP_ALPHA_BIT_FIELDS);
    const std::uint32_t mask = hasAlphaMask ? ReadLe32(head + BMP_ALPHA_MASK_AT) : 0;
    const std::uint32_t colours = layout.Masks[0] | layout.Masks[1] | layout.Masks[2];
    const std::uint32_t used = layout.BitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    // An alpha mask that overlaps the colours or lies outside the pixel is not an alpha channel.
    return (mask & colours) || (mask & ~used) ? 0 : mask;
}

// The bits of `word` under `mask` scaled to 8 bits, short fields by repeating their bits.
std::uint8_t MaskedChannel(std::uint32_t word, std::uint32_t mask)
{
    int shift = 0;
    while (!(mask >> shift & 1)) ++shift;
    int width = 0;
    while (width + shift < 32 && (mask >> (shift + width))) ++width;
    const std::uint32_t value = (word & mask) >> shift;
    if (width >= 8) return std::uint8_t(value >> (width - 8));
    std::uint32_t out = value << (8 - width);
    for (int filled = width; filled < 8; filled *= 2) out |= out >> filled;
    return std::uint8_t(out);
}

bool DecodeBmp(const std::uint8_t* bytes, std::size_t size, const char* name, RgbaPicture& picture)
{
    BmpLayout layout;
    if (!ReadBmpLayout(name, bytes, size, size, layout)) return false;
    std::vector<std::uint8_t> rows;
    const std::size_t rowBytes = std::size_t(BmpRowBytes(layout));
    if (!TryAllocating(name, rowBytes, [&] { rows.resize(rowBytes); })) return false;
    const std::size_t offset = std::size_t(layout.PixelOffset);
    if (!DecodeBmpRows(name, layout, bytes + offset, size - offset, rows.data())) return false;
    const std::uint32_t alphaMask = BmpAlphaMask(layout, bytes, std::min(size, BMP_HEAD_LIMIT));
    const std::size_t count = std::size_t(layout.Width) * std::size_t(layout.Height);
    RgbaPicture result;
    if (!TryAllocating(name, count * 4, [&] { result.Pixels.resize(count * 4); })) return false;
    std::uint8_t* to = result.Pixels.data();
    for (std::int32_t y = 0; y < layout.Height; ++y) {
        const std::uint8_t* row = rows.data() + std::size_t(y) * std::size_t(layout.Stride);
        for (std::int32_t x = 0; x < layout.Width; ++x, to += 4) {
            const std::uint32_t colour = BmpPixelColour(layout, rows.data(), x, y);
            to[0] = std::uint8_t(colour >> 16);
            to[1] = std::uint8_t(colour >> 8);
            to[2] = std::uint8_t(colour);
            to[3] = 255;
            if (alphaMask != 0) {
                const std::uint32_t word = layout.BitCount == 16
                                               ? std::uint32_t(row[2 * x] | row[2 * x + 1] << 8)
                                               : ReadLe32(row + 4 * std::size_t(x));
                to[3] = MaskedChannel(word, alphaMask);
            }
        }
    }
    result.Width = layout.Width;
    result.Height = layout.Height;
    picture = std::move(result);
    return true;
}

} // namespace

bool DecodeImageFile(const std::uint8_t* bytes, std::size_t size, const char* name,
                     RgbaPicture& picture)
{
    if (size == 0) return ReportFailure("%s: file is empty", name);
    if (HasPngSignature(bytes, size)) {
        PngMemorySource source(bytes, size);
        return DecodePng(source, name, picture);
    }
    if (HasBmpSignature(bytes, size)) return DecodeBmp(bytes, size, name, picture);
    return ReportFailure("%s: not a PNG or BMP file", name);
}

bool ReadImageFile(const char* path, RgbaPicture& picture)
{
    if (!path || !path[0]) return ReportFailure("no image file named");
    FileStart file;
    if (!OpenFileStart(path, IMAGE_FILE_MAX_BYTES, "an image file", file)) return false;
    if (HasPngSignature(file.Head, file.HeadLength)) {
        PngFileSource source(file.Stream, file.Size);
        return DecodePng(source, path, picture);
    }
    if (!HasBmpSignature(file.Head, file.HeadLength))
        return DecodeImageFile(file.Head, file.HeadLength, path, picture);
    // A bitmap is read only up to the end of its pixel data, and only once its head is checked.
    BmpLayout layout;
    if (!ReadBmpLayout(path, file.Head, file.HeadLength, file.Size, layout)) return false;
    const std::size_t wanted =
        std::size_t(std::min<std::uint64_t>(file.Size, layout.PixelOffset + layout.DataBytes));
    std::vector<std::uint8_t> bytes;
    if (!ReadFileStart(file, path, wanted, bytes)) return false;
    return DecodeImageFile(bytes.data(), wanted, path, picture);
}

} // namespace Tarvik
