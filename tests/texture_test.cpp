// Pixel access on packed buffers, texture creation with the library's filters and mipmaps, and
// the checked 24-bit bitmap loader.
#include "bitmap_file.h"
#include "support/bmp_writer.h"
#include "support/window_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tarvik;
using TestSupport::RgbPicture;

namespace {

// ---------------------------------------------------------------- pixel functions, memory only

// A w x h picture whose pixel (column c, row r) holds (c, r, 200 + c + r) (red, green, blue).
std::vector<std::uint8_t> CoordinatePicture(int w, int h)
{
    // Packed with no row padding: 3 bytes per pixel, rows one after another, row 0 first.
    std::vector<std::uint8_t> bits(std::size_t(w) * h * 3);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // Pixel (c, r) starts at byte (r * w + c) * 3. With w = 8, pixel (3, 2) starts at (16
            // + 3) * 3 = 57.
            std::uint8_t* p = &bits[(std::size_t(r) * w + c) * 3];
            p[0] = std::uint8_t(c);
            p[1] = std::uint8_t(r);
            // Blue is at most 200 + 7 + 7 = 214 for the pictures built here, so the byte cast
            // never wraps.
            p[2] = std::uint8_t(200 + c + r);
        }
    return bits;
}

// Exact float comparison holds because GetRGBBits returns raw byte values, which a float
// represents exactly.
void ExpectPixel(const TGLRGB2& colour, int column, int row)
{
    EXPECT_EQ(colour.R, float(column));
    EXPECT_EQ(colour.G, float(row));
    EXPECT_EQ(colour.B, float(200 + column + row));
}

struct PlainReadCase {
    int x, y;
    // The pixel the read should land on after wrapping.
    int column, row; // expected source pixel
};

// Each case's expected pixel is X modulo 8 and Y modulo 4, taken so the result is never negative,
// in both directions. For example {17, 10} gives 17 mod 8 = 1 and 10 mod 4 = 2, and {-9, -5} gives
// column 7 and row 3.
TEST(GetRGBBits, ReadsColumnXRowYAndWrapsBothWays)
{
    const auto bits = CoordinatePicture(8, 4);
    const PlainReadCase cases[] = {
        {0, 0, 0, 0}, {3, 2, 3, 2}, {7, 3, 7, 3}, // inside
        {8, 4, 0, 0}, {9, 5, 1, 1}, {17, 10, 1, 2}, // beyond the last column and row
        {-1, 0, 7, 0}, {0, -1, 0, 3}, {-9, -5, 7, 3}, {-8, -4, 0, 0}, // left of and below
    };
    for (const auto& c : cases) {
        // Labels any failure with the coordinates, since every case runs inside one test.
        SCOPED_TRACE(testing::Message() << "X=" << c.x << " Y=" << c.y);
        ExpectPixel(GetRGBBits(c.x, c.y, 8, 4, bits.data()), c.column, c.row);
    }
}

// Channels come back in 0..255, not 0..1, so FloatToByte of a full channel gives 255 again.
TEST(GetRGBBits, GivesRawByteValuesNotScaledOnes)
{
    const std::uint8_t white[3] = {255, 255, 255};
    const TGLRGB2 colour = GetRGBBits(0, 0, 1, 1, white);
    EXPECT_EQ(colour.R, 255.0f);
    EXPECT_EQ(colour.G, 255.0f);
    EXPECT_EQ(colour.B, 255.0f);
    EXPECT_EQ(FloatToByte(colour.R), 255);
}

TEST(GetRGBBits, EmptyPictureReadsNothing)
{
    const std::uint8_t pixel[3] = {9, 9, 9};
    // A zero or negative width or height must read as black, without touching the buffer.
    for (const auto& size : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-3, 2}}) {
        const TGLRGB2 colour = GetRGBBits(0, 0, size.first, size.second, pixel);
        EXPECT_EQ(colour.R + colour.G + colour.B, 0.0f);
    }
    // A null buffer must also read as black.
    const TGLRGB2 colour = GetRGBBits(0, 0, 1, 1, nullptr);
    EXPECT_EQ(colour.R + colour.G + colour.B, 0.0f);
}

