// The composite texture and the terrain mesh compared byte for byte with straightforward
// computations written here from the documented behaviour, on odd and non-power-of-two sizes,
// wrapping tiles, SizeTile and Quality above 1, and every class boundary.
#include "support/bmp_writer.h"
#include "support/window_fixture.h"
#include "tarvik/tvk_optimize.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace Tarvik;
using namespace TVK_Optimize;
using TestSupport::RgbPicture;

namespace {

// ---------------------------------------------------------------- inputs

// Deterministic bytes, different for each seed.
struct ByteSource {
    std::uint32_t state;
    std::uint8_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return std::uint8_t(state >> 24);
    }
};

RgbPicture NoisePicture(int width, int height, std::uint32_t seed)
{
    RgbPicture picture(width, height);
    ByteSource bytes{seed};
    for (auto& b : picture.rgb) b = bytes.Next();
    return picture;
}

// A square lookup whose red bytes run through every value 0..255 (repeating, shuffled by a
// stride coprime with 256), so each class boundary and its neighbours appear.
RgbPicture EveryRedLookup(int side, std::uint32_t seed)
{
    RgbPicture picture = NoisePicture(side, side, seed);
    for (int i = 0; i < side * side; ++i) picture.rgb[std::size_t(i) * 3] = std::uint8_t(i * 77 + 13);
    return picture;
}

struct Heights {
    float H0, H1, H2, H3;
};

// ---------------------------------------------------------------- reference composite

bool InClass(float h, float low, float high) { return low <= h && h <= high; }

// Tile index 0..3 of a lookup red value, or -1 when no test holds; the earlier test wins.
int ReferenceClass(float h, const Heights& t)
{
    if (InClass(h, t.H0, t.H1 - 1)) return 0;
    if (InClass(h, t.H1 - 1, t.H2 - 1)) return 1;
    if (InClass(h, t.H2 - 1, t.H3 - 1)) return 2;
    if (InClass(h, t.H3 - 1, 255)) return 3;
    return -1;
}

// The composite as uploaded: lookup pixel (column x, row z) picks the class, the tile is read
// tiled and shrunk at (x, z) and written to row x, column z; unpainted pixels keep the lookup's
// own bytes. A tile smaller than SizeTile (or missing) paints nothing.
std::vector<std::uint8_t> ReferenceComposite(const RgbPicture& lookup,
                                             const std::array<const RgbPicture*, 4>& tiles,
                                             const Heights& heights, int sizeTile)
{
    const int side = lookup.width;
    std::vector<std::uint8_t> out = lookup.rgb;
    for (int x = 0; x < side; ++x)
        for (int z = 0; z < side; ++z) {
            const int k = ReferenceClass(float(lookup.At(x, z)[0]), heights);
            if (k < 0 || tiles[k] == nullptr) continue;
            const RgbPicture& tile = *tiles[k];
            const int across = tile.width / sizeTile;
            const int down = tile.height / sizeTile;
            if (across == 0 || down == 0) continue;
            const std::uint8_t* c = tile.At((x % across) * sizeTile, (z % down) * sizeTile);
            std::memcpy(&out[(std::size_t(x) * side + z) * 3], c, 3);
        }
    return out;
}

// ---------------------------------------------------------------- reference mesh

struct Mesh {
    std::vector<TGLVector> vert, norm;
    std::vector<TGLTexCoord> tex;
};

// The grid walk: cells every whole Quality pixels, columns outer, six corners a cell.
Mesh ReferenceMesh(const RgbPicture& map, float scale, float height, float quality, float tSize)
{
    Mesh mesh;
    const int step = int(quality);
    const float halfW = float(map.width) / 2.0f;
    const float halfH = float(map.height) / 2.0f;
    const bool across[6] = {false, true, true, false, true, false};
    const bool deep[6] = {false, false, true, false, true, true};
    for (int x = 0; x < map.width; x += step)
        for (int z = 0; z < map.height; z += step)
            for (int n = 0; n < 6; ++n) {
                const float flx = across[n] ? float(x) + quality : float(x);
                const float flz = deep[n] ? float(z) + quality : float(z);
                const int column = int(flx) % map.width;
                const int row = int(flz) % map.height;
                const float r = float(map.At(column, row)[0]);
                mesh.vert.push_back({(flx - halfW) * scale, r / 10.0f * scale * height,
                                     -(flz - halfH) * scale});
                const float nx = flx - halfW, ny = height * r, nz = -(flz - halfH);
                const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
                mesh.norm.push_back(length > 0.0f ? TGLVector{nx / length, ny / length, nz / length}
                                                  : TGLVector{0.0f, 1.0f, 0.0f});
                mesh.tex.push_back({flx / float(map.width) * tSize, flz / float(map.height) * tSize});
            }
    return mesh;
}

// Index of the first differing byte, or -1.
long FirstDifference(const void* a, const void* b, std::size_t bytes)
{
    const auto* p = static_cast<const std::uint8_t*>(a);
    const auto* q = static_cast<const std::uint8_t*>(b);
    for (std::size_t i = 0; i < bytes; ++i)
        if (p[i] != q[i]) return long(i);
    return -1;
}

