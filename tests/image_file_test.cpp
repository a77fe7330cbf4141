// Image files through LoadImageFile: PNG files of every kind against pixels worked out here from
// what was written, the BMP suite against its reference PNG renderings, bad files refused with
// the image untouched, files that change while they are decoded, and GenTextureFromImage's
// textures read back level by level.
#include "support/bmp_writer.h"
#include "support/png_writer.h"
#include "support/window_fixture.h"

#include "png_decode.h"
#include "tarvik/tarvik.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using TestSupport::IhdrData;
using TestSupport::PngBytes;
using TestSupport::PngChunk;
using TestSupport::PngFromChunks;
using TestSupport::PngImage;
using Bytes = std::vector<std::uint8_t>;
using Tarvik::TGLImage;

namespace {

// A varied value below 2^bits for channel k of pixel (x, y), counted from the top row.
std::uint16_t Pattern(int x, int y, int k, int bits)
{
    // Mixes x, y and channel k into one number and keeps its low `bits` bits. For example,
    // Pattern(1, 0, 0, 8) is 7919 % 256 = 239, and with bits = 1 every value is 0 or 1.
    const std::uint32_t v = std::uint32_t(x * 7919 + y * 104729 + k * 31337 + x * y * 13);
    return std::uint16_t(v % (std::uint32_t(1) << bits));
}

// A channel of `bits` bits as 8 bits: lower depths scaled exactly, 16 bits rounded.
std::uint8_t To8(std::uint32_t v, int bits)
{
    // For 16 bits, adding 32767 before dividing by 65535 rounds to nearest: v = 128 gives 0 and v
    // = 129 gives 1. For 1, 2, 4 and 8 bits the division is exact, because 255 divides by 1, 3, 15
    // and 255.
    if (bits == 16) return std::uint8_t((v * 255 + 32767) / 65535);
    return std::uint8_t(v * 255 / ((1u << bits) - 1));
}

enum class Key { None, Transparency };

// Holds the file name, the PNG description written to disk, and the TGLImage the loader must
// produce from it.
struct PngCase {
    std::string name;
    PngImage image;
    TGLImage expected;
};

// A picture of the given kind filled with Pattern, and the image it must load as. With
// Key::Transparency a grey or RGB file gets a tRNS colour equal to pixel (1, 1) (alpha 0 where
// a pixel matches it), a palette file alphas for its first entries only.
PngCase MakeCase(const std::string& name, int width, int height, int bits, int colour,
                 bool interlaced = false, Key key = Key::None)
{
    // MakeCase writes the file's samples and works out, on its own, the RGBA8 image those samples
    // must decode to. The loader is then compared with that image.
    PngCase c;
    c.name = name;
    PngImage& image = c.image;
    image.width = width;
    image.height = height;
    image.bitDepth = bits;
    image.colourType = colour;
    image.interlaced = interlaced;
    const int channels = TestSupport::PngChannels(colour);
    std::vector<std::uint8_t> paletteAlpha;
    if (colour == 3) {
        for (int i = 0; i < (1 << bits); ++i) {
            // The palette has 2^bits entries, so every index Pattern can produce is in range. Each
            // entry packs 0xRRGGBB.
            image.palette.push_back(std::uint32_t((i * 37 + 11) % 256) << 16 |
                                    std::uint32_t((i * 91 + 5) % 256) << 8 | std::uint32_t(255 - i));
        }
        if (key == Key::Transparency) {
            // The alphas cover only the first half of the entries (at least one), so the rest must
            // default to opaque. With bits = 1 only entry 0 gets an alpha.
            for (int i = 0; i < std::max(1, (1 << bits) / 2); ++i) paletteAlpha.push_back(std::uint8_t(i * 53 % 256));
            image.transparency = paletteAlpha;
        }
    } else if (key == Key::Transparency) {
        for (int k = 0; k < channels; ++k) {
            const std::uint16_t v = Pattern(1, 1, k, bits);
            // A grey or RGB tRNS stores each channel as a 16-bit big-endian sample, high byte
            // first, whatever the bit depth.
            image.transparency.push_back(std::uint8_t(v >> 8));
            image.transparency.push_back(std::uint8_t(v));
        }
    }
    c.expected.Width = width;
    c.expected.Height = height;
    c.expected.RGBA.resize(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint16_t v[4] = {};
            for (int k = 0; k < channels; ++k) {
                v[k] = Pattern(x, y, k, bits);
                // Samples go into the file row by row, starting with the top row.
                image.channels.push_back(v[k]);
            }
            // The expected rows are stored bottom-up: file row y goes to row height-1-y. With a
            // height of 5, the top row lands in row 4.
            std::uint8_t* out = &c.expected.RGBA[(std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x)) * 4];
            if (colour == 3) {
                const std::uint32_t entry = image.palette[v[0]];
                out[0] = std::uint8_t(entry >> 16);
                out[1] = std::uint8_t(entry >> 8);
                out[2] = std::uint8_t(entry);
                // Indices beyond the alphas written come out at 255.
                out[3] = v[0] < paletteAlpha.size() ? paletteAlpha[v[0]] : 255;
                continue;
            }
            // Grey repeats its one channel into R, G and B. Alpha comes from channel 1 for grey
            // with alpha (type 4) and channel 3 for RGBA (type 6); otherwise it is 255.
            const bool grey = colour == 0 || colour == 4;
            out[0] = To8(v[0], bits);
            out[1] = To8(grey ? v[0] : v[1], bits);
            out[2] = To8(grey ? v[0] : v[2], bits);
            out[3] = colour == 4 ? To8(v[1], bits) : colour == 6 ? To8(v[3], bits) : 255;
            bool keyed = key == Key::Transparency;
            // The key is compared at full sample depth and must match every channel. Pixel (1, 1)
            // always matches, so each keyed case (all at least 2 x 2) has at least one transparent
            // pixel.
            for (int k = 0; k < channels; ++k) keyed = keyed && v[k] == Pattern(1, 1, k, bits);
            if (keyed) out[3] = 0;
        }
    }
    return c;
}