// The same list serves for rows, because the cases only read on the diagonal X = Y.
struct TiledReadCase {
    int size, scale;
    std::vector<int> columns; // source column for X = 0, 1, 2, ...
};

// The expected columns follow column = ((X mod period) * Size) div Scale, where period = 8 div
// Size. For Size 2 and Scale 2 the period is 4, and X = 5 gives 1 * 2 / 2 = 1. For Size 1 and
// Scale 2, X = 9 gives 1 / 2 = 0.
TEST(GetRGBBitsTiled, ShrinksBySizeAndEnlargesByScale)
{
    const auto bits = CoordinatePicture(8, 8);
    const TiledReadCase cases[] = {
        {1, 1, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1}},
        {2, 1, {0, 2, 4, 6, 0, 2, 4, 6, 0}},
        {1, 2, {0, 0, 1, 1, 2, 2, 3, 3, 0, 0}},
        {3, 1, {0, 3, 0, 3}},  // period 8 div 3 = 2
        {2, 2, {0, 1, 2, 3, 0, 1}},
        {8, 1, {0, 0, 0}},     // period 1
    };
    for (const auto& c : cases) {
        for (std::size_t x = 0; x < c.columns.size(); ++x) {
            SCOPED_TRACE(testing::Message() << "Size=" << c.size << " Scale=" << c.scale
                                            << " X=" << x);
            // Rows follow the same rule as columns.
            const int row = c.columns[x];
            // Passes the same value as column and row, and expects the same source index for both.
            ExpectPixel(GetRGBBits(int(x), int(x), 8, 8, c.size, c.scale, bits.data()),
                        c.columns[x], row);
        }
    }
}

// With Size 1 and Scale 1 the period is the full side. So the tiled read must agree with the plain
// one everywhere, including negative and out-of-range coordinates.
TEST(GetRGBBitsTiled, SizeAndScaleOneEqualThePlainReadIncludingWraps)
{
    const auto bits = CoordinatePicture(8, 4);
    for (int x = -10; x <= 10; x += 3)
        for (int y = -6; y <= 6; y += 2) {
            const TGLRGB2 plain = GetRGBBits(x, y, 8, 4, bits.data());
            const TGLRGB2 tiled = GetRGBBits(x, y, 8, 4, 1, 1, bits.data());
            EXPECT_EQ(plain.R, tiled.R);
            EXPECT_EQ(plain.G, tiled.G);
            EXPECT_EQ(plain.B, tiled.B);
        }
}

TEST(GetRGBBitsTiled, NegativeCoordinatesWrapWithinThePeriod)
{
    const auto bits = CoordinatePicture(8, 8);
    // Period 4 with Size 2: X = -1 is the last place of the period, column 3 x 2 = 6.
    ExpectPixel(GetRGBBits(-1, -2, 8, 8, 2, 1, bits.data()), 6, 4);
}

TEST(GetRGBBitsTiled, ZeroPeriodOrScaleReadsNothingAndGivesBlack)
{
    // The buffer is a single pixel: any read that went ahead would be out of bounds or wrong.
    const std::uint8_t pixel[3] = {10, 20, 30};
    // {1, 1, 2, 1} gives period 1 div 2 = 0, as does any Size larger than the side.
    struct { int width, height, size, scale; } cases[] = {
        {1, 1, 0, 1}, {1, 1, 1, 0}, {1, 1, -2, 1}, {1, 1, 1, -1}, {1, 1, 2, 1}, // Size > side
        {0, 1, 1, 1}, {1, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " Size=" << c.size
                                        << " Scale=" << c.scale);
        const TGLRGB2 colour = GetRGBBits(3, 3, c.width, c.height, c.size, c.scale, pixel);
        EXPECT_EQ(colour.R, 0.0f);
        EXPECT_EQ(colour.G, 0.0f);
        EXPECT_EQ(colour.B, 0.0f);
    }
    // A control case: with valid arguments, X = Y = 3 wraps to the only pixel and reads its red
    // 10.
    const TGLRGB2 ok = GetRGBBits(3, 3, 1, 1, 1, 1, pixel);
    EXPECT_EQ(ok.R, 10.0f);
}