template <typename Element>
void ExpectSameBytes(const std::vector<Element>& actual, const std::vector<Element>& expected,
                     const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    EXPECT_EQ(FirstDifference(actual.data(), expected.data(), actual.size() * sizeof(Element)), -1)
        << what << " differ (byte index shown)";
}

// ---------------------------------------------------------------- the composite texture

struct TileShape {
    int width, height;
};

struct CompositeCase {
    int side;
    std::array<TileShape, 4> tiles; // width 0: a missing tile file
    int sizeTile;
    Heights heights;
};

const Heights DEMO = {0, 35, 45, 120};

const CompositeCase COMPOSITE_CASES[] = {
    {16, {{{8, 8}, {8, 8}, {8, 8}, {8, 8}}}, 1, DEMO},
    {16, {{{7, 5}, {3, 3}, {16, 16}, {5, 9}}}, 1, DEMO},      // tiles wrap at odd periods
    {16, {{{7, 5}, {9, 11}, {12, 12}, {6, 13}}}, 3, DEMO},    // SizeTile 3
    {16, {{{8, 8}, {4, 6}, {5, 5}, {1, 3}}}, 2, {10, 35, 45, 120}}, // H0 above 0, one tile too small
    {16, {{{8, 8}, {8, 8}, {8, 8}, {8, 8}}}, 1, {0.5f, 35.5f, 45.5f, 120.5f}},
    {16, {{{5, 7}, {6, 6}, {0, 0}, {9, 4}}}, 2, {0, 0, 200, 100}}, // a missing tile, odd order
    {5, {{{3, 3}, {4, 2}, {7, 7}, {5, 5}}}, 1, DEMO},          // odd side
    {6, {{{4, 4}, {3, 5}, {6, 6}, {2, 3}}}, 2, DEMO},          // non-power-of-two side
    {17, {{{10, 10}, {17, 17}, {9, 3}, {30, 30}}}, 3, DEMO},
    {1, {{{1, 1}, {1, 1}, {1, 1}, {1, 1}}}, 1, DEMO},
    {32, {{{11, 13}, {32, 32}, {7, 7}, {20, 9}}}, 4, {3, 30, 90, 200}},
    {33, {{{16, 16}, {9, 8}, {33, 40}, {5, 7}}}, 2, DEMO},   // sides across the walk's blocks
    {70, {{{64, 64}, {25, 17}, {12, 12}, {70, 3}}}, 3, DEMO},
    {100, {{{256, 256}, {31, 31}, {99, 101}, {8, 8}}}, 1, {20, 60, 61, 250}},
};

class TerrainTextureEquivalence : public TestSupport::TextureFixture,
                                  public testing::WithParamInterface<CompositeCase> {
protected:
    void TearDown() override
    {
        if (texture_ != 0) glDeleteTextures(1, &texture_);
    }

    // Level 0 of the bound texture, with its size.
    static std::vector<std::uint8_t> ReadLevel0(GLint& width, GLint& height)
    {
        width = LevelParam(0, GL_TEXTURE_WIDTH);
        height = LevelParam(0, GL_TEXTURE_HEIGHT);
        return TestSupport::ReadTextureLevel(0);
    }

    // Every level of the bound texture, one after another, down to 1 x 1.
    static std::vector<std::uint8_t> ReadAllLevels()
    {
        std::vector<std::uint8_t> all;
        for (int level = 0;; ++level) {
            const std::vector<std::uint8_t> texels = TestSupport::ReadTextureLevel(level);
            all.insert(all.end(), texels.begin(), texels.end());
            if (texels.size() <= 3) break;
        }
        return all;
    }

    GLuint texture_ = 0;
};