std::vector<PngCase> PngCases()
{
    // The cases cover every bit depth allowed for each colour type, with and without tRNS, plus
    // Adam7 interlacing and a single pixel. The last file has a .bmp name but PNG bytes, so it
    // loads only if the loader goes by content, not by extension.
    return {
        MakeCase("grey1.png", 13, 5, 1, 0),
        MakeCase("grey2.png", 7, 6, 2, 0),
        MakeCase("grey4.png", 5, 9, 4, 0),
        MakeCase("grey8.png", 17, 3, 8, 0),
        MakeCase("grey16.png", 6, 11, 16, 0),
        MakeCase("grey2-key.png", 9, 7, 2, 0, false, Key::Transparency),
        MakeCase("grey8-key.png", 6, 6, 8, 0, false, Key::Transparency),
        MakeCase("grey16-key.png", 5, 4, 16, 0, false, Key::Transparency),
        MakeCase("grey-alpha8.png", 9, 4, 8, 4),
        MakeCase("grey-alpha16.png", 3, 8, 16, 4),
        MakeCase("palette1.png", 11, 3, 1, 3),
        MakeCase("palette2-alpha.png", 6, 5, 2, 3, false, Key::Transparency),
        MakeCase("palette4.png", 9, 2, 4, 3),
        MakeCase("palette8-alpha.png", 20, 13, 8, 3, false, Key::Transparency),
        MakeCase("rgb8.png", 8, 3, 8, 2),
        MakeCase("rgb16.png", 3, 7, 16, 2),
        MakeCase("rgb8-key.png", 4, 4, 8, 2, false, Key::Transparency),
        MakeCase("rgb16-key.png", 4, 5, 16, 2, false, Key::Transparency),
        MakeCase("rgba8.png", 5, 6, 8, 6),
        MakeCase("rgba16.png", 6, 2, 16, 6),
        MakeCase("interlaced-grey16.png", 19, 13, 16, 0, true),
        MakeCase("interlaced-palette4-alpha.png", 9, 10, 4, 3, true, Key::Transparency),
        MakeCase("interlaced-rgba8.png", 11, 9, 8, 6, true),
        MakeCase("interlaced-rgb16-key.png", 3, 2, 16, 2, true, Key::Transparency),
        MakeCase("one-pixel.png", 1, 1, 16, 6),
        MakeCase("png-named.bmp", 4, 3, 8, 2),
    };
}

