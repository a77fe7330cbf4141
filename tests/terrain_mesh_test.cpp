// The heightmap terrain mesh: the walk, count, per-vertex formulas and wrap, the refusals, and
// the upload of a mesh built from a file.
#include "terrain_mesh.h"
#include "support/bmp_writer.h"
#include "support/window_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace Tarvik;
using namespace TVK_Optimize;
using TestSupport::RgbPicture;

namespace {

// Tolerance for comparing floats computed by the mesh code with the expected values the tests work
// out by hand.
constexpr float EPS = 1e-5f;

// Gives the mesh builder the picture's width, height and RGB bytes in the PackedImage form it
// takes.
PackedImage Packed(const RgbPicture& picture)
{
    PackedImage image;
    image.Width = picture.width;
    image.Height = picture.height;
    image.Pixels = picture.rgb;
    return image;
}

// The 4 x 4 heightmap of the worked example: red 100 in column 0, row 0, the rest 0.
RgbPicture ExampleMap()
{
    // All pixels start black, so only pixel (0, 0) carries a height; the one-cell mesh of this map
    // shows whether each corner wraps back onto that pixel.
    RgbPicture map(4, 4, 0, 0, 0);
    map.Set(0, 0, 100, 0, 0);
    return map;
}

// Expected values for one vertex. The normal is kept as an unnormalised direction, and
// ExpectNormalOf scales it to length 1 before comparing.
struct Corner {
    TGLVector position;
    TGLTexCoord texture;
    TGLVector normalDirection; // before normalising
};

// Compares the three components separately, each within the same tolerance.
void ExpectVector(const TGLVector& actual, const TGLVector& expected, float tolerance = EPS)
{
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

// The expected normal is Direction divided by its length, so a test only states the direction it
// expects, as (x, Height × red, z).
void ExpectNormalOf(const TGLVector& actual, const TGLVector& direction)
{
    const float length = std::sqrt(direction.X * direction.X + direction.Y * direction.Y +
                                   direction.Z * direction.Z);
    ExpectVector(actual, TGLVector{direction.X / length, direction.Y / length,
                                   direction.Z / length});
}

// Worked example with Quality 4 on a 4 x 4 map: one cell whose corners lie at columns and rows 0
// and 4. Index 4 wraps to 0, so all six corners read red 100, giving Y = 100 / 10 = 10. X = column
// − 2 and Z = −(row − 2) give ±2. The corners make two triangles, (0,0)-(4,0)-(4,4) and
// (0,0)-(4,4)-(0,4). Each texture coordinate is column or row divided by 4.
void ExpectExampleMesh(const GenVBO& vbo)
{
    const Corner corners[6] = {
        {{-2, 10, 2}, {0, 0}, {-2, 100, 2}},  {{2, 10, 2}, {1, 0}, {2, 100, 2}},
        {{2, 10, -2}, {1, 1}, {2, 100, -2}},  {{-2, 10, 2}, {0, 0}, {-2, 100, 2}},
        {{2, 10, -2}, {1, 1}, {2, 100, -2}},  {{-2, 10, -2}, {0, 1}, {-2, 100, -2}},
    };
    // One cell of two triangles gives 6 vertices, and each array holds exactly that count.
    ASSERT_EQ(vbo.VertCount, 6);
    ASSERT_EQ(vbo.Vert.size(), 6u);
    ASSERT_EQ(vbo.Norm.size(), 6u);
    ASSERT_EQ(vbo.TexCoord.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(testing::Message() << "vertex " << i);
        ExpectVector(vbo.Vert[i], corners[i].position);
        EXPECT_NEAR(vbo.TexCoord[i].U, corners[i].texture.U, EPS);
        EXPECT_NEAR(vbo.TexCoord[i].V, corners[i].texture.V, EPS);
        ExpectNormalOf(vbo.Norm[i], corners[i].normalDirection);
    }
    // The normalised example: (−2, 100, 2) has length sqrt(10008) ≈ 100.04, so the normal is
    // (−0.019992, 0.9996, 0.019992).
    ExpectVector(vbo.Norm[0], TGLVector{-0.019992f, 0.9996f, 0.019992f}, 1e-5f);
}

// ---------------------------------------------------------------- the walk, memory only

TEST(BuildTerrainMesh, FourByFourExampleReadsOnePixelForAllSixCorners)
{
    GenVBO vbo;
    // Arguments after the image are Scale 1, Height 1, Quality 4 and TSize 1, as shown by the next
    // test, which varies each of them.
    ASSERT_TRUE(BuildTerrainMesh(Packed(ExampleMap()), 1, 1, 4, 1, vbo));
    ExpectExampleMesh(vbo);
    // Building only fills the client arrays, and no buffer object is created.
    EXPECT_EQ(vbo.VBOVertices + vbo.VBONormal + vbo.VBOTexCoords, 0u);
}

// Heightmap 8 x 8 whose pixel (column c, row r) has red 10 c + r.
RgbPicture GradientMap(int side, std::uint8_t green = 0, std::uint8_t blue = 0)
{
    RgbPicture map(side, side);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) map.Set(c, r, std::uint8_t(10 * c + r), green, blue);
    return map;
}

// Quality 4 on 8 x 8 places cells at X and Z of 0 and 4. That makes 4 cells, 24 vertices and 8
// triangles. Z runs fastest, so each X forms one strip of cells.
TEST(BuildTerrainMesh, EightByEightWalksColumnStripsCornerByCorner)
{
    GenVBO vbo;
    ASSERT_TRUE(BuildTerrainMesh(Packed(GradientMap(8)), 1, 1, 4, 1, vbo));
    ASSERT_EQ(vbo.VertCount, 24);
    EXPECT_EQ(vbo.GetNumTriangles(), 8);
    const int cells[4][2] = {{0, 0}, {0, 4}, {4, 0}, {4, 4}};          // (X, Z) in order
    const int offsets[6][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 0}, {4, 4}, {0, 4}};
    for (int cell = 0; cell < 4; ++cell)
        for (int n = 0; n < 6; ++n) {
            SCOPED_TRACE(testing::Message() << "cell " << cell << " corner " << n);
            const int flx = cells[cell][0] + offsets[n][0];
            const int flz = cells[cell][1] + offsets[n][1];
            // Example: corner 2 of cell (4, 4) is at (8, 8), which wraps to pixel (0, 0), so red
            // is 0 and Y is 0 although the row above has red 77.
            const float red = float(10 * (flx % 8) + flz % 8); // far corners wrap to 0
            const std::size_t i = std::size_t(cell * 6 + n);
            // With Scale 1 and Height 1, X = column − 4, Y = red / 10 and Z = −(row − 4).
            ExpectVector(vbo.Vert[i], TGLVector{float(flx - 4), red / 10, float(-(flz - 4))});
            // U and V are the unwrapped column and row over the side, so the far corners get 1 and
            // not 0.
            EXPECT_NEAR(vbo.TexCoord[i].U, flx / 8.0f, EPS);
            EXPECT_NEAR(vbo.TexCoord[i].V, flz / 8.0f, EPS);
            // The normal direction uses the raw red, not red / 10.
            ExpectNormalOf(vbo.Norm[i], TGLVector{float(flx - 4), red, float(-(flz - 4))});
        }
}

