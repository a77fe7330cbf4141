// PNG decoding for height fields and images. The structure of the file is checked here first
// (stb_image skips CRCs and would read a palette index past the palette from uninitialised
// memory), then its image data is inflated once by our checking pass (stb does not verify the
// Adler-32, and gathers all the data before it inflates), then stb_image decodes the pixels.
// Every byte stb allocates goes through a budget set from the checked header and data, so that
// memory follows the declared picture, not the file's size.
#include "png_decode.h"

#include "failure_report.h"
#include "zlib_check.h"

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
// The other way, deflate spends at most 2 bytes on a byte of rows (a 15-bit literal, or a copy
// of 3 coded in 48 bits), plus block headers and the zlib frame: image data beyond twice the
// rows and this slack is refused from the chunk sizes, so that neither stb's gathered copy of
// it nor the time to read it grows with the file instead of the picture.
constexpr std::uint64_t IMAGE_DATA_SLACK = 64 * 1024;
// stb counts the inflated rows and the decoded pixels in `int`.
constexpr std::uint64_t STB_BUFFER_LIMIT = 0x7FFFFFFF;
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

// What the check learns beyond the header: where the palette and the image data are, the
// palette's colours and alphas, whether there is a tRNS chunk.
struct PngLayout {
    PngHeader Header;
    std::uint64_t PaletteAt = 0;   // offset of the PLTE chunk's length field; 0 when none
    std::uint64_t PaletteEnd = 0;  // offset just past its CRC
    std::uint32_t PaletteEntries = 0;
    std::uint8_t Palette[256][4] = {}; // red, green, blue, alpha (255 unless tRNS says)
    bool Transparency = false;     // a tRNS chunk
    std::uint64_t DataAt = 0;      // offset of the first IDAT chunk's length field
    std::uint64_t DataBytes = 0;   // bytes of image data in all IDAT chunks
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
    for (std::uint32_t i = 0; i < entries; ++i) {
        for (int k = 0; k < 3; ++k) layout.Palette[i][k] = data[3 * i + std::uint32_t(k)];
        layout.Palette[i][3] = 255;
    }
    return true;
}

// A palette's tRNS gives the alphas of its first entries; entries past the palette are ignored.
void ReadTransparency(const std::uint8_t* data, std::uint32_t length, PngLayout& layout)
{
    layout.Transparency = true;
    if (layout.Header.Colour != PngColour::Palette) return;
    const std::uint32_t entries = std::min(length, layout.PaletteEntries);
    for (std::uint32_t i = 0; i < entries; ++i) layout.Palette[i][3] = data[i];
}

std::uint64_t Channels(PngColour colour)
{
    static const int CHANNELS[7] = {1, 0, 3, 1, 2, 0, 4};
    return std::uint64_t(CHANNELS[int(colour)]);
}

// Bytes of the filtered rows of a picture of `width` x `height` pixels: each row a filter byte
// and its packed pixels; none when the picture is empty (an interlace pass may be).
std::uint64_t RowsBytes(const PngHeader& header, std::uint64_t width, std::uint64_t height)
{
    if (width == 0 || height == 0) return 0;
    const std::uint64_t rowBytes = (width * Channels(header.Colour) * header.BitDepth + 7) / 8;
    return (rowBytes + 1) * height;
}

// Bytes of the filtered rows the image data inflates to, exactly, all interlace passes included.
std::uint64_t InflatedBytes(const PngHeader& header)
{
    const std::uint64_t width = std::uint64_t(header.Width), height = std::uint64_t(header.Height);
    if (!header.Interlaced) return RowsBytes(header, width, height);
    // Adam7: each pass's first column and row, and its steps.
    static const int PASS[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const auto& pass : PASS) {
        const std::uint64_t columns = width > std::uint64_t(pass[0]) ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
        const std::uint64_t rows = height > std::uint64_t(pass[1]) ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
        total += RowsBytes(header, columns, rows);
    }
    return total;
}

// The most image data a picture's rows can take; see IMAGE_DATA_SLACK.
std::uint64_t MostImageData(const PngHeader& header)
{
    return 2 * InflatedBytes(header) + IMAGE_DATA_SLACK;
}