// Channels may differ by `tolerance`; a pixel the expected image makes fully transparent has no
// colour to compare.
void ExpectSameImage(const TGLImage& expected, const TGLImage& actual, int tolerance = 0)
{
    // These ASSERTs return from this helper only. The caller's loop carries on to the next case.
    ASSERT_EQ(expected.Width, actual.Width);
    ASSERT_EQ(expected.Height, actual.Height);
    ASSERT_EQ(expected.RGBA.size(), actual.RGBA.size());
    int shown = 0;
    for (std::size_t i = 0; i < expected.RGBA.size(); ++i) {
        // i - i % 4 + 3 is the alpha of the same pixel. For example, i = 9 looks at 11. Colour
        // channels of a pixel that should be fully transparent are skipped; its alpha is still
        // compared.
        const bool hidden = i % 4 != 3 && expected.RGBA[i - i % 4 + 3] == 0;
        if (!hidden && std::abs(int(expected.RGBA[i]) - int(actual.RGBA[i])) > tolerance &&
            shown++ < 5) {
            const std::size_t pixel = i / 4;
            // x is the pixel index mod the width and y the index divided by it, counted from the
            // first stored row, which is the bottom one.
            ADD_FAILURE() << "pixel (" << pixel % std::size_t(expected.Width) << ", "
                          << pixel / std::size_t(expected.Width) << ") channel " << i % 4 << ": "
                          << int(actual.RGBA[i]) << ", expected " << int(expected.RGBA[i]);
        }
    }
}

// An image a refusal must leave as it was.
TGLImage Sentinel()
{
    // The Width of 3 and the three bytes of 7 can't come from a real load, so any change made by a
    // refused call shows up.
    TGLImage image;
    image.Width = 3;
    image.RGBA.assign(3, 7);
    return image;
}

TEST(LoadImageFile, ReadsEveryPngKindWithExactPixels)
{
    for (const PngCase& c : PngCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TestSupport::WriteFileBytes(c.name, PngBytes(c.image)));
        TGLImage image;
        // The image is filled with leftovers first, so the test also shows the load replaces the
        // size and pixels rather than adding to them.
        image.Width = 99; // earlier contents are replaced
        image.RGBA.assign(5, 1);
        ASSERT_TRUE(Tarvik::LoadImageFile(c.name.c_str(), image)) << Tarvik::GetLastFailure();
        ExpectSameImage(c.expected, image);
    }
}

