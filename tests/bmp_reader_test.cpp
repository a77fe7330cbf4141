// The BMP reader on its own, as plain functions on byte buffers: the table of hostile files,
// run-length decoding, pixel formats and header variants, the failure reasons, and the shared
// BMP suite.
#include "support/bmp_writer.h"
#include "support/hostile_bitmaps.h"

#include "bmp_reader.h"
#include "failure_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace Tarvik;
using TestSupport::BmpBytes;
using TestSupport::BmpImage;
using TestSupport::Poke16;
using TestSupport::Poke32;
using TestSupport::SolidBmp;

namespace {

// A file read through the reader: its layout and its rows, bottom row first.
struct Decoded {
    // Set only when both the layout read and the row decode succeed; when the layout read fails,
    // rows stays empty and layout is not to be relied on.
    bool ok = false;
    BmpLayout layout;
    std::vector<std::uint8_t> rows;

    // Turns a top-based row into the bottom-first row index BmpPixelColour takes. With Height 3,
    // yFromTop 0 reads row 2 and yFromTop 2 reads row 0.
    std::uint32_t Colour(int x, int yFromTop) const
    {
        return BmpPixelColour(layout, rows.data(), x, layout.Height - 1 - yFromTop);
    }
};

// Runs the two reader stages in order: first the layout from the whole buffer, then the rows from
// PixelOffset on, into a buffer sized by BmpRowBytes. The name goes to both calls, so failure
// reasons begin with it; the hostile-file test checks that with the default "case.bmp".
Decoded Decode(const std::vector<std::uint8_t>& bytes, const char* name = "case.bmp")
{
    Decoded d;
    // The buffer length is passed for both size arguments. A layout failure returns here with ok
    // still false and no rows.
    if (!ReadBmpLayout(name, bytes.data(), bytes.size(), bytes.size(), d.layout)) return d;
    d.rows.resize(std::size_t(BmpRowBytes(d.layout)));
    const std::size_t offset = std::size_t(d.layout.PixelOffset);
    // Only the bytes from PixelOffset to the end of the buffer are handed over as pixel data.
    d.ok = DecodeBmpRows(name, d.layout, bytes.data() + offset, bytes.size() - offset,
                         d.rows.data());
    return d;
}

// Every pixel of two decoded pictures, compared within `tolerance` per channel.
void ExpectSamePicture(const Decoded& a, const Decoded& b, int tolerance = 0)
{
    // ASSERT rather than EXPECT, so pictures of different sizes stop here instead of being read
    // past the smaller one's rows.
    ASSERT_EQ(a.layout.Width, b.layout.Width);
    ASSERT_EQ(a.layout.Height, b.layout.Height);
    int differences = 0;
    for (int y = 0; y < a.layout.Height; ++y) {
        for (int x = 0; x < a.layout.Width; ++x) {
            const std::uint32_t p = a.Colour(x, y), q = b.Colour(x, y);
            // Shifts 0, 8 and 16 take blue, green and red out of a 0xRRGGBB colour. Any byte above
            // them is not compared.
            for (int shift : {0, 8, 16}) {
                const int d = int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF);
                // The count only rises for a channel beyond tolerance, and only the first five
                // such channels are reported. A wholly different picture therefore gives five
                // failures rather than thousands.
                if (std::abs(d) > tolerance && differences++ < 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") from the top: " << std::hex
                                  << p << " against " << q;
                }
            }
        }
    }
}

// Each entry of the shared hostile table must take one of two paths. Either it fails with a reason
// that starts with the file name and contains the entry's expected words, or it loads and matches
// its twin, a well-formed file of the picture it should decode to.
TEST(BmpReaderTest, HostileFilesAreRefusedWithTheirReasonOrDecodeLikeTheirTwin)
{
    for (const TestSupport::HostileBitmap& c : TestSupport::HostileBitmaps()) {
        SCOPED_TRACE(c.name);
        // Cleared first so that a reason left by an earlier case cannot pass the checks below.
        ClearLastFailure();
        const Decoded d = Decode(c.bytes);
        EXPECT_EQ(d.ok, c.palettePathLoads);
        if (!c.palettePathLoads) {
            const std::string reason = GetLastFailure();
            // rfind from position 0 can only match at the start, so this checks that the reason is
            // prefixed with the name given to Decode.
            EXPECT_EQ(reason.rfind("case.bmp: ", 0), 0u) << reason;
            EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
            // Rejects a reason that is the prefix alone.
            EXPECT_GT(reason.size(), std::string("case.bmp: ").size());
        } else if (d.ok) {
            // Reached only when the load was expected and succeeded; a failed expected load is
            // already reported above and has no rows to compare.
            const Decoded twin = Decode(c.twin);
            ASSERT_TRUE(twin.ok);
            ExpectSamePicture(d, twin);
        }
    }
}

