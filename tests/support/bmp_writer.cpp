/*
 * Builds BMP files byte by byte for tests and reads 24-bit ones back without the library. BmpBytes
 * lays out the 14-byte file header, the 40-byte info header, an optional colour table and padded
 * pixel rows, with PackRow packing each picture row. RleBmpBytes reuses that layout for a 1 x 1
 * picture, drops its row and patches fields with Poke32. RgbPicture holds pixels bottom row first,
 * so WriteBmp24 and ReadBmp24 turn rows over between it and BmpImage or the file. Every multi-byte
 * field is little-endian, written by Put16/Put32 and read by Get16/Get32.
 */
#include "support/bmp_writer.h"

#include "tarvik/platform.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace TestSupport {

namespace {

constexpr std::uint32_t FILE_HEADER_SIZE = 14;
constexpr std::uint32_t INFO_HEADER_SIZE = 40;

// Appends the low 16 bits, low byte first; Put32 calls it twice, so a 32-bit value goes out least
// significant byte first.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

std::uint32_t Get16(const std::vector<std::uint8_t>& in, std::size_t at)
{
    return in[at] | std::uint32_t(in[at + 1]) << 8;
}

std::uint32_t Get32(const std::vector<std::uint8_t>& in, std::size_t at)
{
    return Get16(in, at) | Get16(in, at + 2) << 16;
}

// Rounds each row up to whole 32-bit words: 15 pixels at 24 bits are 360 bits, and (360 + 31) / 32
// = 12 words, which is 48 bytes including 3 of padding. Ten pixels at 1 bit still take 4 bytes.
std::size_t RowBytes(int width, int bitsPerPixel)
{
    return (static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

// Packs one picture row into `row` (already zeroed, RowBytes long).
void PackRow(const BmpImage& image, int y, std::uint8_t* row)
{
    const int bits = image.bitsPerPixel;
    for (int x = 0; x < image.width; ++x) {
        const std::uint32_t value = image.pixels[static_cast<size_t>(y) * image.width + x];
        // At 24 and 32 bits the bytes are blue, green, red; at 32 bits the stride is 4 and the
        // fourth byte keeps the caller's zero.
        if (bits >= 24) {
            std::uint8_t* p = row + x * (bits / 8);
            p[0] = value & 0xFF;         // blue
            p[1] = (value >> 8) & 0xFF;  // green
            p[2] = (value >> 16) & 0xFF; // red
        } else {
            // Below 24 bits several indices share a byte, the leftmost in the high bits. At 4
            // bits, x = 3 has perByte 2 and shift 8 - 4 * 2 = 0, so it lands in the low nibble of
            // byte 1. The index is masked to its bit count first.
            const int perByte = 8 / bits;
            const int shift = 8 - bits * (x % perByte + 1);
            row[x / perByte] |= static_cast<std::uint8_t>((value & ((1u << bits) - 1)) << shift);
        }
    }
}

// The same picture listed top row first as 0xRRGGBB values.
BmpImage AsBmpImage(const RgbPicture& picture, bool topDown)
{
    BmpImage image = SolidBmp(picture.width, picture.height, 0);
    image.topDown = topDown;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // RgbPicture row 0 is the bottom row, so picture row height - 1 - y gives BmpImage row
            // y, and its red, green and blue bytes become 0xRRGGBB.
            const std::uint8_t* p = picture.At(x, picture.height - 1 - y);
            image.At(x, y) = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        }
    }
    return image;
}

} // namespace

BmpImage SolidBmp(int width, int height, std::uint32_t colour)
{
    BmpImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, colour);
    return image;
}

bool WriteBmp(const std::string& path, const BmpImage& image)
{
    return WriteFileBytes(path, BmpBytes(image));
}