// Good bitmaps of the suite against the PNG renderings that come with it, both through
// LoadImageFile; alpha only where the bitmap has an alpha mask.
TEST(LoadImageFile, ReadsTheBmpSuiteAsItsReferencesShowIt)
{
    // Without the suite directory the test is skipped rather than failed. The path comes from the
    // build's TARVIK_TESTDATA_DIR.
    if (!TestSupport::SuitePresent()) GTEST_SKIP() << "BMP suite not found at " TARVIK_TESTDATA_DIR;
    struct Case {
        const char* bitmap;
        const char* reference;
        int tolerance = 0; // the bitmap reader widens 5- and 6-bit channels by repeating their
                           // bits; the references round v × 255 / (2^bits − 1)
    };
    const Case cases[] = {
        {"g/pal1.bmp", "pal1.png"},       {"g/pal1bg.bmp", "pal1bg.png"},
        {"g/pal4.bmp", "pal4.png"},       {"g/pal4gs.bmp", "pal4gs.png"},
        {"g/pal4rle.bmp", "pal4.png"},    {"g/pal8.bmp", "pal8.png"},
        {"g/pal8gs.bmp", "pal8gs.png"},   {"g/pal8rle.bmp", "pal8.png"},
        {"g/pal8topdown.bmp", "pal8.png"}, {"g/pal8os2.bmp", "pal8.png"},
        {"g/pal8v5.bmp", "pal8.png"},     {"g/pal8w124.bmp", "pal8w124.png"},
        {"g/rgb16.bmp", "rgb16.png", 1},  {"g/rgb16-565.bmp", "rgb16-565.png", 1},
        {"g/rgb24.bmp", "rgb24.png"},     {"g/rgb32.bmp", "rgb24.png"},
        {"g/rgb32bf.bmp", "rgb24.png"},   {"q/rgb32fakealpha.bmp", "rgb24.png"},
        {"q/rgba32-1.bmp", "rgba32.png"}, {"q/rgba32-2.bmp", "rgba32.png"},
        {"q/rgba32abf.bmp", "rgba32.png"}, {"q/rgba32h56.bmp", "rgba32.png"},
        {"q/rgba16-4444.bmp", "rgba16-4444.png"}, {"q/rgba16-5551.bmp", "rgba16-5551.png", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitmap);
        TGLImage bitmap, reference;
        ASSERT_TRUE(Tarvik::LoadImageFile(TestSupport::SuiteFile(c.bitmap).c_str(), bitmap))
            << Tarvik::GetLastFailure();
        ASSERT_TRUE(Tarvik::LoadImageFile(
            TestSupport::SuiteFile(std::string("reference/") + c.reference).c_str(), reference))
            << Tarvik::GetLastFailure();
        // The reference is the expected image, so its transparent pixels are the ones whose colour
        // is not compared.
        ExpectSameImage(reference, bitmap, c.tolerance);
    }
}

// Every bad bitmap of the suite either loads or is refused with a reason, the image untouched.
TEST(LoadImageFile, SurvivesTheBadBitmapsOfTheSuite)
{
    if (!TestSupport::SuitePresent()) GTEST_SKIP() << "BMP suite not found at " TARVIK_TESTDATA_DIR;
    for (const char* name : {"badbitcount", "badbitssize", "baddens1", "baddens2", "badfilesize",
                             "badheadersize", "badpalettesize", "badplanes", "badrle", "badrle4",
                             "badrle4bis", "badrle4ter", "badrlebis", "badrleter", "badwidth",
                             "pal8badindex", "reallybig", "rgb16-880", "rletopdown", "shortfile"}) {
        SCOPED_TRACE(name);
        TGLImage image = Sentinel();
        Tarvik::ClearLastFailure();
        const std::string path = TestSupport::SuiteFile(std::string("b/") + name + ".bmp");
        // Loading a bad file is allowed, but the result must then be consistent: exactly width ×
        // height × 4 bytes.
        if (Tarvik::LoadImageFile(path.c_str(), image)) {
            EXPECT_EQ(std::size_t(image.Width) * std::size_t(image.Height) * 4, image.RGBA.size());
            continue;
        }
        // A refusal must name the file, followed by ": ", and must leave the sentinel as it was.
        EXPECT_NE(std::string::npos, std::string(Tarvik::GetLastFailure()).find(path + ": "))
            << Tarvik::GetLastFailure();
        EXPECT_EQ(3, image.Width);
        EXPECT_EQ(Sentinel().RGBA, image.RGBA);
    }
}

// The vector is taken by value, so the caller's bytes are unchanged.
Bytes Cut(Bytes bytes, std::size_t length)
{
    bytes.resize(length);
    return bytes;
}

// A valid 6 x 4 RGBA 8-bit file that the other cases cut or alter.
Bytes GoodPng() { return PngBytes(MakeCase("good", 6, 4, 8, 6).image); }

