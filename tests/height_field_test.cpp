// Height-field files through LoadHeightField: a table of good files of every kind with the exact
// samples they must give, a table of bad ones that must be refused with a reason and the field
// untouched, and SaveHeightField's files read back.
#include "support/bmp_writer.h"
#include "support/png_writer.h"

#include "height_field_file.h"
#include "tarvik/tvk_terrain.h"

#include <gtest/gtest.h>

// Has to come before the psapi.h include, which reads it when declaring GetProcessMemoryInfo;
// PeakWorkingSetMiB is the one caller in this file.
#define PSAPI_VERSION 2 // GetProcessMemoryInfo from kernel32
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace TVK_Terrain;
using TestSupport::IhdrData;
using TestSupport::PngBytes;
using TestSupport::PngChunk;
using TestSupport::PngFromChunks;
using TestSupport::PngImage;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A varied value below 2^bits for channel k of pixel (x, y), counted from the top row.
std::uint16_t Pattern(int x, int y, int k, int bits)
{
    // Separate multipliers for x, y and k plus an x*y term keep neighbouring pixels, and the
    // channels of one pixel, from sharing values; for example Pattern(1, 0, 0, 8) starts from v =
    // 7919.
    const std::uint32_t v = std::uint32_t(x * 7919 + y * 104729 + k * 31337 + x * y * 13);
    // Reducing modulo 2^bits keeps the value a legal sample of that depth and a legal palette
    // index: 7919 % 256 = 239 at 8 bits, 7919 % 2 = 1 at 1 bit, and 16 bits keeps the low 16 bits.
    return std::uint16_t(v % (std::uint32_t(1) << bits));
}

// A PNG picture of the given kind filled with Pattern, and the field it must load as: the first
// channel scaled to 16 bits (the palette's red for a palette picture), bottom row first.
struct PngCase {
    // Left at its defaults by MakeBmpExpectation, which returns only the expectation.
    PngImage image;
    // What LoadHeightField must produce: one 16-bit sample per pixel, bottom row stored first.
    THeightField expected;
};

// Transparency is only stored in the picture and never touches the expected field, so the tRNS
// cases check that transparency does not change heights.
PngCase MakePng(int width, int height, int bits, int colour, bool interlaced = false,
                Bytes transparency = {})
{
    PngCase c;
    PngImage& image = c.image;
    image.width = width;
    image.height = height;
    image.bitDepth = bits;
    image.colourType = colour;
    image.interlaced = interlaced;
    image.transparency = std::move(transparency);
    // Samples per pixel for the PNG colour type: 0 grey, 2 RGB, 3 palette index, 4 grey with
    // alpha, 6 RGBA; every channel, alpha included, is filled with Pattern.
    const int channels = TestSupport::PngChannels(colour);
    // A palette picture gets exactly 2^bits entries, so every Pattern index is in range; only the
    // red byte varies, while green and blue stay 0xA0 and 0xB0.
    if (colour == 3) {
        for (int i = 0; i < (1 << bits); ++i) {
            // Entry i has red (i * 37 + 11) % 256; entry 1 is 0x30A0B0, red 48.
            image.palette.push_back(std::uint32_t((i * 37 + 11) % 256) << 16 | 0x00A0B0u);
        }
    }
    c.expected.Width = width;
    c.expected.Height = height;
    c.expected.Samples.resize(std::size_t(width) * std::size_t(height));
    // The largest value at this depth; dividing by it stretches 0..top over 0..65535.
    const std::uint32_t top = (std::uint32_t(1) << bits) - 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Channels are appended interleaved, pixel by pixel along each row, top row first.
            for (int k = 0; k < channels; ++k) image.channels.push_back(Pattern(x, y, k, bits));
            const std::uint32_t first = Pattern(x, y, 0, bits);
            // Palette red is widened by 257, so 255 becomes 65535 and 48 becomes 12336. Other
            // kinds scale the first channel: at 2 bits 2 * 65535 / 3 = 43690, at 8 bits v * 65535
            // / 255 equals v * 257, and at 16 bits the value is unchanged. Even 65535 * 65535
            // stays below 2^32.
            const std::uint32_t scaled = colour == 3 ? ((image.palette[first] >> 16) & 0xFF) * 257u
                                                     : first * 65535u / top;
            // Picture row y lands in field row height - 1 - y, so the top picture row becomes the
            // last field row.
            c.expected.Samples[std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x)] =
                std::uint16_t(scaled);
        }
    }
    return c;
}