TEST(BuildTerrainMesh, ScaleHeightAndTSizeEnterAsDocumented)
{
    GenVBO vbo;
    // With Scale 0.5 and Height 3, X shrinks from −2 to −1, and Y = 100 / 10 × 0.5 × 3 = 15.
    ASSERT_TRUE(BuildTerrainMesh(Packed(ExampleMap()), 0.5f, 3, 4, 2, vbo));
    ExpectVector(vbo.Vert[0], TGLVector{-1, 100.0f / 10 * 0.5f * 3, 1});
    ExpectNormalOf(vbo.Norm[0], TGLVector{-2, 300, 2}); // Height x red, no Scale, no /10
    // TSize 2 doubles the texture coordinates: corner (4, 4) of a 4-wide map gets U = V = 2 × 4 /
    // 4.
    EXPECT_NEAR(vbo.TexCoord[2].U, 2, EPS);
    EXPECT_NEAR(vbo.TexCoord[2].V, 2, EPS);
    EXPECT_NEAR(vbo.TexCoord[5].U, 0, EPS);
    EXPECT_NEAR(vbo.TexCoord[5].V, 2, EPS);
}

TEST(BuildTerrainMesh, GreenAndBlueHaveNoEffect)
{
    GenVBO plain, coloured;
    ASSERT_TRUE(BuildTerrainMesh(Packed(GradientMap(8)), 0.15f, 2.25f, 2, 1, plain));
    ASSERT_TRUE(BuildTerrainMesh(Packed(GradientMap(8, 255, 77)), 0.15f, 2.25f, 2, 1, coloured));
    ASSERT_EQ(plain.VertCount, coloured.VertCount);
    // Compares bytes: 12 per vector of three floats and 8 per pair of texture coordinates. Any
    // difference caused by green or blue shows up here.
    EXPECT_EQ(0, std::memcmp(plain.Vert.data(), coloured.Vert.data(), plain.Vert.size() * 12));
    EXPECT_EQ(0, std::memcmp(plain.Norm.data(), coloured.Norm.data(), plain.Norm.size() * 12));
    EXPECT_EQ(0, std::memcmp(plain.TexCoord.data(), coloured.TexCoord.data(),
                             plain.TexCoord.size() * 8));
}

