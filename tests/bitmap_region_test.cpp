// Bitmap files with palettes, and regions cut from a bitmap's shape, checked through GDI itself:
// palette entries, region rectangles (GetRegionData) and regions built independently.
#include "support/bmp_writer.h"
#include "tarvik/tarvik.h"

#include "bitmap_region_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Tarvik;
using TestSupport::BmpImage;
using TestSupport::SolidBmp;
using TestSupport::SuiteFile;
using TestSupport::SuitePresent;
using TestSupport::WriteBmp;

namespace {

// RGB puts red in the low byte, the reverse of the file's 0xRRGGBB, but magenta has equal red and
// blue, so both constants hold the same number.
constexpr COLORREF MAGENTA = RGB(255, 0, 255);
constexpr std::uint32_t MAGENTA_PIXEL = 0xFF00FF; // as written to a file: 0xRRGGBB
// Differs from magenta in every channel by far more than any tolerance used with it here, so this
// pixel is always opaque.
constexpr std::uint32_t OPAQUE_PIXEL = 0x204060;

// GetRegionData is called first with no buffer to learn the size, then to fill the buffer. The
// nCount rectangles follow the header in Buffer, in the order GDI keeps them. An empty list comes
// back when there is no data or the second call fails.
std::vector<RECT> RegionRects(HRGN region)
{
    const DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<std::uint8_t> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (size == 0 || GetRegionData(region, size, data) != size) return {};
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    return {rects, rects + data->rdh.nCount};
}

HRGN RegionOfRects(const std::vector<RECT>& rects)
{
    // The reference starts as an empty region and grows by OR-ing in each rectangle; each piece is
    // deleted once combined. The caller must delete the result.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : rects) {
        HRGN piece = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        CombineRgn(region, region, piece, RGN_OR);
        DeleteObject(piece);
    }
    return region;
}

std::string Describe(const std::vector<RECT>& rects)
{
    std::string text;
    for (const RECT& r : rects) {
        text += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                std::to_string(r.right) + "," + std::to_string(r.bottom) + ") ";
    }
    // A list without rectangles prints as "(none)" so failure messages never end blank.
    return text.empty() ? "(none)" : text;
}

void ExpectRects(HRGN region, const std::vector<RECT>& expected)
{
    const std::vector<RECT> actual = RegionRects(region);
    // Compares the rectangles and their order, so this checks exactly how GDI split the region,
    // unlike ExpectSameRegion.
    bool same = actual.size() == expected.size();
    for (size_t i = 0; same && i < actual.size(); ++i) same = EqualRect(&actual[i], &expected[i]);
    EXPECT_TRUE(same) << "got " << Describe(actual) << "expected " << Describe(expected);
}

void ExpectSameRegion(HRGN region, const std::vector<RECT>& rects)
{
    // EqualRgn compares only the covered points, so any split of the same pixels passes.
    HRGN reference = RegionOfRects(rects);
    EXPECT_TRUE(EqualRgn(region, reference));
    DeleteObject(reference);
}

// The runs of '#' in each row of a text mask, as one-pixel-high rectangles.
std::vector<RECT> RunsOfMask(const std::vector<std::string>& rows)
{
    // Row 0 of ".##..##." gives (1,0,3,1) and (5,0,7,1), and a run reaching the end of the row
    // closes at the row's length.
    std::vector<RECT> rects;
    for (size_t y = 0; y < rows.size(); ++y) {
        const std::string& row = rows[y];
        for (size_t x = 0; x < row.size();) {
            if (row[x] != '#') { ++x; continue; }
            const size_t left = x;
            while (x < row.size() && row[x] == '#') ++x;
            rects.push_back({LONG(left), LONG(y), LONG(x), LONG(y + 1)});
        }
    }
    return rects;
}

// A 24-bit picture whose '#' pixels are opaque and '.' pixels magenta.
BmpImage MaskBmp(const std::vector<std::string>& rows)
{
    // The width comes from the first row, so every row must be that long. Mask row y is written as
    // picture row y and expected at region row y.
    BmpImage image = SolidBmp(int(rows[0].size()), int(rows.size()), MAGENTA_PIXEL);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (rows[y][x] == '#') image.At(x, y) = OPAQUE_PIXEL;
        }
    }
    return image;
}