// A 24-bit or 8-bit palette bitmap of Pattern reds, and the field it must load as.
PngCase MakeBmpExpectation(int width, int height, int bits, bool topDown, Bytes& file)
{
    // The same pixels and expectation are built whatever topDown is, so a top-down file must load
    // exactly like a bottom-up one.
    TestSupport::BmpImage bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.bitsPerPixel = bits;
    bmp.topDown = topDown;
    PngCase c;
    c.expected.Width = width;
    c.expected.Height = height;
    c.expected.Samples.resize(std::size_t(width) * std::size_t(height));
    // An 8-bit bitmap gets a full 256-entry table whose red falls as the index rises, so a load
    // must look the index up instead of using it as the height.
    if (bits == 8) {
        for (int i = 0; i < 256; ++i) bmp.colourTable.push_back(std::uint32_t(255 - i) << 16 | 0x1234);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = Pattern(x, y, 0, 8);
            // An 8-bit pixel is the table index v; a 24-bit pixel is 0xRRGGBB with red v, green
            // 0xFF and blue 0x7F, so only red may reach the field.
            bmp.pixels.push_back(bits == 8 ? v : (v << 16 | 0x00FF7F));
            // Index 10 looks up red 245, and the sample is 245 * 257 = 62965.
            const std::uint32_t red = bits == 8 ? 255 - v : v;
            c.expected.Samples[std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x)] =
                std::uint16_t(red * 257u);
        }
    }
    // The bytes leave through the parameter; the returned PngCase carries only the expectation.
    file = TestSupport::BmpBytes(bmp);
    return c;
}

// Little-endian 16-bit samples, top row first, and the field they must load as.
Bytes RawBytes(int side, THeightField& expected, std::uint16_t first = 0)
{
    Bytes file;
    expected.Width = expected.Height = side;
    expected.Samples.assign(std::size_t(side) * std::size_t(side), 0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // A nonzero first replaces only pixel (0, 0), the first two bytes of the file; 0 keeps
            // the pattern, so a zero first sample cannot be forced this way.
            const std::uint16_t v = (x == 0 && y == 0 && first) ? first : Pattern(x, y, 0, 16);
            // Low byte first: 0x4D42 is written as 0x42, 0x4D, the letters B and M that open a
            // bitmap file.
            file.push_back(std::uint8_t(v));
            file.push_back(std::uint8_t(v >> 8));
            expected.Samples[std::size_t(side - 1 - y) * std::size_t(side) + std::size_t(x)] = v;
        }
    }
    return file;
}

// name is both the label in traces and the path written; make fills its argument with the expected
// field and returns the file's bytes.
struct GoodFile {
    std::string name;
    std::function<Bytes(THeightField&)> make;
};

// Returns the bytes and copies the expectation out, so each table entry fits in one lambda.
Bytes PngOf(PngCase c, THeightField& expected)
{
    expected = c.expected;
    return PngBytes(c.image);
}

