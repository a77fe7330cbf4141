// Checking BMP headers and decoding pixel data, with plain byte arithmetic only. Sizes are
// computed in 64 bits from values already bounded, so no check can wrap around.
#include "bmp_reader.h"

#include "failure_report.h"

#include <algorithm>
#include <cstring>

namespace Tarvik {

namespace {

// The file header is 14 bytes. The info header follows it, and its first 4 bytes hold its own
// size.
constexpr std::uint64_t FILE_HEADER = 14;
constexpr std::uint32_t CORE_HEADER = 12; // the old header: 16-bit sizes, no sign, 3-byte colours
constexpr std::uint32_t INFO_HEADER = 40;
// Accepted info header lengths. Any other size is refused before further header fields are read.
constexpr std::uint32_t INFO_HEADER_SIZES[] = {CORE_HEADER, INFO_HEADER, 52, 56, 108, 124};
// Values of the compression field that ChooseCoding maps to a BmpCoding. The core header has no
// such field, so it keeps RGB.
constexpr std::uint32_t RGB = 0, RLE8 = 1, RLE4 = 2, BIT_FIELDS = 3, ALPHA_BIT_FIELDS = 6;

std::uint32_t Read16(const std::uint8_t* at) { return std::uint32_t(at[0] | at[1] << 8); }

std::uint32_t Read32(const std::uint8_t* at) { return Read16(at) | Read16(at + 2) << 16; }

unsigned long long Wide(std::uint64_t value) { return static_cast<unsigned long long>(value); }

long long Signed(std::int64_t value) { return static_cast<long long>(value); }

bool IsKnownInfoSize(std::uint32_t size)
{
    return std::find(std::begin(INFO_HEADER_SIZES), std::end(INFO_HEADER_SIZES), size) !=
           std::end(INFO_HEADER_SIZES);
}

bool IsKnownBitCount(std::uint32_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The raw header fields, before they are checked.
struct InfoFields {
    // These are 64 bits wide, so negating a height or multiplying width by height cannot overflow.
    std::int64_t Width = 0, Height = 0;
    std::uint32_t Planes = 0, Bits = 0, Compression = RGB, ColoursUsed = 0;
};

// Offsets count from the start of the info header. The core header stores width and height as
// unsigned 16-bit values, so its pictures are never top-down. The larger headers store them as
// signed 32-bit values, where a negative height means top-down rows.
InfoFields ReadInfoFields(const std::uint8_t* head, std::uint32_t infoSize)
{
    InfoFields f;
    const std::uint8_t* info = head + FILE_HEADER;
    if (infoSize == CORE_HEADER) {
        f.Width = Read16(info + 4);
        f.Height = Read16(info + 6);
        f.Planes = Read16(info + 8);
        f.Bits = Read16(info + 10);
        return f;
    }
    f.Width = std::int32_t(Read32(info + 4));
    f.Height = std::int32_t(Read32(info + 8));
    f.Planes = Read16(info + 12);
    f.Bits = Read16(info + 14);
    f.Compression = Read32(info + 16);
    f.ColoursUsed = Read32(info + 32);
    return f;
}

// The Plain case accepts any bit count and returns at once. The run-length cases leave the switch
// for the shared bit-count check below, and the mask cases check their own. ReadBmpLayout calls
// this before CheckSize, which reads the coding set here.
bool ChooseCoding(const char* name, const InfoFields& f, BmpCoding& coding)
{
    switch (f.Compression) {
    case RGB: coding = BmpCoding::Plain; return true;
    case RLE8: coding = BmpCoding::Rle8; break;
    case RLE4: coding = BmpCoding::Rle4; break;
    case BIT_FIELDS:
    case ALPHA_BIT_FIELDS:
        coding = BmpCoding::BitFields;
        if (f.Bits == 16 || f.Bits == 32) return true;
        return ReportFailure("%s: compression %u (colour masks) needs 16 or 32 bits a pixel, "
                             "not %u", name, f.Compression, f.Bits);
    default: return ReportFailure("%s: compression %u is not supported", name, f.Compression);
    }
    const std::uint32_t needed = coding == BmpCoding::Rle8 ? 8 : 4;
    if (f.Bits == needed) return true;
    return ReportFailure("%s: RLE%u compression needs %u bits a pixel, not %u", name, needed,
                         needed, f.Bits);
}

// The side limit is checked before the product, so both factors are at most 16384 and the product
// is at most 2^28.
bool CheckSize(const char* name, const InfoFields& f, BmpLayout& layout)
{
    if (f.Width <= 0) {
        return ReportFailure("%s: width %lld is not positive", name, Signed(f.Width));
    }
    if (f.Height == 0) return ReportFailure("%s: height is 0", name);
    const std::int64_t height = f.Height < 0 ? -f.Height : f.Height;
    if (f.Width > BMP_SIDE_LIMIT || height > BMP_SIDE_LIMIT) {
        return ReportFailure("%s: %lld x %lld pixels is more than %lld a side", name,
                             Signed(f.Width), Signed(height), Signed(BMP_SIDE_LIMIT));
    }
    // Example: 16384 x 4097 passes the side limit but is 67,125,248 pixels, more than the
    // 67,108,864 (2^26) allowed.
    if (f.Width * height > BMP_PIXEL_LIMIT) {
        return ReportFailure("%s: %lld x %lld pixels is more than %lld pixels", name,
                             Signed(f.Width), Signed(height), Signed(BMP_PIXEL_LIMIT));
    }
    layout.Width = std::int32_t(f.Width);
    layout.Height = std::int32_t(height);
    layout.TopDown = f.Height < 0;
    if (layout.TopDown && layout.Coding != BmpCoding::Plain &&
        layout.Coding != BmpCoding::BitFields) {
        return ReportFailure("%s: run-length coded rows cannot be stored top-down", name);
    }
    return true;
}

// Reads the colour masks and returns where they end; for the 40-byte header they follow it.
bool ReadMasks(const char* name, const std::uint8_t* head, std::size_t headLength,
               std::uint64_t fileSize, std::uint32_t infoSize, std::uint32_t compression,
               BmpLayout& layout, std::uint64_t& end)
{
    // With no masks, the header's end is where the colour table starts. When there are masks, they
    // sit at byte 54 either way: right after a 40-byte header, or as fields inside a larger one,
    // whose size already covers them.
    end = FILE_HEADER + infoSize;
    if (layout.Coding != BmpCoding::BitFields) return true;
    std::uint64_t at = FILE_HEADER + INFO_HEADER;
    // A 40-byte header is followed by 12 bytes of masks, or 16 when compression 6 adds an alpha
    // mask. The alpha mask is counted in the end but not read.
    if (infoSize == INFO_HEADER) end += compression == ALPHA_BIT_FIELDS ? 16 : 12;
    if (end > fileSize || end > headLength) {
        return ReportFailure("%s: file ends at byte %llu inside the colour masks", name,
                             Wide(fileSize));
    }
    for (std::uint32_t& mask : layout.Masks) {
        mask = Read32(head + at);
        at += 4;
    }
    const std::uint32_t red = layout.Masks[0], green = layout.Masks[1], blue = layout.Masks[2];
    // Red, green and blue each need at least one bit, and no bit may belong to two of them.
    if (red == 0 || green == 0 || blue == 0 || (red & green) || (red & blue) || (green & blue)) {
        return ReportFailure("%s: colour masks %08X, %08X, %08X are empty or overlap", name,
                             red, green, blue);
    }
    return true;
}

// Reads the colour table (at most the entries the bit count can index) and returns where the
// whole declared table ends.
bool ReadColourTable(const char* name, const std::uint8_t* head, std::size_t headLength,
                     std::uint64_t fileSize, std::uint32_t infoSize, const InfoFields& f,
                     std::uint64_t start, BmpLayout& layout, std::uint64_t& end)
{
    // Core header entries are 3 bytes (blue, green, red). The others are 4 bytes, and the fourth
    // byte is not read.
    const std::uint64_t entryBytes = infoSize == CORE_HEADER ? 3 : 4;
    // Bit counts above 8 index no table, so a table they declare is only skipped over.
    const std::uint64_t indexable = f.Bits <= 8 ? std::uint64_t(1) << f.Bits : 0;
    std::uint64_t declared =
        infoSize != CORE_HEADER && f.ColoursUsed != 0 ? f.ColoursUsed : indexable;
    // The old header has no count: its table may stop short where the pixel data starts.
    const std::uint64_t offset = layout.PixelOffset;
    // Example: a core 8-bit file whose table starts at byte 26 and whose pixel data starts at byte
    // 74 gets (74 - 26) / 3 = 16 entries instead of 256.
    if (infoSize == CORE_HEADER && offset >= start && offset < start + declared * entryBytes) {
        declared = (offset - start) / entryBytes;
    }
    end = start + declared * entryBytes;
    if (end > fileSize) {
        return ReportFailure("%s: colour table of %llu entries ends at byte %llu, past the end "
                             "of the file at %llu", name, Wide(declared), Wide(end),
                             Wide(fileSize));
    }
    // Entries past what the bit count can index are skipped. An 8-bit file declaring 300 colours
    // keeps 256, yet its table still ends after 300 entries.
    layout.ColourCount = std::uint32_t(std::min(declared, indexable));
    // The declared table may run past the head that was read, but the entries kept must lie inside
    // it.
    if (start + layout.ColourCount * entryBytes > headLength) {
        return ReportFailure("%s: colour table lies past the %llu bytes of the head read", name,
                             Wide(headLength));
    }
    for (std::uint32_t i = 0; i < layout.ColourCount; ++i) {
        const std::uint8_t* entry = head + start + i * entryBytes;
        layout.Colours[i][0] = entry[0];
        layout.Colours[i][1] = entry[1];
        layout.Colours[i][2] = entry[2];
        layout.Colours[i][3] = 0;
    }
    return true;
}

// Run-length data never needs more than two bytes a pixel plus an end-of-line mark a row;
// anything past that is not read.
std::uint64_t LongestRunLengthData(const BmpLayout& layout)
{
    // The pixel limit bounds this at about 2^27 + 2^15 + 2 bytes. Example: 4 x 2 pixels gives 16 +
    // 4 + 2 = 22.
    return 2 * std::uint64_t(layout.Width) * std::uint64_t(layout.Height) +
           2 * std::uint64_t(layout.Height) + 2;
}

bool CheckPixelData(const char* name, std::uint64_t fileSize, std::uint64_t tableEnd,
                    BmpLayout& layout)
{
    const std::uint64_t offset = layout.PixelOffset;
    if (offset < tableEnd) {
        return ReportFailure("%s: pixel data offset %llu lies inside the headers, which end at "
                             "byte %llu", name, Wide(offset), Wide(tableEnd));
    }
    if (offset >= fileSize) {
        return ReportFailure("%s: pixel data offset %llu is not inside the file of %llu bytes",
                             name, Wide(offset), Wide(fileSize));
    }
    // Run-length data has no fixed length, so this takes what the file holds, up to the longest
    // the picture could use. Decoding stops on its own at the end marker or at the end of the
    // data.
    if (layout.Coding == BmpCoding::Rle8 || layout.Coding == BmpCoding::Rle4) {
        layout.DataBytes = std::min(fileSize - offset, LongestRunLengthData(layout));
        return true;
    }
    // Uncompressed data must be fully present: Stride x Height bytes after the offset.
    layout.DataBytes = BmpRowBytes(layout);
    if (layout.DataBytes > fileSize - offset) {
        return ReportFailure("%s: pixel data ends at byte %llu, %llu needed", name,
                             Wide(fileSize), Wide(offset + layout.DataBytes));
    }
    return true;
}

// ---------------------------------------------------------------- run-length decoding

class RunLengthDecoder {
public:
    // `rows` must hold BmpRowBytes(layout) bytes. Only a reference to `layout` is kept, so the
    // layout must outlive the decoder.
    RunLengthDecoder(const BmpLayout& layout, std::uint8_t* rows)
        : layout_(layout), rows_(rows), fourBits_(layout.Coding == BmpCoding::Rle4)
    {
    }

    // Reads two-byte commands. A nonzero count repeats the next byte. A zero count makes the
    // second byte an escape: 0 ends the line, 1 ends the picture, 2 moves, and 3 to 255 start a
    // literal run of that many pixels. The loop tests y_ before each command, so every Put lands
    // on a row inside the picture.
    void Decode(const std::uint8_t* data, std::size_t length)
    {
        std::size_t i = 0;
        while (i + 2 <= length && y_ < layout_.Height) {
            const std::uint8_t count = data[i], value = data[i + 1];
            i += 2;
            if (count > 0) {
                Run(count, value);
            } else if (value == 0) { // end of line
                x_ = 0;
                ++y_;
            } else if (value == 1) { // end of picture
                return;
            } else if (value == 2) { // move right and up
                if (i + 2 > length) return;
                // A move can take x_ past the width or y_ past the last row. Visible then writes
                // nothing, and the loop test stops at the next command.
                x_ += data[i];
                y_ += data[i + 1];
                i += 2;
            } else {
                i = Literal(value, data, i, length);
            }
        }
    }

private:
    void Put(std::int64_t x, std::uint8_t index)
    {
        std::uint8_t* row = rows_ + std::uint64_t(y_) * layout_.Stride;
        if (!fourBits_) {
            row[x] = index;
            return;
        }
        // In 4-bit rows an even pixel is the high nibble and an odd pixel the low nibble, and the
        // other nibble is kept. Example: x = 3 writes the low nibble of byte 1.
        std::uint8_t& pair = row[x / 2];
        pair = x % 2 == 0 ? std::uint8_t((pair & 0x0F) | index << 4)
                          : std::uint8_t((pair & 0xF0) | (index & 0x0F));
    }

    // Pixels past the right edge are dropped, as the platform drops them.
    std::int64_t Visible(std::int64_t count) const
    {
        // Example: width 10 with x_ at 8 and a run of 5 gives 2. With x_ at 12 it gives 0.
        return std::max<std::int64_t>(0, std::min<std::int64_t>(count, layout_.Width - x_));
    }

    void Run(std::uint8_t count, std::uint8_t value)
    {
        const std::int64_t visible = Visible(count);
        for (std::int64_t k = 0; k < visible; ++k) {
            // An 8-bit run repeats one index. A 4-bit run alternates the byte's high and low
            // nibbles, starting with the high one.
            const std::uint8_t index = !fourBits_ ? value : k % 2 == 0 ? value >> 4 : value & 0x0F;
            Put(x_ + k, index);
        }
        // x_ advances by the whole count, hidden pixels included, so later commands stay past
        // them.
        x_ += count;
    }

    // A literal run of `count` pixels, padded to an even number of bytes; returns the position
    // after it. A run cut by the end of the data gives what is there.
    std::size_t Literal(std::uint8_t count, const std::uint8_t* data, std::size_t at,
                        std::size_t length)
    {
        // Example: a 4-bit literal of 5 pixels takes 3 bytes plus one pad byte, so the next
        // command starts 4 bytes on.
        const std::size_t bytes = fourBits_ ? (count + 1u) / 2 : count;
        const std::size_t present = std::min(bytes, length - at);
        const std::int64_t pixels = std::min<std::int64_t>(
            count, fourBits_ ? std::int64_t(present) * 2 : std::int64_t(present));
        const std::int64_t visible = Visible(pixels);
        for (std::int64_t k = 0; k < visible; ++k) {
            const std::uint8_t byte = data[at + (fourBits_ ? k / 2 : k)];
            const std::uint8_t index = !fourBits_ ? byte : k % 2 == 0 ? byte >> 4 : byte & 0x0F;
            Put(x_ + k, index);
        }
        x_ += count;
        // Returning `length` ends Decode's loop after a cut literal. The padded position can be
        // one past `length`, and the loop test stops on that too.
        return present < bytes ? length : at + bytes + bytes % 2;
    }

    const BmpLayout& layout_;
    std::uint8_t* rows_;
    bool fourBits_;
    std::int64_t x_ = 0;
    std::int64_t y_ = 0; // row from the bottom
};

// An n-bit channel scaled to 8 bits by repeating its bits, as the platform widens 5-bit ones.
std::uint32_t Channel(std::uint32_t word, std::uint32_t mask)
{
    if (mask == 0) return 0;
    // shift finds the mask's lowest set bit. width then counts up to its highest set bit, gaps
    // included, and stays bounded so no shift reaches 32.
    int shift = 0;
    while (!(mask >> shift & 1)) ++shift;
    int width = 0;
    while (width + shift < 32 && mask >> (shift + width)) ++width;
    std::uint64_t value = (word & mask) >> shift;
    if (width >= 8) return std::uint32_t(value >> (width - 8));
    std::uint64_t out = value << (8 - width);
    // Missing low bits are filled by copying the value down, doubling the filled length each pass.
    // Example: a 5-bit 16 becomes 128 | 4 = 132, and 31 becomes 248 | 7 = 255.
    for (int filled = width; filled < 8; filled *= 2) out |= out >> filled;
    return std::uint32_t(out & 0xFF);
}

} // namespace

bool ReadBmpLayout(const char* name, const std::uint8_t* head, std::size_t headLength,
                   std::uint64_t fileSize, BmpLayout& layout)
{
    // The head cannot hold more than the file, so every byte read from it belongs to the file.
    headLength = std::size_t(std::min<std::uint64_t>(headLength, fileSize));
    // 18 bytes reach the end of the info header's size field, read next.
    if (headLength < FILE_HEADER + 4) {
        return ReportFailure("%s: %llu bytes are too short for a BMP file", name,
                             Wide(fileSize));
    }
    if (head[0] != 'B' || head[1] != 'M') return ReportFailure("%s: not a BMP file", name);
    const std::uint32_t infoSize = Read32(head + FILE_HEADER);
    if (!IsKnownInfoSize(infoSize)) {
        return ReportFailure("%s: info header of %u bytes is not supported", name, infoSize);
    }
    if (headLength < FILE_HEADER + infoSize) {
        return ReportFailure("%s: file ends at byte %llu inside the info header of %u bytes",
                             name, Wide(headLength), infoSize);
    }
    const InfoFields f = ReadInfoFields(head, infoSize);
    if (f.Planes != 1) return ReportFailure("%s: %u planes, 1 expected", name, f.Planes);
    if (!IsKnownBitCount(f.Bits)) {
        return ReportFailure("%s: %u bits a pixel is not supported", name, f.Bits);
    }
    // Clearing the layout leaves no values from an earlier file or a failed call.
    layout = BmpLayout();
    layout.BitCount = std::uint16_t(f.Bits);
    // ChooseCoding must run first because CheckSize reads layout.Coding.
    if (!ChooseCoding(name, f, layout.Coding) || !CheckSize(name, f, layout)) return false;
    // Rows are padded to whole 32-bit words. Example: 3 pixels of 24 bits are 72 bits, and (72 +
    // 31) / 32 = 3 words gives 12 bytes.
    layout.Stride = (std::uint64_t(layout.Width) * f.Bits + 31) / 32 * 4;
    layout.PixelOffset = Read32(head + 10);
    std::uint64_t masksEnd = 0, tableEnd = 0;
    // Each step starts where the previous one ends: masks after the info header, the colour table
    // after the masks, pixel data after the table.
    return ReadMasks(name, head, headLength, fileSize, infoSize, f.Compression, layout,
                     masksEnd) &&
           ReadColourTable(name, head, headLength, fileSize, infoSize, f, masksEnd, layout,
                           tableEnd) &&
           CheckPixelData(name, fileSize, tableEnd, layout);
}

std::uint64_t BmpRowBytes(const BmpLayout& layout)
{
    return layout.Stride * std::uint64_t(layout.Height);
}

bool DecodeBmpRows(const char* name, const BmpLayout& layout, const std::uint8_t* data,
                   std::size_t dataLength, std::uint8_t* rows)
{
    if (dataLength < layout.DataBytes) {
        return ReportFailure("%s: pixel data ends after %llu of %llu bytes", name,
                             Wide(dataLength), Wide(layout.DataBytes));
    }
    if (layout.Coding == BmpCoding::Rle8 || layout.Coding == BmpCoding::Rle4) {
        // Pixels the run-length data skips or never reaches stay index 0.
        std::memset(rows, 0, std::size_t(BmpRowBytes(layout)));
        RunLengthDecoder(layout, rows).Decode(data, std::size_t(layout.DataBytes));
        return true;
    }
    const std::size_t stride = std::size_t(layout.Stride);
    for (std::int32_t row = 0; row < layout.Height; ++row) {
        // The output is bottom-up, so a top-down file's first row goes last. Example: with 3 rows,
        // file row 0 becomes row 2.
        const std::int32_t target = layout.TopDown ? layout.Height - 1 - row : row;
        std::memcpy(rows + std::size_t(target) * stride, data + std::size_t(row) * stride,
                    stride);
    }
    return true;
}

bool BmpFileReader::Open(const char* path)
{
    path_ = path ? path : "";
    if (!path || !path[0]) return ReportFailure("no bitmap file named");
    // Opening at the end lets tellg give the file size.
    file_.open(path, std::ios::binary | std::ios::ate);
    if (!file_) return ReportFailure("%s: cannot be opened", path);
    const std::streamoff size = file_.tellg();
    if (size < 0) return ReportFailure("%s: cannot be read", path);
    std::uint8_t head[BMP_HEAD_LIMIT];
    file_.seekg(0);
    file_.read(reinterpret_cast<char*>(head), sizeof head);
    const std::size_t got = std::size_t(file_.gcount());
    // A file shorter than the buffer sets eof and fail, which would make the next seek fail.
    // Clearing them lets reading go on, and ReadBmpLayout judges whether the bytes suffice.
    file_.clear();
    if (!ReadBmpLayout(path, head, got, std::uint64_t(size), layout_)) return false;
    // Read and Skip continue from this position.
    file_.seekg(std::streamoff(layout_.PixelOffset));
    if (!file_) return ReportFailure("%s: cannot be read", path);
    return true;
}

bool BmpFileReader::Read(std::uint8_t* to, std::size_t length)
{
    file_.read(reinterpret_cast<char*>(to), std::streamsize(length));
    if (file_.gcount() == std::streamsize(length)) return true;
    return ReportFailure("%s: pixel data cannot be read", path_);
}

bool BmpFileReader::Skip(std::size_t length)
{
    file_.seekg(std::streamoff(length), std::ios::cur);
    return bool(file_) || ReportFailure("%s: pixel data cannot be read", path_);
}

bool ReadBmpRows(BmpFileReader& file, std::uint8_t* rows)
{
    const BmpLayout& layout = file.Layout();
    const std::size_t stride = std::size_t(layout.Stride);
    // Run-length data is read whole into a buffer of DataBytes and decoded from there.
    if (layout.Coding == BmpCoding::Rle8 || layout.Coding == BmpCoding::Rle4) {
        const std::size_t dataBytes = std::size_t(layout.DataBytes);
        std::vector<std::uint8_t> data;
        return TryAllocating(file.Path(), dataBytes, [&] { data.resize(dataBytes); }) &&
               file.Read(data.data(), dataBytes) &&
               DecodeBmpRows(file.Path(), layout, data.data(), dataBytes, rows);
    }
    // Bottom-up rows are stored in output order, so one read of Stride x Height bytes fills them.
    if (!layout.TopDown) return file.Read(rows, stride * std::size_t(layout.Height));
    // A top-down file gives its highest row first, so each stride is read into the output from the
    // top row down.
    for (std::int32_t row = layout.Height - 1; row >= 0; --row) {
        if (!file.Read(rows + std::size_t(row) * stride, stride)) return false;
    }
    return true;
}

std::uint32_t BmpPixelColour(const BmpLayout& layout, const std::uint8_t* rows, std::int32_t x,
                             std::int32_t y)
{
    const std::uint8_t* row = rows + std::uint64_t(y) * layout.Stride;
    const auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        return r << 16 | g << 8 | b;
    };
    if (layout.BitCount <= 8) {
        // Pixels are packed from the high bits down. Example: 4 bits at x = 3 gives perByte 2 and
        // shift 0, the low nibble of byte 1. 1 bit at x = 10 gives shift 5 in byte 1.
        const int perByte = 8 / layout.BitCount;
        const int shift = 8 - layout.BitCount * (x % perByte + 1);
        const std::uint32_t index = (row[x / perByte] >> shift) & ((1u << layout.BitCount) - 1);
        // An index past the kept table gives black.
        if (index >= layout.ColourCount) return 0;
        const std::uint8_t* c = layout.Colours[index];
        return rgb(c[2], c[1], c[0]);
    }
    if (layout.BitCount == 24) return rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    const std::uint32_t word = layout.BitCount == 16 ? Read16(row + 2 * x) : Read32(row + 4 * x);
    if (layout.Coding == BmpCoding::BitFields) {
        return rgb(Channel(word, layout.Masks[0]), Channel(word, layout.Masks[1]),
                   Channel(word, layout.Masks[2]));
    }
    // Uncompressed 16-bit pixels have five bits each of red, green and blue, and bit 15 is unused.
    if (layout.BitCount == 16) {
        return rgb(Channel(word, 0x7C00), Channel(word, 0x03E0), Channel(word, 0x001F));
    }
    // Uncompressed 32-bit pixels drop their top byte.
    return word & 0xFFFFFF;
}

} // namespace Tarvik
