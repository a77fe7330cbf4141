// PNG writing: 16-bit greyscale for height fields, 8-bit RGB for screenshots. The rows are
// filtered here (each byte minus the one a pixel to its left: smooth heights and flat colours
// give small numbers), stb_image_write's deflate compresses them, and the chunks around them
// are written here. stb_image_write has no way to report running out of
// memory, so its allocations go through functions that throw and keep a list of every live
// block: an exhausted heap becomes a reported failure with nothing leaked.
#include "png_encode.h"

#include "failure_report.h"
#include "png_decode.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>

namespace Tarvik {

namespace {

// Every block stb_image_write holds, linked, so that all can be freed when it gives up.
struct TrackedBlock {
    TrackedBlock* Previous;
    TrackedBlock* Next;
    std::size_t Bytes;
    alignas(std::max_align_t) unsigned char Data[1];
};

thread_local TrackedBlock* trackedBlocks = nullptr;

constexpr std::size_t TRACKED_HEADER = offsetof(TrackedBlock, Data);

TrackedBlock* BlockOf(void* memory)
{
    return reinterpret_cast<TrackedBlock*>(static_cast<unsigned char*>(memory) - TRACKED_HEADER);
}

void Unlink(TrackedBlock* block)
{
    if (block->Previous) block->Previous->Next = block->Next;
    else trackedBlocks = block->Next;
    if (block->Next) block->Next->Previous = block->Previous;
}

void* TrackedAllocate(std::size_t bytes)
{
    if (bytes > SIZE_MAX - TRACKED_HEADER) throw std::bad_alloc();
    auto* block = static_cast<TrackedBlock*>(std::malloc(TRACKED_HEADER + bytes));
    if (!block) throw std::bad_alloc();
    block->Previous = nullptr;
    block->Next = trackedBlocks;
    block->Bytes = bytes;
    if (trackedBlocks) trackedBlocks->Previous = block;
    trackedBlocks = block;
    return block->Data;
}

void TrackedFree(void* memory)
{
    if (!memory) return;
    TrackedBlock* block = BlockOf(memory);
    Unlink(block);
    std::free(block);
}

void* TrackedReallocate(void* memory, std::size_t bytes)
{
    if (!memory) return TrackedAllocate(bytes);
    void* grown = TrackedAllocate(bytes);
    const std::size_t old = BlockOf(memory)->Bytes;
    std::memcpy(grown, memory, old < bytes ? old : bytes);
    TrackedFree(memory);
    return grown;
}

void FreeAllTracked()
{
    while (trackedBlocks) TrackedFree(trackedBlocks->Data);
}

} // namespace

} // namespace Tarvik

// stb_image_write's configuration: its functions static to this file, no file output (we write
// the chunks ourselves), the tracked allocation above.
#define STBIW_MALLOC(bytes) Tarvik::TrackedAllocate(bytes)
#define STBIW_REALLOC(memory, bytes) Tarvik::TrackedReallocate(memory, bytes)
#define STBIW_FREE(memory) Tarvik::TrackedFree(memory)
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
// Found through the -isystem folder the build gives this file (Debian: /usr/include/stb).
#include <stb_image_write.h>

namespace Tarvik {

namespace {

// stb_image_write's effort: longer hash chains compress heights a little better, slowly.
constexpr int DEFLATE_QUALITY = 8;
// Image data is cut into IDAT chunks of at most this many bytes.
constexpr std::size_t IDAT_CHUNK_BYTES = 1 << 20;

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data,
              std::size_t length)
{
    PutBe32(out, std::uint32_t(length));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + length);
    PutBe32(out, PngCrc32(out.data() + typeAt, 4 + length));
}

// The filtered rows, top row first: a filter byte (1, "sub") then each byte minus the byte two
// places to its left.
void FilterRows(std::int32_t width, std::int32_t height, const std::uint16_t* samples,
                std::uint8_t* rows)
{
    const std::size_t rowBytes = 1 + 2 * std::size_t(width);
    for (std::int32_t k = 0; k < height; ++k) {
        const std::uint16_t* source = samples + std::size_t(height - 1 - k) * std::size_t(width);
        std::uint8_t* row = rows + rowBytes * std::size_t(k);
        row[0] = 1;
        std::uint16_t left = 0;
        for (std::int32_t c = 0; c < width; ++c) {
            row[1 + 2 * c] = std::uint8_t((source[c] >> 8) - (left >> 8));
            row[2 + 2 * c] = std::uint8_t((source[c] & 0xFF) - (left & 0xFF));
            left = source[c];
        }
    }
}

bool Compress(const char* name, const std::vector<std::uint8_t>& rows,
              std::vector<std::uint8_t>& compressed)
{
    unsigned char* deflated = nullptr;
    int deflatedLength = 0;
    const bool ok = TryAllocating(name, rows.size(), [&] {
        try {
            deflated = stbi_zlib_compress(const_cast<unsigned char*>(rows.data()), int(rows.size()),
                                          &deflatedLength, DEFLATE_QUALITY);
        } catch (...) {
            FreeAllTracked();
            throw;
        }
        if (!deflated) throw std::bad_alloc();
        compressed.assign(deflated, deflated + deflatedLength);
    });
    if (deflated) TrackedFree(deflated);
    return ok;
}