TEST(BuildTerrainMesh, StepThatDoesNotDivideTheSidesStillFillsEveryCountedVertex)
{
    // Vertex counts: 6 x 6 at Quality 4 gives 2 x 2 cells; 4 x 4 at Quality 2.5 gives cells at 0
    // and 2; 5 x 5 at Quality 1 gives 25 cells of 6 vertices (150); Quality 5 on 4 x 4 gives one
    // cell.
    struct { int side; float quality; int vertices; } cases[] = {
        {6, 4, 24},     // cells at 0 and 4 in each direction
        {4, 2.5f, 24},  // step 2, corners at X + 2.5
        {5, 1, 150},
        {4, 5, 6},      // one cell larger than the map
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << "x" << c.side << " Quality " << c.quality);
        GenVBO vbo;
        ASSERT_TRUE(BuildTerrainMesh(Packed(GradientMap(c.side)), 1, 1, c.quality, 1, vbo));
        EXPECT_EQ(vbo.VertCount, c.vertices);
        EXPECT_EQ(vbo.Vert.size(), std::size_t(c.vertices));
        // Every normal written has length 1, so none was left as the zero of the sizing.
        for (const TGLVector& n : vbo.Norm)
            EXPECT_NEAR(n.X * n.X + n.Y * n.Y + n.Z * n.Z, 1.0f, 1e-4f);
    }
    // The last corner of the 6 x 6, Quality 4 walk: cell (4, 4), corner (X, Z + 4) = (4, 8),
    // its height from row 8 wrapped to row 2.
    GenVBO vbo;
    ASSERT_TRUE(BuildTerrainMesh(Packed(GradientMap(6)), 1, 1, 4, 1, vbo));
    // X = 4 − 6 / 2 = 1, Z = −(8 − 3) = −5, and red = 10 × 4 + 2 = 42 gives Y 4.2.
    ExpectVector(vbo.Vert[23], TGLVector{1, (10 * 4 + 2) / 10.0f, -5});
    // Quality 2.5: the second corner lies at column 2.5 and reads column 2.
    ASSERT_TRUE(BuildTerrainMesh(Packed(GradientMap(4)), 1, 1, 2.5f, 1, vbo));
    // X = 2.5 − 4 / 2 = 0.5, red 10 × 2 + 0 = 20 gives Y 2, and Z = −(0 − 2) = 2.
    ExpectVector(vbo.Vert[1], TGLVector{0.5f, 2, 2});
}

