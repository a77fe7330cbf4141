// PNG decoding for height fields. The structure of the file is checked here first (stb_image
// skips CRCs and would read a palette index past the palette from uninitialised memory), then
// stb_image decodes the pixels. Every byte stb allocates goes through a budget set from the
// checked header, so a small file that inflates without end is refused instead of exhausting
// memory.
#include "png_decode.h"

#include "failure_report.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Tarvik {

namespace {

// Bytes stb may still allocate in the decoding running on this thread, and whether it asked
// for more.
thread_local std::size_t stbBytesLeft = 0;
thread_local bool stbOverBudget = false;

// Each block stb allocates starts with its size, so that freeing gives the bytes back.
constexpr std::size_t BLOCK_HEADER = alignof(std::max_align_t) > sizeof(std::size_t)
                                         ? alignof(std::max_align_t)
                                         : sizeof(std::size_t);

void* BudgetedAllocate(std::size_t bytes)
{
    if (bytes > stbBytesLeft || bytes > SIZE_MAX - BLOCK_HEADER) {
        stbOverBudget = true;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(bytes + BLOCK_HEADER));
    if (!block) return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    stbBytesLeft -= bytes;
    return block + BLOCK_HEADER;
}

void BudgetedFree(void* memory)
{
    if (!memory) return;
    auto* block = static_cast<unsigned char*>(memory) - BLOCK_HEADER;
    std::size_t bytes = 0;
    std::memcpy(&bytes, block, sizeof bytes);
    stbBytesLeft += bytes;
    std::free(block);
}

void* BudgetedReallocate(void* memory, std::size_t bytes)
{
    if (!memory) return BudgetedAllocate(bytes);
    void* grown = BudgetedAllocate(bytes);
    if (!grown) return nullptr; // the old block stays valid, as realloc leaves it
    std::size_t old = 0;
    std::memcpy(&old, static_cast<unsigned char*>(memory) - BLOCK_HEADER, sizeof old);
    std::memcpy(grown, memory, std::min(old, bytes));
    BudgetedFree(memory);
    return grown;
}

} // namespace

} // namespace Tarvik

// stb_image's configuration: PNG only, from memory, no SIMD (its SSE2 code serves only JPEG and
// needs care on 32-bit mingw), all of its functions static to this file, our caps and budget.
#define STBI_MALLOC(bytes) Tarvik::BudgetedAllocate(bytes)
#define STBI_REALLOC(memory, bytes) Tarvik::BudgetedReallocate(memory, bytes)
#define STBI_FREE(memory) Tarvik::BudgetedFree(memory)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_SIMD
#define STBI_MAX_DIMENSIONS 16384

// Found through the -isystem folder the build gives this file (Debian: /usr/include/stb).
#include <stb_image.h>

