/*
 * Builds a table of malformed or unusual BMP files. Each is derived from a valid 16 x 16 file by
 * overwriting a header field, cutting bytes off or hand-writing run-length data. Rows added
 * through refused carry a name, the bytes and an expected reason text; the last five set the first
 * flag and carry the BmpBytes of the picture they should decode to. The field constants are
 * positions in the 14-byte file header and 40-byte info header that BmpBytes writes.
 */
#include "support/hostile_bitmaps.h"

#include "support/bmp_writer.h"

#include <climits>

namespace TestSupport {

namespace {

constexpr std::size_t OFFSET_FIELD = 10, INFO_SIZE_FIELD = 14, WIDTH_FIELD = 18,
                      HEIGHT_FIELD = 22, PLANES_FIELD = 26, BITS_FIELD = 28,
                      COMPRESSION_FIELD = 30, COLOURS_USED_FIELD = 46;

// 16 x 16, 24 bits: 54 + 16 x 48 = 822 bytes; every pixel different, none magenta. A side of
// 15 gives rows padded by 3 bytes.
BmpImage Picture24(int side = 16)
{
    // Red grows by 16 with x and green with y, while blue stays 0x40, so no two pixels match and
    // none is 0xFF00FF.
    BmpImage image = SolidBmp(side, side, 0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            image.At(x, y) = std::uint32_t(x * 16) << 16 | std::uint32_t(y * 16) << 8 | 0x40;
        }
    }
    return image;
}

// 16 x 16, 8 bits, a four-colour table (magenta first), stripes of the four colours.
BmpImage Picture8()
{
    BmpImage image = SolidBmp(16, 16, 0);
    image.bitsPerPixel = 8;
    image.colourTable = {0xFF00FF, 0x102030, 0x405060, 0xA0B0C0};
    for (int y = 0; y < 16; ++y) {
        // Indices cycle 0 to 3 in blocks of four columns, shifted by one each row, so every row
        // holds all four entries, magenta included.
        for (int x = 0; x < 16; ++x) image.At(x, y) = std::uint32_t((x / 4 + y) % 4);
    }
    return image;
}

// Takes the bytes by value so each row gets its own patched copy and base stays intact.
std::vector<std::uint8_t> With32(std::vector<std::uint8_t> bytes, std::size_t at,
                                 std::uint32_t value)
{
    Poke32(bytes, at, value);
    return bytes;
}

std::vector<std::uint8_t> With16(std::vector<std::uint8_t> bytes, std::size_t at,
                                 std::uint32_t value)
{
    Poke16(bytes, at, value);
    return bytes;
}

std::vector<std::uint8_t> Cut(const std::vector<std::uint8_t>& bytes, std::size_t length)
{
    // Keeps the first length bytes; length must not exceed bytes.size().
    return {bytes.begin(), bytes.begin() + std::ptrdiff_t(length)};
}

// The 24-bit file turned into a 16-bit one with colour masks after its 40-byte header.
std::vector<std::uint8_t> WithMasks(std::vector<std::uint8_t> bytes, std::uint32_t red,
                                    std::uint32_t green, std::uint32_t blue)
{
    // Compression 3 at 16 bits declares bit-field masks. The three 4-byte masks go in at byte 54,
    // right after the info header, so red, green and blue sit at 54, 58 and 62 and the pixel data
    // starts at 54 + 12 = 66.
    Poke16(bytes, BITS_FIELD, 16);
    Poke32(bytes, COMPRESSION_FIELD, 3);
    std::vector<std::uint8_t> masks(12);
    Poke32(masks, 0, red);
    Poke32(masks, 4, green);
    Poke32(masks, 8, blue);
    bytes.insert(bytes.begin() + 54, masks.begin(), masks.end());
    Poke32(bytes, OFFSET_FIELD, 66);
    return bytes;
}

const std::vector<std::uint32_t> FOUR_COLOURS = {0xFF00FF, 0x102030, 0x405060, 0xA0B0C0};

// A tiny run-length file: one run of 3 pixels, then the end mark.
std::vector<std::uint8_t> TinyRle(int width, int height)
{
    // Bytes 3, 1 are a run of three pixels of index 1, and 0, 1 is the RLE8 end-of-bitmap escape.
    return RleBmpBytes(width, height, 8, FOUR_COLOURS, {3, 1, 0, 1});
}

// Runs past the right edge, a move above the top, a literal cut by the end of the data: all
// legal to meet, all clipped. The picture it gives: row 0 all colour 1 (the run of 20 is cut
// at 16), row 1 starts 2, 3, 1, the rest of the picture colour 0.
std::vector<std::uint8_t> ClippedRle()
{
    // 20, 1 is a run; 0, 0 ends the line; 0, 3 opens a literal of three indices padded with a 0 to
    // an even length; 0, 2 with 5, 40 is a move; 0, 5 opens a literal of five with only two
    // indices left.
    return RleBmpBytes(16, 16, 8, FOUR_COLOURS,
                       {20, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 2, 5, 40, 0, 5, 1, 2});
}

BmpImage ClippedRlePicture()
{
    BmpImage image = SolidBmp(16, 16, 0);
    image.bitsPerPixel = 8;
    image.colourTable = FOUR_COLOURS;
    // BmpImage lists rows top first, so y = 15 is the bottom row (row 0 in the library's order)
    // and y = 14 is row 1.
    for (int x = 0; x < 16; ++x) image.At(x, 15) = 1;
    image.At(0, 14) = 2;
    image.At(1, 14) = 3;
    image.At(2, 14) = 1;
    return image;
}

} // namespace