const std::vector<GoodFile>& GoodFiles()
{
    // Built once on first use, but each make rebuilds its bytes every call. widest.png is 16384
    // wide, the largest side the refusal cases allow, one less than wider-than-cap.png.
    static const std::vector<GoodFile> files = {
        {"grey1.png", [](THeightField& e) { return PngOf(MakePng(13, 5, 1, 0), e); }},
        {"grey2.png", [](THeightField& e) { return PngOf(MakePng(7, 6, 2, 0), e); }},
        {"grey4.png", [](THeightField& e) { return PngOf(MakePng(5, 9, 4, 0), e); }},
        {"grey8.png", [](THeightField& e) { return PngOf(MakePng(17, 3, 8, 0), e); }},
        {"grey16.png", [](THeightField& e) { return PngOf(MakePng(6, 11, 16, 0), e); }},
        {"grey8-trns.png", [](THeightField& e) { return PngOf(MakePng(4, 4, 8, 0, false, {0, 7}), e); }},
        {"grey16-trns.png", [](THeightField& e) { return PngOf(MakePng(4, 5, 16, 0, false, {1, 2}), e); }},
        {"grey-alpha8.png", [](THeightField& e) { return PngOf(MakePng(9, 4, 8, 4), e); }},
        {"grey-alpha16.png", [](THeightField& e) { return PngOf(MakePng(3, 8, 16, 4), e); }},
        {"palette1.png", [](THeightField& e) { return PngOf(MakePng(11, 3, 1, 3), e); }},
        {"palette2.png", [](THeightField& e) { return PngOf(MakePng(6, 5, 2, 3), e); }},
        {"palette4.png", [](THeightField& e) { return PngOf(MakePng(9, 2, 4, 3), e); }},
        {"palette8.png", [](THeightField& e) { return PngOf(MakePng(20, 13, 8, 3), e); }},
        {"palette8-trns.png", [](THeightField& e) { return PngOf(MakePng(5, 5, 8, 3, false, {0, 128, 255}), e); }},
        {"rgb8.png", [](THeightField& e) { return PngOf(MakePng(8, 3, 8, 2), e); }},
        {"rgb16.png", [](THeightField& e) { return PngOf(MakePng(3, 7, 16, 2), e); }},
        {"rgb8-trns.png", [](THeightField& e) { return PngOf(MakePng(4, 4, 8, 2, false, {0, 1, 0, 2, 0, 3}), e); }},
        {"rgba8.png", [](THeightField& e) { return PngOf(MakePng(5, 6, 8, 6), e); }},
        {"rgba16.png", [](THeightField& e) { return PngOf(MakePng(6, 2, 16, 6), e); }},
        {"interlaced-grey16.png", [](THeightField& e) { return PngOf(MakePng(19, 13, 16, 0, true), e); }},
        {"interlaced-grey1.png", [](THeightField& e) { return PngOf(MakePng(10, 9, 1, 0, true), e); }},
        {"interlaced-palette4.png", [](THeightField& e) { return PngOf(MakePng(9, 10, 4, 3, true), e); }},
        {"interlaced-rgb8.png", [](THeightField& e) { return PngOf(MakePng(3, 2, 8, 2, true), e); }},
        {"one-pixel.png", [](THeightField& e) { return PngOf(MakePng(1, 1, 16, 0), e); }},
        {"widest.png", [](THeightField& e) { return PngOf(MakePng(16384, 2, 8, 0), e); }},
        {"bitmap24.bmp", [](THeightField& e) { Bytes f; e = MakeBmpExpectation(7, 5, 24, false, f).expected; return f; }},
        {"bitmap24-topdown.bmp", [](THeightField& e) { Bytes f; e = MakeBmpExpectation(6, 3, 24, true, f).expected; return f; }},
        {"bitmap8.bmp", [](THeightField& e) { Bytes f; e = MakeBmpExpectation(9, 4, 8, false, f).expected; return f; }},
        // Content decides, whatever the name says.
        {"png-named.bmp", [](THeightField& e) { return PngOf(MakePng(4, 3, 16, 0), e); }},
        {"bmp-named.r16", [](THeightField& e) { Bytes f; e = MakeBmpExpectation(4, 2, 24, false, f).expected; return f; }},
        {"field.r16", [](THeightField& e) { return RawBytes(5, e); }},
        {"FIELD.RAW", [](THeightField& e) { return RawBytes(2, e); }},
        {"field.Raw", [](THeightField& e) { return RawBytes(33, e); }},
        // A RAW field whose first height reads "BM" is still RAW.
        {"starts-bm.r16", [](THeightField& e) { return RawBytes(3, e, 0x4D42); }},
    };
    return files;
}