// Bytes of the pixels stb decodes before they are converted: its channels (a palette's as
// three, or four with tRNS; one more for a tRNS colour key) of 8 or 16 bits.
std::uint64_t StbPixelBytes(const PngLayout& layout)
{
    const PngHeader& header = layout.Header;
    std::uint64_t channels = header.Colour == PngColour::Palette ? 3 : Channels(header.Colour);
    if (layout.Transparency) ++channels;
    return std::uint64_t(header.Width) * std::uint64_t(header.Height) * channels *
           (header.BitDepth == 16 ? 2 : 1);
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
        if (sawHeader && IsType(type, "IDAT") && dataBytes + length > MostImageData(layout.Header)) {
            return ReportFailure("%s: %llu bytes of image data or more is more than the rows of %d "
                                 "x %d pixels can take (%llu bytes)", name,
                                 static_cast<unsigned long long>(dataBytes + length),
                                 int(layout.Header.Width), int(layout.Header.Height),
                                 static_cast<unsigned long long>(MostImageData(layout.Header)));
        }
        // IHDR, PLTE and tRNS data are kept to be read; a longer PLTE is refused as it is read.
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
        } else if (IsType(type, "tRNS")) {
            ReadTransparency(data, length, layout);
        } else if (IsType(type, "IDAT")) {
            if (layout.Header.Colour == PngColour::Palette && layout.PaletteEntries == 0) {
                return ReportFailure("%s: palette picture without a PLTE chunk before its data", name);
            }
            if (!sawData) layout.DataAt = at;
            sawData = true;
            dataBytes += length;
        } else if (IsType(type, "IEND")) {
            if (!sawData) return ReportFailure("%s: no IDAT chunk", name);
            if (InflatedBytes(layout.Header) > dataBytes * DEFLATE_MAX_RATIO + 1024) {
                return ReportFailure("%s: %llu bytes of image data cannot hold %d x %d pixels",
                                     name, static_cast<unsigned long long>(dataBytes),
                                     int(layout.Header.Width), int(layout.Header.Height));
            }
            layout.DataBytes = dataBytes;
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
    bool ReadFailed = false; // the source could not give bytes the check had read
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
            else if (!s.Source->ReadAt(part.Begin + s.At, target, n)) {
                s.ReadFailed = true; // reads as the end
                return moved;
            }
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
// its small tables. The checking pass has already refused data that inflates past the rows.
std::size_t StbBudget(const PngLayout& layout)
{
    const std::uint64_t total = 2 * layout.DataBytes + 2 * InflatedBytes(layout.Header) +
                                2 * StbPixelBytes(layout) + STB_SMALL_BYTES;
    return total > SIZE_MAX ? SIZE_MAX : std::size_t(total);
}

// The image data of a checked file, chunk by chunk, for the checking pass. A chunk that cannot
// be read again (the file changed) ends the data and is remembered.
class ImageDataInput : public ZlibInput {
public:
    ImageDataInput(PngSource& source, std::uint64_t firstChunk) : source_(source), next_(firstChunk) {}
    bool ReadFailed() const { return readFailed_; }

    std::size_t Next(std::uint8_t* to, std::size_t capacity) override
    {
        while (left_ == 0) {
            if (!NextChunk()) return 0;
        }
        const std::size_t n = std::size_t(std::min<std::uint64_t>(capacity, left_));
        if (!source_.ReadAt(at_, to, n)) {
            readFailed_ = true;
            left_ = 0;
            ended_ = true;
            return 0;
        }
        at_ += n;
        left_ -= n;
        return n;
    }

private:
    // Moves to the next IDAT chunk's data; false at IEND or the end of the file.
    bool NextChunk()
    {
        while (!ended_) {
            std::uint8_t frame[8];
            if (next_ > source_.Size() || source_.Size() - next_ < CHUNK_FRAME ||
                !source_.ReadAt(next_, frame, sizeof frame)) {
                readFailed_ = true;
                ended_ = true;
                return false;
            }
            const std::uint32_t length = ReadBe32(frame);
            if (IsType(frame + 4, "IEND")) ended_ = true;
            else if (IsType(frame + 4, "IDAT")) {
                at_ = next_ + 8;
                left_ = length;
                next_ += CHUNK_FRAME + std::uint64_t(length);
                return true;
            } else {
                next_ += CHUNK_FRAME + std::uint64_t(length);
            }
        }
        return false;
    }

    PngSource& source_;
    std::uint64_t next_;   // the next chunk's length field
    std::uint64_t at_ = 0; // the current chunk's next data byte
    std::uint64_t left_ = 0;
    bool ended_ = false;
    bool readFailed_ = false;
};

// Inflates the image data once without keeping it: a stream that is not exactly the declared
// rows, or fails its Adler-32 (which stb does not check), is refused before stb allocates.
bool CheckImageData(const char* name, PngSource& source, const PngLayout& layout)
{
    const std::uint64_t rows = InflatedBytes(layout.Header);
    ImageDataInput input(source, layout.DataAt);
    const ZlibCheck check = CheckZlibStream(input, rows);
    const int width = layout.Header.Width, height = layout.Header.Height;
    if (input.ReadFailed()) return ReportFailure("%s: changed or cannot be read while it is decoded", name);
    switch (check.Outcome) {
    case ZlibOutcome::Whole: break;
    case ZlibOutcome::TooLong:
        return ReportFailure("%s: image data inflates past the rows of %d x %d pixels (%llu bytes)",
                             name, width, height, static_cast<unsigned long long>(rows));
    case ZlibOutcome::Truncated:
        return ReportFailure("%s: image data cannot be decoded (it ends inside its zlib stream)", name);
    case ZlibOutcome::BadChecksum:
        return ReportFailure("%s: image data fails its Adler-32 checksum", name);
    case ZlibOutcome::NoMemory: return ReportFailure("%s: cannot allocate for the checking pass", name);
    case ZlibOutcome::Corrupt:
        return ReportFailure("%s: image data cannot be decoded (%s)", name, check.What);
    }
    if (check.Inflated != rows) {
        return ReportFailure("%s: image data cannot be decoded (it inflates to %llu bytes, short of "
                             "the %llu its rows need)", name,
                             static_cast<unsigned long long>(check.Inflated),
                             static_cast<unsigned long long>(rows));
    }
    return true;
}

// stb's last reason as printable text: it can be missing, or hold a chunk type's raw bytes.
struct StbReason {
    char Text[64] = "no reason given";
    StbReason()
    {
        const char* reason = stbi_failure_reason();
        if (!reason) return;
        std::size_t i = 0;
        for (; i + 1 < sizeof Text && reason[i]; ++i) {
            const auto c = static_cast<unsigned char>(reason[i]);
            Text[i] = (c >= 0x20 && c < 0x7F) ? char(c) : '?';
        }
        Text[i] = '\0';
        if (i == 0) std::strcpy(Text, "no reason given");
    }
};

// stb's pixels: `Channels` a pixel of 8 or 16 bits (`Wide`), rows top first. A palette
// picture comes with its indices in channel 0 (see SplicedStream).
struct StbPixels {
    const void* Data = nullptr;
    int Channels = 0;
    bool Wide = false;
};

// The pixel count of a checked header.
std::size_t PixelCount(const PngHeader& header)
{
    return std::size_t(header.Width) * std::size_t(header.Height);
}

// The palette entry a pixel uses, refused when it is past the palette.
bool PaletteIndex(const char* name, const PngLayout& layout, const StbPixels& pixels,
                  std::size_t i, std::uint8_t& entry)
{
    entry = static_cast<const std::uint8_t*>(pixels.Data)[i * std::size_t(pixels.Channels)];
    return entry < layout.PaletteEntries ||
           ReportFailure("%s: pixel %llu uses palette entry %u of a palette of %u", name,
                         static_cast<unsigned long long>(i), unsigned(entry), layout.PaletteEntries);
}

// stb's pixels turned into first-channel samples.
bool TakeFirstChannel(const char* name, const PngLayout& layout, const StbPixels& pixels,
                      std::vector<std::uint16_t>& samples)
{
    const PngHeader& header = layout.Header;
    const std::size_t count = PixelCount(header);
    std::vector<std::uint16_t> result;
    if (!TryAllocating(name, count * 2, [&] { result.resize(count); })) return false;
    const std::size_t step = std::size_t(pixels.Channels);
    if (pixels.Wide) {
        const auto* wide = static_cast<const std::uint16_t*>(pixels.Data);
        for (std::size_t i = 0; i < count; ++i) result[i] = wide[i * step];
    } else if (header.Colour == PngColour::Palette) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t entry = 0;
            if (!PaletteIndex(name, layout, pixels, i, entry)) return false;
            result[i] = std::uint16_t(layout.Palette[entry][0] * 257u);
        }
    } else {
        const auto* narrow = static_cast<const std::uint8_t*>(pixels.Data);
        for (std::size_t i = 0; i < count; ++i) result[i] = std::uint16_t(narrow[i * step] * 257u);
    }
    samples.swap(result);
    return true;
}

