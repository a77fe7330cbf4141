// A PNG writer for tests, written from the format's definition: stored deflate blocks, CRC-32
// over each chunk's type and data, Adler-32 over the zlib payload.
#include "support/png_writer.h"

#include <algorithm>
#include <cstddef>

namespace TestSupport {

namespace {

// Start column and row of a pass, then the step between its columns and the step between its rows.
struct Pass {
    int x0, y0, dx, dy;
};
// Adam7: where each pass starts and how far apart its pixels are.
const Pass ADAM7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
// A single pass over every pixel, so non-interlaced images go through the same row writer as one
// Adam7 pass.
const Pass WHOLE = {0, 0, 1, 1};

// Bitwise, reflected CRC-32, with the register starting at all ones and inverted at the end.
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t length)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only after a 1 bit is shifted out, with no branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Most significant byte first, as PNG stores lengths and CRCs and as zlib stores its Adler-32.
void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

// Bits written least significant first, as deflate packs them.
struct BitWriter {
    std::vector<std::uint8_t> bytes;
    // Starting at 8 makes the first bit open a new byte; every byte is opened as zero, so an
    // unfinished last byte ends padded with zero bits.
    int used = 8;
    void Put(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            // Bit i of value goes to the next free position, counting up from bit 0 of the current
            // byte.
            bytes.back() |= std::uint8_t(((value >> i) & 1u) << used++);
        }
    }
    // A Huffman code goes most significant bit first.
    void PutCode(std::uint32_t code, int length)
    {
        for (int i = length - 1; i >= 0; --i) Put((code >> i) & 1u, 1);
    }
};

// The checksum word holds b in the high 16 bits and a in the low 16, written big-endian.
void PutAdler(std::vector<std::uint8_t>& out, std::uint32_t a, std::uint32_t b)
{
    PutBe32(out, (b << 16) | a);
}

// One pass's rows: a filter byte of 0, then the pass's pixels packed at the bit depth.
void PutPassRows(const PngImage& image, const Pass& pass, std::vector<std::uint8_t>& out)
{
    const int channels = PngChannels(image.colourType);
    for (int y = pass.y0; y < image.height; y += pass.dy) {
        // A pass whose first column lies past the image's width has no pixels in any row, so it
        // writes no rows at all, not even filter bytes.
        if (pass.x0 >= image.width) return;
        out.push_back(0);
        // Reset for each row, so every row starts on a fresh byte and the last byte of a row is
        // padded with zero bits.
        int bitsUsed = 8;
        for (int x = pass.x0; x < image.width; x += pass.dx) {
            for (int k = 0; k < channels; ++k) {
                const std::uint16_t v =
                    image.channels[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) *
                                       std::size_t(channels) + std::size_t(k)];
                if (image.bitDepth == 16) {
                    out.push_back(std::uint8_t(v >> 8));
                    out.push_back(std::uint8_t(v));
                } else if (image.bitDepth == 8) {
                    out.push_back(std::uint8_t(v));
                } else {
                    if (bitsUsed == 8) {
                        out.push_back(0);
                        bitsUsed = 0;
                    }
                    bitsUsed += image.bitDepth;
                    // Values fill each byte from its high bits down: at depth 4, 0xA then 0x3 give
                    // bitsUsed 4 then 8 and the byte 0xA3.
                    out.back() |= std::uint8_t(v << (8 - bitsUsed));
                }
            }
        }
    }
}

} // namespace