// A checkerboard: in row y the pixels with x + y even are opaque.
BmpImage CheckerBmp(int width, int height)
{
    BmpImage image = SolidBmp(width, height, MAGENTA_PIXEL);
    for (int y = 0; y < height; ++y) {
        // Starting at y % 2 shifts the pattern by one each row, so no two opaque pixels share an
        // edge and each becomes a rectangle of its own.
        for (int x = (y % 2); x < width; x += 2) image.At(x, y) = OPAQUE_PIXEL;
    }
    return image;
}

std::vector<RECT> CheckerRects(int width, int height)
{
    // Gives the same pixels as CheckerBmp. A width of 2 leaves one opaque pixel per row, so the
    // count equals the height, while a width of 200 gives 100 per row.
    std::vector<RECT> rects;
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = (y % 2); x < width; x += 2) rects.push_back({x, y, x + 1, y + 1});
    }
    return rects;
}

HRGN RegionOfPicture(const std::string& name, const BmpImage& image, COLORREF colour,
                     std::uint8_t tolerance)
{
    // A failed write is reported but the call still goes ahead; the caller owns the returned
    // region.
    EXPECT_TRUE(WriteBmp(name, image));
    return BitmapToRegion(name.c_str(), colour, tolerance);
}

// ---------------------------------------------------------------- transparent-colour bounds

struct BoundsCase {
    const char* name;
    COLORREF colour;
    std::uint8_t tolerance;
    TransparentBounds expected;
};

TEST(TransparentBoundsTest, ExtendUpwardsOnlyAndCapAt255)
{
    // Bounds run from the colour up to colour plus tolerance, capped at 255 and never below the
    // colour. RGB(250, 0, 0) with tolerance 10 gives red 250–255 and green and blue 0–10.
    // 0xAB00FF00 read through the RGB channels is red 0, green 255, blue 0.
    const BoundsCase cases[] = {
        {"magenta, tolerance 1", RGB(255, 0, 255), 1, {255, 0, 255, 255, 1, 255}},
        {"tolerance 0 is the colour itself", RGB(10, 20, 30), 0, {10, 20, 30, 10, 20, 30}},
        {"250 + 10 caps at 255", RGB(250, 0, 0), 10, {250, 0, 0, 255, 10, 10}},
        {"tolerance 255 from black", RGB(0, 0, 0), 255, {0, 0, 0, 255, 255, 255}},
        {"high byte of the colour ignored", 0xAB00FF00, 2, {0, 255, 0, 2, 255, 2}},
    };
    for (const BoundsCase& c : cases) {
        const TransparentBounds b = MakeTransparentBounds(c.colour, c.tolerance);
        const TransparentBounds& e = c.expected;
        EXPECT_EQ(std::vector<int>({b.lowRed, b.lowGreen, b.lowBlue, b.highRed, b.highGreen,
                                    b.highBlue}),
                  std::vector<int>({e.lowRed, e.lowGreen, e.lowBlue, e.highRed, e.highGreen,
                                    e.highBlue}))
            << c.name;
    }
}

TEST(TransparentBoundsTest, PixelWordsAreBlueGreenRedFromTheLowByte)
{
    // Pixel words hold blue in the low byte, then green, then red, with the top byte ignored.
    // 0x00FF01FF has green 1, inside 0–1, so it is transparent. 0x00FF02FF has green 2 and is not.
    // 0xFFFF00FF differs from magenta only in its top byte.
    const TransparentBounds magenta = MakeTransparentBounds(RGB(255, 0, 255), 1);
    const struct {
        std::uint32_t pixel;
        bool transparent;
    } cases[] = {
        {0x00FF00FF, true},  {0x00FF01FF, true},  {0x00FF02FF, false}, {0x00FE00FF, false},
        {0x00FF00FE, false}, {0xFFFF00FF, true},  {0x0000FF00, false}, {0x00000000, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsTransparentPixel(c.pixel, magenta), c.transparent) << std::hex << c.pixel;
    }
}

