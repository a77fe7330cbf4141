// Small PNG files written by tests, independently of the library: any colour type and bit
// depth, Adam7 interlace, a palette and tRNS, zlib data in stored blocks, and the pieces (chunks,
// zlib streams) to build broken files from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// A picture to write as a PNG file. `channels` lists each pixel's channel values from the top
// row down, left to right, each below 2^bitDepth: grey; grey, alpha; red, green, blue; red,
// green, blue, alpha; or a palette index.
struct PngImage {
    int width = 0;
    int height = 0;
    int bitDepth = 8;   // 1, 2, 4, 8 or 16
    int colourType = 0; // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    bool interlaced = false;
    std::vector<std::uint32_t> palette;     // 0xRRGGBB entries, written as PLTE when not empty
    std::vector<std::uint8_t> transparency; // written as tRNS when not empty
    std::vector<std::uint16_t> channels;
};

// Channels a pixel of a colour type has.
int PngChannels(int colourType);

// The whole file: signature, IHDR, PLTE, tRNS, one IDAT of stored zlib blocks, IEND.
std::vector<std::uint8_t> PngBytes(const PngImage& image);

// The filtered rows (filter 0) the IDAT data holds, every Adam7 pass in turn when interlaced.
std::vector<std::uint8_t> PngRawRows(const PngImage& image);

// A zlib stream of stored blocks holding `data`, with its Adler-32.
std::vector<std::uint8_t> ZlibStored(const std::vector<std::uint8_t>& data);

// A zlib stream that inflates to `zeros` zero bytes from a few bytes a megabyte (fixed Huffman
// codes, repeated copies of 258 bytes).
std::vector<std::uint8_t> ZlibOfZeros(std::size_t zeros);

// One chunk: length, type, data and its CRC.
std::vector<std::uint8_t> PngChunk(const std::string& type, const std::vector<std::uint8_t>& data);

// The 13 bytes of an IHDR chunk's data.
std::vector<std::uint8_t> IhdrData(std::uint32_t width, std::uint32_t height, int bitDepth,
                                   int colourType, int interlace = 0);

// The signature followed by the given chunks, concatenated.
std::vector<std::uint8_t> PngFromChunks(const std::vector<std::vector<std::uint8_t>>& chunks);

} // namespace TestSupport