TEST(BuildTerrainMesh, QualityBelowOneOrHugeOrEmptyMapIsRefusedAndLeavesTheObject)
{
    // Covers values just under 1, zero, negatives, NaN, infinity and a value large enough to leave
    // less than one cell. Each of these must be refused.
    const float qualities[] = {0.999f, 0.5f, 0, -1, -4, std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(), 1e30f};
    for (float quality : qualities) {
        SCOPED_TRACE(quality);
        GenVBO vbo;
        // The object is filled beforehand so that a refusal can be seen to leave its count and
        // arrays as they were.
        vbo.VertCount = 3;
        vbo.Vert.assign(3, TGLVector{7, 7, 7});
        EXPECT_FALSE(BuildTerrainMesh(Packed(GradientMap(8)), 1, 1, quality, 1, vbo));
        EXPECT_EQ(vbo.VertCount, 3);
        EXPECT_EQ(vbo.Vert.size(), 3u);
        EXPECT_EQ(vbo.Vert[0].X, 7.0f);
        EXPECT_TRUE(vbo.Norm.empty());
    }
    GenVBO vbo;
    // A default PackedImage has no pixels, and building from it is refused without touching the
    // object.
    EXPECT_FALSE(BuildTerrainMesh(PackedImage{}, 1, 1, 1, 1, vbo));
    EXPECT_EQ(vbo.VertCount, 0);
}

// The centre corner sits at X = Z = 0, and red 0 there makes its normal direction (0, 0, 0). With
// Height 0 every direction has Y 0, so the centre direction is again zero. In both cases the code
// must give (0, 1, 0) rather than a normalised zero.
TEST(BuildTerrainMesh, CentreCornerWithoutDirectionPointsStraightUp)
{
    // Red 0 at the centre pixel (4, 4), which the Quality 4 grid has as a corner.
    RgbPicture map(8, 8, 50, 0, 0);
    map.Set(4, 4, 0, 0, 0);
    for (float height : {1.0f, 0.0f}) {
        SCOPED_TRACE(height);
        if (height == 0.0f) map = RgbPicture(8, 8, 50, 0, 0); // Height 0 flattens every corner
        GenVBO vbo;
        ASSERT_TRUE(BuildTerrainMesh(Packed(map), 1, height, 4, 1, vbo));
        int centreCorners = 0;
        for (std::size_t i = 0; i < 24; ++i) {
            // Exact comparison holds because the centre's X and Z are 4 − 4 = 0, with no rounding.
            const bool centre = vbo.Vert[i].X == 0.0f && vbo.Vert[i].Z == 0.0f;
            if (!centre) continue;
            ++centreCorners;
            EXPECT_EQ(vbo.Norm[i].X, 0.0f);
            EXPECT_EQ(vbo.Norm[i].Y, 1.0f);
            EXPECT_EQ(vbo.Norm[i].Z, 0.0f);
        }
        EXPECT_EQ(centreCorners, 6); // two in cells (0, 0) and (4, 4), one in the other two
    }
}

// ---------------------------------------------------------------- from pixels, surface normals

TGLPixelBuffer View(const RgbPicture& Picture) { return {Picture.rgb.data(), Picture.width, Picture.height}; }

TEST(SurfaceNormals, FlatGroundPointsStraightUp)
{
    const RgbPicture flat(8, 6, 80, 3, 4);
    for (float quality : {1.0f, 2.0f, 2.5f}) {
        SCOPED_TRACE(quality);
        GenVBO vbo;
        // Green 3 and blue 4 are set to show they play no part. Quality 2.5 checks a step that
        // does not divide the 8 x 6 sides.
        ASSERT_TRUE(VBOGenTerrainFromPixels(vbo, 0.5f, 2, quality, 1, View(flat), TERRAIN_NORMALS_SURFACE));
        ASSERT_GT(vbo.VertCount, 0);
        for (const TGLVector& n : vbo.Norm) ExpectVector(n, TGLVector{0, 1, 0}, 1e-6f);
    }
}