// ---------------------------------------------------------------- the row scan

std::vector<std::uint32_t> RowOfMask(const std::string& mask)
{
    std::vector<std::uint32_t> row;
    // Uses the same word layout as the previous test: 0x00FF00FF is magenta and 0x00204060 is
    // opaque.
    for (char c : mask) row.push_back(c == '#' ? 0x00204060u : 0x00FF00FFu);
    return row;
}

TEST(OpaqueRunTest, FindsEveryRunOfARowOnce)
{
    const TransparentBounds magenta = MakeTransparentBounds(RGB(255, 0, 255), 0);
    const struct {
        const char* mask;
        std::vector<std::pair<int, int>> runs;
    } cases[] = {
        {"#######", {{0, 7}}},
        {"...#....", {{3, 4}}},
        {"#.#.#", {{0, 1}, {2, 3}, {4, 5}}},
        {"..###", {{2, 5}}},
        {"###..", {{0, 3}}},
        {".##..##.", {{1, 3}, {5, 7}}},
        {"......", {}},
        {"#", {{0, 1}}},
        {".", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint32_t> row = RowOfMask(c.mask);
        std::vector<std::pair<int, int>> runs;
        // x is the cursor that NextOpaqueRun advances, and each true result gives a half-open run
        // [left, right). A run reported twice would show up as a duplicate pair, and an empty row
        // must return false at once.
        std::int32_t x = 0, left = -1, right = -1;
        while (NextOpaqueRun(row.data(), std::int32_t(row.size()), magenta, x, left, right)) {
            runs.emplace_back(left, right);
        }
        EXPECT_EQ(runs, c.runs) << c.mask;
    }
}

// ---------------------------------------------------------------- regions from files

class BitmapToRegionTest : public testing::Test {};

struct ToleranceCase {
    const char* name;
    COLORREF colour;
    std::uint8_t tolerance;
    std::vector<std::uint32_t> pixels; // one row, 0xRRGGBB
    const char* mask;                  // '#' opaque, '.' transparent
};

// Case three gives bounds of red 250–255 and green and blue 0–10. 0xFF0A00 (green 10) is
// transparent, 0xFF0B00 (green 11) is opaque, and 0xF90000 (red 249) lies below the range.
const ToleranceCase TOLERANCE_CASES[] = {
    {"magenta with tolerance 1",
     RGB(255, 0, 255),
     1,
     {0xFF00FF, 0xFF01FF, 0xFF02FF, 0xFE00FF, 0xFF00FE, 0xFE01FE, 0x000000},
     "..#####"},
    {"tolerance 0: the exact colour only", RGB(255, 0, 255), 0, {0xFF00FF, 0xFF01FF, 0xFF00FF},
     ".#."},
    {"250 + 10 is capped at 255, not wrapped",
     RGB(250, 0, 0),
     10,
     {0xFA0000, 0xFF0000, 0xFF0A00, 0xFF0B00, 0xF90000},
     "...##"},
    {"a darker channel is never transparent",
     RGB(255, 1, 255),
     5,
     {0xFF00FF, 0xFF01FF, 0xFF06FF, 0xFF07FF, 0xFF01FE},
     "#..##"},
    {"tolerance 255 from mid grey",
     RGB(128, 128, 128),
     255,
     {0x808080, 0xFFFFFF, 0x7F8080, 0x80807F, 0x808080},
     "..##."},
};

TEST_F(BitmapToRegionTest, ToleranceCasesIn24And32AndIndexedFiles)
{
    for (const ToleranceCase& c : TOLERANCE_CASES) {
        // For 8 bits the colour table holds the case's pixels and pixel i uses index i. All three
        // files therefore show the same colours and must give the same rectangles.
        for (int bits : {24, 32, 8}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(bits) + " bits");
            BmpImage image;
            image.width = int(c.pixels.size());
            image.height = 1;
            image.bitsPerPixel = bits;
            if (bits == 8) {
                image.colourTable = c.pixels;
                for (size_t i = 0; i < c.pixels.size(); ++i) image.pixels.push_back(i);
            } else {
                image.pixels = c.pixels;
            }
            // Each pass overwrites the same file name.
            HRGN region = RegionOfPicture("tolerance.bmp", image, c.colour, c.tolerance);
            ASSERT_NE(region, nullptr);
            ExpectRects(region, RunsOfMask({c.mask}));
            DeleteObject(region);
        }
    }
}