// A 2 x 2 grey file with the given zlib stream as its image data.
Bytes GreyWithData(const Bytes& zlib)
{
    // A 2 x 2 8-bit grey image needs 2 rows of 1 filter byte plus 2 samples, 6 bytes in all. The
    // cases below give that stream one byte too few, a bad checksum or far too many bytes.
    return PngFromChunks({PngChunk("IHDR", IhdrData(2, 2, 8, 0)), PngChunk("IDAT", zlib),
                          PngChunk("IEND", {})});
}

TEST(LoadImageFile, RefusesBadFilesWithAReasonAndTheImageUnchanged)
{
    struct Case {
        std::string name;
        std::function<Bytes()> make;
        std::string reason;
    };
    // Each row is filter byte 0 (none) followed by its two samples: 0, 1, 2 and then 0, 3, 4.
    const Bytes rows = {0, 1, 2, 0, 3, 4};
    // Each case breaks the file one way. Dropping the last 20 bytes runs past the end. Flipping a
    // bit in the last byte spoils the zlib stream's closing Adler-32 checksum. Rows one byte
    // short, or far longer than 6 bytes, are refused. An index of 3 points past a 3-entry palette.
    // A width of 16385 is too wide. A BMP signature followed by three bytes is cut short. The
    // reason text named with each case must appear in the failure.
    const std::vector<Case> cases = {
        {"empty.png", [] { return Bytes(); }, "empty"},
        {"text.png", [] { return Bytes{'h', 'e', 'l', 'l', 'o'}; }, "not a PNG or BMP"},
        {"cut.png", [] { return Cut(GoodPng(), GoodPng().size() - 20); }, "past the end"},
        {"wrong-adler.png", [&] { Bytes z = TestSupport::ZlibStored(rows); z.back() ^= 0x10; return GreyWithData(z); }, "Adler-32"},
        {"short-rows.png", [&] { return GreyWithData(TestSupport::ZlibStored(Bytes(rows.begin(), rows.end() - 1))); }, "short of the 6"},
        {"past-rows.png", [] { return GreyWithData(TestSupport::ZlibOfZeros(4096)); }, "inflates past the rows"},
        {"palette-index-past-end.png", [&] {
             // PLTE holds 9 bytes, only three entries, so the sample 3 in the second row has no
             // colour to take.
             return PngFromChunks({PngChunk("IHDR", IhdrData(2, 2, 8, 3)), PngChunk("PLTE", Bytes(3 * 3, 9)),
                                   PngChunk("IDAT", TestSupport::ZlibStored({0, 0, 1, 0, 2, 3})), PngChunk("IEND", {})});
         }, "palette entry 3"},
        {"too-wide.png", [] { return PngFromChunks({PngChunk("IHDR", IhdrData(16385, 1, 8, 0)), PngChunk("IEND", {})}); }, "a side"},
        {"cut.bmp", [] { return Bytes{'B', 'M', 1, 2, 3}; }, "cut.bmp: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TestSupport::WriteFileBytes(c.name, c.make()));
        TGLImage image = Sentinel();
        Tarvik::ClearLastFailure();
        EXPECT_FALSE(Tarvik::LoadImageFile(c.name.c_str(), image));
        const std::string failure = Tarvik::GetLastFailure();
        // The failure must begin with the file name and ": ", not merely contain them.
        EXPECT_EQ(0u, failure.find(c.name + ": ")) << failure;
        EXPECT_NE(std::string::npos, failure.find(c.reason)) << failure;
        EXPECT_EQ(3, image.Width);
        EXPECT_EQ(Sentinel().RGBA, image.RGBA);
    }
    TGLImage image;
    EXPECT_FALSE(Tarvik::LoadImageFile("no-such-file.png", image));
    EXPECT_NE(std::string::npos, std::string(Tarvik::GetLastFailure()).find("cannot be opened"));
    // A null path must also be refused, with some failure text recorded.
    EXPECT_FALSE(Tarvik::LoadImageFile(nullptr, image));
    EXPECT_STRNE("", Tarvik::GetLastFailure());
}

// A file that is one thing while it is checked and another once decoding starts (the decoder
// reads offset 0 a second time): the changed bytes are still handled safely.
class ChangingSource : public Tarvik::PngSource {
public:
    // Size always reports the first version's length, so the size check before decoding passes
    // even when the later bytes are shorter.
    ChangingSource(Bytes before, Bytes after) : before_(std::move(before)), after_(std::move(after)) {}
    std::uint64_t Size() const override { return before_.size(); }
    bool ReadAt(std::uint64_t offset, std::uint8_t* to, std::size_t length) override
    {
        // The counter moves only on reads at offset 0, because && stops before it otherwise. From
        // the second such read onward every read is served from after_.
        if (offset == 0 && ++startsSeen_ > 1) changed_ = true;
        const Bytes& bytes = changed_ ? after_ : before_;
        // The bounds are checked without adding offset and length together, so a huge request
        // can't wrap around. A read that runs past the served bytes fails, as it does for the
        // shortened version.
        if (offset > bytes.size() || length > bytes.size() - offset) return false;
        std::memcpy(to, bytes.data() + offset, length);
        return true;
    }

private:
    Bytes before_, after_;
    int startsSeen_ = 0;
    bool changed_ = false;
};

// The good file with an ancillary chunk before IEND whose type becomes `type` afterwards.
Bytes WithChunkTyped(const char type[4])
{
    Bytes file = GoodPng();
    // A PNG ends with the 12-byte IEND chunk (length, type, CRC). It is set aside so the new chunk
    // can go in front of it.
    const Bytes end(file.end() - 12, file.end());
    file.resize(file.size() - 12);
    Bytes chunk = PngChunk("teXt", {1, 2, 3});
    // The type is replaced after PngChunk computed the CRC over "teXt", so any other type also
    // leaves the chunk's CRC wrong.
    std::memcpy(&chunk[4], type, 4);
    file.insert(file.end(), chunk.begin(), chunk.end());
    file.insert(file.end(), end.begin(), end.end());
    return file;
}

TEST(PngDecoding, FilesThatChangeWhileDecodedGivePrintableReasons)
{
    struct Case {
        const char* what;
        Bytes after;
        const char* reason;
    };
    // Every byte here is outside the printable range, so the expected reason shows the type as
    // four question marks.
    const char rawType[4] = {'\x01', '\x9B', '\n', '\x7F'}; // a critical chunk, in raw bytes
    const std::vector<Case> cases = {
        {"a chunk type of raw bytes", WithChunkTyped(rawType), "cannot be decoded (???? "},
        {"shorter", Cut(GoodPng(), 40), "changed or cannot be read"},
        {"image data zeroed", [] { Bytes b = WithChunkTyped("teXt"); std::fill(b.begin() + 41, b.begin() + 60, 0); return b; }(), "cannot be decoded"},
    };
    const Tarvik::PngLimits limits = {16384, std::int64_t(1) << 28};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both decoders run, each with a new source, so the switch happens again for each one.
        for (bool rgba : {false, true}) {
            ChangingSource source(WithChunkTyped("teXt"), c.after);
            Tarvik::PngHeader header;
            // The outputs start as {7} so that a failed decode can be seen to leave them
            // untouched.
            std::vector<std::uint16_t> samples = {7};
            Bytes pixels = {7};
            Tarvik::ClearLastFailure();
            EXPECT_FALSE(rgba ? Tarvik::DecodePngRgba8("changing.png", source, limits, header, pixels)
                              : Tarvik::DecodePngFirstChannel("changing.png", source, limits, header, samples));
            const std::string failure = Tarvik::GetLastFailure();
            EXPECT_EQ(0u, failure.find("changing.png: ")) << failure;
            EXPECT_NE(std::string::npos, failure.find(c.reason)) << failure;
            // Each character must be printable ASCII, so raw bytes taken from the file never reach
            // the message.
            for (char ch : failure) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << int(static_cast<unsigned char>(ch));
            EXPECT_EQ(Bytes{7}, pixels);
            EXPECT_EQ(std::vector<std::uint16_t>{7}, samples);
        }
    }
}

