// The composite terrain texture: classes by the lookup's red byte, tiles, the transposed write,
// the upload with mipmaps, and the refusals, read back from the real texture.
#include "mipmaps.h"
#include "terrain_texture.h"
#include "support/bmp_writer.h"
#include "support/window_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Tarvik;
using TestSupport::RgbPicture;

namespace {

using Colour = std::array<std::uint8_t, 3>;

// Solid tiles, one colour a class, 8 x 8 pixels.
const Colour TILE_COLOUR[4] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
// Written once by SetUpTestSuite and used as each class's default tile.
const char* const TILE_FILE[4] = {"tile1.bmp", "tile2.bmp", "tile3.bmp", "tile4.bmp"};
// Thresholds H0 to H3 on the red byte; classes start at 0, 35, 45 and 120.
const TerrainThresholds DEMO_HEIGHTS = {0, 35, 45, 120};

// ---------------------------------------------------------------- class tests, memory only

struct ClassCase {
    float red;
    TerrainThresholds heights;
    int expected; // 0 to 3, or NO_TERRAIN_CLASS
};

// Class 1 runs from H0 to H1 − 1 inclusive, class 2 from H1 − 1 to H2 − 1, class 3 from H2 − 1 to
// H3 − 1, and class 4 from H3 − 1 to 255. With DEMO_HEIGHTS, red 34 lies in classes 1 and 2 and
// takes class 1 (0), while 34.5 lies only in class 2 (1). 255.5 is past every class, and with H0
// at 10 anything below 10 is too.
TEST(TerrainClass, InclusiveBoundsAndTheEarlierClassWins)
{
    const TerrainThresholds h0Is10 = {10, 35, 45, 120};
    const TerrainThresholds fractional = {0.5f, 35.5f, 45.5f, 120.5f};
    const ClassCase cases[] = {
        {0, DEMO_HEIGHTS, 0},     {34, DEMO_HEIGHTS, 0},   {34.5f, DEMO_HEIGHTS, 1},
        {35, DEMO_HEIGHTS, 1},    {44, DEMO_HEIGHTS, 1},   {45, DEMO_HEIGHTS, 2},
        {119, DEMO_HEIGHTS, 2},   {120, DEMO_HEIGHTS, 3},  {255, DEMO_HEIGHTS, 3},
        {255.5f, DEMO_HEIGHTS, NO_TERRAIN_CLASS},
        {5, h0Is10, NO_TERRAIN_CLASS}, {9.99f, h0Is10, NO_TERRAIN_CLASS}, {10, h0Is10, 0},
        // Lower bounds of classes 2 to 4 are the threshold minus 1: 34.5 belongs to both of
        // the first two tests and takes the first.
        {0.25f, fractional, NO_TERRAIN_CLASS}, {34.5f, fractional, 0}, {34.75f, fractional, 1},
        {44.5f, fractional, 1},   {44.75f, fractional, 2}, {119.5f, fractional, 2},
        {119.75f, fractional, 3},
    };
    for (const auto& c : cases) {
        // Labels each case's failure with its red value and H0.
        SCOPED_TRACE(testing::Message() << "red " << c.red << " H0 " << c.heights.H0);
        EXPECT_EQ(TerrainClass(c.red, c.heights), c.expected);
    }
}

// ---------------------------------------------------------------- GenTexTerrain (real GL)

class TerrainTextureTest : public TestSupport::TextureFixture {
protected:
    // The tiles are written once for the whole suite; a failed ASSERT here returns from this
    // function only.
    static void SetUpTestSuite()
    {
        TextureFixture::SetUpTestSuite();
        for (int k = 0; k < 4; ++k) {
            const Colour& c = TILE_COLOUR[k];
            ASSERT_TRUE(TestSupport::WriteBmp24(TILE_FILE[k], RgbPicture(8, 8, c[0], c[1], c[2])));
        }
    }
    // Frees the texture a test left in texture_, including after a failed ASSERT.
    void TearDown() override
    {
        if (texture_ != 0) glDeleteTextures(1, &texture_);
    }