struct ShapeCase {
    const char* name;
    std::vector<std::string> mask;
    std::vector<RECT> rects; // as GetRegionData reports them
};

// The expected lists are in GDI's own form: three identical rows come back as one rectangle 3
// high. A width of 3 at 24 bits is 9 bytes, which the file pads to 12 per row.
const ShapeCase SHAPE_CASES[] = {
    {"a full opaque row is one rectangle", {"#######"}, {{0, 0, 7, 1}}},
    {"a single pixel at (3, 0)", {"...#....", "........", "........", "........"},
     {{3, 0, 4, 1}}},
    {"the top row of the picture is y = 0", {"#####", ".....", ".....", "....."},
     {{0, 0, 5, 1}}},
    {"the bottom row of the picture is the last", {".....", ".....", ".....", "#####"},
     {{0, 3, 5, 4}}},
    {"runs reaching the right edge", {"..###", "#...#"},
     {{2, 0, 5, 1}, {0, 1, 1, 2}, {4, 1, 5, 2}}},
    {"a fully opaque picture is its rectangle", {"####", "####", "####"}, {{0, 0, 4, 3}}},
    {"an odd width (rows padded in the file)", {"#.#", ".#.", "#.#"},
     {{0, 0, 1, 1}, {2, 0, 3, 1}, {1, 1, 2, 2}, {0, 2, 1, 3}, {2, 2, 3, 3}}},
};

void ExpectShapes(bool topDown)
{
    // Each shape is written both bottom-up and top-down, and both must give the same rectangles,
    // so the file's row order must not flip the region.
    for (const ShapeCase& c : SHAPE_CASES) {
        SCOPED_TRACE(c.name);
        BmpImage image = MaskBmp(c.mask);
        image.topDown = topDown;
        HRGN region = RegionOfPicture("shape.bmp", image, MAGENTA, 1);
        ASSERT_NE(region, nullptr);
        ExpectRects(region, c.rects);
        // The same region is also checked against per-row runs built independently.
        ExpectSameRegion(region, RunsOfMask(c.mask));
        DeleteObject(region);
    }
}

TEST_F(BitmapToRegionTest, ShapesGiveTheirRectanglesWithTheTopRowAtZero)
{
    ExpectShapes(false);
}

TEST_F(BitmapToRegionTest, TopDownFilesGiveTheSameShapes)
{
    ExpectShapes(true);
}