// A 16-bit channel value rounded to 8 bits.
std::uint8_t Narrow(std::uint16_t value) { return std::uint8_t((value * 255u + 32767u) / 65535u); }

// stb's pixels turned into red, green, blue, alpha bytes.
bool TakeRgba8(const char* name, const PngLayout& layout, const StbPixels& pixels,
               std::vector<std::uint8_t>& rgba)
{
    const std::size_t count = PixelCount(layout.Header);
    std::vector<std::uint8_t> result;
    if (!TryAllocating(name, count * 4, [&] { result.resize(count * 4); })) return false;
    const std::size_t step = std::size_t(pixels.Channels);
    const auto* narrow = static_cast<const std::uint8_t*>(pixels.Data);
    const auto* wide = static_cast<const std::uint16_t*>(pixels.Data);
    const bool palette = layout.Header.Colour == PngColour::Palette;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* to = &result[4 * i];
        if (palette) {
            std::uint8_t entry = 0;
            if (!PaletteIndex(name, layout, pixels, i, entry)) return false;
            std::memcpy(to, layout.Palette[entry], 4);
            continue;
        }
        std::uint8_t v[4] = {0, 0, 0, 255};
        for (std::size_t k = 0; k < step; ++k) {
            v[k] = pixels.Wide ? Narrow(wide[i * step + k]) : narrow[i * step + k];
        }
        const bool grey = step <= 2; // grey, or grey and alpha
        to[0] = v[0];
        to[1] = grey ? v[0] : v[1];
        to[2] = grey ? v[0] : v[2];
        to[3] = grey ? (step == 2 ? v[1] : 255) : (step == 4 ? v[3] : 255);
    }
    rgba.swap(result);
    return true;
}