// What a file's IHDR declares.
struct PngKind {
    std::uint8_t BitDepth;
    std::uint8_t Colour;
    std::size_t PixelBytes;
};

// `what` names the picture's elements in reasons ("samples", "pixels").
bool CheckSize(const char* name, std::int32_t width, std::int32_t height, std::int64_t maxSide,
               std::int64_t maxPixels, std::size_t pixelBytes, const char* what)
{
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide ||
        std::int64_t(width) * height > maxPixels) {
        return ReportFailure("%s: %d x %d %s cannot be written (1 to %lld a side, %lld in all)",
                             name, int(width), int(height), what, static_cast<long long>(maxSide),
                             static_cast<long long>(maxPixels));
    }
    if ((1 + pixelBytes * std::size_t(width)) * std::size_t(height) > std::size_t(INT32_MAX)) {
        return ReportFailure("%s: %d x %d %s are too many for one PNG here", name, int(width),
                             int(height), what);
    }
    return true;
}

// Filters rows with `filter` (which writes each filtered row, top first, from the picture's
// bottom-up rows), compresses them and frames them as a whole file.
template <typename Filter>
bool EncodePng(const char* name, std::int32_t width, std::int32_t height, const PngKind& kind,
               Filter&& filter, std::vector<std::uint8_t>& file)
{
    const std::size_t rowsBytes = (1 + kind.PixelBytes * std::size_t(width)) * std::size_t(height);
    std::vector<std::uint8_t> rows, compressed, out;
    if (!TryAllocating(name, rowsBytes, [&] { rows.resize(rowsBytes); })) return false;
    filter(rows.data());
    if (!Compress(name, rows, compressed)) return false;
    std::vector<std::uint8_t>().swap(rows);
    const std::size_t fileBytes = 8 + 25 + compressed.size() +
                                  12 * (compressed.size() / IDAT_CHUNK_BYTES + 1) + 12;
    if (!TryAllocating(name, fileBytes, [&] { out.reserve(fileBytes); })) return false;
    out.insert(out.end(), PNG_SIGNATURE, PNG_SIGNATURE + sizeof PNG_SIGNATURE);
    std::uint8_t header[13] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = std::uint8_t(std::uint32_t(width) >> (24 - 8 * i));
        header[4 + i] = std::uint8_t(std::uint32_t(height) >> (24 - 8 * i));
    }
    header[8] = kind.BitDepth;
    header[9] = kind.Colour;
    PutChunk(out, "IHDR", header, sizeof header);
    for (std::size_t at = 0; at < compressed.size(); at += IDAT_CHUNK_BYTES) {
        const std::size_t length = std::min(IDAT_CHUNK_BYTES, compressed.size() - at);
        PutChunk(out, "IDAT", compressed.data() + at, length);
    }
    PutChunk(out, "IEND", nullptr, 0);
    file.swap(out);
    return true;
}

// Rows of 8-bit RGB, top row first, filtered as FilterRows does with 3 bytes a pixel.
void FilterRgbRows(std::int32_t width, std::int32_t height, const std::uint8_t* pixels,
                   std::uint8_t* rows)
{
    const std::size_t pixelRow = 3 * std::size_t(width), rowBytes = 1 + pixelRow;
    for (std::int32_t k = 0; k < height; ++k) {
        const std::uint8_t* source = pixels + std::size_t(height - 1 - k) * pixelRow;
        std::uint8_t* row = rows + rowBytes * std::size_t(k);
        row[0] = 1;
        for (std::size_t i = 0; i < pixelRow; ++i) {
            row[1 + i] = std::uint8_t(source[i] - (i >= 3 ? source[i - 3] : 0));
        }
    }
}

} // namespace

bool EncodeGrey16Png(const char* name, std::int32_t width, std::int32_t height,
                     const std::uint16_t* samples, std::int64_t maxSide, std::int64_t maxPixels,
                     std::vector<std::uint8_t>& file)
{
    if (!CheckSize(name, width, height, maxSide, maxPixels, 2, "samples")) return false;
    return EncodePng(name, width, height, PngKind{16, 0, 2},
                     [&](std::uint8_t* rows) { FilterRows(width, height, samples, rows); }, file);
}

bool EncodeRgb8Png(const char* name, std::int32_t width, std::int32_t height,
                   const std::uint8_t* pixels, std::int64_t maxSide, std::int64_t maxPixels,
                   std::vector<std::uint8_t>& file)
{
    if (!CheckSize(name, width, height, maxSide, maxPixels, 3, "pixels")) return false;
    return EncodePng(name, width, height, PngKind{8, 2, 3},
                     [&](std::uint8_t* rows) { FilterRgbRows(width, height, pixels, rows); }, file);
}

bool WriteWholeFile(const char* path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return ReportFailure("%s: cannot be created", path);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    if (!file) {
        std::remove(path);
        return ReportFailure("%s: cannot be written", path);
    }
    return true;
}

} // namespace Tarvik