std::vector<HostileBitmap> HostileBitmaps()
{
    const std::vector<std::uint8_t> base = BmpBytes(Picture24());
    const std::vector<std::uint8_t> base8 = BmpBytes(Picture8());
    BmpImage topDown24 = Picture24();
    topDown24.topDown = true;
    BmpImage topDown8 = Picture8();
    topDown8.topDown = true;
    const std::vector<std::uint8_t> rle = TinyRle(16, 16);

    std::vector<HostileBitmap> rows;
    const auto refused = [&rows](std::string name, std::vector<std::uint8_t> bytes,
                                 std::string reason) {
        rows.push_back({std::move(name), std::move(bytes), false, false, std::move(reason), {}});
    };

    // Offsets 0 to 13 point into the 14-byte file header itself.
    for (std::uint32_t offset = 0; offset <= 13; ++offset) {
        refused("data offset " + std::to_string(offset), With32(base, OFFSET_FIELD, offset),
                "inside the headers");
    }
    refused("data offset 53, inside the info header", With32(base, OFFSET_FIELD, 53),
            "inside the headers");
    // 822 is the file's length, so the data would start at its end.
    refused("data offset at the end", With32(base, OFFSET_FIELD, 822), "not inside the file");
    refused("data offset far past the end", With32(base, OFFSET_FIELD, 0xFFFFFFF0),
            "not inside the file");
    // From offset 100, 16 rows of 48 bytes end at 100 + 768 = 868, past the 822 bytes there.
    refused("data offset leaves the rows short", With32(base, OFFSET_FIELD, 100),
            "pixel data ends at byte 822, 868 needed");
    refused("run-length data offset past the end", With32(rle, OFFSET_FIELD, 5000),
            "not inside the file");
    refused("run-length data offset 0", With32(rle, OFFSET_FIELD, 0), "inside the headers");
    refused("run-length file declaring 20000 x 20000", TinyRle(20000, 20000), "a side");
    refused("run-length file declaring 16385 x 1", TinyRle(16385, 1), "a side");
    refused("run-length file declaring 1 x 16385", TinyRle(1, 16385), "a side");
    // Both sides here are below the 16385 refused above, so only the pixel count, 8193 * 8192 =
    // 67117056, is left to refuse.
    refused("run-length file declaring 8193 x 8192", TinyRle(8193, 8192), "pixels is more than");
    for (std::uint32_t compression : {1u, 2u, 3u, 4u, 5u, 6u, 9u, 0x80000000u}) {
        // Height 4000 would also leave the data short, so the expected reason "compression" tells
        // these rows apart from the size failures.
        refused("24 bits with compression " + std::to_string(compression),
                With32(With32(base, COMPRESSION_FIELD, compression), HEIGHT_FIELD, 4000),
                "compression");
    }
    // Height 17 needs 54 + 17 * 48 = 870 bytes, and height 4000 needs 54 + 4000 * 48 = 192054.
    refused("declared 16 x 17, data for 16", With32(base, HEIGHT_FIELD, 17),
            "pixel data ends at byte 822, 870 needed");
    refused("declared 16 x 4000, data for 16", With32(base, HEIGHT_FIELD, 4000),
            "pixel data ends at byte 822, 192054 needed");
    // Width 17 makes rows of (17 * 24 + 31) / 32 * 4 = 52 bytes, so 16 rows need 54 + 832 = 886.
    refused("declared 17 x 16, rows longer than the data", With32(base, WIDTH_FIELD, 17),
            "pixel data ends at byte 822");
    for (std::uint32_t side : {18900u, 25000u}) {
        refused("declared " + std::to_string(side) + " x " + std::to_string(side),
                With32(With32(base, WIDTH_FIELD, side), HEIGHT_FIELD, side), "a side");
    }
    refused("declared 16 x -4000, top-down", With32(base, HEIGHT_FIELD, std::uint32_t(-4000)),
            "pixel data ends");
    refused("run-length rows stored top-down", With32(rle, HEIGHT_FIELD, std::uint32_t(-16)),
            "top-down");
    // The lengths sit at and around field boundaries: 14 ends the file header, 54 ends the info
    // header, and 821 is one byte short of the whole file.
    for (std::size_t length : {0, 1, 2, 10, 13, 14, 17, 18, 25, 30, 53, 54, 55, 821}) {
        refused("cut at byte " + std::to_string(length), Cut(base, length), "");
    }
    // In the 8-bit file the four-entry table fills bytes 54 to 69, so 60 cuts inside it. The pixel
    // data starts at 70 and the file is 70 + 256 = 326 bytes, with the last row as its final 16.
    refused("8 bits cut inside the colour table", Cut(base8, 60), "");
    refused("8 bits cut before the last row", Cut(base8, base8.size() - 16), "pixel data ends");
    // BmpBytes writes 40; the list covers zero, values on either side of 40 and values far beyond
    // it.
    for (std::uint32_t size : {0u, 11u, 13u, 16u, 39u, 41u, 64u, 125u, 0xFFFFFFFFu}) {
        refused("info header of " + std::to_string(size) + " bytes",
                With32(base, INFO_SIZE_FIELD, size), "");
    }
    for (std::uint32_t bits : {0u, 2u, 3u, 7u, 9u, 23u, 48u, 64u, 30000u}) {
        refused(std::to_string(bits) + " bits a pixel", With16(base, BITS_FIELD, bits),
                "bits a pixel is not supported");
    }
    refused("0 planes", With16(base, PLANES_FIELD, 0), "planes");
    refused("2 planes", With16(base, PLANES_FIELD, 2), "planes");
    refused("width 0", With32(base, WIDTH_FIELD, 0), "width");
    refused("width -16", With32(base, WIDTH_FIELD, std::uint32_t(-16)), "width");
    refused("height 0", With32(base, HEIGHT_FIELD, 0), "height");
    // 0x80000000 read as a signed height is the most negative int, which has no positive
    // counterpart.
    refused("height -2^31", With32(base, HEIGHT_FIELD, 0x80000000u), "a side");
    refused("colour table of 2^31 - 1 entries", With32(base8, COLOURS_USED_FIELD, 0x7FFFFFFF),
            "colour table");
    // Five entries need a table ending at 54 + 5 * 4 = 74, past the data offset of 70.
    refused("colour table running into the pixel data", With32(base8, COLOURS_USED_FIELD, 5),
            "inside the headers");
    // Declares 16-bit bit fields without inserting masks and cuts the file at 60, six bytes into
    // the twelve the masks need.
    refused("colour masks past the end",
            Cut(With32(With16(base, BITS_FIELD, 16), COMPRESSION_FIELD, 3), 60), "masks");
    const std::vector<std::uint8_t> masked = WithMasks(base, 0xF800, 0x07E0, 0x001F);
    // Byte 58 holds the green mask: 0 leaves it empty, and 0xFFFF overlaps the red and blue masks.
    refused("colour mask of zero", With32(masked, 58, 0), "masks");
    refused("overlapping colour masks", With32(masked, 58, 0xFFFF), "masks");
    // Replaces the signature bytes that BmpBytes writes at 0.
    refused("not a BMP", With16(base, 0, 0x4D42 ^ 0x2020), "not a BMP");

    // The top-down files hold the same picture as the bottom-up base, so that encoding is their
    // expected bytes; side 15 adds 3 bytes of row padding to skip in top-down order.
    rows.push_back({"top-down rows, 24 bits", BmpBytes(topDown24), true, true, "", base});
    BmpImage topDownPadded = Picture24(15);
    topDownPadded.topDown = true;
    rows.push_back({"top-down rows, 24 bits, padded", BmpBytes(topDownPadded), true, true, "",
                    BmpBytes(Picture24(15))});
    // These rows set only the first flag, expect the reason "where 24 bits are needed" and give
    // the 8-bit encoding of the picture they hold.
    rows.push_back({"top-down rows, 8 bits", BmpBytes(topDown8), true, false,
                    "where 24 bits are needed", base8});
    rows.push_back({"run-length data clipped at the edges", ClippedRle(), true, false,
                    "where 24 bits are needed", BmpBytes(ClippedRlePicture())});
    // The data ends after one run without an end mark, and the expected picture keeps that run's
    // three pixels of index 1 in the bottom row, with index 0 everywhere else.
    rows.push_back({"run-length data without an end mark",
                    RleBmpBytes(16, 16, 8, FOUR_COLOURS, {3, 1}), true, false,
                    "where 24 bits are needed", [] {
                        BmpImage image = SolidBmp(16, 16, 0);
                        image.bitsPerPixel = 8;
                        image.colourTable = FOUR_COLOURS;
                        for (int x = 0; x < 3; ++x) image.At(x, 15) = 1;
                        return BmpBytes(image);
                    }()});
    return rows;
}

} // namespace TestSupport