// Only the first N pixels are swapped, and bytes after N * 3 stay as they are. The second call
// also swaps pixel 0 back to 1, 2, 3 and leaves byte 9 alone.
TEST(SwapRGB, ExchangesBytesZeroAndTwoOfEachPixelOnly)
{
    std::vector<std::uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    SwapRGB(data.data(), 1);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{3, 2, 1, 4, 5, 6, 7, 8, 9, 10}));
    SwapRGB(data.data(), 3);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{1, 2, 3, 6, 5, 4, 9, 8, 7, 10}));
}

// A zero or negative count, or a null pointer, must leave memory untouched.
TEST(SwapRGB, NoPixelsDoesNothing)
{
    std::vector<std::uint8_t> data = {1, 2, 3};
    SwapRGB(data.data(), 0);
    SwapRGB(data.data(), -5);
    SwapRGB(nullptr, 4);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{1, 2, 3}));
}

struct PutCase {
    int px, py;
    // The offset that PutPixelTexture should write red to, with green and blue in the next two
    // bytes.
    int offset; // first byte written, or -1 for none
};

// The first byte written is 3 * (PX * Size + PY), so PX picks the row. For example {3, 2} gives 3
// * (12 + 2) = 42. A coordinate below 0 or at Size or above writes nothing.
TEST(PutPixelTexture, WritesRowPXColumnPYOrNothingOutside)
{
    constexpr int SIZE = 4;
    const PutCase cases[] = {
        {0, 0, 0}, {1, 0, 3 * SIZE}, {0, 1, 3}, {3, 2, 3 * (3 * SIZE + 2)}, {3, 3, 3 * 15},
        {SIZE, 0, -1}, {0, SIZE, -1}, {-1, 0, -1}, {0, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "PX=" << c.px << " PY=" << c.py);
        // A fresh zeroed buffer for each case, with 6 spare bytes, so a write past the last pixel
        // shows up as a difference.
        std::vector<std::uint8_t> bits(SIZE * SIZE * 3 + 6, 0);
        PutPixelTexture(bits.data(), c.px, c.py, SIZE, 11, 22, 33);
        std::vector<std::uint8_t> expected(bits.size(), 0);
        if (c.offset >= 0) {
            expected[std::size_t(c.offset)] = 11;
            expected[std::size_t(c.offset) + 1] = 22;
            expected[std::size_t(c.offset) + 2] = 33;
        }
        EXPECT_EQ(bits, expected);
    }
}

TEST(PutPixelTexture, ZeroSizeWritesNothing)
{
    std::uint8_t bits[3] = {0, 0, 0};
    PutPixelTexture(bits, 0, 0, 0, 1, 2, 3);
    EXPECT_EQ(bits[0] + bits[1] + bits[2], 0);
}

// ---------------------------------------------------------------- textures (real GL)

class TextureTest : public TestSupport::TextureFixture {
protected:
    // SetQualityTexture2 changes library-wide values that outlive a test, so both SetUp and
    // TearDown reset them to linear.
    void SetUp() override
    {
        TextureFixture::SetUp();
        SetQualityTexture2(GL_LINEAR, GL_LINEAR);
    }
    void TearDown() override { SetQualityTexture2(GL_LINEAR, GL_LINEAR); }
};