// ---------------------------------------------------------------- run-length data

const std::vector<std::uint32_t> SIXTEEN_GREYS = [] {
    std::vector<std::uint32_t> table;
    // Index i gets all three channels equal to i * 0x11, so index 5 gives 0x555555 and any colour
    // maps straight back to its index.
    for (std::uint32_t i = 0; i < 16; ++i) table.push_back(i * 0x111111);
    return table;
}();

// The colour-table indices of a decoded picture, one string of hex digits a row, top row first.
std::vector<std::string> IndexRows(const Decoded& d)
{
    std::vector<std::string> rows;
    for (int y = 0; y < d.layout.Height; ++y) {
        std::string row;
        for (int x = 0; x < d.layout.Width; ++x) {
            // Reverses SIXTEEN_GREYS through the blue channel: 0x55 / 0x11 gives 5, printed as
            // '5'. This only means something for pictures decoded with that table.
            row += "0123456789abcdef"[(d.Colour(x, y) & 0xFF) / 0x11];
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(BmpReaderTest, RunLengthDataDecodesEveryCommandAndNeverWritesOutsideThePicture)
{
    // Each data list holds raw RLE commands, read from the bottom row up, while rows lists the top
    // row first. In the first case, 2,1 then 3,2 write "11222" on the bottom row, 0,0 ends that
    // line, 5,3 fills the top row with 3s and 0,1 ends the picture. In the second case, 0,2,2,1
    // moves 2 right and 1 up from x 1, so the run 1,5 lands at x 3 of the middle row.
    const struct {
        const char* name;
        int bits, width, height;
        std::vector<std::uint8_t> data;
        std::vector<std::string> rows; // top row first
    } cases[] = {
        {"RLE8 runs and end of line", 8, 5, 2, {2, 1, 3, 2, 0, 0, 5, 3, 0, 1}, {"33333", "11222"}},
        {"RLE8 move right and up", 8, 4, 3, {1, 4, 0, 2, 2, 1, 1, 5, 0, 1},
         {"0000", "0005", "4000"}},
        {"RLE8 literal of odd length, padded", 8, 4, 2, {0, 3, 1, 2, 3, 0, 1, 9, 0, 0, 2, 7},
         {"7700", "1239"}},
        {"RLE4 runs alternate their two colours", 4, 5, 1, {5, 0x12, 0, 1}, {"12121"}},
        {"RLE4 literal of 3 pixels in 2 bytes", 4, 4, 1, {0, 3, 0xAB, 0xC0, 1, 0xD0}, {"abcd"}},
        {"runs past the right edge are cut", 8, 3, 2, {200, 6, 0, 0, 2, 1}, {"110", "666"}},
        {"literal past the right edge is cut", 8, 2, 1, {0, 4, 1, 2, 3, 4}, {"12"}},
        {"a move above the top ends the picture", 8, 2, 2, {0, 2, 0, 9, 2, 5}, {"00", "00"}},
        {"rows past the top end the picture", 8, 1, 2, {1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0},
         {"2", "1"}},
        {"data ends inside a literal", 8, 4, 1, {0, 4, 1, 2}, {"1200"}},
        {"data ends inside a move", 8, 3, 1, {1, 1, 0, 2, 1}, {"100"}},
        {"data ends after one byte", 8, 3, 1, {1}, {"000"}},
        {"end of picture stops early", 8, 3, 2, {3, 1, 0, 1, 3, 2}, {"000", "111"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built with the sixteen greys so that IndexRows can read the indices back.
        const Decoded d = Decode(TestSupport::RleBmpBytes(c.width, c.height, c.bits,
                                                          SIXTEEN_GREYS, c.data));
        // Every case must load, including data that runs off the edges or stops mid-command. Runs
        // are cut rather than wrapped: 200,6 on a 3-wide picture fills only the bottom row.
        ASSERT_TRUE(d.ok) << GetLastFailure();
        EXPECT_EQ(IndexRows(d), c.rows);
    }
}

// ---------------------------------------------------------------- pixel formats and headers

// A 2 x 1 file of 16- or 32-bit words, with colour masks when `masks` is not empty.
std::vector<std::uint8_t> WordsFile(int bits, std::vector<std::uint32_t> masks,
                                    std::vector<std::uint32_t> words)
{
    // Only the headers of this 32-bit file are kept. Bits, compression, masks, pixel offset and
    // pixel words are then written by hand.
    BmpImage image = SolidBmp(2, 1, 0);
    image.bitsPerPixel = 32;
    std::vector<std::uint8_t> bytes = BmpBytes(image);
    // Keeps the 14-byte file header and the 40-byte info header and drops the pixel data.
    bytes.resize(54);
    // Offset 28 is the bits-per-pixel field and offset 30 the compression field, where 3 marks
    // colour masks and 0 the default layout.
    Poke16(bytes, 28, std::uint32_t(bits));
    Poke32(bytes, 30, masks.empty() ? 0 : 3);
    for (std::uint32_t mask : masks) {
        bytes.resize(bytes.size() + 4);
        Poke32(bytes, bytes.size() - 4, mask);
    }
    // The pixel offset at 10 points just past the headers and any masks: 54 without masks, 66 with
    // three.
    Poke32(bytes, 10, std::uint32_t(bytes.size()));
    // The words start at an offset of 2 mod 4 (54 or 66), so padding up to 2 mod 4 makes the row
    // length a multiple of 4. The two-pixel rows here are already 4 or 8 bytes.
    for (std::uint32_t word : words) {
        bytes.resize(bytes.size() + bits / 8);
        if (bits == 16) Poke16(bytes, bytes.size() - 2, word);
        else Poke32(bytes, bytes.size() - 4, word);
    }
    while (bytes.size() % 4 != 2) bytes.push_back(0); // rows padded to 4 bytes
    return bytes;
}

// The expected colours are each field scaled to 0..255 and rounded to nearest. Under 5-6-5, 0x8410
// has red 16 of 31, giving 0x84, and green 32 of 63, giving 0x82. Under a 10-bit mask, 0x200 is
// 512 of 1023, giving 0x80. The plain 32-bit case also shows that the top byte 0xFF is dropped.
TEST(BmpReaderTest, EveryPixelFormatGivesItsColours)
{
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint32_t left, right; // 0xRRGGBB
    } cases[] = {
        {"16 bits, 5-5-5", WordsFile(16, {}, {0x7C00, 0x03FF}), 0xFF0000, 0x00FFFF},
        {"16 bits, 5-6-5 masks", WordsFile(16, {0xF800, 0x07E0, 0x001F}, {0x07E0, 0x8410}),
         0x00FF00, 0x848284},
        {"16 bits, 4-4-4 masks", WordsFile(16, {0x0F00, 0x00F0, 0x000F}, {0x0F00, 0x0081}),
         0xFF0000, 0x008811},
        {"32 bits, plain", WordsFile(32, {}, {0xFF123456, 0x00ABCDEF}), 0x123456, 0xABCDEF},
        {"32 bits, masks red low", WordsFile(32, {0xFF, 0xFF00, 0xFF0000}, {0x563412, 0xEFCDAB}),
         0x123456, 0xABCDEF},
        {"32 bits, 10-bit masks", WordsFile(32, {0x3FF00000, 0xFFC00, 0x3FF}, {0x3FF00000, 0x200}),
         0xFF0000, 0x000080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = Decode(c.bytes);
        ASSERT_TRUE(d.ok) << GetLastFailure();
        EXPECT_EQ(d.Colour(0, 0), c.left) << std::hex << d.Colour(0, 0);
        EXPECT_EQ(d.Colour(1, 0), c.right) << std::hex << d.Colour(1, 0);
    }
}

// Row 0 alternates indices 0 and 1 across nine pixels, so at 1 and 4 bits the row spans more than
// one byte. Index 2 lies beyond the two-entry table and must read as 0.
TEST(BmpReaderTest, IndexedPixelsTakeTheirTableColoursAndIndicesPastItAreBlack)
{
    for (int bits : {1, 4, 8}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        BmpImage image = SolidBmp(9, 2, 0);
        image.bitsPerPixel = bits;
        image.colourTable = {0x112233, 0x445566};
        for (int x = 0; x < 9; ++x) image.At(x, 0) = std::uint32_t(x % 2);
        // A 1-bit pixel can only hold 0 or 1, so the out-of-table index is tried at 4 and 8 bits
        // only.
        if (bits > 1) image.At(8, 1) = 2; // past the two-entry table
        const Decoded d = Decode(BmpBytes(image));
        ASSERT_TRUE(d.ok) << GetLastFailure();
        // The table keeps the two entries written, not 2^bits.
        EXPECT_EQ(d.layout.ColourCount, 2u);
        for (int x = 0; x < 9; ++x) EXPECT_EQ(d.Colour(x, 0), x % 2 ? 0x445566u : 0x112233u);
        // The rest of row 1 keeps the SolidBmp fill of index 0.
        EXPECT_EQ(d.Colour(0, 1), 0x112233u);
        if (bits > 1) {
            EXPECT_EQ(d.Colour(8, 1), 0u);
        }
    }
}

// The 24-bit picture with another info header: the old 12-byte one (3-byte colours, 16-bit
// sizes) or a longer one padded with zeros.
std::vector<std::uint8_t> WithInfoSize(const BmpImage& image, std::uint32_t size)
{
    // Rebuilds the file around the 54 header bytes BmpBytes writes. The table and the pixel bytes
    // are copied over from the plain file after the new header.
    const std::vector<std::uint8_t> plain = BmpBytes(image);
    std::vector<std::uint8_t> bytes(plain.begin(), plain.begin() + 54);
    if (size == 12) {
        // The old header ends at 14 + 12 = 26 bytes. Its size is written as 32 bits, and width,
        // height, planes and bits as 16 bits, over the first fields of the 40-byte header.
        bytes.resize(26);
        Poke32(bytes, 14, 12);
        Poke16(bytes, 18, std::uint32_t(image.width));
        Poke16(bytes, 20, std::uint32_t(image.height));
        Poke16(bytes, 22, 1);
        Poke16(bytes, 24, std::uint32_t(image.bitsPerPixel));
        // Each 4-byte table entry of the plain file loses its fourth byte to become a 3-byte
        // entry.
        for (std::size_t i = 0; i < image.colourTable.size(); ++i) {
            for (int k = 0; k < 3; ++k) bytes.push_back(plain[54 + 4 * i + k]);
        }
    } else {
        // Sizes above 40 extend the header with zero bytes after the 40 written ones; a size of 40
        // leaves it unchanged.
        bytes.resize(14 + size);
        Poke32(bytes, 14, size);
        bytes.insert(bytes.end(), plain.begin() + 54,
                     plain.begin() + 54 + std::ptrdiff_t(image.colourTable.size() * 4));
    }
    // The pixel offset is set only once the header and table are in place, so it follows whichever
    // table size was used.
    Poke32(bytes, 10, std::uint32_t(bytes.size()));
    // In the plain file the pixels start after 54 header bytes and a table of 4-byte entries.
    const std::size_t pixels = 54 + image.colourTable.size() * 4;
    bytes.insert(bytes.end(), plain.begin() + std::ptrdiff_t(pixels), plain.end());
    return bytes;
}

// An indexed picture and a direct picture are each read once as BmpBytes writes them, then again
// under each header size. Every version must match that reference pixel for pixel.
TEST(BmpReaderTest, EveryInfoHeaderSizeReadsTheSamePicture)
{
    BmpImage indexed = SolidBmp(5, 3, 0);
    indexed.bitsPerPixel = 4; // the old header's table always has 2^bits entries
    indexed.colourTable = SIXTEEN_GREYS;
    // Indices 0 to 14 fill all 15 pixels of the 5 x 3 picture.
    for (int i = 0; i < 15; ++i) indexed.pixels[std::size_t(i)] = std::uint32_t(i);
    BmpImage direct = SolidBmp(5, 3, 0x123456);
    // One pixel differs, so a flipped or shifted picture would not match the reference.
    direct.At(4, 0) = 0xABCDEF;
    for (const BmpImage& image : {indexed, direct}) {
        const Decoded reference = Decode(BmpBytes(image));
        ASSERT_TRUE(reference.ok);
        for (std::uint32_t size : {12u, 40u, 52u, 56u, 108u, 124u}) {
            SCOPED_TRACE(std::to_string(image.bitsPerPixel) + " bits, info header of " +
                         std::to_string(size) + " bytes");
            const Decoded d = Decode(WithInfoSize(image, size));
            ASSERT_TRUE(d.ok) << GetLastFailure();
            ExpectSamePicture(d, reference);
        }
    }
}

// ---------------------------------------------------------------- failure reasons

std::vector<std::string> g_hookReasons;

// Copies each reason into g_hookReasons so the test can check which reasons reached the hook and
// in what order.
void RecordReason(const char* reason) { g_hookReasons.push_back(reason); }

TEST(FailureReportTest, TheLastReasonIsKeptUntilClearedAndEachOneReachesTheHook)
{
    ClearLastFailure();
    EXPECT_STREQ(GetLastFailure(), "");
    // ReportFailure returns false and formats printf-style, so "%s: %d" with "first" and 1 gives
    // "first: 1".
    EXPECT_FALSE(ReportFailure("%s: %d", "first", 1));
    EXPECT_STREQ(GetLastFailure(), "first: 1");

    g_hookReasons.clear();
    // SetFailureHook returns the hook it replaces. It is restored below, and that call must hand
    // back RecordReason.
    const TVKFailureHook before = SetFailureHook(RecordReason);
    // Eighteen bytes that start with 'X', 'Y' instead of a BMP signature.
    std::vector<std::uint8_t> notBmp = {'X', 'Y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    BmpLayout layout;
    EXPECT_FALSE(ReadBmpLayout("odd.bmp", notBmp.data(), notBmp.size(), notBmp.size(), layout));
    EXPECT_FALSE(ReportFailure("second"));
    EXPECT_EQ(SetFailureHook(before), RecordReason);
    // The reader's own failure and the direct report reach the hook in order, and the reader's
    // reason is prefixed with the name passed to it.
    EXPECT_EQ(g_hookReasons, (std::vector<std::string>{"odd.bmp: not a BMP file", "second"}));
    EXPECT_STREQ(GetLastFailure(), "second");

    // Successful calls leave the reason alone; without a hook nothing is called.
    EXPECT_TRUE(Decode(BmpBytes(SolidBmp(2, 2, 1))).ok);
    EXPECT_STREQ(GetLastFailure(), "second");
    EXPECT_FALSE(ReportFailure("third"));
    EXPECT_EQ(g_hookReasons.size(), 2u);

    // A long reason is cut to the capacity, never overflowing it.
    const std::string longName(FAILURE_TEXT_CAPACITY * 2, 'n');
    // A reason twice the capacity keeps exactly its first FAILURE_TEXT_CAPACITY - 1 characters.
    EXPECT_FALSE(ReportFailure("%s", longName.c_str()));
    EXPECT_EQ(std::string(GetLastFailure()), longName.substr(0, FAILURE_TEXT_CAPACITY - 1));
    // Cleared at the end so the stored reason does not carry into later tests.
    ClearLastFailure();
    EXPECT_STREQ(GetLastFailure(), "");
}

// ---------------------------------------------------------------- the shared BMP suite

Decoded DecodeSuiteFile(const std::string& relative)
{
    // The relative path is passed as the name, so reasons begin with it. The string outlives the
    // Decode call that uses its c_str.
    return Decode(TestSupport::ReadFileBytes(TestSupport::SuiteFile(relative)),
                  relative.c_str());
}

// Each good file must load with its listed size. Files marked sameAs must match that file within
// the tolerance, which is 8 per channel for the 16-bit formats whose channels have fewer bits.
TEST(BmpReaderSuiteTest, GoodFilesDecodeWithTheirSizeAndTheSamePictureInEveryFormat)
{
    if (!TestSupport::SuitePresent()) GTEST_SKIP() << "the BMP suite is not present";
    const struct {
        const char* file;
        int width, height;
        const char* sameAs; // a file of the same picture, or nullptr
        int tolerance;      // per channel, for formats with fewer bits
    } cases[] = {
        {"g/pal1.bmp", 127, 64, nullptr, 0},      {"g/pal1bg.bmp", 127, 64, nullptr, 0},
        {"g/pal1wb.bmp", 127, 64, nullptr, 0},    {"g/pal4.bmp", 127, 64, nullptr, 0},
        {"g/pal4gs.bmp", 127, 64, nullptr, 0},    {"g/pal4rle.bmp", 127, 64, "g/pal4.bmp", 0},
        {"g/pal8.bmp", 127, 64, nullptr, 0},      {"g/pal8-0.bmp", 127, 64, "g/pal8.bmp", 0},
        {"g/pal8gs.bmp", 127, 64, nullptr, 0},    {"g/pal8nonsquare.bmp", 127, 32, nullptr, 0},
        {"g/pal8os2.bmp", 127, 64, "g/pal8.bmp", 0},
        {"g/pal8rle.bmp", 127, 64, "g/pal8.bmp", 0},
        {"g/pal8topdown.bmp", 127, 64, "g/pal8.bmp", 0},
        {"g/pal8v4.bmp", 127, 64, "g/pal8.bmp", 0}, {"g/pal8v5.bmp", 127, 64, "g/pal8.bmp", 0},
        {"g/pal8w124.bmp", 124, 61, nullptr, 0},  {"g/pal8w125.bmp", 125, 62, nullptr, 0},
        {"g/pal8w126.bmp", 126, 63, nullptr, 0},
        {"g/rgb16-565.bmp", 127, 64, "g/rgb24.bmp", 8},
        {"g/rgb16-565pal.bmp", 127, 64, "g/rgb24.bmp", 8},
        {"g/rgb16.bmp", 127, 64, "g/rgb24.bmp", 8},
        {"g/rgb16bfdef.bmp", 127, 64, "g/rgb24.bmp", 8},
        {"g/rgb24.bmp", 127, 64, nullptr, 0},     {"g/rgb24pal.bmp", 127, 64, "g/rgb24.bmp", 0},
        {"g/rgb32.bmp", 127, 64, "g/rgb24.bmp", 0}, {"g/rgb32bf.bmp", 127, 64, "g/rgb24.bmp", 0},
        {"g/rgb32bfdef.bmp", 127, 64, "g/rgb24.bmp", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Decoded d = DecodeSuiteFile(c.file);
        ASSERT_TRUE(d.ok) << GetLastFailure();
        EXPECT_EQ(d.layout.Width, c.width);
        EXPECT_EQ(d.layout.Height, c.height);
        if (c.sameAs) ExpectSamePicture(d, DecodeSuiteFile(c.sameAs), c.tolerance);
    }
    // The picture they all share, pixel by pixel against the tests' own 24-bit reader.
    TestSupport::RgbPicture independent;
    // rgb24.bmp, which the sameAs comparisons above lean on, is also checked against a reader
    // inside the tests, so it is not judged by this reader alone.
    ASSERT_TRUE(TestSupport::ReadBmp24(TestSupport::SuiteFile("g/rgb24.bmp"), independent));
    const Decoded rgb24 = DecodeSuiteFile("g/rgb24.bmp");
    int differences = 0;
    for (int y = 0; y < independent.height; ++y) {
        for (int x = 0; x < independent.width; ++x) {
            const std::uint8_t* p = independent.At(x, y); // row 0 the bottom row
            // At gives red, green and blue in that order, packed here as 0xRRGGBB.
            const std::uint32_t expected = std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
            // Both sides index rows from the bottom, so BmpPixelColour is called directly rather
            // than through Colour.
            const std::uint32_t got = BmpPixelColour(rgb24.layout, rgb24.rows.data(), x, y);
            if (got != expected) ++differences;
        }
    }
    // Counted rather than asserted per pixel, so a mismatch gives one failure that states how many
    // pixels differ.
    EXPECT_EQ(differences, 0);
}

// A file with a reason must fail with those words in its failure text. A file without one may
// load, but if it fails it must still leave a non-empty reason.
TEST(BmpReaderSuiteTest, BadFilesAreRefusedWithAReasonOrDecodeWithoutHarm)
{
    if (!TestSupport::SuitePresent()) GTEST_SKIP() << "the BMP suite is not present";
    const struct {
        const char* file;
        const char* reason; // nullptr: may decode (damage the reader survives)
    } cases[] = {
        {"b/badbitcount.bmp", "bits a pixel"},      {"b/badbitssize.bmp", nullptr},
        {"b/baddens1.bmp", nullptr},                {"b/baddens2.bmp", nullptr},
        {"b/badfilesize.bmp", nullptr},             {"b/badheadersize.bmp", "info header"},
        {"b/badpalettesize.bmp", "colour table"},  {"b/badplanes.bmp", "planes"},
        {"b/badrle.bmp", nullptr},                  {"b/badrle4.bmp", nullptr},
        {"b/badrle4bis.bmp", nullptr},              {"b/badrle4ter.bmp", nullptr},
        {"b/badrlebis.bmp", nullptr},               {"b/badrleter.bmp", nullptr},
        {"b/badwidth.bmp", "width"},                {"b/pal8badindex.bmp", nullptr},
        {"b/reallybig.bmp", "a side"},              {"b/rgb16-880.bmp", "masks"},
        {"b/rletopdown.bmp", "top-down"},           {"b/shortfile.bmp", "pixel data ends"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Cleared so that an empty reason from this file cannot be hidden by an earlier one.
        ClearLastFailure();
        const Decoded d = DecodeSuiteFile(c.file);
        if (c.reason) {
            EXPECT_FALSE(d.ok);
            EXPECT_NE(std::string(GetLastFailure()).find(c.reason), std::string::npos)
                << GetLastFailure();
        } else if (!d.ok) {
            EXPECT_STRNE(GetLastFailure(), "");
        }
    }
}

// Files in refused must fail with a non-empty reason. Files in decoded must load at 127 x 64.
TEST(BmpReaderSuiteTest, QuestionableFilesDecodeOrAreRefusedWithAReason)
{
    if (!TestSupport::SuitePresent()) GTEST_SKIP() << "the BMP suite is not present";
    const char* refused[] = {"q/pal1huffmsb.bmp", "q/pal2.bmp", "q/pal2color.bmp",
                             "q/pal8os2v2-16.bmp", "q/pal8os2v2-sz.bmp",
                             "q/pal8os2v2.bmp", "q/rgb24jpeg.bmp", "q/rgb24png.bmp",
                             "q/rgb24rle24.bmp", "q/rgba64.bmp"};
    const char* decoded[] = {
        "q/pal1p1.bmp", "q/pal4rlecut.bmp", "q/pal4rletrns.bmp", "q/pal8offs.bmp",
        "q/pal8os2-hs.bmp", "q/pal8os2-sz.bmp", "q/pal8os2sp.bmp", "q/pal8os2v2-40sz.bmp",
        "q/pal8oversizepal.bmp",
        "q/pal8rlecut.bmp", "q/pal8rletrns.bmp", "q/rgb16-231.bmp", "q/rgb16-3103.bmp",
        "q/rgb16faketrns.bmp", "q/rgb24largepal.bmp", "q/rgb24lprof.bmp", "q/rgb24prof.bmp",
        "q/rgb24prof2.bmp", "q/rgb32-111110.bmp", "q/rgb32-7187.bmp", "q/rgb32-xbgr.bmp",
        "q/rgb32fakealpha.bmp", "q/rgb32h52.bmp", "q/rgba16-1924.bmp", "q/rgba16-4444.bmp",
        "q/rgba16-5551.bmp", "q/rgba32-1.bmp", "q/rgba32-1010102.bmp", "q/rgba32-2.bmp",
        "q/rgba32-61754.bmp", "q/rgba32-81284.bmp", "q/rgba32abf.bmp", "q/rgba32h56.bmp"};
    for (const char* file : refused) {
        SCOPED_TRACE(file);
        ClearLastFailure();
        EXPECT_FALSE(DecodeSuiteFile(file).ok);
        EXPECT_STRNE(GetLastFailure(), "");
    }
    for (const char* file : decoded) {
        SCOPED_TRACE(file);
        const Decoded d = DecodeSuiteFile(file);
        EXPECT_TRUE(d.ok) << GetLastFailure();
        EXPECT_EQ(d.layout.Width, 127);
        EXPECT_EQ(d.layout.Height, 64);
    }
    // Masks of any width give the same picture as the plain 24-bit file, within their precision.
    ExpectSamePicture(DecodeSuiteFile("q/rgb32-111110.bmp"), DecodeSuiteFile("g/rgb24.bmp"), 8);
    // Tolerance 0: this file must match rgb24.bmp exactly.
    ExpectSamePicture(DecodeSuiteFile("q/rgb32-xbgr.bmp"), DecodeSuiteFile("g/rgb24.bmp"), 0);
    // The old header's table stops where the pixel data starts.
    ExpectSamePicture(DecodeSuiteFile("q/pal8os2sp.bmp"), DecodeSuiteFile("g/pal8.bmp"), 0);
}

} // namespace