std::vector<std::uint8_t> BmpBytes(const BmpImage& image)
{
    // Only 8 bits or fewer count the table, at 4 bytes an entry. A 16 x 16 24-bit picture has no
    // table, offset 54 and 16 rows of 48 bytes, so the file-size field gets 822.
    const std::uint32_t tableBytes = image.bitsPerPixel <= 8
                                         ? static_cast<std::uint32_t>(image.colourTable.size()) * 4
                                         : 0;
    const auto rowBytes = static_cast<std::uint32_t>(RowBytes(image.width, image.bitsPerPixel));
    const std::uint32_t imageBytes = rowBytes * image.height;
    const std::uint32_t offset = FILE_HEADER_SIZE + INFO_HEADER_SIZE + tableBytes;

    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + imageBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, INFO_HEADER_SIZE);
    Put32(out, static_cast<std::uint32_t>(image.width));
    // A negative height marks rows stored top row first.
    Put32(out, static_cast<std::uint32_t>(image.topDown ? -image.height : image.height));
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(image.bitsPerPixel));
    Put32(out, 0); // BI_RGB
    Put32(out, imageBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    // The colours-used field is the table size, so a reader takes exactly the entries written.
    Put32(out, image.bitsPerPixel <= 8 ? static_cast<std::uint32_t>(image.colourTable.size()) : 0);
    Put32(out, 0);
    if (image.bitsPerPixel <= 8) {
        // Written little-endian, 0xRRGGBB gives blue, green, red and a zero fourth byte, the order
        // of a BMP table entry.
        for (std::uint32_t colour : image.colourTable) Put32(out, colour & 0xFFFFFF);
    }
    std::vector<std::uint8_t> row(rowBytes);
    for (int i = 0; i < image.height; ++i) {
        // File row i is picture row i when top-down; otherwise the bottom row goes first. The
        // buffer is zeroed each time because PackRow ORs sub-byte indices in and leaves the
        // padding untouched.
        const int y = image.topDown ? i : image.height - 1 - i;
        std::fill(row.begin(), row.end(), 0);
        PackRow(image, y, row.data());
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

std::vector<std::uint8_t> RleBmpBytes(int width, int height, int bitsPerPixel,
                                      const std::vector<std::uint32_t>& colourTable,
                                      const std::vector<std::uint8_t>& data)
{
    // A 1 x 1 picture supplies the headers and colour table, with the data offset right after the
    // table. Its one row is RowBytes(1, 4 or 8) = 4 bytes and is removed before the coded data
    // goes in.
    BmpImage header = SolidBmp(1, 1, 0);
    header.bitsPerPixel = bitsPerPixel;
    header.colourTable = colourTable;
    std::vector<std::uint8_t> out = BmpBytes(header);
    out.resize(out.size() - 4); // the one row of the 1 x 1 picture
    // Bytes 18, 22, 30 and 34 hold width, height, compression and image size. The file size at
    // byte 2 is patched last, once the data is appended.
    Poke32(out, 18, static_cast<std::uint32_t>(width));
    Poke32(out, 22, static_cast<std::uint32_t>(height));
    Poke32(out, 30, bitsPerPixel == 8 ? 1 : 2); // BI_RLE8 or BI_RLE4
    Poke32(out, 34, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    Poke32(out, 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

void Poke16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = value & 0xFF;
    bytes[at + 1] = (value >> 8) & 0xFF;
}

void Poke32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    Poke16(bytes, at, value & 0xFFFF);
    Poke16(bytes, at + 2, value >> 16);
}

// Starts every pixel at the given colour; rgb holds 3 bytes a pixel, row after row.
RgbPicture::RgbPicture(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    : width(w), height(h), rgb(std::size_t(w) * std::size_t(h) * 3)
{
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
}

// Pixel (column, row) starts at byte (row * width + column) * 3, the same index At uses; neither
// checks bounds.
void RgbPicture::Set(int column, int row, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    std::uint8_t* p = &rgb[(std::size_t(row) * width + column) * 3];
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

const std::uint8_t* RgbPicture::At(int column, int row) const
{
    return &rgb[(std::size_t(row) * width + column) * 3];
}

bool WriteBmp24(const std::string& path, const RgbPicture& picture, bool topDown)
{
    return WriteBmp(path, AsBmpImage(picture, topDown));
}

bool ReadBmp24(const std::string& path, RgbPicture& picture)
{
    const std::vector<std::uint8_t> in = ReadFileBytes(path);
    // Refuses files shorter than the two headers or without the 'B', 'M' signature.
    if (in.size() < 54 || in[0] != 'B' || in[1] != 'M') return false;
    const std::uint32_t offset = Get32(in, 10);
    const int width = int(Get32(in, 18));
    const int height = int(Get32(in, 22));
    // Only uncompressed 24-bit files with a positive width and a nonzero height pass; a negative
    // height means top-down rows.
    if (Get16(in, 28) != 24 || Get32(in, 30) != 0 || width <= 0 || height == 0) return false;
    const bool topDown = height < 0;
    const int rows = topDown ? -height : height;
    const std::size_t stride = RowBytes(width, 24);
    // The whole pixel block must lie in the file: for 16 x 16 from offset 54 that is 54 + 48 * 16
    // = 822 bytes.
    if (in.size() < offset + stride * std::size_t(rows)) return false;
    picture = RgbPicture(width, rows);
    for (int fileRow = 0; fileRow < rows; ++fileRow) {
        // Picture row 0 is the bottom row, so top-down file row 0 lands in row rows - 1, while
        // bottom-up rows keep their index. The file's blue, green, red bytes are swapped into
        // Set's red, green, blue order.
        const int row = topDown ? rows - 1 - fileRow : fileRow;
        const std::size_t start = offset + stride * std::size_t(fileRow);
        for (int column = 0; column < width; ++column) {
            const std::size_t p = start + std::size_t(column) * 3;
            picture.Set(column, row, in[p + 2], in[p + 1], in[p]);
        }
    }
    return true;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Also fails when fclose fails, since buffered bytes may reach the file only on close.
    return std::fclose(file) == 0 && written;
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    return WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string SuiteFile(const std::string& relative)
{
    // Joins the test-data directory macro, "bmpsuite" and the relative path with forward slashes.
    return std::string(TARVIK_TESTDATA_DIR) + "/bmpsuite/" + relative;
}

bool SuitePresent()
{
    // One suite file stands for the whole suite: GetFileAttributesA yields INVALID_FILE_ATTRIBUTES
    // when that path cannot be queried.
    const DWORD attributes = GetFileAttributesA(SuiteFile("g/rgb24.bmp").c_str());
    return attributes != INVALID_FILE_ATTRIBUTES;
}

} // namespace TestSupport