// On a size mismatch the ASSERTs end only this helper, before the loop could index past a shorter
// vector; the calling test keeps going.
void ExpectSameField(const THeightField& expected, const THeightField& actual)
{
    ASSERT_EQ(expected.Width, actual.Width);
    ASSERT_EQ(expected.Height, actual.Height);
    ASSERT_EQ(expected.Samples.size(), actual.Samples.size());
    int shown = 0;
    for (std::size_t i = 0; i < expected.Samples.size(); ++i) {
        // shown counts only differences, since && skips the increment on equal samples; just the
        // first five are reported, as (column, row) with row 0 the first stored row, the bottom
        // one.
        if (expected.Samples[i] != actual.Samples[i] && shown++ < 5) {
            ADD_FAILURE() << "sample (" << i % std::size_t(expected.Width) << ", "
                          << i / std::size_t(expected.Width) << "): " << actual.Samples[i]
                          << ", expected " << expected.Samples[i];
        }
    }
}

TEST(HeightFieldFiles, LoadEveryKindWithExactSamples)
{
    for (const GoodFile& file : GoodFiles()) {
        SCOPED_TRACE(file.name);
        THeightField expected;
        const Bytes bytes = file.make(expected);
        ASSERT_TRUE(TestSupport::WriteFileBytes(file.name, bytes));
        THeightField field;
        // Samples holds 3 values here, so a loader that kept them would fail the size check.
        field.Width = 99; // earlier contents are replaced
        field.Samples.assign(3, 1);
        // On failure the loader's recorded reason is printed alongside the case name from
        // SCOPED_TRACE.
        ASSERT_TRUE(LoadHeightField(file.name.c_str(), field)) << Tarvik::GetLastFailure();
        ExpectSameField(expected, field);
    }
}

// A good 16-bit grey PNG to break in different ways.
Bytes GoodPng()
{
    // 6 x 4 at 16 bits is long enough for every offset that BadFiles cuts at or flips.
    return PngBytes(MakePng(6, 4, 16, 0).image);
}

Bytes WithByte(Bytes bytes, std::size_t at, std::uint8_t value)
{
    // at() throws on a short vector instead of writing past its end.
    bytes.at(at) = value;
    return bytes;
}

Bytes Cut(Bytes bytes, std::size_t length)
{
    // Only ever shortens here; a longer length would pad with zeros.
    bytes.resize(length);
    return bytes;
}

// A file of one IHDR, the given IDAT data and IEND.
Bytes PngWithData(const Bytes& ihdr, const Bytes& idat, const Bytes& extra = {})
{
    // The extra chunk, when given, sits between IHDR and IDAT; the PLTE and unknown critical chunk
    // cases place theirs there.
    std::vector<Bytes> chunks = {PngChunk("IHDR", ihdr)};
    if (!extra.empty()) chunks.push_back(extra);
    chunks.push_back(PngChunk("IDAT", idat));
    chunks.push_back(PngChunk("IEND", {}));
    return PngFromChunks(chunks);
}

// Data stored for a small grey picture: enough rows for 2 x 2 at 8 bits.
Bytes SmallData() { return TestSupport::ZlibStored({0, 1, 2, 0, 3, 4}); }

struct BadFile {
    std::string name;
    std::function<Bytes()> make;
    std::string reason; // a part of the reported reason
};

