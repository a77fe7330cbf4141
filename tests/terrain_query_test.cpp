// TerrainLOD's placement of heights and its queries at the edges of their range: the height
// origin in Draw, HeightAt and RayHit alike; rays meeting flat ground at the field's lowest and
// highest samples, and rays from very far away; scales whose world coordinates overflow a float.
#include "gl_extensions.h"
#include "support/terrain_fields.h"
#include "support/window_fixture.h"
#include "tarvik/tvk_failure.h"
#include "tarvik/tvk_terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Tarvik;
using namespace TVK_Terrain;
using TestSupport::CaseNumbers;
using TestSupport::RoughField;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

bool Contains(const char* Text, const char* Part)
{
    return std::string(Text).find(Part) != std::string::npos;
}

// A terrain built from a copy of the field, so that the test can build it again.
bool BuildCopy(const THeightField& Field, float Spacing, float Scale, float Origin,
               TerrainLOD& Terrain)
{
    THeightField copy = Field;
    return Terrain.Build(std::move(copy), Spacing, Scale, Origin);
}

// ---------------------------------------------------------------- height origin

// Origins and scales whose shift is exact in binary, and ones whose shift rounds.
struct OriginCase {
    float scale, origin;
};
const OriginCase ORIGINS[] = {
    {1.0f / 1024, 32768}, {0.01f, 1000.5f}, {2.0f, -7}, {0.5f, 65535}, {0.003f, 40000.25f}};

TEST(TerrainHeightOrigin, HeightAtAndRayHitMoveDownByOriginTimesScale)
{
    const std::int32_t W = 53, H = 37;
    const float spacing = 1.5f;
    const THeightField field = RoughField(W, H, 5);
    const double halfW = 0.5 * (W - 1) * spacing, halfH = 0.5 * (H - 1) * spacing;
    for (const OriginCase& c : ORIGINS) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", origin " << c.origin);
        TerrainLOD plain, moved;
        ASSERT_TRUE(BuildCopy(field, spacing, c.scale, 0, plain));
        ASSERT_TRUE(BuildCopy(field, spacing, c.scale, c.origin, moved));
        const double shift = double(c.origin) * c.scale;

        // At the samples the height is (sample − origin) × scale; between them the same shift.
        for (std::int32_t r = 0; r < H; r += 4)
            for (std::int32_t col = 0; col < W; col += 3) {
                const float x = float((col - 0.5 * (W - 1)) * spacing);
                const float z = float((0.5 * (H - 1) - r) * spacing);
                const double sample = field.Samples[std::size_t(r) * W + std::size_t(col)];
                EXPECT_FLOAT_EQ(moved.HeightAt(x, z), float((sample - c.origin) * c.scale))
                    << col << ", " << r;
            }
        CaseNumbers numbers = {11};
        for (int i = 0; i < 200; ++i) {
            const float x = float((2 * numbers.Next() - 1) * halfW);
            const float z = float((2 * numbers.Next() - 1) * halfH);
            const double expected = double(plain.HeightAt(x, z)) - shift;
            EXPECT_NEAR(moved.HeightAt(x, z), expected, 1e-6 * (std::fabs(expected) + shift + 1))
                << x << ", " << z;
        }
        EXPECT_TRUE(std::isnan(moved.HeightAt(float(halfW + 1), 0)));

        // The same rays, lowered with the surface, meet it at the same place, lowered.
        const double top = 70000.0 * c.scale;
        for (int i = 0; i < 120; ++i) {
            const double aim[3] = {(2 * numbers.Next() - 1) * halfW, 32768.0 * c.scale,
                                   (2 * numbers.Next() - 1) * halfH};
            const bool fromBelow = i % 4 == 3;
            const double start[3] = {aim[0] + (2 * numbers.Next() - 1) * 20,
                                     fromBelow ? -top : top, aim[2] + (2 * numbers.Next() - 1) * 20};
            const TGLVector direction = {float(aim[0] - start[0]), float(aim[1] - start[1]),
                                         float(aim[2] - start[2])};
            TGLVector hitPlain = {NaN, NaN, NaN}, hitMoved = {NaN, NaN, NaN};
            const bool hitsPlain = plain.RayHit(
                {float(start[0]), float(start[1]), float(start[2])}, direction, hitPlain);
            const bool hitsMoved = moved.RayHit(
                {float(start[0]), float(start[1] - shift), float(start[2])}, direction, hitMoved);
            ASSERT_EQ(hitsMoved, hitsPlain) << i;
            if (!hitsPlain) continue;
            const double tolerance = 1e-4 * (1 + top + std::fabs(shift));
            EXPECT_NEAR(hitMoved.X, hitPlain.X, tolerance) << i;
            EXPECT_NEAR(hitMoved.Y, hitPlain.Y - shift, tolerance) << i;
            EXPECT_NEAR(hitMoved.Z, hitPlain.Z, tolerance) << i;
            EXPECT_NEAR(hitMoved.Y, moved.HeightAt(hitMoved.X, hitMoved.Z), tolerance) << i;
        }
    }
}