// Grey (0) and palette (3) have one channel, as does any other value.
int PngChannels(int colourType)
{
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

std::vector<std::uint8_t> PngRawRows(const PngImage& image)
{
    std::vector<std::uint8_t> rows;
    if (!image.interlaced) {
        PutPassRows(image, WHOLE, rows);
        return rows;
    }
    // The passes' rows are concatenated in pass order into one stream.
    for (const Pass& pass : ADAM7) PutPassRows(image, pass, rows);
    return rows;
}

std::vector<std::uint8_t> ZlibStored(const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> out = {0x78, 0x01};
    std::size_t at = 0;
    // A do-while, so that empty data still yields one final stored block of length 0.
    do {
        // Stored blocks hold at most 65535 bytes; 70000 bytes become a block of 65535 and then a
        // final one of 4465.
        const std::size_t length = std::min<std::size_t>(65535, data.size() - at);
        const bool last = at + length == data.size();
        // Block header byte: bit 0 marks the last block, and the zero type bits mean stored.
        out.push_back(last ? 1 : 0);
        out.push_back(std::uint8_t(length));
        out.push_back(std::uint8_t(length >> 8));
        // The length goes little-endian, then its ones' complement, also little-endian.
        out.push_back(std::uint8_t(~length));
        out.push_back(std::uint8_t(~length >> 8));
        out.insert(out.end(), data.begin() + std::ptrdiff_t(at),
                   data.begin() + std::ptrdiff_t(at + length));
        at += length;
    } while (at < data.size());
    // Adler-32 over the uncompressed data, with both sums taken modulo 65521.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutAdler(out, a, b);
    return out;
}

std::vector<std::uint8_t> ZlibOfZeros(std::size_t zeros)
{
    BitWriter bits;
    bits.Put(0x78, 8);
    bits.Put(0x01, 8);
    bits.Put(1, 1); // last block
    bits.Put(1, 2); // fixed Huffman codes
    // The literal zero comes first so that the distance-1 copies after it have a byte to repeat.
    bits.PutCode(0x30, 8); // literal 0
    std::size_t made = 1;
    // For 600 zeros: the literal makes 1, two copies make 259 then 517, and a third would pass
    // 600, so 83 literals follow.
    while (made + 258 <= zeros) {
        bits.PutCode(0xC5, 8); // length 258 (code 285)
        bits.PutCode(0, 5);    // distance 1
        made += 258;
    }
    for (; made < zeros; ++made) bits.PutCode(0x30, 8);
    bits.PutCode(0, 7); // end of block (code 256)
    // The stream ends on a byte boundary here because the writer pads its last byte, so the
    // Adler-32 starts on a whole byte.
    std::vector<std::uint8_t> out = bits.bytes;
    std::uint32_t b = 0;
    // With every byte zero, sum a stays 1 and sum b grows by 1 per byte, so b is zeros modulo
    // 65521.
    for (std::size_t i = 0; i < zeros; ++i) b = (b + 1) % 65521;
    PutAdler(out, 1, b);
    return out;
}

std::vector<std::uint8_t> PngChunk(const std::string& type, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> out;
    PutBe32(out, std::uint32_t(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // The CRC skips the 4 length bytes and covers the type and the data.
    PutBe32(out, Crc32(out.data() + 4, out.size() - 4));
    return out;
}

std::vector<std::uint8_t> IhdrData(std::uint32_t width, std::uint32_t height, int bitDepth,
                                   int colourType, int interlace)
{
    std::vector<std::uint8_t> data;
    PutBe32(data, width);
    PutBe32(data, height);
    data.push_back(std::uint8_t(bitDepth));
    data.push_back(std::uint8_t(colourType));
    // Compression method and filter method, both 0.
    data.push_back(0);
    data.push_back(0);
    data.push_back(std::uint8_t(interlace));
    return data;
}

std::vector<std::uint8_t> PngFromChunks(const std::vector<std::vector<std::uint8_t>>& chunks)
{
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const auto& chunk : chunks) out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

std::vector<std::uint8_t> PngBytes(const PngImage& image)
{
    std::vector<std::vector<std::uint8_t>> chunks;
    chunks.push_back(PngChunk("IHDR", IhdrData(std::uint32_t(image.width),
                                               std::uint32_t(image.height), image.bitDepth,
                                               image.colourType, image.interlaced ? 1 : 0)));
    if (!image.palette.empty()) {
        std::vector<std::uint8_t> entries;
        for (std::uint32_t colour : image.palette) {
            // Each 0xRRGGBB entry is written as red, green, blue.
            entries.push_back(std::uint8_t(colour >> 16));
            entries.push_back(std::uint8_t(colour >> 8));
            entries.push_back(std::uint8_t(colour));
        }
        chunks.push_back(PngChunk("PLTE", entries));
    }
    if (!image.transparency.empty()) chunks.push_back(PngChunk("tRNS", image.transparency));
    // PLTE and tRNS are placed before IDAT, which PNG requires of them.
    chunks.push_back(PngChunk("IDAT", ZlibStored(PngRawRows(image))));
    chunks.push_back(PngChunk("IEND", {}));
    return PngFromChunks(chunks);
}

} // namespace TestSupport