// ---------------------------------------------------------------- textures

class ImageTexture : public TestSupport::TextureFixture {};

TGLImage PatternImage(int width, int height)
{
    TGLImage image;
    image.Width = width;
    image.Height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The bytes are pushed in row order, four channels per pixel, each an 8-bit Pattern
            // value.
            for (int k = 0; k < 4; ++k) image.RGBA.push_back(std::uint8_t(Pattern(x, y, k, 8)));
        }
    }
    return image;
}

TEST_F(ImageTexture, UploadsThePixelsWithLinearFiltering)
{
    const TGLImage image = PatternImage(7, 5);
    // Errors left by earlier calls are cleared, so the check at the end sees only those raised by
    // this upload.
    DiscardGLErrors();
    const GLuint texture = Tarvik::GenTextureFromImage(image, false);
    ASSERT_NE(0u, texture) << Tarvik::GetLastFailure();
    EXPECT_EQ(GLint(texture), BoundTexture());
    EXPECT_EQ(GL_LINEAR, Param(GL_TEXTURE_MIN_FILTER));
    EXPECT_EQ(GL_LINEAR, Param(GL_TEXTURE_MAG_FILTER));
    // An alpha size of 8 shows the texture was stored as 8-bit RGBA. A width of 0 at level 1 shows
    // no mipmap levels were made.
    EXPECT_EQ(8, LevelParam(0, GL_TEXTURE_ALPHA_SIZE));
    EXPECT_EQ(image.RGBA, TestSupport::ReadTextureLevel(0, GL_RGBA));
    EXPECT_EQ(0, LevelParam(1, GL_TEXTURE_WIDTH));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    glDeleteTextures(1, &texture);
}