// Each reason is matched as a substring of the failure after its path prefix; entries rebuild
// their bytes on every call, so GoodPng() inside an entry makes a fresh picture each time.
const std::vector<BadFile>& BadFiles()
{
    // Offsets follow the PNG layout: 8 signature bytes, then the 25-byte IHDR chunk (length, type,
    // 13 data bytes, CRC), so the next chunk starts at 33 and 33 + 8 + 4 is 4 bytes into its data.
    // Byte 19 is the last byte of the width, 6, set to 7 so the stored CRC no longer matches. An
    // empty IEND chunk is 12 bytes, so size - 12 drops exactly it.
    static const std::vector<BadFile> files = {
        {"empty.png", [] { return Bytes(); }, "empty"},
        {"bad-signature.png", [] { return WithByte(GoodPng(), 1, 'Q'); }, "not a PNG or BMP"},
        {"only-signature.png", [] { return Cut(GoodPng(), 8); }, "ends"},
        {"cut-in-ihdr.png", [] { return Cut(GoodPng(), 20); }, "past the end"},
        {"cut-in-data.png", [] { return Cut(GoodPng(), GoodPng().size() / 2 + 10); }, "past the end"},
        {"no-iend.png", [] { return Cut(GoodPng(), GoodPng().size() - 12); }, "before its IEND"},
        {"data-crc.png", [] { Bytes b = GoodPng(); b[33 + 8 + 4] ^= 0x40; return b; }, "CRC"},
        {"header-crc.png", [] { return WithByte(GoodPng(), 19, 7); }, "CRC"},
        {"corrupt-zlib.png", [] { return PngWithData(IhdrData(2, 2, 8, 0), {0x78, 0x01, 0x07, 0xFF, 0xFF}); }, "cannot be decoded"},
        {"short-zlib.png", [] { return PngWithData(IhdrData(2, 2, 8, 0), TestSupport::ZlibStored({0, 1, 2})); }, "cannot be decoded"},
        {"bad-filter.png", [] { return PngWithData(IhdrData(2, 2, 8, 0), TestSupport::ZlibStored({9, 1, 2, 0, 3, 4})); }, "cannot be decoded"},
        // Far more data than 2 x 2 pixels can take is refused from the chunk sizes; data that
        // the rows can take but that inflates past them is refused as it inflates.
        {"inflates-without-end.png", [] { return PngWithData(IhdrData(2, 2, 8, 0), TestSupport::ZlibOfZeros(std::size_t(48) << 20)); }, "more than the rows of 2 x 2 pixels can take"},
        {"inflates-past-rows.png", [] { return PngWithData(IhdrData(512, 512, 8, 0), TestSupport::ZlibOfZeros(std::size_t(48) << 20)); }, "inflates past the rows"},
        {"one-byte-past-rows.png", [] { return PngWithData(IhdrData(2, 2, 8, 0), TestSupport::ZlibStored({0, 1, 2, 0, 3, 4, 0})); }, "inflates past the rows"},
        {"wrong-adler.png", [] { Bytes z = SmallData(); z.back() ^= 1; return PngWithData(IhdrData(2, 2, 8, 0), z); }, "Adler-32"},
        {"missing-adler.png", [] { return PngWithData(IhdrData(2, 2, 8, 0), Cut(SmallData(), SmallData().size() - 4)); }, "ends inside its zlib stream"},
        {"preset-dictionary.png", [] { Bytes z = SmallData(); z[0] = 0x78; z[1] = 0x20; return PngWithData(IhdrData(2, 2, 8, 0), z); }, "preset dictionary"},
        {"rows-too-large-for-decoder.png", [] { return PngWithData(IhdrData(16384, 16384, 16, 6), Bytes(std::size_t(3) << 20, 0)); }, "more than the decoder takes"},
        {"data-cannot-hold-pixels.png", [] { return PngWithData(IhdrData(16384, 16384, 16, 6), SmallData()); }, "cannot hold"},
        {"no-data.png", [] { return PngFromChunks({PngChunk("IHDR", IhdrData(2, 2, 8, 0)), PngChunk("IEND", {})}); }, "no IDAT"},
        {"ihdr-not-first.png", [] { return PngFromChunks({PngChunk("tEXt", {'a', 0, 'b'}), PngChunk("IHDR", IhdrData(2, 2, 8, 0))}); }, "not IHDR"},
        {"zero-width.png", [] { return PngWithData(IhdrData(0, 2, 8, 0), SmallData()); }, "empty"},
        {"wider-than-cap.png", [] { return PngWithData(IhdrData(16385, 1, 8, 0), SmallData()); }, "a side"},
        {"deeper-than-cap.png", [] { return PngWithData(IhdrData(2, 16385, 16, 0), SmallData()); }, "a side"},
        {"huge-width.png", [] { return PngWithData(IhdrData(0x80000000u, 0x80000000u, 16, 6), SmallData()); }, "a side"},
        {"rgb-4-bits.png", [] { return PngWithData(IhdrData(2, 2, 4, 2), SmallData()); }, "not a PNG kind"},
        {"palette-16-bits.png", [] { return PngWithData(IhdrData(2, 2, 16, 3), SmallData()); }, "not a PNG kind"},
        {"colour-type-5.png", [] { return PngWithData(IhdrData(2, 2, 8, 5), SmallData()); }, "not a PNG kind"},
        {"interlace-2.png", [] { return PngWithData(IhdrData(2, 2, 8, 0, 2), SmallData()); }, "interlace"},
        {"palette-missing.png", [] { return PngWithData(IhdrData(2, 2, 8, 3), SmallData()); }, "PLTE"},
        {"palette-too-long.png", [] { return PngWithData(IhdrData(2, 2, 1, 3), SmallData(), PngChunk("PLTE", Bytes(9, 1))); }, "PLTE"},
        {"palette-index-past-end.png", [] {
             // Three palette entries allow indexes 0 to 2, while SmallData's pixels are 1, 2, 3
             // and 4, so 3 is the first index past the end.
             return PngWithData(IhdrData(2, 2, 8, 3), SmallData(), PngChunk("PLTE", Bytes(3 * 3, 50)));
         }, "palette entry 3"},
        {"unknown-critical.png", [] { return PngWithData(IhdrData(2, 2, 8, 0), SmallData(), PngChunk("ABCD", {1})); }, "critical chunk ABCD"},
        {"truncated.bmp", [] { Bytes f; MakeBmpExpectation(8, 8, 24, false, f); return Cut(f, f.size() - 5); }, "pixel data"},
        {"bitmap-over-cap.bmp", [] {
             Bytes f;
             MakeBmpExpectation(4, 4, 24, false, f);
             // Offsets 18 and 22 are the width and height in the info header after the 14-byte
             // file header: 16384 x 4097 pixels are claimed while only 4 x 4 worth of data
             // follows.
             TestSupport::Poke32(f, 18, 16384);
             TestSupport::Poke32(f, 22, 4097);
             return f;
         }, "pixels"},
        {"not-square.r16", [] { return Bytes(2 * 6, 1); }, "square"},
        {"one-sample.raw", [] { return Bytes(2, 1); }, "square"},
        {"odd-bytes.raw", [] { return Bytes(9, 1); }, "square"},
        {"starts-bm-wrong-size.raw", [] { return Bytes{'B', 'M', 1, 2, 3, 4}; }, "square"},
        {"raw-with-other-name.dat", [] { return Bytes(8, 1); }, "not named .r16"},
        {"no-extension", [] { return Bytes(8, 1); }, "not named .r16"},
    };
    return files;
}