TEST(SurfaceNormals, UniformSlopeGivesTheSlopeNormalAwayFromTheWrappedEdge)
{
    // Red 10 x column: with Scale 1 and Height 1 the ground rises one unit a column (y = x + 4),
    // normal (-1, 1, 0) / sqrt 2. Red 10 x row: it rises one unit a row, towards -z, normal
    // (0, 1, 1) / sqrt 2. The last column (or row) of cells climbs back to the first heights.
    const float k = 1.0f / std::sqrt(2.0f);
    struct { bool acrossColumns; TGLVector normal; } slopes[] = {{true, {-k, k, 0}}, {false, {0, k, k}}};
    for (const auto& slope : slopes) {
        SCOPED_TRACE(slope.acrossColumns ? "rising with the column" : "rising with the row");
        RgbPicture map(8, 8);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) map.Set(c, r, std::uint8_t(10 * (slope.acrossColumns ? c : r)), 0, 0);
        GenVBO vbo;
        // Quality 1 puts a corner on every pixel, so each face normal can be worked out from
        // neighbouring reds.
        ASSERT_TRUE(VBOGenTerrainFromPixels(vbo, 1, 1, 1, 1, View(map), TERRAIN_NORMALS_SURFACE));
        int checked = 0;
        for (std::size_t i = 0; i < vbo.Vert.size(); ++i) {
            // Pixel column and row of the vertex; the points next to the far edge are skipped.
            const float column = vbo.Vert[i].X + 4, row = 4 - vbo.Vert[i].Z;
            // Corners at columns (or rows) 7 and 8 touch the cells that climb back to the wrapped
            // first heights, so their summed normals differ and are skipped.
            if ((slope.acrossColumns ? column : row) > 6.5f) continue;
            ExpectVector(vbo.Norm[i], slope.normal, 1e-6f);
            ++checked;
        }
        // Of the 384 vertices, 312 have the checked coordinate at 6 or less: 288 from cells 0 to
        // 5, plus 24 from the near corners of cell 6.
        EXPECT_GT(checked, 200);
    }
}

TEST(SurfaceNormals, PositionsAndTextureCoordinatesAreThoseOfTheDefaultMesh)
{
    RgbPicture map(12, 10);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 12; ++c) map.Set(c, r, std::uint8_t((c * 37 + r * 91) % 256), 0, 0);
    GenVBO radial, surface;
    // With no normals argument, the default is the radial normal of the earlier tests.
    ASSERT_TRUE(VBOGenTerrainFromPixels(radial, 0.15f, 2.25f, 2, 1, View(map)));
    ASSERT_TRUE(VBOGenTerrainFromPixels(surface, 0.15f, 2.25f, 2, 1, View(map), TERRAIN_NORMALS_SURFACE));
    ASSERT_EQ(radial.VertCount, surface.VertCount);
    EXPECT_EQ(0, std::memcmp(radial.Vert.data(), surface.Vert.data(), radial.Vert.size() * 12));
    EXPECT_EQ(0, std::memcmp(radial.TexCoord.data(), surface.TexCoord.data(), radial.TexCoord.size() * 8));
    for (std::size_t i = 0; i < surface.Norm.size(); ++i) {
        const TGLVector& n = surface.Norm[i];
        EXPECT_NEAR(n.X * n.X + n.Y * n.Y + n.Z * n.Z, 1.0f, 1e-5f);
        EXPECT_GT(n.Y, 0.0f) << "faces point up, so do their sums";
    }
    // The same corner of neighbouring cells shares one normal: vertex 2 of cell (0, 0) is
    // vertex 0 of cell (2, 2), which comes 6 cells later in the strip of X = 2 (5 cells a strip).
    const std::size_t shared = std::size_t(6 * (1 * 5 + 1));
    // Zero tolerance: the shared corner gets the very same floats whichever cell emits it.
    ExpectVector(surface.Vert[2], surface.Vert[shared], 0);
    ExpectVector(surface.Norm[2], surface.Norm[shared], 0);
}