TEST_F(ImageTexture, BuildsTheWholeMipmapChainByBoxFiltering)
{
    const TGLImage image = PatternImage(6, 3);
    const GLuint texture = Tarvik::GenTextureFromImage(image, true);
    ASSERT_NE(0u, texture) << Tarvik::GetLastFailure();
    EXPECT_EQ(GL_LINEAR_MIPMAP_LINEAR, Param(GL_TEXTURE_MIN_FILTER));
    EXPECT_EQ(image.RGBA, TestSupport::ReadTextureLevel(0, GL_RGBA));
    // 6 x 3, 3 x 1, 1 x 1.
    const int sizes[][2] = {{3, 1}, {1, 1}};
    for (int level = 1; level <= 2; ++level) {
        EXPECT_EQ(sizes[level - 1][0], LevelParam(level, GL_TEXTURE_WIDTH));
        EXPECT_EQ(sizes[level - 1][1], LevelParam(level, GL_TEXTURE_HEIGHT));
    }
    // Level 1 pixel (c, 0) is the rounded mean of level 0's (2c, 0), (2c + 1, 0), (2c, 1), (2c + 1, 1).
    const Bytes level1 = TestSupport::ReadTextureLevel(1, GL_RGBA);
    ASSERT_EQ(3u * 4u, level1.size());
    auto at = [&](int x, int y, int k) { return int(image.RGBA[(std::size_t(y) * 6 + std::size_t(x)) * 4 + std::size_t(k)]); };
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 4; ++k) {
            // Adding 2 before dividing by 4 rounds the mean to nearest. For example, 1 + 2 + 2 + 2
            // = 7 gives (7 + 2) / 4 = 2. Row 2 of level 0 is dropped when 3 rows halve to 1.
            const int mean = (at(2 * c, 0, k) + at(2 * c + 1, 0, k) + at(2 * c, 1, k) + at(2 * c + 1, 1, k) + 2) / 4;
            EXPECT_EQ(mean, int(level1[std::size_t(c) * 4 + std::size_t(k)])) << "column " << c << " channel " << k;
        }
    }
    // Level 2: the mean of level 1's first two pixels (its side of 1 pairs each row with itself).
    const Bytes level2 = TestSupport::ReadTextureLevel(2, GL_RGBA);
    ASSERT_EQ(4u, level2.size());
    for (int k = 0; k < 4; ++k) {
        const int a = level1[std::size_t(k)], b = level1[4 + std::size_t(k)];
        // With a height of 1, each pixel appears twice among the four, so the mean of a and b
        // becomes (2a + 2b + 2) / 4.
        EXPECT_EQ((2 * a + 2 * b + 2) / 4, int(level2[std::size_t(k)]));
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    glDeleteTextures(1, &texture);
}