    // Runs GenTexTerrain on a lookup written from Lookup, with the solid tiles unless replaced.
    void Compose(const RgbPicture& Lookup, TerrainThresholds Heights = DEMO_HEIGHTS,
                 int SizeTile = 1, std::array<std::string, 4> Tiles = {})
    {
        // Each call overwrites lookup.bmp, so each Compose sees only its own lookup.
        ASSERT_TRUE(TestSupport::WriteBmp24("lookup.bmp", Lookup));
        // An empty name falls back to that class's solid tile, so a test replaces only the classes
        // it names.
        for (int k = 0; k < 4; ++k)
            if (Tiles[k].empty()) Tiles[k] = TILE_FILE[k];
        // The new texture comes back through texture_. A refused call leaves texture_ as it was,
        // and the ASSERT below stops the helper.
        GenTexTerrain(Heights.H0, Heights.H1, Heights.H2, Heights.H3, SizeTile, "lookup.bmp",
                      Tiles[0].c_str(), Tiles[1].c_str(), Tiles[2].c_str(), Tiles[3].c_str(),
                      texture_);
        ASSERT_NE(texture_, 0u);
        // LevelParam reads the bound texture, which the filter test checks is the new one.
        width_ = LevelParam(0, GL_TEXTURE_WIDTH);
        height_ = LevelParam(0, GL_TEXTURE_HEIGHT);
        texels_ = TestSupport::ReadTextureLevel(0);
    }

    // Texel in memory row Row, column Column of level 0.
    Colour Texel(int Row, int Column) const
    {
        // Level 0 is held tightly packed: three bytes a texel, rows width_ texels long.
        const std::uint8_t* p = &texels_[(std::size_t(Row) * width_ + Column) * 3];
        return {p[0], p[1], p[2]};
    }

    GLuint texture_ = 0;
    GLint width_ = 0, height_ = 0;
    std::vector<std::uint8_t> texels_;
};

struct PaintCase {
    Colour lookup;
    int tile; // 0 to 3
};

// Green and blue vary freely: {0, 255, 255} still paints tile 0 and {119, 255, 255} tile 2, so
// only red picks the class. Every texel of the 4 x 4 result must be the solid tile colour.
TEST_F(TerrainTextureTest, EachRedValuePaintsItsClassTileAndOnlyRedDecides)
{
    const PaintCase cases[] = {
        {{0, 0, 0}, 0},       {{34, 34, 34}, 0},    {{35, 35, 35}, 1},    {{44, 44, 44}, 1},
        {{45, 45, 45}, 2},    {{119, 119, 119}, 2}, {{120, 120, 120}, 3}, {{255, 255, 255}, 3},
        {{0, 255, 255}, 0},   {{34, 200, 250}, 0},  {{44, 255, 0}, 1},    {{120, 0, 0}, 3},
        {{255, 0, 0}, 3},     {{119, 255, 255}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "lookup " << int(c.lookup[0]) << "," << int(c.lookup[1])
                                        << "," << int(c.lookup[2]));
        Compose(RgbPicture(4, 4, c.lookup[0], c.lookup[1], c.lookup[2]));
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col) EXPECT_EQ(Texel(r, col), TILE_COLOUR[c.tile]);
        // Each case makes a new texture; deleting it here resets texture_ to 0 before the next
        // Compose.
        glDeleteTextures(1, &texture_);
        texture_ = 0;
    }
}

// With H0 at 10, red 5 is in no class, so nothing is painted. The texel keeps the lookup's (5, 77,
// 200) in that byte order, with no red and blue swapped on the way through the bitmap and the
// upload.
TEST_F(TerrainTextureTest, PixelBelowH0KeepsTheLookupColourInRedGreenBlueOrder)
{
    Compose(RgbPicture(4, 4, 5, 77, 200), TerrainThresholds{10, 35, 45, 120});
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(Texel(r, c), (Colour{5, 77, 200}));
}

// The lookup is white in columns 4 to 7, and the texture shows tile 4 in rows 4 to 7, so lookup
// column c is written to texture row c.
TEST_F(TerrainTextureTest, BlackAndWhiteColumnHalvesBecomeRowHalves)
{
    RgbPicture lookup(8, 8, 0, 0, 0);
    for (int r = 0; r < 8; ++r)
        for (int c = 4; c < 8; ++c) lookup.Set(c, r, 255, 255, 255);
    Compose(lookup);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            EXPECT_EQ(Texel(r, c), r < 4 ? TILE_COLOUR[0] : TILE_COLOUR[3]);
        }
}