namespace Tarvik {

namespace {

// Chunks are at most 2^31 − 1 bytes long.
constexpr std::uint32_t PNG_CHUNK_LIMIT = 0x7FFFFFFFu;
// Bytes around a chunk's data: length, type, CRC.
constexpr std::size_t CHUNK_FRAME = 12;
// Deflate turns one byte into at most 1032 (a 258-byte copy coded in 2 bits): data that could
// not inflate to the declared rows is refused before stb reserves room for them.
constexpr std::uint64_t DEFLATE_MAX_RATIO = 1032;
// Allowance for stb's own small allocations (zlib tables, row buffers of interlaced passes).
constexpr std::size_t STB_SMALL_BYTES = std::size_t(1) << 20;

std::uint32_t ReadBe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// The chunk-type name, as printable text for a reason.
struct ChunkName {
    char Text[5] = {};
    explicit ChunkName(const std::uint8_t* type)
    {
        for (int i = 0; i < 4; ++i) {
            Text[i] = (type[i] >= 0x20 && type[i] < 0x7F) ? char(type[i]) : '?';
        }
    }
};

bool IsType(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

bool IsLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// What the check learns beyond the header: where the palette is and its reds.
struct PngLayout {
    PngHeader Header;
    std::uint64_t PaletteAt = 0;   // offset of the PLTE chunk's length field; 0 when none
    std::uint64_t PaletteEnd = 0;  // offset just past its CRC
    std::uint32_t PaletteEntries = 0;
    std::uint8_t PaletteRed[256] = {};
};

bool DepthAllowed(PngColour colour, unsigned depth)
{
    switch (colour) {
    case PngColour::Grey: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case PngColour::Palette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case PngColour::Rgb:
    case PngColour::GreyAlpha:
    case PngColour::Rgba: return depth == 8 || depth == 16;
    }
    return false;
}

bool ReadIhdr(const char* name, const std::uint8_t* data, std::uint32_t length,
              const PngLimits& limits, PngHeader& header)
{
    if (length != 13) return ReportFailure("%s: IHDR chunk of %u bytes, 13 expected", name, length);
    const std::uint32_t width = ReadBe32(data), height = ReadBe32(data + 4);
    const unsigned depth = data[8], colour = data[9];
    if (width == 0 || height == 0) {
        return ReportFailure("%s: %u x %u pixels is empty", name, width, height);
    }
    if (width > limits.MaxSide || height > limits.MaxSide) {
        return ReportFailure("%s: %u x %u pixels is more than %lld a side", name, width, height,
                             static_cast<long long>(limits.MaxSide));
    }
    if (std::int64_t(width) * height > limits.MaxPixels) {
        return ReportFailure("%s: %u x %u pixels is more than %lld pixels", name, width, height,
                             static_cast<long long>(limits.MaxPixels));
    }
    const bool colourKnown = colour == 0 || colour == 2 || colour == 3 || colour == 4 || colour == 6;
    if (!colourKnown || !DepthAllowed(PngColour(colour), depth)) {
        return ReportFailure("%s: colour type %u with %u bits a channel is not a PNG kind", name,
                             colour, depth);
    }
    if (data[10] != 0 || data[11] != 0) {
        return ReportFailure("%s: compression method %u or filter method %u is not 0", name,
                             unsigned(data[10]), unsigned(data[11]));
    }
    if (data[12] > 1) return ReportFailure("%s: interlace method %u is not known", name, data[12]);
    header.Width = std::int32_t(width);
    header.Height = std::int32_t(height);
    header.BitDepth = std::uint8_t(depth);
    header.Colour = PngColour(colour);
    header.Interlaced = data[12] == 1;
    return true;
}

bool ReadPalette(const char* name, const std::uint8_t* data, std::uint32_t length,
                 PngLayout& layout)
{
    if (layout.PaletteEntries != 0) return ReportFailure("%s: more than one PLTE chunk", name);
    const std::uint32_t entries = length / 3;
    const bool paletted = layout.Header.Colour == PngColour::Palette;
    const std::uint32_t most = paletted ? (1u << layout.Header.BitDepth) : 256u;
    if (length % 3 != 0 || entries == 0 || entries > most) {
        return ReportFailure("%s: PLTE chunk of %u bytes is not 1 to %u entries of 3 bytes", name,
                             length, most);
    }
    layout.PaletteEntries = entries;
    for (std::uint32_t i = 0; i < entries; ++i) layout.PaletteRed[i] = data[3 * i];
    return true;
}

// Bytes of the filtered rows the image data inflates to, all interlace passes included (an
// upper bound for interlaced files: each pass's rows may carry a partial byte and a filter byte).
std::uint64_t InflatedBytes(const PngHeader& header)
{
    static const int CHANNELS[7] = {1, 0, 3, 1, 2, 0, 4};
    const std::uint64_t channels = std::uint64_t(CHANNELS[int(header.Colour)]);
    const std::uint64_t rowBytes = (std::uint64_t(header.Width) * channels * header.BitDepth + 7) / 8;
    return (rowBytes + 1) * std::uint64_t(header.Height) +
           (header.Interlaced ? 15 * std::uint64_t(header.Height) + 64 : 0);
}

// Bytes of a chunk's data checked at a time against its CRC.
constexpr std::size_t CRC_BLOCK = 16 * 1024;

bool ReadFrom(const char* name, PngSource& source, std::uint64_t at, std::uint8_t* to,
              std::size_t length)
{
    return source.ReadAt(at, to, length) ||
           ReportFailure("%s: cannot be read at byte %llu", name, static_cast<unsigned long long>(at));
}

// Reads a chunk's data from `at` through its CRC; the first `keepLength` bytes go to `keep`.
bool CheckChunkCrc(const char* name, PngSource& source, std::uint64_t at, std::uint32_t length,
                   const std::uint8_t* type, std::uint8_t* keep, std::size_t keepLength)
{
    std::uint8_t block[CRC_BLOCK];
    std::uint32_t crc = PngCrc32(type, 4);
    const std::uint64_t data = at + 8;
    for (std::uint64_t done = 0; done < length;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(CRC_BLOCK, length - done));
        if (!ReadFrom(name, source, data + done, block, n)) return false;
        if (done < keepLength) std::memcpy(keep + done, block, std::min<std::size_t>(n, keepLength - std::size_t(done)));
        crc = PngCrc32(block, n, crc);
        done += n;
    }
    std::uint8_t stored[4];
    if (!ReadFrom(name, source, data + length, stored, 4)) return false;
    if (crc != ReadBe32(stored)) {
        const ChunkName chunk(type);
        return ReportFailure("%s: %s chunk at byte %llu fails its CRC", name, chunk.Text,
                             static_cast<unsigned long long>(at));
    }
    return true;
}

// Walks the chunks of a whole file; see DecodePngFirstChannel.
bool ReadPngLayout(const char* name, PngSource& source, const PngLimits& limits,
                   PngLayout& layout)
{
    const std::uint64_t size = source.Size();
    std::uint8_t signature[sizeof PNG_SIGNATURE] = {};
    if (size < sizeof signature || !source.ReadAt(0, signature, sizeof signature) ||
        !HasPngSignature(signature, sizeof signature)) {
        return ReportFailure("%s: not a PNG file", name);
    }
    bool sawHeader = false, sawData = false;
    std::uint64_t dataBytes = 0;
    std::uint64_t at = sizeof PNG_SIGNATURE;
    for (;;) {
        if (size - at < CHUNK_FRAME) {
            return ReportFailure("%s: file ends at byte %llu before its IEND chunk", name,
                                 static_cast<unsigned long long>(size));
        }
        std::uint8_t frame[8];
        if (!ReadFrom(name, source, at, frame, sizeof frame)) return false;
        const std::uint32_t length = ReadBe32(frame);
        const std::uint8_t* type = frame + 4;
        const ChunkName chunk(type);
        if (!(IsLetter(type[0]) && IsLetter(type[1]) && IsLetter(type[2]) && IsLetter(type[3]))) {
            return ReportFailure("%s: chunk type at byte %llu is not four letters", name,
                                 static_cast<unsigned long long>(at + 4));
        }
        if (length > PNG_CHUNK_LIMIT || length > size - at - CHUNK_FRAME) {
            return ReportFailure("%s: %s chunk of %u bytes at byte %llu runs past the end of the "
                                 "file (%llu bytes)", name, chunk.Text, length,
                                 static_cast<unsigned long long>(at),
                                 static_cast<unsigned long long>(size));
        }
        // IHDR and PLTE data are kept to be read; a longer PLTE is refused as it is read.
        std::uint8_t data[768] = {};
        if (!CheckChunkCrc(name, source, at, length, type, data, std::min<std::size_t>(length, sizeof data))) {
            return false;
        }
        const std::uint64_t next = at + CHUNK_FRAME + length;
        if (!sawHeader) {
            if (!IsType(type, "IHDR")) return ReportFailure("%s: first chunk is %s, not IHDR", name, chunk.Text);
            if (!ReadIhdr(name, data, length, limits, layout.Header)) return false;
            sawHeader = true;
        } else if (IsType(type, "IHDR")) {
            return ReportFailure("%s: more than one IHDR chunk", name);
        } else if (IsType(type, "PLTE")) {
            if (sawData) return ReportFailure("%s: PLTE chunk after the image data", name);
            if (!ReadPalette(name, data, length, layout)) return false;
            layout.PaletteAt = at;
            layout.PaletteEnd = next;
        } else if (IsType(type, "IDAT")) {
            if (layout.Header.Colour == PngColour::Palette && layout.PaletteEntries == 0) {
                return ReportFailure("%s: palette picture without a PLTE chunk before its data", name);
            }
            sawData = true;
            dataBytes += length;
        } else if (IsType(type, "IEND")) {
            if (!sawData) return ReportFailure("%s: no IDAT chunk", name);
            if (InflatedBytes(layout.Header) > dataBytes * DEFLATE_MAX_RATIO + 1024) {
                return ReportFailure("%s: %llu bytes of image data cannot hold %d x %d pixels",
                                     name, static_cast<unsigned long long>(dataBytes),
                                     int(layout.Header.Width), int(layout.Header.Height));
            }
            return true;
        } else if (type[0] < 'a') {
            return ReportFailure("%s: critical chunk %s is not known", name, chunk.Text);
        }
        at = next;
    }
}

// A file fed to stb with its palette chunk swapped for the identity palette (entry i has red
// i), so that the decoded red channel is the palette index, checked and looked up here. The
// stream is up to three parts: bytes of the source, the identity chunk, bytes of the source.
struct SplicedStream {
    struct Part {
        const std::uint8_t* Bytes; // the identity chunk, or null for a range of the source
        std::uint64_t Begin, End;
    };
    PngSource* Source = nullptr;
    Part Parts[3] = {};
    int Count = 0;
    int Current = 0;
    std::uint64_t At = 0; // within the current part
    std::uint8_t IdentityChunk[CHUNK_FRAME + 768] = {};
};

void BuildIdentityPalette(std::uint8_t* chunk)
{
    const std::uint8_t frame[8] = {0, 0, 0x03, 0x00, 'P', 'L', 'T', 'E'};
    std::memcpy(chunk, frame, sizeof frame);
    for (int i = 0; i < 256; ++i) chunk[8 + 3 * i] = chunk[9 + 3 * i] = chunk[10 + 3 * i] = std::uint8_t(i);
    const std::uint32_t crc = PngCrc32(chunk + 4, 4 + 768);
    for (int i = 0; i < 4; ++i) chunk[8 + 768 + i] = std::uint8_t(crc >> (24 - 8 * i));
}

// Moves on by up to `wanted` bytes, copying them to `to` unless it is null; the bytes moved.
std::size_t StreamMove(SplicedStream& s, char* to, std::size_t wanted)
{
    std::size_t moved = 0;
    while (moved < wanted && s.Current < s.Count) {
        const SplicedStream::Part& part = s.Parts[s.Current];
        const std::size_t n = std::size_t(std::min<std::uint64_t>(part.End - part.Begin - s.At, wanted - moved));
        if (to && n > 0) {
            auto* target = reinterpret_cast<std::uint8_t*>(to + moved);
            if (part.Bytes) std::memcpy(target, part.Bytes + part.Begin + s.At, n);
            else if (!s.Source->ReadAt(part.Begin + s.At, target, n)) return moved; // reads as the end
        }
        moved += n;
        s.At += n;
        if (s.At == part.End - part.Begin) {
            ++s.Current;
            s.At = 0;
        }
    }
    return moved;
}

int StreamRead(void* user, char* data, int size)
{
    return int(StreamMove(*static_cast<SplicedStream*>(user), data, size > 0 ? std::size_t(size) : 0));
}

void StreamSkip(void* user, int n)
{
    StreamMove(*static_cast<SplicedStream*>(user), nullptr, n > 0 ? std::size_t(n) : 0);
}

int StreamAtEnd(void* user)
{
    const auto& s = *static_cast<SplicedStream*>(user);
    return s.Current >= s.Count;
}

void SetUpStream(PngSource& source, const PngLayout& layout, SplicedStream& stream)
{
    stream.Source = &source;
    if (layout.Header.Colour != PngColour::Palette) {
        stream.Parts[0] = {nullptr, 0, source.Size()};
        stream.Count = 1;
        return;
    }
    BuildIdentityPalette(stream.IdentityChunk);
    stream.Parts[0] = {nullptr, 0, layout.PaletteAt};
    stream.Parts[1] = {stream.IdentityChunk, 0, sizeof stream.IdentityChunk};
    stream.Parts[2] = {nullptr, layout.PaletteEnd, source.Size()};
    stream.Count = 3;
}

// What stb may allocate for this file: the gathered image data (grown by doubling), the
// inflated rows, the decoded pixels (twice: interlaced passes are assembled into a copy) and
// its small tables. Inflated data beyond twice what the header allows is refused.
std::size_t StbBudget(const PngHeader& header, std::size_t fileSize)
{
    const std::uint64_t inflated = InflatedBytes(header);
    const std::uint64_t pixels = std::uint64_t(header.Width) * std::uint64_t(header.Height);
    const std::uint64_t decoded = pixels * 4 * (header.BitDepth == 16 ? 2 : 1);
    const std::uint64_t total = 2 * std::uint64_t(fileSize) + 2 * inflated + 2 * decoded +
                                STB_SMALL_BYTES;
    return total > SIZE_MAX ? SIZE_MAX : std::size_t(total);
}

// stb's pixels, `channels` a pixel, turned into first-channel samples.
bool TakeFirstChannel(const char* name, const PngLayout& layout, const void* pixels,
                      int channels, std::vector<std::uint16_t>& samples)
{
    const PngHeader& header = layout.Header;
    const std::size_t count = std::size_t(header.Width) * std::size_t(header.Height);
    std::vector<std::uint16_t> result;
    if (!TryAllocating(name, count * 2, [&] { result.resize(count); })) return false;
    const std::size_t step = std::size_t(channels);
    if (header.BitDepth == 16) {
        const auto* wide = static_cast<const std::uint16_t*>(pixels);
        for (std::size_t i = 0; i < count; ++i) result[i] = wide[i * step];
    } else if (header.Colour == PngColour::Palette) {
        const auto* index = static_cast<const std::uint8_t*>(pixels);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t entry = index[i * step];
            if (entry >= layout.PaletteEntries) {
                return ReportFailure("%s: pixel %llu uses palette entry %u of a palette of %u", name,
                                     static_cast<unsigned long long>(i), unsigned(entry),
                                     layout.PaletteEntries);
            }
            result[i] = std::uint16_t(layout.PaletteRed[entry] * 257u);
        }
    } else {
        const auto* narrow = static_cast<const std::uint8_t*>(pixels);
        for (std::size_t i = 0; i < count; ++i) result[i] = std::uint16_t(narrow[i * step] * 257u);
    }
    samples.swap(result);
    return true;
}

} // namespace