// Three distinct samples in a 3 x 1 field, so any write, resize or reshape by a refused load shows
// up.
THeightField Sentinel()
{
    THeightField field;
    field.Width = 3;
    field.Height = 1;
    field.Samples = {11, 22, 33};
    return field;
}

void ExpectRefusedUntouched(const std::string& path, const std::string& reason)
{
    THeightField field = Sentinel();
    // Clearing first keeps a reason left by an earlier case from satisfying the checks below.
    Tarvik::ClearLastFailure();
    EXPECT_FALSE(LoadHeightField(path.c_str(), field));
    const std::string failure = Tarvik::GetLastFailure();
    // find returning 0 means the failure starts with the path and a colon, not merely contains
    // them.
    EXPECT_EQ(0u, failure.find(path + ": ")) << failure;
    EXPECT_NE(std::string::npos, failure.find(reason)) << failure;
    ExpectSameField(Sentinel(), field);
}

TEST(HeightFieldFiles, RefuseBadFilesWithAReasonAndTheFieldUnchanged)
{
    for (const BadFile& file : BadFiles()) {
        SCOPED_TRACE(file.name);
        // Each bad file is written under its table name in the working folder.
        ASSERT_TRUE(TestSupport::WriteFileBytes(file.name, file.make()));
        ExpectRefusedUntouched(file.name, file.reason);
    }
}

TEST(HeightFieldFiles, RefuseMissingFilesAndFolders)
{
    // A path with no file behind it must still be named at the start of the reason.
    ExpectRefusedUntouched("no-such-file.png", "cannot be opened");
    THeightField field = Sentinel();
    // An empty path and a null pointer must also be refused without touching the field.
    EXPECT_FALSE(LoadHeightField("", field));
    EXPECT_FALSE(LoadHeightField(nullptr, field));
    EXPECT_STRNE("", Tarvik::GetLastFailure());
    ExpectSameField(Sentinel(), field);
}