// Rectangles reach the platform in batches of 2000: counts around and across the batch size
// must all arrive.
TEST_F(BitmapToRegionTest, ManyRectanglesAcrossBatchesAllArrive)
{
    const struct {
        int width, height;
        size_t rects;
    } cases[] = {
        {2, 1999, 1999}, {200, 20, 2000}, {2, 2001, 2001}, {2, 4000, 4000}, {320, 60, 9600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::vector<RECT> expected = CheckerRects(c.width, c.height);
        // Checks the helper first, so a wrong expected list stops the case before the function is
        // judged.
        ASSERT_EQ(expected.size(), c.rects);
        HRGN region = RegionOfPicture("checker.bmp", CheckerBmp(c.width, c.height), MAGENTA, 1);
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(RegionRects(region).size(), c.rects);
        ExpectSameRegion(region, expected);
        RECT box;
        EXPECT_EQ(GetRgnBox(region, &box), COMPLEXREGION);
        // Odd rows place their pixel at x = width - 1, so the box reaches the full width and every
        // row.
        EXPECT_EQ(box.right, c.width);
        EXPECT_EQ(box.bottom, c.height);
        DeleteObject(region);
    }
}

TEST_F(BitmapToRegionTest, AllTransparentGivesAnEmptyRegionNotNone)
{
    for (bool large : {false, true}) {
        // The large picture uses 0xFF01FF, whose green of 1 is within tolerance 1 of magenta.
        // Either way the result must be a real region object that is empty, not null.
        const BmpImage image = large ? SolidBmp(300, 300, 0xFF01FF) : SolidBmp(6, 3, MAGENTA_PIXEL);
        HRGN region = RegionOfPicture("clear.bmp", image, MAGENTA, 1);
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(GetObjectType(region), DWORD(OBJ_REGION));
        RECT box;
        EXPECT_EQ(GetRgnBox(region, &box), NULLREGION);
        EXPECT_TRUE(RegionRects(region).empty());
        DeleteObject(region);
    }
}

TEST_F(BitmapToRegionTest, FilesThatDoNotLoadGiveNoRegion)
{
    ASSERT_TRUE(WriteBmp("valid.bmp", SolidBmp(4, 4, OPAQUE_PIXEL)));
    const std::vector<std::uint8_t> valid = TestSupport::ReadFileBytes("valid.bmp");
    // Keeps only the first 40 bytes of a valid file. The loop then adds a missing file, an empty
    // name, a directory and a text file.
    ASSERT_TRUE(TestSupport::WriteFileBytes("truncated.bmp", {valid.begin(), valid.begin() + 40}));
    ASSERT_TRUE(TestSupport::WriteTextFile("text.bmp", "not a bitmap at all\n"));
    for (const char* name : {"missing.bmp", "", ".", "truncated.bmp", "text.bmp"}) {
        EXPECT_EQ(BitmapToRegion(name, MAGENTA, 1), nullptr) << '"' << name << '"';
    }
    EXPECT_EQ(BitmapToRegion(nullptr, MAGENTA, 1), nullptr);
}

// ---------------------------------------------------------------- the BMP suite

struct FileHeader {
    // The height is stored positive whatever the file's row order.
    LONG width = 0, height = 0;
    int bits = 0;
    bool indexed = false;
    std::vector<std::uint32_t> colourTable; // 0xRRGGBB
};

std::uint32_t Read32(const std::vector<std::uint8_t>& b, size_t at)
{
    // The top byte is widened to 32 bits before its shift, so it is never shifted into the sign
    // bit of an int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// Reads the header and colour table of a file with a Windows header (40 bytes or more).
bool ReadFileHeader(const std::string& path, FileHeader& header)
{
    const std::vector<std::uint8_t> b = TestSupport::ReadFileBytes(path);
    if (b.size() < 54) return false;
    // The info header starts at offset 14 and begins with its own size. Headers under 40 bytes
    // return false, and the caller then skips the size and palette checks.
    const std::uint32_t headerSize = Read32(b, 14);
    if (headerSize < 40) return false;
    header.width = LONG(Read32(b, 18));
    // A negative height marks top-down rows, and abs gives the row count either way.
    header.height = std::abs(LONG(Read32(b, 22)));
    header.bits = b[28] | (b[29] << 8);
    header.indexed = header.bits <= 8;
    if (!header.indexed) return true;
    std::uint32_t used = Read32(b, 46);
    // A colours-used field of 0, or one larger than the depth allows, means the full 2^bits: 16
    // entries for a 4-bit file.
    if (used == 0 || used > (1u << header.bits)) used = 1u << header.bits;
    for (std::uint32_t i = 0; i < used; ++i) {
        // The table starts right after the info header, 4 bytes per entry in blue, green, red
        // order. Reading stops at the end of the file, so a short file gives a shorter table.
        const size_t at = 14 + headerSize + 4 * i;
        if (at + 3 > b.size()) break;
        header.colourTable.push_back((b[at + 2] << 16) | (b[at + 1] << 8) | b[at]);
    }
    return true;
}

// The picture as 0xRRGGBB pixels from the top row, read by GDI itself.
std::vector<std::uint32_t> PixelsOf(HBITMAP bitmap, LONG width, LONG height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> pixels(size_t(width) * height);
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    for (auto& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

// The region every pixel of the picture outside [colour, colour + tolerance] would give,
// computed pixel by pixel.
std::vector<RECT> OpaquePixels(const std::vector<std::uint32_t>& pixels, LONG width,
                               LONG height, COLORREF colour, int tolerance)
{
    // A channel counts as inside between low and low plus tolerance, capped at 255, the same rule
    // MakeTransparentBounds is tested for above.
    const auto inside = [tolerance](int value, int low) {
        return value >= low && value <= std::min(255, low + tolerance);
    };
    std::vector<RECT> rects;
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[size_t(y) * width + x];
            const bool clear = inside((p >> 16) & 0xFF, GetRValue(colour)) &&
                               inside((p >> 8) & 0xFF, GetGValue(colour)) &&
                               inside(p & 0xFF, GetBValue(colour));
            // One rectangle per opaque pixel; only the shape is compared, through
            // ExpectSameRegion.
            if (!clear) rects.push_back({x, y, x + 1, y + 1});
        }
    }
    return rects;
}

std::vector<std::string> SuiteFiles(const char* folder)
{
    // Returns the full paths of every .bmp in the suite folder, sorted so the order is stable, or
    // an empty list when none match.
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(SuiteFile(std::string(folder) + "/*.bmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.push_back(SuiteFile(std::string(folder) + "/" + found.cFileName));
    while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(BitmapToRegionTest, GoodSuiteFilesGiveTheShapeOfTheirPixels)
{
    if (!SuitePresent()) GTEST_SKIP() << "BMP test suite not found at " << SuiteFile("");
    const std::vector<std::string> files = SuiteFiles("g");
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        HPALETTE palette = nullptr;
        HBITMAP bitmap = LoadBMPFromFile(file.c_str(), palette);
        // A file that fails to load is not this test's concern.
        if (!bitmap) continue; // loading itself is checked by the palette tests
        BITMAP info = {};
        GetObjectA(bitmap, sizeof info, &info);
        const std::vector<std::uint32_t> pixels = PixelsOf(bitmap, info.bmWidth, info.bmHeight);
        // The top-left pixel's colour is transparent, so every file gets a real shape.
        const std::uint32_t corner = pixels[0];
        // Rebuilds a COLORREF from the 0xRRGGBB word.
        const COLORREF colour = RGB((corner >> 16) & 0xFF, (corner >> 8) & 0xFF, corner & 0xFF);
        // Tolerance 0 tests the exact colour; 40 widens every channel so that nearby colours drop
        // out too.
        for (int tolerance : {0, 40}) {
            HRGN region = BitmapToRegion(file.c_str(), colour, std::uint8_t(tolerance));
            ASSERT_NE(region, nullptr);
            // The corner pixel has the transparent colour itself, so it can never be in the
            // region.
            EXPECT_FALSE(PtInRegion(region, 0, 0));
            ExpectSameRegion(region, OpaquePixels(pixels, info.bmWidth, info.bmHeight, colour,
                                                  tolerance));
            DeleteObject(region);
        }
        DeleteObject(bitmap);
        DeleteObject(palette);
    }
}

TEST_F(BitmapToRegionTest, BadAndQuestionableSuiteFilesFailCleanlyOrLoad)
{
    if (!SuitePresent()) GTEST_SKIP() << "BMP test suite not found at " << SuiteFile("");
    for (const char* folder : {"b", "q"}) {
        for (const std::string& file : SuiteFiles(folder)) {
            SCOPED_TRACE(file);
            HPALETTE palette = nullptr;
            // Loading and region building must agree: a region whenever LoadBMPFromFile loads the
            // file, and null when it does not. A null region has object type 0, so the first check
            // fails for it.
            HBITMAP bitmap = LoadBMPFromFile(file.c_str(), palette);
            HRGN region = BitmapToRegion(file.c_str(), MAGENTA, 1);
            if (bitmap) {
                EXPECT_EQ(GetObjectType(region), DWORD(OBJ_REGION));
                DeleteObject(bitmap);
                DeleteObject(palette);
            } else {
                EXPECT_EQ(region, nullptr);
            }
            if (region) DeleteObject(region);
        }
    }
}

// ---------------------------------------------------------------- palettes

std::vector<PALETTEENTRY> EntriesOf(HPALETTE palette)
{
    WORD count = 0;
    // For a palette handle, GetObject writes its entry count as a WORD.
    GetObjectA(palette, sizeof count, &count);
    std::vector<PALETTEENTRY> entries(count);
    if (count) GetPaletteEntries(palette, 0, count, entries.data());
    return entries;
}

// Packs an entry as 0xRRGGBB to match the colour tables read from files.
std::uint32_t RgbOf(const PALETTEENTRY& e) { return (e.peRed << 16) | (e.peGreen << 8) | e.peBlue; }

std::vector<PALETTEENTRY> HalftoneEntries()
{
    // The reference halftone palette comes from the screen's device context; loaded direct-colour
    // files must match it entry for entry.
    HDC screen = GetDC(nullptr);
    HPALETTE halftone = CreateHalftonePalette(screen);
    ReleaseDC(nullptr, screen);
    std::vector<PALETTEENTRY> entries = EntriesOf(halftone);
    DeleteObject(halftone);
    return entries;
}

bool SameEntries(const std::vector<PALETTEENTRY>& a, const std::vector<PALETTEENTRY>& b)
{
    // memcmp compares peFlags as well as the colours.
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(PALETTEENTRY)) == 0;
}

// The colour-table entries are 256 and start with the table's colours; the rest are black.
void ExpectTablePalette(HPALETTE palette, const std::vector<std::uint32_t>& table)
{
    const std::vector<PALETTEENTRY> entries = EntriesOf(palette);
    // There are always 256 entries, even when the table is shorter; any entry past the table must
    // be black with flags 0.
    ASSERT_EQ(entries.size(), 256u);
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::uint32_t expected = i < table.size() ? table[i] : 0;
        EXPECT_EQ(RgbOf(entries[i]), expected) << "entry " << i;
        EXPECT_EQ(entries[i].peFlags, 0) << "entry " << i;
    }
}

std::vector<std::uint32_t> DistinctColours(size_t count)
{
    std::vector<std::uint32_t> colours;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Green is 255 - i, so for counts up to 256 every colour differs. i = 0 gives 0x0BFF03 and
        // i = 1 gives 0x30FE5E.
        colours.push_back(((i * 37 + 11) % 256) << 16 | ((255 - i) << 8) | ((i * 91 + 3) % 256));
    }
    return colours;
}

TEST(LoadBMPFromFileTest, IndexedBitmapsGetTheirColourTable)
{
    const struct {
        int bits;
        size_t tableSize;
    } cases[] = {{1, 2}, {4, 16}, {4, 5}, {8, 256}, {8, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.tableSize) +
                     " colours");
        BmpImage image;
        image.width = 9;
        image.height = 3;
        image.bitsPerPixel = c.bits;
        image.colourTable = DistinctColours(c.tableSize);
        // Pixel i uses index i modulo the table size, so no pixel points past the table.
        for (int i = 0; i < image.width * image.height; ++i) image.pixels.push_back(i % c.tableSize);
        ASSERT_TRUE(WriteBmp("indexed.bmp", image));
        HPALETTE palette = nullptr;
        HBITMAP bitmap = LoadBMPFromFile("indexed.bmp", palette);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_EQ(GetObjectType(palette), DWORD(OBJ_PAL));
        ExpectTablePalette(palette, image.colourTable);
        BITMAP info = {};
        ASSERT_TRUE(GetObjectA(bitmap, sizeof info, &info));
        EXPECT_EQ(info.bmWidth, 9);
        EXPECT_EQ(info.bmHeight, 3);
        EXPECT_EQ(info.bmBitsPixel, c.bits);
        DeleteObject(bitmap);
        DeleteObject(palette);
    }
}