TEST(VBOGenTerrainFromPixels, RefusalsLeaveTheObjectUnchangedAndGiveAReason)
{
    const RgbPicture map(8, 8, 50, 0, 0);
    struct Case {
        const char* what;
        TGLPixelBuffer heights;
        float quality;
        TTerrainNormals normals;
    } cases[] = {
        {"no pixels", {nullptr, 8, 8}, 1, TERRAIN_NORMALS_RADIAL},
        {"empty", {map.rgb.data(), 0, 8}, 1, TERRAIN_NORMALS_RADIAL},
        {"negative height", {map.rgb.data(), 8, -8}, 1, TERRAIN_NORMALS_RADIAL},
        {"quality below 1", {map.rgb.data(), 8, 8}, 0.5f, TERRAIN_NORMALS_RADIAL},
        {"quality not a number", {map.rgb.data(), 8, 8}, std::numeric_limits<float>::quiet_NaN(), TERRAIN_NORMALS_RADIAL},
        {"unknown normals", {map.rgb.data(), 8, 8}, 1, TTerrainNormals(7)},
        {"more than 2^31 - 1 vertices", {map.rgb.data(), 30000, 30000}, 1, TERRAIN_NORMALS_SURFACE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing first ensures that the non-empty reason checked below comes from this call.
        ClearLastFailure();
        GenVBO vbo;
        vbo.VertCount = 2;
        vbo.Vert.assign(2, TGLVector{5, 5, 5});
        EXPECT_FALSE(VBOGenTerrainFromPixels(vbo, 1, 1, c.quality, 1, c.heights, c.normals));
        EXPECT_STRNE(GetLastFailure(), "");
        EXPECT_EQ(vbo.VertCount, 2);
        ASSERT_EQ(vbo.Vert.size(), 2u);
        EXPECT_EQ(vbo.Vert[1].Y, 5.0f);
        EXPECT_TRUE(vbo.Norm.empty());
        EXPECT_TRUE(vbo.TexCoord.empty());
    }
}

TEST(VBOGenTerrainFromPixels, ArraysOfAnotherSizeAreReplacedAndArraysOfTheSizeReused)
{
    const RgbPicture map = GradientMap(8);
    GenVBO vbo;
    // 100 stale vertices test that an array of the wrong size is resized to the new count of 24.
    vbo.Vert.assign(100, TGLVector{9, 9, 9});
    ASSERT_TRUE(VBOGenTerrainFromPixels(vbo, 1, 1, 4, 1, View(map)));
    EXPECT_EQ(vbo.Vert.size(), 24u);
    EXPECT_EQ(vbo.Norm.size(), 24u);
    EXPECT_EQ(vbo.TexCoord.size(), 24u);
    const TGLVector* storage = vbo.Vert.data();
    // The copy keeps the first result, so the rebuild into reused storage can be compared byte for
    // byte.
    GenVBO once = vbo;
    ASSERT_TRUE(VBOGenTerrainFromPixels(vbo, 1, 1, 4, 1, View(map)));
    EXPECT_EQ(vbo.Vert.data(), storage) << "the arrays already held the count";
    EXPECT_EQ(0, std::memcmp(vbo.Vert.data(), once.Vert.data(), 24 * 12));
    EXPECT_EQ(0, std::memcmp(vbo.Norm.data(), once.Norm.data(), 24 * 12));
}

// ---------------------------------------------------------------- from files

class TerrainMeshFileTest : public TestSupport::WindowFixture {
protected:
};

TEST_F(TerrainMeshFileTest, ExampleHeightmapFileGivesTheExampleMesh)
{
    // Writes the worked example as a 24-bit BMP, so loading from a file must give the same mesh as
    // the memory path.
    ASSERT_TRUE(TestSupport::WriteBmp24("example.bmp", ExampleMap()));
    GenVBO vbo;
    vbo.Vert.resize(100); // longer arrays are cut to the count
    VBOGenTerrain(vbo, 1, 1, 4, 1, "example.bmp");
    ExpectExampleMesh(vbo);
}

TEST_F(TerrainMeshFileTest, UnusableFileOrQualityLeavesTheObjectUnchangedWithAReason)
{
    ASSERT_TRUE(TestSupport::WriteBmp24("example.bmp", ExampleMap()));
    ASSERT_TRUE(TestSupport::WriteTextFile("text.bmp", "no bitmap here"));
    struct { std::string file; float quality; } cases[] = {
        {"missing.bmp", 4}, {"text.bmp", 4}, {".", 4}, {"", 4},
        {"example.bmp", 0.5f}, {"example.bmp", 0},
    };
    std::vector<std::pair<std::string, float>> all;
    for (const auto& c : cases) all.emplace_back(c.file, c.quality);
    // Files from the external BMP suite are added only when it is present. The checked Quality is
    // 1, so their refusal comes from the format.
    if (TestSupport::SuitePresent())
        for (const char* name : {"g/pal8.bmp", "g/rgb32.bmp", "g/rgb16.bmp", "b/badbitcount.bmp",
                                 "b/shortfile.bmp", "b/reallybig.bmp", "q/rgb24rle24.bmp"})
            all.emplace_back(TestSupport::SuiteFile(name), 1.0f);

    for (const auto& [file, quality] : all) {
        SCOPED_TRACE(testing::Message() << file << " Quality " << quality);
        GenVBO vbo;
        vbo.VertCount = 2;
        vbo.Vert.assign(2, TGLVector{5, 5, 5});
        vbo.TexCoord.assign(1, TGLTexCoord{1, 1});
        ClearLastFailure();
        VBOGenTerrain(vbo, 1, 1, quality, 1, file.c_str());
        EXPECT_STRNE(GetLastFailure(), "") << "every refusal gives its reason";
        EXPECT_EQ(vbo.VertCount, 2);
        EXPECT_EQ(vbo.Vert.size(), 2u);
        EXPECT_EQ(vbo.Vert[1].Y, 5.0f);
        EXPECT_TRUE(vbo.Norm.empty());
        // The single texture coordinate set beforehand must also survive the refusal.
        EXPECT_EQ(vbo.TexCoord.size(), 1u);
    }
}

TEST_F(TerrainMeshFileTest, SmoothFromAFileEqualsSurfaceNormalsFromItsPixels)
{
    const RgbPicture map = GradientMap(8);
    ASSERT_TRUE(TestSupport::WriteBmp24("gradient.bmp", map));
    GenVBO fromFile, fromPixels;
    // Loading the written gradient with the smooth variant must match surface normals built from
    // the same pixels.
    ASSERT_TRUE(VBOGenTerrainSmooth(fromFile, 0.15f, 2.25f, 2, 1, "gradient.bmp"));
    ASSERT_TRUE(VBOGenTerrainFromPixels(fromPixels, 0.15f, 2.25f, 2, 1, View(map), TERRAIN_NORMALS_SURFACE));
    ASSERT_EQ(fromFile.VertCount, fromPixels.VertCount);
    EXPECT_EQ(0, std::memcmp(fromFile.Vert.data(), fromPixels.Vert.data(), fromFile.Vert.size() * 12));
    EXPECT_EQ(0, std::memcmp(fromFile.Norm.data(), fromPixels.Norm.data(), fromFile.Norm.size() * 12));

    GenVBO untouched;
    untouched.VertCount = 1;
    // A missing file and Quality 0 are both refused, and the count and empty arrays set before
    // stay as they were.
    EXPECT_FALSE(VBOGenTerrainSmooth(untouched, 1, 1, 1, 1, "missing.bmp"));
    EXPECT_FALSE(VBOGenTerrainSmooth(untouched, 1, 1, 0, 1, "gradient.bmp"));
    EXPECT_EQ(untouched.VertCount, 1);
    EXPECT_TRUE(untouched.Vert.empty());
}

TEST_F(TerrainMeshFileTest, WidthNotAMultipleOfFourReadsEachRowWithItsStride)
{
    if (!TestSupport::SuitePresent()) GTEST_SKIP() << "BMP suite not found at " TARVIK_TESTDATA_DIR;
    const std::string file = TestSupport::SuiteFile("g/rgb24.bmp");
    RgbPicture picture;
    // A 127-pixel row is 381 bytes and is padded in the file to 384. Reading without the stride
    // would shift every later row.
    ASSERT_TRUE(TestSupport::ReadBmp24(file, picture)); // 127 x 64
    GenVBO vbo;
    VBOGenTerrain(vbo, 1, 1, 1, 1, file.c_str());
    // At Quality 1 there is one cell per pixel, each with 6 vertices.
    ASSERT_EQ(vbo.VertCount, picture.width * picture.height * 6);
    // Corner 0 of cell (X, Z) is vertex 6 (X H + Z) and stands on pixel (X, Z).
    for (int x = 0; x < picture.width; x += 9)
        for (int z = 0; z < picture.height; z += 7) {
            SCOPED_TRACE(testing::Message() << "column " << x << " row " << z);
            // Strips run along X with one cell per row, so cell (x, z) starts at vertex 6 (x ·
            // height + z).
            const std::size_t i = std::size_t(6 * (x * picture.height + z));
            EXPECT_NEAR(vbo.Vert[i].Y, picture.At(x, z)[0] / 10.0f, EPS);
            // X = x − 127 / 2 with Scale 1, for example −63.5 at column 0.
            EXPECT_NEAR(vbo.Vert[i].X, x - picture.width / 2.0f, EPS);
        }
}

TEST_F(TerrainMeshFileTest, DemoHeightmapBuildsAndUploads8192Triangles)
{
    const std::string file = "../../../terrain_demo/terreno-test00.bmp";
    if (!FileExists(file.c_str())) GTEST_SKIP() << "the demo's generated data is not at " << file;
    GenVBO vbo;
    VBOGenTerrain(vbo, 0.15f, 2.25f, 4, 1, file.c_str());
    // Quality 4 leaves 64 x 64 cells of 6 vertices, giving 24576 vertices or 8192 triangles.
    ASSERT_EQ(vbo.VertCount, 64 * 64 * 6);
    EXPECT_EQ(vbo.GetNumTriangles(), 8192);
    float highest = 0, lowest = 1e9f, left = 0, right = 0;
    for (const TGLVector& v : vbo.Vert) {
        highest = std::max(highest, v.Y);
        lowest = std::min(lowest, v.Y);
        left = std::min(left, v.X);
        right = std::max(right, v.X);
    }
    // The highest possible height is red 255 / 10 × Scale 0.15 × Height 2.25 = 8.60625.
    EXPECT_LE(highest, 8.60625f + EPS);
    EXPECT_GT(highest, 4.0f) << "the landscape has mountains";
    EXPECT_GE(lowest, 0.0f);
    // The edges ±19.2 equal ±128 × Scale 0.15; the far edge is reached by the wrapped last
    // corners.
    EXPECT_NEAR(left, -19.2f, EPS);
    EXPECT_NEAR(right, 19.2f, EPS);

    // Uploads the arrays to buffer objects, which needs the fixture's window and context.
    vbo.SetVBO();
    ASSERT_NE(vbo.VBOVertices, 0u);
    // 24576 vertices at 12 bytes each for positions and 8 bytes each for texture coordinates.
    EXPECT_EQ(TestSupport::BufferSize(vbo.VBOVertices), 24576 * 12);
    EXPECT_EQ(TestSupport::BufferSize(vbo.VBOTexCoords), 24576 * 8);
    // After the upload the client position array is emptied.
    EXPECT_TRUE(vbo.Vert.empty());
}

} // namespace