// A file of `size` bytes that takes almost no room: `head`, a hole of zeros, then `tail`.
bool WriteSparseFile(const std::string& path, std::uint64_t size, const Bytes& tail = {0},
                     const Bytes& head = {})
{
    // trunc empties any file left by an earlier run before the head is written.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
    // Seeking past the end and writing the tail makes the file exactly size bytes, with the gap
    // between head and tail reading as zeros; size must be at least the tail's length.
    file.seekp(std::streamoff(size - tail.size()));
    file.write(reinterpret_cast<const char*>(tail.data()), std::streamsize(tail.size()));
    // Stream errors stay set, so this reports a failure in any of the three steps.
    return bool(file);
}

double PeakWorkingSetMiB()
{
    // cb must hold the structure's size before the call.
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    // The peak is a high-water mark: it rises only when the process reaches a new maximum, so a
    // load that stays below the old peak adds nothing.
    return double(counters.PeakWorkingSetSize) / 1048576.0;
}

// Files too large to be fields are refused from their size, before their bytes are read or
// memory is allocated for them: the process's peak working set stays where it was (the files
// are holes: they take no disk space, and reading one would still fill memory).
TEST(HeightFieldFiles, RefuseHugeFilesBeforeReadingThem)
{
    struct Case {
        std::string name;
        std::uint64_t size;
        std::string reason;
        Bytes head, tail;
    };
    // Two bytes per sample make 2 * 16385 * 16385 = 536936450 bytes, a square field one past the
    // side cap; adding 2 bytes gives 268468226 samples, which is no square.
    const std::uint64_t rawOverCap = 2ull * 16385 * 16385;
    // A 2 x 2 picture whose image data, all zeros, fills the file up to the cap.
    Bytes zerosHead = PngFromChunks({PngChunk("IHDR", IhdrData(2, 2, 8, 0))});
    // Takes off the 33 bytes of signature and IHDR already in zerosHead, 12 for IDAT's length,
    // type and CRC and 12 for IEND, so the file comes to exactly HEIGHT_FILE_MAX_BYTES; the
    // over-file-cap.png message puts that cap at 2147483647.
    const std::uint64_t zerosData = HEIGHT_FILE_MAX_BYTES - zerosHead.size() - 12 - 12;
    // The 4-byte chunk length is written big-endian, as PNG stores it.
    for (int shift = 24; shift >= 0; shift -= 8) zerosHead.push_back(std::uint8_t(zerosData >> shift));
    zerosHead.insert(zerosHead.end(), {'I', 'D', 'A', 'T'});
    Bytes zerosTail = {1, 2, 3, 4}; // the data's CRC, never read
    const Bytes end = PngChunk("IEND", {});
    // The tail is the data's CRC then IEND, written at the very end, so the hole between head and
    // tail is the IDAT data.
    zerosTail.insert(zerosTail.end(), end.begin(), end.end());
    const std::vector<Case> cases = {
        {"over-file-cap.png", HEIGHT_FILE_MAX_BYTES + 1, "2147483648 bytes is more than", {}, {0}},
        {"over-file-cap.r16", std::uint64_t(1) << 32, "4294967296 bytes is more than", {}, {0}},
        {"over-side-cap.r16", rawOverCap, "16385 x 16385 samples is more than 16384 a side", {}, {0}},
        {"not-square-large.raw", rawOverCap + 2, "not a square RAW field", {}, {0}},
        {"zeros-to-file-cap.png", HEIGHT_FILE_MAX_BYTES, "more than the rows of 2 x 2 pixels can take",
         zerosHead, zerosTail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteSparseFile(c.name, c.size, c.tail, c.head));
        const double peakBefore = PeakWorkingSetMiB();
        ExpectRefusedUntouched(c.name, c.reason);
        // The peak may rise by less than 16 MiB across the load, far below the size of any of
        // these files.
        EXPECT_LT(PeakWorkingSetMiB() - peakBefore, 16.0);
        // Deleted at once so the multi-gigabyte files are not left behind.
        std::remove(c.name.c_str());
    }
}