TEST(LoadBMPFromFileTest, DirectColourBitmapsGetAHalftonePalette)
{
    const std::vector<PALETTEENTRY> halftone = HalftoneEntries();
    ASSERT_FALSE(halftone.empty());
    for (int bits : {24, 32}) {
        BmpImage image = SolidBmp(5, 5, 0x123456);
        image.bitsPerPixel = bits;
        ASSERT_TRUE(WriteBmp("direct.bmp", image));
        HPALETTE palette = nullptr;
        HBITMAP bitmap = LoadBMPFromFile("direct.bmp", palette);
        ASSERT_NE(bitmap, nullptr) << bits;
        EXPECT_TRUE(SameEntries(EntriesOf(palette), halftone)) << bits;
        DIBSECTION section = {};
        // GetObject returns the size of a DIBSECTION only for a DIB section; any other bitmap
        // fills just a BITMAP.
        EXPECT_EQ(GetObjectA(bitmap, sizeof section, &section), int(sizeof section))
            << "loaded as a device-independent section";
        EXPECT_EQ(section.dsBm.bmBitsPixel, bits);
        DeleteObject(bitmap);
        DeleteObject(palette);
    }
}

TEST(LoadBMPFromFileTest, FailureLeavesThePaletteArgumentAlone)
{
    ASSERT_TRUE(WriteBmp("whole.bmp", SolidBmp(4, 4, OPAQUE_PIXEL)));
    const std::vector<std::uint8_t> whole = TestSupport::ReadFileBytes("whole.bmp");
    ASSERT_TRUE(TestSupport::WriteFileBytes("cut.bmp", {whole.begin(), whole.begin() + 30}));

    HDC screen = GetDC(nullptr);
    // The sentinel is a real palette, so an overwrite shows as a changed handle. The final type
    // check shows that the palette was not deleted either.
    HPALETTE sentinel = CreateHalftonePalette(screen);
    ReleaseDC(nullptr, screen);
    for (const char* name : {"missing.bmp", "", ".", "cut.bmp"}) {
        HPALETTE palette = sentinel;
        EXPECT_EQ(LoadBMPFromFile(name, palette), nullptr) << '"' << name << '"';
        EXPECT_EQ(palette, sentinel) << '"' << name << '"';
    }
    if (SuitePresent()) {
        for (const char* name : {"shortfile.bmp"}) {
            // The suite's truncated file is tried only when the suite is present.
            const std::string path = SuiteFile(std::string("b/") + name);
            HPALETTE palette = sentinel;
            EXPECT_EQ(LoadBMPFromFile(path.c_str(), palette), nullptr) << path;
            EXPECT_EQ(palette, sentinel) << path;
        }
    }
    HPALETTE palette = sentinel;
    EXPECT_EQ(LoadBMPFromFile(nullptr, palette), nullptr);
    EXPECT_EQ(palette, sentinel);
    EXPECT_EQ(GetObjectType(sentinel), DWORD(OBJ_PAL));
    DeleteObject(sentinel);
}