TEST_P(TerrainTextureEquivalence, FileBuiltTextureEqualsTheStraightforwardComposite)
{
    const CompositeCase& c = GetParam();
    const std::uint32_t seed = std::uint32_t(c.side * 131 + c.sizeTile);
    const RgbPicture lookup = EveryRedLookup(c.side, seed);
    ASSERT_TRUE(TestSupport::WriteBmp24("eq-lookup.bmp", lookup));

    std::array<RgbPicture, 4> tiles;
    std::array<const RgbPicture*, 4> present = {};
    std::array<std::string, 4> names;
    for (int k = 0; k < 4; ++k) {
        names[k] = "eq-tile" + std::to_string(k) + ".bmp";
        if (c.tiles[k].width == 0) {
            names[k] = "eq-missing.bmp";
            continue;
        }
        tiles[k] = NoisePicture(c.tiles[k].width, c.tiles[k].height, seed * 7 + std::uint32_t(k));
        ASSERT_TRUE(TestSupport::WriteBmp24(names[k], tiles[k]));
        present[k] = &tiles[k];
    }
    const std::vector<std::uint8_t> expected = ReferenceComposite(lookup, present, c.heights, c.sizeTile);

    GenTexTerrain(c.heights.H0, c.heights.H1, c.heights.H2, c.heights.H3, c.sizeTile,
                  "eq-lookup.bmp", names[0].c_str(), names[1].c_str(), names[2].c_str(),
                  names[3].c_str(), texture_);
    ASSERT_NE(texture_, 0u);
    GLint width = 0, height = 0;
    const std::vector<std::uint8_t> texels = ReadLevel0(width, height);
    EXPECT_EQ(width, c.side);
    EXPECT_EQ(height, c.side);
    ExpectSameBytes(texels, expected, "texels");
    const std::vector<std::uint8_t> fileLevels = ReadAllLevels();
    glDeleteTextures(1, &texture_);
    texture_ = 0;

    // The same pictures given in memory make the same texture, every level.
    TGLPixelBuffer views[4] = {};
    for (int k = 0; k < 4; ++k)
        if (present[k] != nullptr) views[k] = {tiles[k].rgb.data(), tiles[k].width, tiles[k].height};
    ASSERT_TRUE(GenTexTerrainFromPixels(c.heights.H0, c.heights.H1, c.heights.H2, c.heights.H3,
                                        c.sizeTile, {lookup.rgb.data(), c.side, c.side}, views[0],
                                        views[1], views[2], views[3], texture_));
    ASSERT_NE(texture_, 0u);
    ExpectSameBytes(ReadLevel0(width, height), expected, "texels from pixels");
    ExpectSameBytes(ReadAllLevels(), fileLevels, "every level, from pixels and from files");
}

INSTANTIATE_TEST_SUITE_P(Cases, TerrainTextureEquivalence, testing::ValuesIn(COMPOSITE_CASES));

// ---------------------------------------------------------------- the terrain mesh

struct MeshCase {
    int width, height;
    float scale, height_factor, quality, tSize;
};

const MeshCase MESH_CASES[] = {
    {4, 4, 1, 1, 4, 1},       {8, 8, 0.15f, 2.25f, 4, 1},  {16, 16, 0.15f, 2.25f, 1, 1},
    {12, 8, 0.3f, 1.5f, 2, 2}, {5, 3, 1, 1, 1, 1},        // odd sides
    {7, 9, 0.25f, 3, 3, 1.5f},                             // Quality not dividing the sides
    {10, 6, 1, 1, 2.5f, 1},                                 // Quality not a whole number
    {8, 8, 1, 0, 4, 1},                                     // Height 0: centre normal has no direction
    {20, 12, 0.5f, 2, 4, 3},  {13, 13, 0.1f, 4, 5, 1},
};

class TerrainMeshEquivalence : public testing::TestWithParam<MeshCase> {};

TEST_P(TerrainMeshEquivalence, FileBuiltMeshEqualsTheStraightforwardWalk)
{
    const MeshCase& c = GetParam();
    RgbPicture map = NoisePicture(c.width, c.height, std::uint32_t(c.width * 31 + c.height));
    map.Set(c.width / 2, c.height / 2, 0, 9, 9); // the centre corner, when the grid has it
    ASSERT_TRUE(TestSupport::WriteBmp24("eq-map.bmp", map));
    const Mesh expected = ReferenceMesh(map, c.scale, c.height_factor, c.quality, c.tSize);

    GenVBO vbo;
    VBOGenTerrain(vbo, c.scale, c.height_factor, c.quality, c.tSize, "eq-map.bmp");
    EXPECT_EQ(vbo.VertCount, std::int32_t(expected.vert.size()));
    ExpectSameBytes(vbo.Vert, expected.vert, "positions");
    ExpectSameBytes(vbo.Norm, expected.norm, "normals");
    ExpectSameBytes(vbo.TexCoord, expected.tex, "texture coordinates");

    // The same heightmap given in memory.
    GenVBO fromPixels;
    ASSERT_TRUE(VBOGenTerrainFromPixels(fromPixels, c.scale, c.height_factor, c.quality, c.tSize,
                                        {map.rgb.data(), map.width, map.height}));
    EXPECT_EQ(fromPixels.VertCount, std::int32_t(expected.vert.size()));
    ExpectSameBytes(fromPixels.Vert, expected.vert, "positions from pixels");
    ExpectSameBytes(fromPixels.Norm, expected.norm, "normals from pixels");
    ExpectSameBytes(fromPixels.TexCoord, expected.tex, "texture coordinates from pixels");

    // Built again into the same object, whose arrays already hold that size.
    VBOGenTerrain(vbo, c.scale, c.height_factor, c.quality, c.tSize, "eq-map.bmp");
    ExpectSameBytes(vbo.Vert, expected.vert, "positions, second build");
    ExpectSameBytes(vbo.Norm, expected.norm, "normals, second build");
    ExpectSameBytes(vbo.TexCoord, expected.tex, "texture coordinates, second build");
}

INSTANTIATE_TEST_SUITE_P(Cases, TerrainMeshEquivalence, testing::ValuesIn(MESH_CASES));

} // namespace