// GL_MIN_FILTER and GL_MAG_FILTER are read here as the values SetQualityTexture2 stores. They hold
// GL_LINEAR after SetUp.
TEST_F(TextureTest, FilterVariablesStartLinearAndTakeWhatIsSet)
{
    EXPECT_EQ(GL_MIN_FILTER, GL_LINEAR);
    EXPECT_EQ(GL_MAG_FILTER, GL_LINEAR);
    SetQualityTexture2(GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST);
    EXPECT_EQ(GL_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(GL_MAG_FILTER, GL_NEAREST);
}

TEST_F(TextureTest, GenNewTextureUploadsWithCurrentFiltersAndWrapAndStaysBound)
{
    // 4 x 2 pixels: width 4 keeps the rows unpadded under the default unpack alignment.
    const auto bits = CoordinatePicture(4, 2);
    SetQualityTexture2(GL_NEAREST, GL_NEAREST);
    GLuint texture = 0;
    // The arguments are width, height, wrap mode, internal format, source format, pixels and the
    // returned name. The checks below expect GL_TEXTURE_2D enabled, the new texture left bound,
    // both wrap directions set and level 0 only.
    GenNewTexture(4, 2, GL_CLAMP_TO_EDGE, GL_RGB8, GL_RGB, bits.data(), texture);
    ASSERT_NE(texture, 0u);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(BoundTexture(), GLint(texture));
    EXPECT_EQ(Param(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(Param(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(Param(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(Param(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(LevelParam(0, GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(LevelParam(0, GL_TEXTURE_HEIGHT), 2);
    EXPECT_EQ(LevelParam(1, GL_TEXTURE_WIDTH), 0) << "no mipmaps from GenNewTexture";

    const std::vector<std::uint8_t> read = TestSupport::ReadTextureLevel(0);
    EXPECT_EQ(read, bits);

    // Settings changed later apply to the next texture only.
    SetQualityTexture2(GL_LINEAR, GL_LINEAR);
    // The filters are applied when the texture is created, so a later change does not reach this
    // texture.
    EXPECT_EQ(Param(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    glDeleteTextures(1, &texture);
}

// Every pixel has the same colour, so each mipmap level averages to exactly the same bytes, and
// the 1 x 1 level can be compared exactly.
TEST_F(TextureTest, AddMipmapsTexture24BuildsTheFullChainFromRedGreenBlue)
{
    std::vector<std::uint8_t> bits(8 * 8 * 3);
    for (std::size_t i = 0; i < bits.size(); i += 3) {
        bits[i] = 200;
        bits[i + 1] = 100;
        bits[i + 2] = 50;
    }
    SetQualityTexture2(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    GLuint texture = 0;
    // The internal format here is the component count 3, not GL_RGB8 as above.
    GenNewTexture(8, 8, GL_REPEAT, 3, GL_RGB, bits.data(), texture);
    // Depth 24 makes AddMipmapsTexture read the buffer as red, green, blue.
    AddMipmapsTexture(24, 8, 8, bits.data());
    // An 8 x 8 texture has four levels, with sides 8, 4, 2 and 1.
    for (int level = 0, side = 8; level <= 3; ++level, side /= 2) {
        SCOPED_TRACE(level);
        EXPECT_EQ(LevelParam(level, GL_TEXTURE_WIDTH), side);
        EXPECT_EQ(LevelParam(level, GL_TEXTURE_HEIGHT), side);
    }
    const std::vector<std::uint8_t> last = TestSupport::ReadTextureLevel(3);
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[0], 200);
    EXPECT_EQ(last[1], 100);
    EXPECT_EQ(last[2], 50);
    glDeleteTextures(1, &texture);
}

// Depth 32 reads blue, green, red, alpha. Reading back as RGBA gives 30, 20, 10, which shows the
// bytes went into the right channels.
TEST_F(TextureTest, AddMipmapsTexture32ReadsBlueGreenRedAlpha)
{
    std::vector<std::uint8_t> bgra(4 * 4 * 4);
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = 10;      // blue
        bgra[i + 1] = 20;  // green
        bgra[i + 2] = 30;  // red
        bgra[i + 3] = 255; // alpha
    }
    GLuint texture = 0;
    GenNewTexture(4, 4, GL_REPEAT, 4, GL_BGRA, bgra.data(), texture);
    AddMipmapsTexture(32, 4, 4, bgra.data());
    // A 4 x 4 texture has levels with sides 4, 2 and 1, so level 2 is the last one.
    EXPECT_EQ(LevelParam(2, GL_TEXTURE_WIDTH), 1);
    const std::vector<std::uint8_t> last = TestSupport::ReadTextureLevel(2, GL_RGBA);
    ASSERT_EQ(last.size(), 4u);
    EXPECT_EQ(last[0], 30);
    EXPECT_EQ(last[1], 20);
    EXPECT_EQ(last[2], 10);
    EXPECT_EQ(last[3], 255);
    glDeleteTextures(1, &texture);
}

TEST_F(TextureTest, AddMipmapsTextureOtherDepthsMakeNoLevels)
{
    // At 4 bytes per pixel, the buffer is large enough for any depth tried below.
    std::vector<std::uint8_t> bits(4 * 4 * 4, 77);
    GLuint texture = 0;
    GenNewTexture(4, 4, GL_REPEAT, 3, GL_RGB, bits.data(), texture);
    // Every depth other than 24 and 32 must leave level 1 absent.
    for (int depth : {8, 16, 0, 25}) {
        AddMipmapsTexture(depth, 4, 4, bits.data());
        EXPECT_EQ(LevelParam(1, GL_TEXTURE_WIDTH), 0) << depth;
    }
    glDeleteTextures(1, &texture);
}

// ---------------------------------------------------------------- the checked bitmap loader

class BitmapLoaderTest : public testing::Test {};

// Rows hold 3, 6, 9, 12, 15 and 18 bytes, padded by 1, 2, 3, 0, 1 and 2 bytes to a multiple of 4.
// The loaded Pixels must hold no padding, with the bottom row first and red, green, blue in each
// pixel.
TEST_F(BitmapLoaderTest, WrittenFileLoadsPackedBottomRowFirstAsRedGreenBlue)
{
    // Widths 1 to 6 cover every row padding (0 to 3 bytes).
    for (int width = 1; width <= 6; ++width) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        RgbPicture picture(width, 3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < width; ++c)
                picture.Set(c, r, std::uint8_t(10 * c + r), std::uint8_t(100 + r),
                            std::uint8_t(250 - c));
        ASSERT_TRUE(TestSupport::WriteBmp24("loader.bmp", picture));
        PackedImage image;
        ASSERT_TRUE(LoadPackedBitmap24("loader.bmp", image));
        EXPECT_EQ(image.Width, width);
        EXPECT_EQ(image.Height, 3);
        EXPECT_EQ(image.Pixels, picture.rgb);
    }
}

// Compares against the test support's own reader rather than against the library.
TEST_F(BitmapLoaderTest, SuiteTwentyFourBitFileMatchesAnIndependentRead)
{
    if (!TestSupport::SuitePresent()) GTEST_SKIP() << "BMP suite not found at " TARVIK_TESTDATA_DIR;
    // 127 pixels wide: rows carry a padding byte.
    RgbPicture expected;
    ASSERT_TRUE(TestSupport::ReadBmp24(TestSupport::SuiteFile("g/rgb24.bmp"), expected));
    PackedImage image;
    ASSERT_TRUE(LoadPackedBitmap24(TestSupport::SuiteFile("g/rgb24.bmp").c_str(), image));
    EXPECT_EQ(image.Width, expected.width);
    EXPECT_EQ(image.Height, expected.height);
    EXPECT_EQ(image.Pixels, expected.rgb);
}

TEST_F(BitmapLoaderTest, LoadsTopDownRowsTheRightWayUp)
{
    // Padded rows (width 5) stored top row first must give the same packed picture, row 0 at
    // the bottom, as the same picture stored bottom-up.
    RgbPicture picture(5, 3);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 5; ++column)
            picture.Set(column, row, std::uint8_t(40 * column), std::uint8_t(100 * row), 7);
    ASSERT_TRUE(TestSupport::WriteBmp24("bottom-up.bmp", picture));
    ASSERT_TRUE(TestSupport::WriteBmp24("top-down.bmp", picture, true));
    PackedImage bottomUp, topDown;
    ASSERT_TRUE(LoadPackedBitmap24("bottom-up.bmp", bottomUp));
    ASSERT_TRUE(LoadPackedBitmap24("top-down.bmp", topDown));
    EXPECT_EQ(topDown.Width, 5);
    EXPECT_EQ(topDown.Height, 3);
    EXPECT_EQ(topDown.Pixels, bottomUp.Pixels);
    // Row 0, column 0 comes first in Pixels: red 40 * 0, green 100 * 0, blue 7.
    EXPECT_EQ(topDown.Pixels[0], 0);   // bottom-left red
    EXPECT_EQ(topDown.Pixels[1], 0);   // bottom row: green 0
    EXPECT_EQ(topDown.Pixels[2], 7);
}

// Each refused name must make the loader return false and leave the image's earlier Width and
// Pixels untouched.
TEST_F(BitmapLoaderTest, RefusesWhatIsNotAUsable24BitBitmapAndKeepsTheImage)
{
    ASSERT_TRUE(TestSupport::WriteTextFile("not-a-bitmap.bmp", "just some text, no header"));
    // Cut short: the platform loader would fill the missing rows with whatever follows.
    PackedImage whole;
    ASSERT_TRUE(TestSupport::WriteBmp24("whole.bmp", RgbPicture(5, 3, 10, 20, 30)));
    ASSERT_TRUE(LoadPackedBitmap24("whole.bmp", whole));
    const std::vector<std::uint8_t> bytes = TestSupport::ReadFileBytes("whole.bmp");
    // The same valid file with its last byte removed.
    ASSERT_TRUE(TestSupport::WriteFileBytes("one-byte-short.bmp", {bytes.begin(), bytes.end() - 1}));
    // Only the first 54 bytes, which are the two headers, with no pixel data.
    ASSERT_TRUE(TestSupport::WriteFileBytes("headers-only.bmp", {bytes.begin(), bytes.begin() + 54}));
    std::vector<std::string> refused = {"", "missing.bmp", "not-a-bitmap.bmp", ".",
                                        "one-byte-short.bmp", "headers-only.bmp"};
    // When the suite is present it adds palette, 16-bit, 32-bit, compressed and damaged-header
    // files.
    if (TestSupport::SuitePresent()) {
        for (const char* name :
             {"g/pal1.bmp", "g/pal4.bmp", "g/pal8.bmp", "g/pal8topdown.bmp", "g/rgb16.bmp", "g/rgb32.bmp",
              "b/badbitcount.bmp", "b/badbitssize.bmp", "b/badfilesize.bmp", "b/badheadersize.bmp",
              "b/badplanes.bmp", "b/badwidth.bmp", "b/reallybig.bmp", "b/shortfile.bmp",
              "b/rgb16-880.bmp", "q/rgb24rle24.bmp", "q/rgb24jpeg.bmp", "q/rgb24png.bmp"})
            refused.push_back(TestSupport::SuiteFile(name));
    }
    for (const auto& name : refused) {
        SCOPED_TRACE(name);
        PackedImage image;
        // Values set beforehand, which a failed load must leave in place.
        image.Width = 7;
        image.Pixels = {1, 2, 3};
        EXPECT_FALSE(LoadPackedBitmap24(name.c_str(), image));
        EXPECT_EQ(image.Width, 7);
        EXPECT_EQ(image.Pixels, (std::vector<std::uint8_t>{1, 2, 3}));
    }
    PackedImage image;
    // A null file name is refused too.
    EXPECT_FALSE(LoadPackedBitmap24(nullptr, image));
}

// FileExists is true for an existing file. It is false for a missing name, a directory, an empty
// name and null.
TEST_F(BitmapLoaderTest, FileExistsOnlyForFiles)
{
    ASSERT_TRUE(TestSupport::WriteTextFile("exists.txt", "x"));
    EXPECT_TRUE(FileExists("exists.txt"));
    EXPECT_FALSE(FileExists("does-not-exist.txt"));
    EXPECT_FALSE(FileExists("."));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(nullptr));
}

} // namespace