// Checks a whole file, then has stb decode it and passes its pixels to `take`.
template <typename Take>
bool DecodeChecked(const char* name, PngSource& source, const PngLimits& limits,
                   PngHeader& header, Take&& take)
{
    static_assert(STBI_MAX_DIMENSIONS == 16384, "stb's own side cap matches the largest picture");
    PngLayout layout;
    if (!ReadPngLayout(name, source, limits, layout)) return false;
    if (source.Size() > std::uint64_t(INT32_MAX)) {
        return ReportFailure("%s: %llu bytes is more than a PNG file may have here", name,
                             static_cast<unsigned long long>(source.Size()));
    }
    const std::uint64_t rows = InflatedBytes(layout.Header), pixelBytes = StbPixelBytes(layout);
    if (rows > STB_BUFFER_LIMIT || pixelBytes > STB_BUFFER_LIMIT) {
        return ReportFailure("%s: %d x %d pixels of this kind make %llu bytes of rows and %llu of "
                             "pixels, more than the decoder takes (%llu)", name,
                             int(layout.Header.Width), int(layout.Header.Height),
                             static_cast<unsigned long long>(rows),
                             static_cast<unsigned long long>(pixelBytes),
                             static_cast<unsigned long long>(STB_BUFFER_LIMIT));
    }
    if (!CheckImageData(name, source, layout)) return false;
    SplicedStream stream;
    SetUpStream(source, layout, stream);
    const stbi_io_callbacks io = {StreamRead, StreamSkip, StreamAtEnd};
    stbBytesLeft = StbBudget(layout);
    stbOverBudget = false;
    stbi__g_failure_reason = nullptr; // no reason left from an earlier file
    const bool wide = layout.Header.BitDepth == 16;
    int width = 0, height = 0, channels = 0;
    void* data = wide ? static_cast<void*>(stbi_load_16_from_callbacks(&io, &stream, &width,
                                                                       &height, &channels, 0))
                      : static_cast<void*>(stbi_load_from_callbacks(&io, &stream, &width,
                                                                    &height, &channels, 0));
    if (!data && stream.ReadFailed) {
        return ReportFailure("%s: changed or cannot be read while it is decoded", name);
    }
    if (!data && stbOverBudget) {
        return ReportFailure("%s: image data cannot be decoded (it needs more memory than %d x %d "
                             "pixels allow)", name, int(layout.Header.Width), int(layout.Header.Height));
    }
    if (!data) return ReportFailure("%s: image data cannot be decoded (%s)", name, StbReason().Text);
    bool ok = width == layout.Header.Width && height == layout.Header.Height && channels >= 1 &&
              channels <= 4;
    if (!ok) ReportFailure("%s: changed while it was decoded (decoded to an unexpected size)", name);
    ok = ok && take(layout, StbPixels{data, channels, wide});
    stbi_image_free(data);
    if (ok) header = layout.Header;
    return ok;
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
    return DecodeChecked(name, source, limits, header, [&](const PngLayout& layout, const StbPixels& pixels) {
        return TakeFirstChannel(name, layout, pixels, samples);
    });
}

bool DecodePngRgba8(const char* name, PngSource& source, const PngLimits& limits,
                    PngHeader& header, std::vector<std::uint8_t>& rgba)
{
    return DecodeChecked(name, source, limits, header, [&](const PngLayout& layout, const StbPixels& pixels) {
        return TakeRgba8(name, layout, pixels, rgba);
    });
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

bool PngFileSource::ReadAt(std::uint64_t offset, std::uint8_t* to, std::size_t length)
{
    if (offset > size_ || length > size_ - offset) return false;
    if (offset != position_) {
        file_.clear();
        file_.seekg(std::streamoff(offset));
    }
    position_ = UNKNOWN_POSITION;
    if (!file_.read(reinterpret_cast<char*>(to), std::streamsize(length))) return false;
    position_ = offset + length;
    return true;
}

} // namespace Tarvik