TEST_F(TerrainTextureTest, TileIsReadAtTheMirroredPositionAndShrunkBySizeTile)
{
    // Tile pixel (column c, row r) = (20 c, 20 r, 7).
    RgbPicture tile(8, 8);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) tile.Set(c, r, std::uint8_t(20 * c), std::uint8_t(20 * r), 7);
    ASSERT_TRUE(TestSupport::WriteBmp24("pattern.bmp", tile));

    for (int sizeTile : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "SizeTile " << sizeTile);
        // Red 200 puts every texel in class 4, the patterned tile.
        Compose(RgbPicture(8, 8, 200, 0, 0), DEMO_HEIGHTS, sizeTile, {"", "", "", "pattern.bmp"});
        // Each output step moves sizeTile tile pixels, so the 8-pixel tile repeats every 8 /
        // sizeTile texels. With sizeTile 3 the period is 2, and only tile columns 0 and 3 appear.
        const int period = 8 / sizeTile;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
                // Output row r, column c holds the tile's column r, row c (tiled).
                const int tileColumn = (r % period) * sizeTile;
                const int tileRow = (c % period) * sizeTile;
                EXPECT_EQ(Texel(r, c), (Colour{std::uint8_t(20 * tileColumn),
                                               std::uint8_t(20 * tileRow), 7}));
            }
        glDeleteTextures(1, &texture_);
        texture_ = 0;
    }
}