TEST(TerrainHeightOrigin, BuildRefusesANonFiniteOriginWithAReason)
{
    TerrainLOD terrain;
    ASSERT_TRUE(terrain.Build(RoughField(9, 9, 2), 1, 0.01f));
    const float before = terrain.HeightAt(1, 1);
    for (const float origin : {NaN, INF, -INF}) {
        SCOPED_TRACE(origin);
        THeightField field = RoughField(9, 9, 3);
        ClearLastFailure();
        EXPECT_FALSE(terrain.Build(std::move(field), 1, 0.01f, origin));
        EXPECT_TRUE(Contains(GetLastFailure(), "origin")) << GetLastFailure();
        EXPECT_EQ(field.Samples.size(), 81u) << "the field stays the caller's";
        EXPECT_EQ(terrain.HeightAt(1, 1), before) << "the terrain built before stays";
    }
}

// ---------------------------------------------------------------- rays at the edges

// A field of Width × Height samples all Value.
THeightField FlatField(std::int32_t Width, std::int32_t Height, std::uint16_t Value)
{
    THeightField field;
    field.Width = Width;
    field.Height = Height;
    field.Samples.assign(std::size_t(Width) * std::size_t(Height), Value);
    return field;
}

// Rolling ground cut flat below Floor and above Cap: wide floors and caps at the field's lowest
// and highest samples, as in real terrain with lakes and plateaus.
THeightField FloorsAndCaps(std::int32_t Width, std::int32_t Height, std::uint16_t Floor,
                           std::uint16_t Cap)
{
    THeightField field = RoughField(Width, Height, 17);
    for (std::uint16_t& sample : field.Samples) sample = std::clamp(sample, Floor, Cap);
    return field;
}