TEST(LoadBMPFromFileTest, SuiteFilesLoadWithTheirSizeDepthAndPalette)
{
    if (!SuitePresent()) GTEST_SKIP() << "BMP test suite not found at " << SuiteFile("");
    const std::vector<PALETTEENTRY> halftone = HalftoneEntries();
    int loaded = 0;
    for (const std::string& file : SuiteFiles("g")) {
        SCOPED_TRACE(file);
        FileHeader header;
        // False for files under 54 bytes or with an info header under 40 bytes. Such files must
        // still load; only their size and palette go unchecked.
        const bool windowsHeader = ReadFileHeader(file, header);
        HPALETTE palette = nullptr;
        HBITMAP bitmap = LoadBMPFromFile(file.c_str(), palette);
        if (!bitmap) {
            ADD_FAILURE() << "a good file did not load";
            continue;
        }
        ++loaded;
        BITMAP info = {};
        ASSERT_TRUE(GetObjectA(bitmap, sizeof info, &info));
        ASSERT_NE(palette, nullptr);
        if (windowsHeader) {
            EXPECT_EQ(info.bmWidth, header.width);
            // header.height is already positive, so top-down files match bmHeight too.
            EXPECT_EQ(info.bmHeight, header.height);
            if (header.indexed) {
                ExpectTablePalette(palette, header.colourTable);
            } else {
                EXPECT_TRUE(SameEntries(EntriesOf(palette), halftone));
            }
        }
        DeleteObject(bitmap);
        DeleteObject(palette);
    }
    // An empty or unreadable folder loads nothing and fails here rather than passing silently.
    EXPECT_GT(loaded, 0);
}

} // namespace