// Every prefix of a good file of each kind is refused: nothing is half-read. (A RAW file has
// no header: its prefixes of 2 × N × N bytes are whole, smaller fields.)
TEST(HeightFieldFiles, RefuseEveryTruncationOfAGoodFile)
{
    // Filled only as the out-parameter of PngOf and RawBytes; the checks below compare against the
    // preset grid instead.
    THeightField expected;
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"cut.png", PngOf(MakePng(5, 4, 16, 0, true), expected)},
        {"cut-palette.png", PngOf(MakePng(5, 4, 2, 3), expected)},
        {"cut.r16", RawBytes(4, expected)},
    };
    for (const auto& file : files) {
        for (std::size_t length = 0; length < file.second.size(); ++length) {
            // RAW prefixes of 8 and 18 bytes are 4 and 9 samples, whole 2 x 2 and 3 x 3 fields, so
            // they are skipped; 2 bytes, one sample, is still refused as one-sample.raw is, and
            // the full 32 bytes lies past the loop.
            if (file.first == "cut.r16" && (length == 8 || length == 18)) continue;
            SCOPED_TRACE(file.first + " cut to " + std::to_string(length));
            const Bytes cut(file.second.begin(), file.second.begin() + std::ptrdiff_t(length));
            HeightGrid grid;
            grid.Width = 3;
            grid.Height = 1;
            grid.Samples = {11, 22, 33};
            // The name is passed because RAW files are recognised by their extension; the PNG cuts
            // go through the same entry.
            EXPECT_FALSE(DecodeHeightField(cut.data(), cut.size(), file.first.c_str(), grid));
            EXPECT_EQ(3, grid.Width);
            EXPECT_EQ(1, grid.Height);
            EXPECT_EQ((std::vector<std::uint16_t>{11, 22, 33}), grid.Samples);
        }
    }
}

TEST(HeightFieldFiles, SavedFieldsLoadBackExactly)
{
    struct Size {
        int width, height;
    };
    // Sizes cover a single sample, odd sides, a tall strip and a side one past a power of two.
    for (const Size size : {Size{1, 1}, Size{37, 23}, Size{2, 300}, Size{513, 257}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        THeightField field;
        field.Width = size.width;
        field.Height = size.height;
        for (int r = 0; r < size.height; ++r) {
            for (int c = 0; c < size.width; ++c) {
                // Smooth where terrain is smooth, with jumps across the whole range.
                field.Samples.push_back(std::uint16_t((c * 40 + r * 25) % 3 == 0 ? Pattern(c, r, 1, 16)
                                                                             : c * 100 + r * 7));
            }
        }
        // Each size has a different width, so the saved files do not overwrite each other.
        const std::string name = "saved-" + std::to_string(size.width) + ".png";
        ASSERT_TRUE(SaveHeightField(name.c_str(), field)) << Tarvik::GetLastFailure();
        THeightField loaded;
        ASSERT_TRUE(LoadHeightField(name.c_str(), loaded)) << Tarvik::GetLastFailure();
        ExpectSameField(field, loaded);
    }
}

TEST(HeightFieldFiles, SaveRefusesFieldsItCannotWrite)
{
    struct Case {
        const char* what;
        const char* name;
        THeightField field;
        const char* reason;
    };
    // Height 2 with three samples: the count no longer equals width times height.
    THeightField mismatched = Sentinel();
    mismatched.Height = 2;
    THeightField empty;
    THeightField tooWide;
    // One past the 16384 side that the load cases treat as the cap.
    tooWide.Width = 16385;
    tooWide.Height = 1;
    tooWide.Samples.assign(16385, 5);
    const std::vector<Case> cases = {
        {"count does not match", "mismatch.png", mismatched, "do not make a field"},
        {"empty field", "empty-field.png", empty, "do not make a field"},
        {"wider than the cap", "too-wide.png", tooWide, "cannot be written"},
        {"folder that does not exist", "no-such-folder/field.png", Sentinel(), "cannot be created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so a reason from an earlier case cannot pass the check.
        Tarvik::ClearLastFailure();
        EXPECT_FALSE(SaveHeightField(c.name, c.field));
        EXPECT_NE(std::string::npos, std::string(Tarvik::GetLastFailure()).find(c.reason))
            << Tarvik::GetLastFailure();
        THeightField loaded;
        EXPECT_FALSE(LoadHeightField(c.name, loaded)); // nothing was left behind
    }
}

} // namespace