TEST(TerrainRayHit, EveryRayThroughThePointOfTheSurfaceItAimsAtMeetsIt)
{
    struct Case {
        const char* what;
        THeightField field;
        float spacing, scale;
        double across; // the largest horizontal run of a ray per unit of its drop
        bool flatOnly; // aims only at cells wholly at the lowest or the highest sample
    };
    const Case cases[] = {
        {"all at 0", FlatField(40, 30, 0), 1, 0.01f, 20, false},
        {"all at 65535", FlatField(40, 30, 65535), 1, 0.01f, 20, false},
        {"all at 1234", FlatField(67, 19, 1234), 0.7f, 0.013f, 20, false},
        {"all at 50000, large", FlatField(300, 260, 50000), 3, 0.002f, 20, false},
        // Slopes under 1 there, rays steeper than 2: no ray only touches the surface.
        {"floors and caps, steep", FloorsAndCaps(97, 81, 26000, 39000), 2, 0.0005f, 0.5, false},
        // Picks on a floor or a cap from a low camera: a ray goes on below the flat ground.
        {"floors and caps, picked", FloorsAndCaps(97, 81, 26000, 39000), 2, 0.0005f, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerrainLOD terrain;
        ASSERT_TRUE(BuildCopy(c.field, c.spacing, c.scale, 0, terrain));
        const auto [low, high] = std::minmax_element(c.field.Samples.begin(), c.field.Samples.end());
        const double bottom = *low * double(c.scale), top = *high * double(c.scale);
        const double halfW = 0.5 * (c.field.Width - 1) * c.spacing,
                     halfH = 0.5 * (c.field.Height - 1) * c.spacing;
        CaseNumbers numbers = {23};
        int misses = 0, rays = 0;
        const auto onFlatGround = [&](double X, double Z) {
            const auto column = std::int32_t(X / c.spacing + 0.5 * (c.field.Width - 1));
            const auto row = std::int32_t(0.5 * (c.field.Height - 1) - Z / c.spacing);
            const auto at = [&](std::int32_t dc, std::int32_t dr) {
                return c.field.Samples[std::size_t(row + dr) * std::size_t(c.field.Width) +
                                       std::size_t(column + dc)];
            };
            const std::uint16_t corner = at(0, 0);
            return (corner == *low || corner == *high) && at(1, 0) == corner &&
                   at(0, 1) == corner && at(1, 1) == corner;
        };
        for (int i = 0; i < 2000; ++i) {
            double aim[3] = {(2 * numbers.Next() - 1) * 0.98 * halfW, 0,
                             (2 * numbers.Next() - 1) * 0.98 * halfH};
            while (c.flatOnly && !onFlatGround(aim[0], aim[2])) {
                aim[0] = (2 * numbers.Next() - 1) * 0.98 * halfW;
                aim[2] = (2 * numbers.Next() - 1) * 0.98 * halfH;
            }
            const double ground = terrain.HeightAt(float(aim[0]), float(aim[2]));
            ASSERT_FALSE(std::isnan(ground));
            // From above every sample or from below every sample, through the aimed point.
            const bool fromBelow = i % 5 == 4;
            const double drop = (fromBelow ? ground - bottom : top - ground) + 1 + 30 * numbers.Next();
            const double runX = (2 * numbers.Next() - 1) * c.across * drop,
                         runZ = (2 * numbers.Next() - 1) * c.across * drop;
            const TGLVector origin = {float(aim[0] - runX),
                                      float(fromBelow ? ground - drop : ground + drop),
                                      float(aim[2] - runZ)};
            const TGLVector direction = {float(runX), float(fromBelow ? drop : -drop), float(runZ)};
            TGLVector hit = {NaN, NaN, NaN};
            ++rays;
            if (!terrain.RayHit(origin, direction, hit)) {
                ++misses;
                continue;
            }
            // On the surface, and no farther than the aimed point.
            EXPECT_NEAR(hit.Y, terrain.HeightAt(hit.X, hit.Z), 1e-4 * (1 + top)) << i;
            // The float origin moves the crossing along a shallow ray by its rounding times the run.
            const double reach = std::hypot(runX, drop, runZ);
            const double rounding = 3e-7 * (std::fabs(origin.Y) + top + 1) * (1 + 2 * c.across);
            EXPECT_LE(std::hypot(hit.X - origin.X, hit.Y - origin.Y, hit.Z - origin.Z),
                      reach * (1 + 1e-5) + rounding)
                << i;
        }
        EXPECT_EQ(misses, 0) << "of " << rays << " rays that meet the field";
    }
}

TEST(TerrainRayHit, FindsTheSurfaceFromFarAway)
{
    const THeightField field = RoughField(33, 25, 4);
    TerrainLOD terrain;
    ASSERT_TRUE(BuildCopy(field, 1, 0.01f, 0, terrain));
    // Points of the field with few binary digits, so that the rays below aim at them exactly.
    const float points[][2] = {{0, 0}, {3.25f, -2.5f}, {-15.75f, 11.5f}, {9.125f, 7}, {-7, -11.875f}};
    // Straight down and up from heights a float holds, and slanted from powers of two, running
    // 1024 across and 512 deep on the way down.
    const double heights[] = {1e6, 1e15, 1e20, 1e30, 3e38, -1e15, -1e30};
    const int powers[] = {50, 70, 100, 127};
    for (const auto& p : points) {
        const double ground = terrain.HeightAt(p[0], p[1]);
        const auto expectGround = [&](const TGLVector& Origin, const TGLVector& Direction) {
            SCOPED_TRACE(testing::Message() << "from " << Origin.X << ", " << Origin.Y << ", "
                                            << Origin.Z << " to " << p[0] << ", " << p[1]);
            TGLVector hit = {NaN, NaN, NaN};
            ASSERT_TRUE(terrain.RayHit(Origin, Direction, hit));
            EXPECT_NEAR(hit.X, p[0], 1e-3);
            EXPECT_NEAR(hit.Z, p[1], 1e-3);
            EXPECT_NEAR(hit.Y, ground, 1e-3);
        };
        for (const double y : heights)
            expectGround({p[0], float(y), p[1]}, {0, y > 0 ? -1.0f : 1.0f, 0});
        for (const int k : powers) {
            const float y = std::ldexp(1.0f, k), slant = std::ldexp(1.0f, 10 - k);
            expectGround({p[0] + 1024, y, p[1] - 512}, {-slant, -1, slant / 2});
        }
    }
}

// ---------------------------------------------------------------- world range

TEST(TerrainWorldRange, BuildRefusesPlacementsWhoseCoordinatesOverflowAFloat)
{
    struct Case {
        std::int32_t width;
        std::uint16_t sample; // every sample, and one more at 0
        float spacing, scale, origin;
        bool accepted;
        const char* what;
    } cases[] = {
        {9, 65535, 1, FLT_MAX, 0, false, "the largest height scale"},
        {9, 65535, 1, 1e34f, 0, false, "heights past the float range"},
        {9, 0, 1, 1e34f, -1e5f, false, "heights past it through the origin"},
        {9, 65535, 1, 1e33f, 0, true, "heights just within it"},
        {9, 100, 1, 1e36f, 99, true, "a large scale over a small range"},
        {3, 7, FLT_MAX, 1, 0, true, "the largest spacing over 3 samples"},
        {5, 7, FLT_MAX, 1, 0, false, "the largest spacing over 5 samples"},
        {9, 7, 1e-44f, 1, 0, false, "a spacing too small for the texture coordinates"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        THeightField field = FlatField(c.width, 3, c.sample);
        field.Samples[0] = 0;
        TerrainLOD terrain;
        ClearLastFailure();
        ASSERT_EQ(terrain.Build(std::move(field), c.spacing, c.scale, c.origin), c.accepted);
        if (!c.accepted) {
            EXPECT_TRUE(Contains(GetLastFailure(), "float")) << GetLastFailure();
            EXPECT_EQ(field.Samples.size(), std::size_t(c.width) * 3)
                << "the field stays the caller's";
            EXPECT_TRUE(std::isnan(terrain.HeightAt(0, 0)));
            continue;
        }
        const float halfW = float(0.5 * (c.width - 1) * double(c.spacing));
        for (const float x : {-halfW, 0.0f, halfW})
            for (const float z : {-c.spacing, c.spacing})
                EXPECT_TRUE(std::isfinite(terrain.HeightAt(x, z))) << x << ", " << z;
    }
}

// Drawn through OpenGL: the depth buffer of a field built with an origin, seen from a camera
// lowered by the same shift, is the depth buffer of the field built without.
class TerrainOriginDraw : public TestSupport::WindowFixture {
protected:
    static constexpr int VIEW_W = 240, VIEW_H = 180;

    void SetUp() override
    {
        DiscardGLErrors();
        ASSERT_TRUE(HasVertexBufferObjects());
        glViewport(0, 0, VIEW_W, VIEW_H);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
    }

    // Depth of every pixel of the view from Eye at Lift over it, toward Target, terrain drawn at
    // full resolution.
    static std::vector<float> DepthSeen(TerrainLOD& Terrain, const double (&Eye)[3],
                                        const double (&Target)[3], double Lift)
    {
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60, double(VIEW_W) / VIEW_H, 0.5, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(Eye[0], Eye[1] + Lift, Eye[2], Target[0], Target[1] + Lift, Target[2], 0, 1, 0);
        Terrain.Draw(0);
        std::vector<float> depth(std::size_t(VIEW_W) * VIEW_H);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, VIEW_W, VIEW_H, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        return depth;
    }
};

TEST_F(TerrainOriginDraw, DrawsTheSurfaceLoweredByOriginTimesScale)
{
    const THeightField field = RoughField(97, 81, 9);
    // Heights of 16 to 48 units; an origin of 40000 lowers them by 39.0625, exactly in binary.
    const float scale = 1.0f / 1024, origin = 40000;
    const double shift = double(origin) * scale;
    const double eyes[][2][3] = {{{0, 90, 90}, {0, 30, 0}}, {{-60, 70, -50}, {10, 20, 10}}};
    for (const auto& view : eyes) {
        TerrainLOD plain, moved;
        ASSERT_TRUE(BuildCopy(field, 1, scale, 0, plain));
        ASSERT_TRUE(BuildCopy(field, 1, scale, origin, moved));
        const std::vector<float> expected = DepthSeen(plain, view[0], view[1], 0);
        const std::vector<float> lowered = DepthSeen(moved, view[0], view[1], -shift);
        const std::vector<float> unlowered = DepthSeen(moved, view[0], view[1], 0);
        int covered = 0, differing = 0, differingUnlowered = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            covered += expected[i] < 1;
            differing += std::fabs(expected[i] - lowered[i]) > 1e-5f;
            differingUnlowered += std::fabs(expected[i] - unlowered[i]) > 1e-5f;
        }
        EXPECT_GT(covered, VIEW_W * VIEW_H / 5) << "the terrain fills much of the view";
        EXPECT_LE(differing, VIEW_W * VIEW_H / 1000) << "only ties at silhouettes may differ";
        EXPECT_GT(differingUnlowered, covered / 2) << "from the same camera the surface is lower";
        plain.Release();
        moved.Release();
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