// The GL_NEAREST filters set beforehand must not reach this texture; it still gets linear mipmap
// filtering. Red 100 is class 3 (45 to 119), so every level is tile 3's solid colour, down to the
// 1 x 1 at level 4 of a 16 x 16 texture.
TEST_F(TerrainTextureTest, TextureHasTheLookupSizeFiltersWrapAndAFullMipmapChain)
{
    SetQualityTexture2(GL_NEAREST, GL_NEAREST);
    Compose(RgbPicture(16, 16, 100, 0, 0));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(BoundTexture(), GLint(texture_));
    EXPECT_EQ(width_, 16);
    EXPECT_EQ(height_, 16);
    // Eight bits a channel and no alpha: an RGB texture of bytes.
    EXPECT_EQ(LevelParam(0, GL_TEXTURE_RED_SIZE), 8);
    EXPECT_EQ(LevelParam(0, GL_TEXTURE_ALPHA_SIZE), 0);
    EXPECT_EQ(Param(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(Param(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    // Repeat wrap, unlike the clamped ramp texture.
    EXPECT_EQ(Param(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(Param(GL_TEXTURE_WRAP_T), GL_REPEAT);
    for (int level = 0, side = 16; level <= 4; ++level, side /= 2) {
        SCOPED_TRACE(level);
        EXPECT_EQ(LevelParam(level, GL_TEXTURE_WIDTH), side);
        EXPECT_EQ(LevelParam(level, GL_TEXTURE_HEIGHT), side);
    }
    const std::vector<std::uint8_t> smallest = TestSupport::ReadTextureLevel(4);
    ASSERT_EQ(smallest.size(), 3u);
    EXPECT_EQ(smallest[0], TILE_COLOUR[2][0]);
    EXPECT_EQ(smallest[1], TILE_COLOUR[2][1]);
    EXPECT_EQ(smallest[2], TILE_COLOUR[2][2]);
    // The library's filters are back to linear for later textures.
    EXPECT_EQ(GL_MIN_FILTER, GL_LINEAR);
    EXPECT_EQ(GL_MAG_FILTER, GL_LINEAR);
}

// Each unusable lookup must leave texture at 4242, the caller's binding and the disabled
// GL_TEXTURE_2D as they were, and the library's filters back to linear. Suite files are added only
// when the suite is present.
TEST_F(TerrainTextureTest, UnusableLookupMakesNoTextureAndStillRestoresTheFilters)
{
    ASSERT_TRUE(TestSupport::WriteTextFile("text.bmp", "not a bitmap"));
    ASSERT_TRUE(TestSupport::WriteBmp24("wide.bmp", RgbPicture(8, 4, 100, 0, 0)));
    // A missing file, a text file, an 8 x 4 lookup that is not square, a directory, and an empty
    // name.
    std::vector<std::string> lookups = {"missing.bmp", "text.bmp", "wide.bmp", ".", ""};
    if (TestSupport::SuitePresent())
        for (const char* name : {"g/pal8.bmp", "g/rgb32.bmp", "g/rgb16.bmp", "g/rgb24.bmp",
                                 "b/badbitcount.bmp", "b/shortfile.bmp", "b/reallybig.bmp"})
            lookups.push_back(TestSupport::SuiteFile(name));

    GLuint other = 0;
    glGenTextures(1, &other);
    for (const auto& name : lookups) {
        SCOPED_TRACE(name);
        glBindTexture(GL_TEXTURE_2D, other);
        glDisable(GL_TEXTURE_2D);
        // Non-default filters are set before each call, so the checks after it show they were
        // restored.
        SetQualityTexture2(GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST);
        GLuint texture = 4242;
        GenTexTerrain(0, 35, 45, 120, 3, name.c_str(), TILE_FILE[0], TILE_FILE[1], TILE_FILE[2],
                      TILE_FILE[3], texture);
        EXPECT_EQ(texture, 4242u);
        EXPECT_EQ(BoundTexture(), GLint(other));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(GL_MIN_FILTER, GL_LINEAR);
        EXPECT_EQ(GL_MAG_FILTER, GL_LINEAR);
    }
    glDeleteTextures(1, &other);
}

TEST_F(TerrainTextureTest, UnusableTileLeavesItsClassUnpainted)
{
    ASSERT_TRUE(TestSupport::WriteTextFile("text.bmp", "not a bitmap"));
    ASSERT_TRUE(TestSupport::WriteBmp24("tiny.bmp", RgbPicture(2, 2, 1, 1, 1)));
    std::string notTwentyFour = "text.bmp";
    if (TestSupport::SuitePresent()) notTwentyFour = TestSupport::SuiteFile("g/pal8.bmp");

    // Symmetric bands (by the larger of column and row), so transposing changes nothing:
    // red 10 (class 1), 40 (class 2), 100 (class 3), 200 (class 4).
    RgbPicture lookup(8, 8);
    // Band is max(row, column) / 2: band 0 is the 2 x 2 corner and each later band an L around it.
    // Each band is symmetric, so the transposed write leaves it in place.
    const std::uint8_t bandRed[4] = {10, 40, 100, 200};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) lookup.Set(c, r, bandRed[std::max(r, c) / 2], 7, 9);
    // Tile 2 is missing, tile 3 is no bitmap or not 24-bit, tile 4 is smaller than SizeTile.
    Compose(lookup, DEMO_HEIGHTS, 3, {"", "missing.bmp", notTwentyFour, "tiny.bmp"});
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            const int band = std::max(r, c) / 2;
            const Colour own = {bandRed[band], 7, 9};
            EXPECT_EQ(Texel(r, c), band == 0 ? TILE_COLOUR[0] : own);
        }
}

TEST_F(TerrainTextureTest, WidthsThatAreNotMultiplesOfFourReadAndUploadWholeRows)
{
    // A 3 x 3 tile has a padding byte after each row; a 2 x 2 texture has 6-byte rows.
    RgbPicture tile(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) tile.Set(c, r, std::uint8_t(50 + c), std::uint8_t(60 + r), 70);
    ASSERT_TRUE(TestSupport::WriteBmp24("odd-tile.bmp", tile));
    GLint alignment = 0;
    // A 2 x 2 texture has 6-byte rows that do not fit an alignment of 4. The upload has to work
    // with that and still leave 4 in place.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    Compose(RgbPicture(2, 2, 200, 0, 0), DEMO_HEIGHTS, 1, {"", "", "", "odd-tile.bmp"});
    ASSERT_EQ(width_, 2);
    ASSERT_EQ(height_, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(Texel(r, c), (Colour{std::uint8_t(50 + r), std::uint8_t(60 + c), 70}));
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4) << "the caller's unpack alignment is restored";
}

// Runs only where the demo's generated data exists. The 1024-wide lookup gives a chain ending at
// level 10. A grid of every 7th x and 5th z recomputes each texel's class from the lookup's red
// and reads the tile pixel with GetRGBBits. Each texel must match, and every class must turn up at
// least once.
TEST_F(TerrainTextureTest, DemoDataMakesA1024TextureUsingAllFourTiles)
{
    const std::string folder = "../../../terrain_demo/";
    if (!FileExists((folder + "terreno-test00-big.bmp").c_str()))
        GTEST_SKIP() << "the demo's generated data is not in " << folder;
    const std::string name[6] = {folder + "terreno-test00-big.bmp", folder + "water4.bmp",
                                 folder + "Floor04.bmp", folder + "Floor09.bmp",
                                 folder + "WP25.bmp"};
    GenTexTerrain(0, 35, 45, 120, 3, name[0].c_str(), name[1].c_str(), name[2].c_str(),
                  name[3].c_str(), name[4].c_str(), texture_);
    ASSERT_NE(texture_, 0u);
    EXPECT_EQ(LevelParam(0, GL_TEXTURE_WIDTH), 1024);
    EXPECT_EQ(LevelParam(10, GL_TEXTURE_WIDTH), 1);

    // Every texel comes from one of the tiles: count the texels that each tile could give.
    std::array<PackedImage, 4> tiles;
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(LoadPackedBitmap24(name[k + 1].c_str(), tiles[k]));
    PackedImage lookup;
    ASSERT_TRUE(LoadPackedBitmap24(name[0].c_str(), lookup));
    const std::vector<std::uint8_t> texels = TestSupport::ReadTextureLevel(0);
    ASSERT_EQ(texels.size(), std::size_t(1024) * 1024 * 3);
    int perClass[4] = {};
    for (int x = 0; x < 1024; x += 7)
        for (int z = 0; z < 1024; z += 5) {
            const int k = TerrainClass(GetRGBBits(x, z, 1024, 1024, lookup.Pixels.data()).R,
                                       DEMO_HEIGHTS);
            ASSERT_NE(k, NO_TERRAIN_CLASS);
            const TGLRGB2 c = GetRGBBits(x, z, 256, 256, 3, 1, tiles[k].Pixels.data());
            // Index x * 1024 + z is texture row x, column z, matching the transposed write.
            const std::uint8_t* t = &texels[(std::size_t(x) * 1024 + z) * 3];
            ASSERT_EQ(t[0], c.R);
            ASSERT_EQ(t[1], c.G);
            ASSERT_EQ(t[2], c.B);
            ++perClass[k];
        }
    for (int k = 0; k < 4; ++k) EXPECT_GT(perClass[k], 0) << "class " << k + 1;
}

// ---------------------------------------------------------------- mipmap levels

// Level pictures of a square side, each a packed RGB buffer.
using Levels = std::vector<std::vector<std::uint8_t>>;

// Reads every level of Texture as packed RGB until a level reports zero size or the 1 x 1 level
// has been read. Texture stays bound and GL_PACK_ALIGNMENT stays 1, so odd widths come back
// without row padding.
Levels ReadLevels(GLuint Texture)
{
    glBindTexture(GL_TEXTURE_2D, Texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    Levels levels;
    for (GLint level = 0;; ++level) {
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        if (width == 0 || height == 0) break;
        levels.emplace_back(std::size_t(width) * std::size_t(height) * 3);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, levels.back().data());
        if (width == 1 && height == 1) break;
    }
    return levels;
}

// Deterministic noise: each byte takes the next state of a multiply-and-add generator and keeps
// bits 23 to 30, so a seed always gives the same picture.
RgbPicture Noise(int side, unsigned seed)
{
    RgbPicture picture(side, side);
    for (auto& b : picture.rgb) {
        seed = seed * 1103515245u + 12345u;
        b = std::uint8_t(seed >> 23);
    }
    return picture;
}

// Thresholds above 255 leave the noisy lookup unpainted, so level 0 must equal it exactly. Each
// smaller level may differ from gluBuild2DMipmaps' level by at most 1 a byte, which allows for
// different rounding.
TEST_F(TerrainTextureTest, EveryLevelIsWithinOneOfTheLevelsGluBuildsFromTheSameComposite)
{
    // A lookup painting nothing (H0 above 255) keeps its own noisy pixels: level 0 is the lookup.
    for (int side : {1, 2, 4, 16, 64, 256}) {
        SCOPED_TRACE(testing::Message() << side << " x " << side);
        const RgbPicture lookup = Noise(side, unsigned(side) * 17u);
        Compose(lookup, TerrainThresholds{300, 301, 302, 303});
        const Levels ours = ReadLevels(texture_);

        GLuint reference = 0;
        glGenTextures(1, &reference);
        glBindTexture(GL_TEXTURE_2D, reference);
        // The lookup's rows are packed, 3 or 6 bytes for sides 1 and 2, hence alignment 1.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, side, side, GL_RGB, GL_UNSIGNED_BYTE, lookup.rgb.data());
        const Levels glu = ReadLevels(reference);
        glDeleteTextures(1, &reference);

        // Both chains must have the same number of levels, down to 1 x 1.
        ASSERT_EQ(ours.size(), glu.size());
        EXPECT_EQ(ours[0], lookup.rgb);
        for (std::size_t level = 0; level < ours.size(); ++level) {
            ASSERT_EQ(ours[level].size(), glu[level].size()) << "level " << level;
            int worst = 0;
            for (std::size_t i = 0; i < ours[level].size(); ++i)
                worst = std::max(worst, std::abs(int(ours[level][i]) - int(glu[level][i])));
            EXPECT_LE(worst, 1) << "level " << level;
        }
        glDeleteTextures(1, &texture_);
        texture_ = 0;
    }
}

// A 2 x 2 box mean rounded half up, written straight from the description; odd last rows and
// columns are dropped, a side of 1 pairs each pixel with itself.
std::vector<std::uint8_t> ReferenceHalf(const std::vector<std::uint8_t>& Pixels, int& Width, int& Height)
{
    // Each side halves by integer division but never below 1: 5 gives 2, dropping the last row or
    // column, and 1 stays 1.
    const int width = std::max(1, Width / 2), height = std::max(1, Height / 2);
    std::vector<std::uint8_t> half(std::size_t(width) * height * 3);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            for (int b = 0; b < 3; ++b) {
                int sum = 0;
                for (int dr = 0; dr < 2; ++dr)
                    for (int dc = 0; dc < 2; ++dc) {
                        // Clamping to the last row or column makes a side of 1 read one pixel
                        // twice, so a 1 x 4 picture pairs column 0 with itself.
                        const int row = std::min(2 * r + dr, Height - 1);
                        const int column = std::min(2 * c + dc, Width - 1);
                        sum += Pixels[(std::size_t(row) * Width + column) * 3 + b];
                    }
                // Adding 2 before dividing by 4 rounds half up: a sum of 6 gives 2, and 5 gives 1.
                half[(std::size_t(r) * width + c) * 3 + b] = std::uint8_t((sum + 2) / 4);
            }
    // Width and Height are updated through the references, as HalvePicture24 updates its
    // arguments.
    Width = width;
    Height = height;
    return half;
}

// Even, odd, single-row, single-column and 1 x 1 sizes are each halved once. Each result must
// match ReferenceHalf in size and bytes.
TEST(HalvePicture24, HalvesInPlaceWithARoundedBoxMean)
{
    struct { int width, height; } sizes[] = {{2, 2}, {8, 8}, {5, 5}, {7, 3}, {1, 4}, {6, 1}, {1, 1}, {33, 17}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        // Noise(1, 0) only provides a picture object; its size and bytes are replaced next.
        RgbPicture picture = Noise(1, 0);
        picture.width = size.width;
        picture.height = size.height;
        // Noise of the larger side has at least width * height * 3 bytes, which the resize cuts to
        // the exact size.
        picture.rgb = Noise(std::max(size.width, size.height), unsigned(size.width * 7 + size.height)).rgb;
        picture.rgb.resize(std::size_t(size.width) * size.height * 3);
        int width = size.width, height = size.height;
        const std::vector<std::uint8_t> expected = ReferenceHalf(picture.rgb, width, height);
        std::int32_t w = size.width, h = size.height;
        HalvePicture24(picture.rgb.data(), w, h);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        EXPECT_EQ(0, std::memcmp(picture.rgb.data(), expected.data(), expected.size()));
    }
    // Rounding: (1 + 2 + 2 + 2 + 2) / 4 = 1.75 -> 2 and 1.5 -> 2, 1.25 -> 1.
    std::vector<std::uint8_t> block = {1, 1, 1, 2, 2, 1, 2, 2, 2, 2, 1, 1};
    std::int32_t w = 2, h = 2;
    HalvePicture24(block.data(), w, h);
    EXPECT_EQ(block[0], 2);
    EXPECT_EQ(block[1], 2);
    EXPECT_EQ(block[2], 1);
}

// Sides 3, 5, 6, 17 and 100 are uploaded at their own size, not rounded to a power of two. Each
// level must equal ReferenceHalf of the one before, for 100 that is 50, 25, 12, 6, 3 and 1, with
// no extra levels after 1 x 1.
TEST_F(TerrainTextureTest, SideThatIsNotAPowerOfTwoKeepsItsSizeAndBoxFilteredLevels)
{
    for (int side : {3, 5, 6, 17, 100}) {
        SCOPED_TRACE(testing::Message() << side << " x " << side);
        const RgbPicture lookup = Noise(side, unsigned(side));
        Compose(lookup, TerrainThresholds{300, 301, 302, 303});
        const Levels ours = ReadLevels(texture_);
        std::vector<std::uint8_t> expected = lookup.rgb;
        int width = side, height = side;
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(ours[0], expected);
        std::size_t level = 1;
        while (width > 1 || height > 1) {
            expected = ReferenceHalf(expected, width, height);
            ASSERT_LT(level, ours.size()) << "the chain goes down to 1 x 1";
            EXPECT_EQ(ours[level], expected) << "level " << level;
            ++level;
        }
        EXPECT_EQ(level, ours.size());
        glDeleteTextures(1, &texture_);
        texture_ = 0;
    }
}

// ---------------------------------------------------------------- from pixels: refusals

TEST_F(TerrainTextureTest, PixelsThatCannotMakeATextureAreRefusedWithAReason)
{
    const RgbPicture tile(4, 4, 1, 2, 3);
    // A 4 x 4 buffer that is valid in every tile slot, so only the lookup decides the outcome.
    const TGLPixelBuffer good = {tile.rgb.data(), 4, 4};
    const std::vector<std::uint8_t> wide(8 * 4 * 3, 100);
    // 30000 x 30000 x 3 is 2.7 billion bytes, past 2^31. The buffer behind it is only 4 x 4, so
    // the call has to refuse on the size alone.
    struct Case {
        const char* what;
        TGLPixelBuffer lookup;
    } cases[] = {
        {"no pixels", {nullptr, 4, 4}},
        {"zero width", {tile.rgb.data(), 0, 4}},
        {"negative side", {tile.rgb.data(), -4, -4}},
        {"not square", {wide.data(), 8, 4}},
        {"more than 2^31 bytes", {tile.rgb.data(), 30000, 30000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearLastFailure();
        SetQualityTexture2(GL_NEAREST, GL_NEAREST);
        GLuint texture = 4242;
        // Each refusal returns false, leaves texture at 4242 and records a non-empty message.
        EXPECT_FALSE(GenTexTerrainFromPixels(0, 35, 45, 120, 3, c.lookup, good, good, good, good, texture));
        EXPECT_EQ(texture, 4242u);
        EXPECT_STRNE(GetLastFailure(), "");
        EXPECT_EQ(GL_MIN_FILTER, GL_LINEAR);
        EXPECT_EQ(GL_MAG_FILTER, GL_LINEAR);
    }
}

// A tile with no pixels, a 2 x 2 tile under SizeTile 3, and a negative width all leave class 4
// unpainted. The call still succeeds, and level 0 equals the lookup's (200, 7, 9). The other tiles
// are empty too, which does not matter since red 200 selects only class 4.
TEST_F(TerrainTextureTest, TilesWithoutPixelsOrSmallerThanSizeTileLeaveTheirClassUnpainted)
{
    const RgbPicture lookup(4, 4, 200, 7, 9); // class 4
    const RgbPicture tiny(2, 2, 1, 1, 1);
    const TGLPixelBuffer none = {nullptr, 0, 0};
    const TGLPixelBuffer cases[] = {none, {tiny.rgb.data(), 2, 2}, {tiny.rgb.data(), -2, 2}};
    for (const TGLPixelBuffer& tex4 : cases) {
        ASSERT_TRUE(GenTexTerrainFromPixels(0, 35, 45, 120, 3, {lookup.rgb.data(), 4, 4}, none,
                                            none, none, tex4, texture_));
        std::vector<std::uint8_t> texels(4 * 4 * 3);
        // Reads the texture the call left bound. The 12-byte rows of a 4 x 4 RGB level fit the
        // pack alignment without padding.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        EXPECT_EQ(texels, lookup.rgb);
        glDeleteTextures(1, &texture_);
        texture_ = 0;
    }
}

} // namespace