TEST_F(ImageTexture, RefusesEmptyOrInconsistentImagesWithoutMakingATexture)
{
    struct Case {
        const char* what;
        TGLImage image;
        const char* reason;
    };
    TGLImage shortPixels = PatternImage(4, 4);
    shortPixels.RGBA.pop_back();
    TGLImage noPixels;
    noPixels.Width = 2;
    noPixels.Height = 2;
    TGLImage negative = PatternImage(2, 2);
    negative.Width = -2;
    GLint largest = 0;
    // The largest size is read from the context, so tooWide is exactly one texel past it.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    TGLImage tooWide;
    tooWide.Width = largest + 1;
    tooWide.Height = 1;
    // The pixel bytes match the width, so only the size limit can refuse this image.
    tooWide.RGBA.assign(std::size_t(largest + 1) * 4, 0);
    const std::vector<Case> cases = {
        {"empty", TGLImage(), "is empty"},
        {"negative width", negative, "is empty"},
        {"one byte short", shortPixels, "63 bytes of pixels for 4 x 4 pixels, 64 expected"},
        {"no pixels", noPixels, "0 bytes of pixels"},
        {"wider than textures may be", tooWide, "a side textures may have"},
    };
    GLuint before = 0;
    glGenTextures(1, &before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool mipmaps : {false, true}) {
            Tarvik::ClearLastFailure();
            // Every case is tried with and without mipmaps. Each must return 0, record the
            // expected reason and leave no texture bound.
            EXPECT_EQ(0u, Tarvik::GenTextureFromImage(c.image, mipmaps));
            EXPECT_NE(std::string::npos, std::string(Tarvik::GetLastFailure()).find(c.reason))
                << Tarvik::GetLastFailure();
            EXPECT_EQ(0, BoundTexture());
        }
    }
    // No name was taken: the next one follows the one made before the refusals.
    GLuint after = 0;
    glGenTextures(1, &after);
    EXPECT_EQ(before + 1, after);
    glDeleteTextures(1, &before);
    glDeleteTextures(1, &after);
}

// A file read and uploaded gives back, texel for texel, the pixels the file holds.
TEST_F(ImageTexture, LoadedFilesUploadAsTheyRead)
{
    // An interlaced 4-bit palette file with partial alpha takes the loader's longest path before
    // the upload.
    const PngCase c = MakeCase("texture.png", 10, 6, 8, 3, true, Key::Transparency);
    ASSERT_TRUE(TestSupport::WriteFileBytes(c.name, PngBytes(c.image)));
    TGLImage image;
    ASSERT_TRUE(Tarvik::LoadImageFile(c.name.c_str(), image)) << Tarvik::GetLastFailure();
    const GLuint texture = Tarvik::GenTextureFromImage(image, false);
    ASSERT_NE(0u, texture) << Tarvik::GetLastFailure();
    // The loaded rows, bottom first, are uploaded as they are, so level 0 reads back byte for byte
    // as the expected image.
    EXPECT_EQ(c.expected.RGBA, TestSupport::ReadTextureLevel(0, GL_RGBA));
    glDeleteTextures(1, &texture);
}

} // namespace