bool HasPngSignature(const std::uint8_t* bytes, std::size_t size)
{
    return size >= sizeof PNG_SIGNATURE &&
           std::memcmp(bytes, PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0;
}

std::uint32_t PngCrc32(const std::uint8_t* bytes, std::size_t length, std::uint32_t crc)
{
    static const auto TABLE = [] {
        struct Table {
            std::uint32_t Entry[256];
        } table{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table.Entry[n] = c;
        }
        return table;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < length; ++i) crc = TABLE.Entry[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool DecodePngFirstChannel(const char* name, PngSource& source, const PngLimits& limits,
                           PngHeader& header, std::vector<std::uint16_t>& samples)
{
    static_assert(STBI_MAX_DIMENSIONS == 16384, "stb's own side cap matches the largest field");
    PngLayout layout;
    if (!ReadPngLayout(name, source, limits, layout)) return false;
    if (source.Size() > std::uint64_t(INT32_MAX)) {
        return ReportFailure("%s: %llu bytes is more than a PNG file may have here", name,
                             static_cast<unsigned long long>(source.Size()));
    }
    SplicedStream stream;
    SetUpStream(source, layout, stream);
    const stbi_io_callbacks io = {StreamRead, StreamSkip, StreamAtEnd};
    stbBytesLeft = StbBudget(layout.Header, std::size_t(source.Size()));
    stbOverBudget = false;
    int width = 0, height = 0, channels = 0;
    void* pixels = layout.Header.BitDepth == 16
                       ? static_cast<void*>(stbi_load_16_from_callbacks(&io, &stream, &width,
                                                                        &height, &channels, 0))
                       : static_cast<void*>(stbi_load_from_callbacks(&io, &stream, &width,
                                                                     &height, &channels, 0));
    if (!pixels && stbOverBudget) {
        return ReportFailure("%s: image data cannot be decoded (it inflates past the rows of %d x "
                             "%d pixels)", name, int(layout.Header.Width), int(layout.Header.Height));
    }
    if (!pixels) {
        return ReportFailure("%s: image data cannot be decoded (%s)", name, stbi_failure_reason());
    }
    bool ok = width == layout.Header.Width && height == layout.Header.Height && channels >= 1 &&
              channels <= 4;
    if (!ok) ReportFailure("%s: decoded to an unexpected size", name);
    ok = ok && TakeFirstChannel(name, layout, pixels, channels, samples);
    stbi_image_free(pixels);
    if (ok) header = layout.Header;
    return ok;
}

bool DecodePngFirstChannel(const char* name, const std::uint8_t* bytes, std::size_t size,
                           const PngLimits& limits, PngHeader& header,
                           std::vector<std::uint16_t>& samples)
{
    PngMemorySource source(bytes, size);
    return DecodePngFirstChannel(name, source, limits, header, samples);
}

bool PngMemorySource::ReadAt(std::uint64_t offset, std::uint8_t* to, std::size_t length)
{
    if (offset > size_ || length > size_ - offset) return false;
    if (length > 0) std::memcpy(to, bytes_ + offset, length);
    return true;
}

} // namespace Tarvik
