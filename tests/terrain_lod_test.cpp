// TerrainLOD drawn through the real OpenGL: no cracks where only terrain should show, the
// on-screen error read back from the depth buffer, culling, texture coordinates and the
// detail texture, the state Draw puts back, its statistics, refusals of Build, and Release.
#include "gl_extensions.h"
#include "terrain_lod_state.h"
#include "terrain_lod_tree.h"
#include "support/gl_readback.h"
#include "support/terrain_fields.h"
#include "support/window_fixture.h"
#include "tarvik/tvk_failure.h"
#include "tarvik/tvk_terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>

using namespace Tarvik;
using namespace TVK_Terrain;
using TestSupport::BufferNamesInUse;
using TestSupport::ReadBackBuffer;
using TestSupport::RoughField;

namespace {

// The window's client area, where the views are drawn.
int VIEW_W = 0, VIEW_H = 0;

void MeasureClientArea()
{
    RECT client;
    GetClientRect(HWindow, &client);
    VIEW_W = client.right - client.left;
    VIEW_H = client.bottom - client.top;
}
const double NEAR_PLANE = 0.5, FAR_PLANE = 3000;

struct Eye {
    double eye[3], target[3];
};

void LookFrom(const Eye& e)
{
    glViewport(0, 0, VIEW_W, VIEW_H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, double(VIEW_W) / VIEW_H, NEAR_PLANE, FAR_PLANE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(e.eye[0], e.eye[1], e.eye[2], e.target[0], e.target[1], e.target[2], 0, 1, 0);
}

// A plain scene: flat white terrain on a key colour, depth-tested.
void PlainScene()
{
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glColor3ub(255, 255, 255);
    glClearColor(1, 0, 1, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool IsKey(const std::uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] > 200; }

// The fields the drawing tests run on: gentle hills with a little noise, and rough fractal
// terrain like real elevation data.
enum class Ground { Hills, Fractal };

class TerrainDraw : public TestSupport::WindowFixture {
protected:
    static constexpr std::int32_t W = 600, H = 450;
    static constexpr float SPACING = 1.0f, SCALE = 0.0005f;
    // The fractal field's relief is 30 units, 5 % of its width: every view of MIXED_VIEWS stays
    // above its peaks.
    static constexpr float FRACTAL_SCALE = 30.0f / 65535;

    void SetUp() override
    {
        DiscardGLErrors();
        MeasureClientArea();
        ASSERT_TRUE(HasVertexBufferObjects());
        THeightField field = RoughField(W, H, 21);
        ASSERT_TRUE(Terrain.Build(std::move(field), SPACING, SCALE));
    }
    void TearDown() override { Terrain.Release(); }

    static THeightField FieldOf(Ground Kind)
    {
        return Kind == Ground::Hills ? RoughField(W, H, 21) : TestSupport::FractalField(W, H, 8);
    }
    static float ScaleOf(Ground Kind) { return Kind == Ground::Hills ? SCALE : FRACTAL_SCALE; }
    // The fractal field stands on a height origin, partly below y = 0.
    static float OriginOf(Ground Kind) { return Kind == Ground::Hills ? 0.0f : 20000.0f; }
    void BuildOn(Ground Kind)
    {
        ASSERT_TRUE(Terrain.Build(FieldOf(Kind), SPACING, ScaleOf(Kind), OriginOf(Kind)));
    }

    // The levels a view draws, chosen again on a separate tree of the same field.
    std::set<int> LevelsDrawn(double MaxPixelError, Ground Kind = Ground::Hills)
    {
        const THeightField field = FieldOf(Kind);
        LodTree tree;
        EXPECT_TRUE(BuildLodTree({field.Samples.data(), W, H}, tree));
        PatchSelector selector;
        EXPECT_TRUE(selector.Prepare(tree));
        double projection[16], modelview[16];
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        ViewClip view;
        TestSupport::MultiplyMatrices(projection, modelview, view.Clip);
        view.ViewportWidth = VIEW_W;
        view.ViewportHeight = VIEW_H;
        std::vector<DrawnPatch> drawn;
        selector.Select(tree, {SPACING, ScaleOf(Kind), OriginOf(Kind)}, view, MaxPixelError,
                        drawn);
        std::set<int> levels;
        for (const DrawnPatch& p : drawn) levels.insert(p.Key.Level);
        return levels;
    }

    TerrainLOD Terrain;
};

// Views from above every height (so that in each column of pixels the terrain runs without a
// break from the bottom up to its top edge), near and far, low and steep.
const Eye MIXED_VIEWS[] = {
    {{0, 40, 200}, {0, 15, 0}},  {{-250, 45, 180}, {50, 10, -60}}, {{200, 60, -180}, {0, 0, 0}},
    {{0, 36, 0}, {10, 30, -30}}, {{100, 120, 100}, {0, 0, 0}},
};

// Pixels of the key colour below the terrain's top edge in their column: cracks, where the
// views see terrain without a break from the bottom of the view up.
int KeyHoles()
{
    const std::vector<std::uint8_t> pixels = ReadBackBuffer(0, 0, VIEW_W, VIEW_H);
    int holes = 0;
    for (int x = 0; x < VIEW_W; ++x) {
        int top = -1;
        for (int y = 0; y < VIEW_H; ++y)
            if (!IsKey(&pixels[(std::size_t(y) * VIEW_W + x) * 4])) top = y;
        for (int y = 0; y < top; ++y) holes += IsKey(&pixels[(std::size_t(y) * VIEW_W + x) * 4]);
    }
    return holes;
}

TEST_F(TerrainDraw, NoKeyColourShowsThroughBetweenPatchesOfDifferentDetail)
{
    for (const Ground ground : {Ground::Hills, Ground::Fractal}) {
        BuildOn(ground);
        for (const double tolerance : {1.0, 3.0, 8.0}) {
            for (const Eye& e : MIXED_VIEWS) {
                SCOPED_TRACE(testing::Message()
                             << (ground == Ground::Hills ? "hills" : "fractal") << " eye "
                             << e.eye[0] << " " << e.eye[1] << " " << e.eye[2] << " tolerance "
                             << tolerance);
                PlainScene();
                LookFrom(e);
                Terrain.Draw(float(tolerance));
                // At a pixel this small field is drawn whole at full resolution; looser, it mixes.
                if (tolerance > 1) {
                    EXPECT_GE(LevelsDrawn(tolerance, ground).size(), 2u)
                        << "the view should mix levels of detail";
                }
                EXPECT_GT(Terrain.LastStats().Patches, 1);
                EXPECT_EQ(KeyHoles(), 0);
                EXPECT_FALSE(IsKey(ReadBackBuffer(VIEW_W / 2, 0, 1, 1).data()))
                    << "the bottom of the view should show terrain";
            }
        }
    }
}

// The largest on-screen distance, over the pixels the terrain covers away from silhouettes,
// between the drawn point (unprojected from the depth buffer) and the full-resolution surface
// straight above or below it.
double MeasuredPixelError(const TerrainLOD& Terrain)
{
    std::vector<float> depth(std::size_t(VIEW_W) * VIEW_H);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, VIEW_W, VIEW_H, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    double projection[16], modelview[16];
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const auto at = [&](int x, int y) { return double(depth[std::size_t(y) * VIEW_W + x]); };
    // Eye distance from depth, to find silhouettes (a jump between neighbours).
    const auto distance = [&](double d) {
        const double ndc = 2 * d - 1;
        return 2 * NEAR_PLANE * FAR_PLANE /
               (FAR_PLANE + NEAR_PLANE - ndc * (FAR_PLANE - NEAR_PLANE));
    };
    double worst = 0;
    for (int y = 3; y < VIEW_H - 3; y += 3)
        for (int x = 3; x < VIEW_W - 3; x += 3) {
            const double d = at(x, y);
            if (d >= 1) continue;
            bool edge = false;
            for (int dy = -2; dy <= 2 && !edge; ++dy)
                for (int dx = -2; dx <= 2 && !edge; ++dx) {
                    const double n = at(x + dx, y + dy);
                    edge = n >= 1 || std::fabs(distance(n) - distance(d)) > 0.03 * distance(d);
                }
            if (edge) continue;
            double wx, wy, wz;
            gluUnProject(x + 0.5, y + 0.5, d, modelview, projection, viewport, &wx, &wy, &wz);
            const double full = Terrain.HeightAt(float(wx), float(wz));
            if (std::isnan(full)) continue;
            double sx, sy, sz;
            gluProject(wx, full, wz, modelview, projection, viewport, &sx, &sy, &sz);
            worst = std::max(worst, std::hypot(sx - (x + 0.5), sy - (y + 0.5)));
        }
    return worst;
}

TEST_F(TerrainDraw, DrawnSurfaceStaysWithinTheOnScreenErrorOfTheFullSurface)
{
    // Rasterisation and depth quantisation add up to about a pixel on top of the bound.
    const double RASTER_SLACK = 1.0;
    for (const Ground ground : {Ground::Fractal, Ground::Hills}) {
        BuildOn(ground);
        for (const Eye& e : MIXED_VIEWS) {
            SCOPED_TRACE(testing::Message() << (ground == Ground::Hills ? "hills" : "fractal")
                                            << " eye " << e.eye[0] << " " << e.eye[1] << " "
                                            << e.eye[2]);
            for (const double tolerance : {1.0, 2.0, 4.0}) {
                PlainScene();
                LookFrom(e);
                Terrain.Draw(float(tolerance));
                EXPECT_LE(MeasuredPixelError(Terrain), tolerance + RASTER_SLACK)
                    << "tolerance " << tolerance;
            }
        }
    }
    // The measurement sees a coarse surface: a loose tolerance shows errors well past the
    // strict ones above.
    PlainScene();
    LookFrom(MIXED_VIEWS[0]);
    Terrain.Draw(40);
    EXPECT_GT(MeasuredPixelError(Terrain), 2.0 + RASTER_SLACK);
}

TEST_F(TerrainDraw, AViewThatSeesNoneOfTheFieldDrawsNothing)
{
    const Eye away[] = {
        {{0, 50, 400}, {0, 50, 1000}},     // outside, facing away
        {{0, 50, 0}, {0, 1000, 1}},        // above, facing the sky
        {{-2000, 10, 0}, {-2000, 10, -1}}, // far to the side, facing along it
    };
    for (const Eye& e : away) {
        SCOPED_TRACE(testing::Message()
                     << "eye " << e.eye[0] << " " << e.eye[1] << " " << e.eye[2]);
        PlainScene();
        LookFrom(e);
        Terrain.Draw(2);
        EXPECT_EQ(Terrain.LastStats().Triangles, 0);
        EXPECT_EQ(Terrain.LastStats().Patches, 0);
        const std::vector<std::uint8_t> pixels = ReadBackBuffer(0, 0, VIEW_W, VIEW_H);
        int drawn = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4) drawn += !IsKey(&pixels[i]);
        EXPECT_EQ(drawn, 0);
    }
}

// ---------------------------------------------------------------- triangle budget

TEST_F(TerrainDraw, ATriangleBudgetCoarsensTheViewEvenlyAndReportsTheBoundItMeets)
{
    const double RASTER_SLACK = 1.0, ASKED = 1.0;
    EXPECT_EQ(Terrain.LastStats().PixelError, 0.0f) << "before any Draw";
    const auto draw = [&](const Eye& View, double Tolerance) {
        PlainScene();
        LookFrom(View);
        Terrain.Draw(float(Tolerance));
        return Terrain.LastStats();
    };
    for (const Ground ground : {Ground::Fractal, Ground::Hills}) {
        BuildOn(ground);
        for (const Eye& e : {MIXED_VIEWS[0], MIXED_VIEWS[1], MIXED_VIEWS[3]}) {
            SCOPED_TRACE(testing::Message() << (ground == Ground::Hills ? "hills" : "fractal")
                                            << " eye " << e.eye[0] << " " << e.eye[1] << " "
                                            << e.eye[2]);
            Terrain.SetTriangleBudget(0);
            const TTerrainStats free = draw(e, ASKED);
            EXPECT_EQ(free.PixelError, float(ASKED));
            for (const std::int64_t budget :
                 {free.Triangles, free.Triangles / 3, free.Triangles / 10}) {
                SCOPED_TRACE(testing::Message() << "budget " << budget << " of " << free.Triangles);
                Terrain.SetTriangleBudget(budget);
                const TTerrainStats capped = draw(e, ASKED);
                EXPECT_LE(capped.Triangles, budget);
                EXPECT_EQ(KeyHoles(), 0);
                // Honest: the drawn surface keeps the bound reported.
                EXPECT_LE(MeasuredPixelError(Terrain), capped.PixelError + RASTER_SLACK);
                if (budget == free.Triangles) {
                    EXPECT_EQ(capped.PixelError, float(ASKED)) << "it fits as asked";
                    continue;
                }
                EXPECT_GT(capped.PixelError, ASKED);
                // Tight: the same view without a budget fits at a little more than the bound
                // reported, and does not at a little less.
                Terrain.SetTriangleBudget(0);
                EXPECT_LE(draw(e, 1.05 * capped.PixelError).Triangles, budget);
                EXPECT_GT(draw(e, capped.PixelError / 1.1).Triangles, budget);
            }
            // A budget below the coarsest choice draws that choice and says what it meets.
            Terrain.SetTriangleBudget(0);
            const TTerrainStats coarsest = draw(e, std::numeric_limits<double>::infinity());
            Terrain.SetTriangleBudget(1);
            const TTerrainStats tiny = draw(e, ASKED);
            EXPECT_EQ(tiny.Triangles, coarsest.Triangles);
            EXPECT_GT(tiny.PixelError, ASKED);
            EXPECT_EQ(KeyHoles(), 0);
            Terrain.SetTriangleBudget(0);
        }
    }
}

TEST_F(TerrainDraw, TriangleBudgetRefusesNegativesAndBelongsToTheTerrainBuilt)
{
    TerrainLOD empty;
    ClearLastFailure();
    empty.SetTriangleBudget(1000);
    EXPECT_NE(std::string(GetLastFailure()).find("no terrain"), std::string::npos);
    PlainScene();
    LookFrom(MIXED_VIEWS[0]);
    Terrain.Draw(1);
    const std::int64_t free = Terrain.LastStats().Triangles;
    ASSERT_GT(free, 3000);
    Terrain.SetTriangleBudget(free / 3);
    for (const std::int64_t refused : {std::int64_t(-1), std::numeric_limits<std::int64_t>::min()}) {
        ClearLastFailure();
        Terrain.SetTriangleBudget(refused);
        EXPECT_STRNE(GetLastFailure(), "") << refused;
        PlainScene();
        Terrain.Draw(1);
        EXPECT_LE(Terrain.LastStats().Triangles, free / 3) << "the budget before stays";
    }
    // A new terrain starts without one.
    BuildOn(Ground::Hills);
    PlainScene();
    Terrain.Draw(1);
    EXPECT_EQ(Terrain.LastStats().Triangles, free);
    EXPECT_EQ(Terrain.LastStats().PixelError, 1.0f);
}

// Views that cannot put anything on the screen draw nothing at all; once they chose every patch
// at full resolution, the slowest frame there is.
TEST_F(TerrainDraw, ADegenerateViewDrawsNothingAndSaysWhy)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* What;
        std::function<void()> Spoil; // applied to the ordinary view
        const char* Reason;          // part of the reason recorded, or nullptr for none needed
    };
    const Case cases[] = {
        {"all-zero projection",
         [] {
             const double zero[16] = {};
             glMatrixMode(GL_PROJECTION);
             glLoadMatrixd(zero);
             glMatrixMode(GL_MODELVIEW);
         },
         "flattens"},
        {"all-NaN modelview",
         [&] {
             double all[16];
             std::fill(std::begin(all), std::end(all), nan);
             glLoadMatrixd(all);
         },
         "not finite"},
        {"one NaN in the projection",
         [&] {
             double p[16];
             glGetDoublev(GL_PROJECTION_MATRIX, p);
             p[5] = nan;
             glMatrixMode(GL_PROJECTION);
             glLoadMatrixd(p);
             glMatrixMode(GL_MODELVIEW);
         },
         "not finite"},
        {"infinite translation", [&] { glTranslated(inf, 0, 0); }, "not finite"},
        {"infinite scale", [&] { glScaled(1, inf, 1); }, "not finite"},
        {"scaled to nothing", [] { glScaled(0, 0, 0); }, "flattens"},
        {"w zero everywhere",
         [] {
             const double flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
             glMatrixMode(GL_PROJECTION);
             glLoadMatrixd(flat);
             glMatrixMode(GL_MODELVIEW);
         },
         "flattens"},
        {"an empty viewport", [] { glViewport(0, 0, 0, 0); }, "viewport"},
        {"a projection turned inside out (w < 0 before every point)",
         [] {
             const double negate[16] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1};
             glMatrixMode(GL_PROJECTION);
             glMultMatrixd(negate);
             glMatrixMode(GL_MODELVIEW);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        PlainScene();
        LookFrom(MIXED_VIEWS[0]);
        Terrain.Draw(2);
        ASSERT_GT(Terrain.LastStats().Triangles, 0) << "the ordinary view draws";
        c.Spoil();
        ClearLastFailure();
        Terrain.Draw(2);
        EXPECT_EQ(Terrain.LastStats().Triangles, 0);
        EXPECT_EQ(Terrain.LastStats().Patches, 0);
        if (c.Reason != nullptr) {
            EXPECT_NE(std::string(GetLastFailure()).find(c.Reason), std::string::npos)
                << "reason: " << GetLastFailure();
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    glViewport(0, 0, VIEW_W, VIEW_H);
}

// ---------------------------------------------------------------- occlusion culling

// The colour and depth of every pixel.
struct Picture {
    std::vector<std::uint8_t> Colour;
    std::vector<float> Depth;
};

Picture ReadPicture()
{
    Picture p;
    p.Colour = ReadBackBuffer(0, 0, VIEW_W, VIEW_H);
    p.Depth.resize(std::size_t(VIEW_W) * VIEW_H);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, VIEW_W, VIEW_H, GL_DEPTH_COMPONENT, GL_FLOAT, p.Depth.data());
    return p;
}

// Pixels where the two pictures show different surfaces (a depth apart by more than the
// rounding of depth interpolation), apart from all and away from silhouettes in First, where a
// neighbour's depth jumps.
struct DifferentSurfaces {
    int All = 0, AwayFromSilhouettes = 0;
};

DifferentSurfaces PixelsShowingSomethingElse(const Picture& First, const Picture& Second)
{
    DifferentSurfaces count;
    const auto depth = [&](int x, int y) { return First.Depth[std::size_t(y) * VIEW_W + x]; };
    for (int y = 0; y < VIEW_H; ++y)
        for (int x = 0; x < VIEW_W; ++x) {
            const std::size_t i = std::size_t(y) * VIEW_W + x;
            if (!(std::fabs(First.Depth[i] - Second.Depth[i]) > 1e-6f)) continue;
            ++count.All;
            bool silhouette = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = std::clamp(x + dx, 0, VIEW_W - 1);
                    const int ny = std::clamp(y + dy, 0, VIEW_H - 1);
                    silhouette |= std::fabs(depth(nx, ny) - depth(x, y)) > 1e-4f;
                }
            count.AwayFromSilhouettes += !silhouette;
        }
    return count;
}

// Pixels of a different colour, which where the depth agrees are ties between two triangles
// meeting at a crease.
int PixelsOfAnotherColour(const Picture& A, const Picture& B)
{
    int differing = 0;
    for (std::size_t i = 0; i < A.Depth.size(); ++i)
        differing += std::memcmp(&A.Colour[i * 4], &B.Colour[i * 4], 3) != 0;
    return differing;
}

// Lit, so that every triangle shades by its own normal and a wrong one shows.
void LitScene()
{
    PlainScene();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat direction[4] = {0.4f, 1.0f, 0.2f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
}

// A view from Height over the full surface at (X, Z), looking toward (X + Dx, Z + Dz), Drop
// below the eye's height.
Eye OverGround(const TerrainLOD& Terrain, double X, double Z, double Height, double Dx, double Dz,
               double Drop)
{
    const double y = Terrain.HeightAt(float(X), float(Z)) + Height;
    return {{X, y, Z}, {X + Dx, y - Drop, Z + Dz}};
}

// The lit picture of a view and the statistics of drawing it.
std::pair<TTerrainStats, Picture> LitPicture(TerrainLOD& Terrain, const Eye& View,
                                             double Tolerance, bool CullBackFaces = false)
{
    LitScene();
    LookFrom(View);
    if (CullBackFaces) {
        // Counter-clockwise seen from above is counter-clockwise on the screen for these views.
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
    }
    Terrain.Draw(float(Tolerance));
    glDisable(GL_CULL_FACE);
    return {Terrain.LastStats(), ReadPicture()};
}

// Draws the view with occlusion culling off and on and compares the pictures; returns the
// statistics of both draws. Where culling applies it leaves out hidden parts and undersides: the
// picture equals the one drawn whole with back faces culled, depth for depth. Undersides show
// only at single samples exactly on a crest's edge, which on gentle terrain lie on a silhouette
// (Rough false).
std::pair<TTerrainStats, TTerrainStats> DrawBothWays(TerrainLOD& Terrain, const Eye& View,
                                                     double Tolerance, bool Rough = false)
{
    Terrain.SetOcclusionCulling(false);
    const auto [all, every] = LitPicture(Terrain, View, Tolerance);
    const Picture fronts = LitPicture(Terrain, View, Tolerance, true).second;
    Terrain.SetOcclusionCulling(true);
    const auto [culled, some] = LitPicture(Terrain, View, Tolerance);
    EXPECT_EQ(all.HiddenPatches, 0);
    EXPECT_EQ(culled.Patches + culled.HiddenPatches, all.Patches);
    // Where culling applies it matches the picture without undersides, elsewhere the whole one.
    EXPECT_EQ(std::min(PixelsShowingSomethingElse(fronts, some).All,
                       PixelsShowingSomethingElse(every, some).All),
              0);
    const DifferentSurfaces different = PixelsShowingSomethingElse(every, some);
    if (!Rough) {
        EXPECT_EQ(different.AwayFromSilhouettes, 0);
    }
    EXPECT_LE(different.All, 8);
    EXPECT_LE(PixelsOfAnotherColour(every, some), VIEW_W * VIEW_H / 10000);
    return {all, culled};
}

// Patches go to OpenGL many in one call where the driver takes index ranges with their own first
// vertices, one call each otherwise: the same triangles from the same vertices either way.
TEST_F(TerrainDraw, PatchesDrawnOneCallEachGiveThePictureOfManyInOneCall)
{
    if (Tarvik::MultiDrawBaseVertex() == nullptr)
        std::printf("note: this driver has no glMultiDrawElementsBaseVertex; both ways draw one "
                    "call a patch\n");
    for (const Eye& e : MIXED_VIEWS)
        for (const double tolerance : {1.0, 4.0}) {
            SCOPED_TRACE(testing::Message() << "eye " << e.eye[0] << " " << e.eye[1] << " "
                                            << e.eye[2] << ", tolerance " << tolerance);
            const auto [batched, many] = LitPicture(Terrain, e, tolerance);
            TVK_Terrain::SetTerrainMultiDraw(false);
            const auto [single, each] = LitPicture(Terrain, e, tolerance);
            TVK_Terrain::SetTerrainMultiDraw(true);
            EXPECT_GT(batched.Triangles, 0);
            EXPECT_EQ(batched.Triangles, single.Triangles);
            EXPECT_EQ(PixelsOfAnotherColour(many, each), 0);
        }
    glDisable(GL_LIGHTING);
}

TEST_F(TerrainDraw, OcclusionCullingLeavesEveryPixelAsItWas)
{
    struct Case {
        const char* What;
        Eye View;
        bool Hides; // whether patches must be left out here
    };
    const Case cases[] = {
        {"low across the hills", OverGround(Terrain, -250, 180, 4, 400, -300, 10), true},
        {"low along the field", OverGround(Terrain, 0, 200, 5, 0, -400, 4), true},
        {"low toward a corner", OverGround(Terrain, 200, -150, 4, -480, 370, 12), true},
        {"from high above", {{0, 150, 60}, {0, 0, 0}}, false},
        {"outside the field", {{-400, 20, 0}, {0, 10, 0}}, false},
        {"under the surface", {{0, -5, 100}, {0, 10, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        for (const double tolerance : {0.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << "tolerance " << tolerance);
            const auto [all, culled] = DrawBothWays(Terrain, c.View, tolerance);
            if (c.Hides) {
                EXPECT_GT(culled.HiddenPatches, all.Patches / 50) << "of " << all.Patches;
                EXPECT_LT(culled.Triangles, all.Triangles);
            } else {
                EXPECT_EQ(culled.HiddenPatches, 0);
            }
        }
    }
    // Low views anywhere over the field, in any direction, just over the ground or higher, over
    // the hills, over the same hills six times as steep, and over rough fractal terrain whose
    // relief is a tenth of its width.
    TestSupport::CaseNumbers numbers = {7};
    for (int n = 0; n < 48; ++n) {
        if (n == 16) {
            ASSERT_TRUE(Terrain.Build(RoughField(W, H, 21), SPACING, 6 * SCALE));
        }
        if (n == 32) {
            ASSERT_TRUE(Terrain.Build(FieldOf(Ground::Fractal), SPACING, 2 * FRACTAL_SCALE));
        }
        const double x = (numbers.Next() - 0.5) * 560, z = (numbers.Next() - 0.5) * 420;
        const double turn = numbers.Next() * 6.2832, height = 1 + 12 * numbers.Next();
        const Eye view = OverGround(Terrain, x, z, height, 300 * std::cos(turn),
                                    300 * std::sin(turn), 40 * numbers.Next() - 10);
        SCOPED_TRACE(testing::Message() << "eye " << view.eye[0] << " " << view.eye[1] << " "
                                        << view.eye[2] << " turned " << turn);
        DrawBothWays(Terrain, view, 1 + 3 * numbers.Next(), n >= 32);
    }
    glDisable(GL_LIGHTING);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TerrainDraw, OcclusionCullingStaysOffWhereHiddenPartsCouldShowAndPutsBackFaceCulling)
{
    const Eye low = OverGround(Terrain, -250, 180, 4, 400, -300, 10);
    const auto hiddenWith = [&](const std::function<void()>& Set) {
        LitScene();
        LookFrom(low);
        Set();
        Terrain.Draw(2);
        return Terrain.LastStats().HiddenPatches;
    };
    ASSERT_GT(hiddenWith([] {}), 0);
    GLdouble plane[4] = {0, 1, 0, 1000};
    const struct {
        const char* What;
        std::function<void()> Set;
    } states[] = {
        {"blending", [] { glEnable(GL_BLEND); }},
        {"no depth test", [] { glDisable(GL_DEPTH_TEST); }},
        {"no depth writes", [] { glDepthMask(GL_FALSE); }},
        {"depth test GL_GREATER", [] { glDepthFunc(GL_GREATER); }},
        {"alpha test", [] { glEnable(GL_ALPHA_TEST); }},
        {"stencil test", [] { glEnable(GL_STENCIL_TEST); }},
        {"logic operation", [] { glEnable(GL_COLOR_LOGIC_OP); }},
        {"face culling", [] { glEnable(GL_CULL_FACE); }},
        {"polygon offset", [] { glEnable(GL_POLYGON_OFFSET_FILL); }},
        {"lines", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }},
        {"a clip plane", [&] { glClipPlane(GL_CLIP_PLANE2, plane); glEnable(GL_CLIP_PLANE2); }},
        {"orthographic", [] {
             glMatrixMode(GL_PROJECTION);
             glLoadIdentity();
             glOrtho(-300, 300, -200, 200, -1000, 1000);
             glMatrixMode(GL_MODELVIEW);
         }},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.What);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        EXPECT_EQ(hiddenWith(state.Set), 0);
        glPopAttrib();
    }
    // Where it applies, Draw also culls undersides, and puts the program's face culling back.
    glFrontFace(GL_CW);
    glCullFace(GL_FRONT);
    ASSERT_GT(hiddenWith([] {}), 0);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint front = 0, cull = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    glGetIntegerv(GL_CULL_FACE_MODE, &cull);
    EXPECT_EQ(front, GL_CW);
    EXPECT_EQ(cull, GL_FRONT);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glDisable(GL_LIGHTING);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TerrainDraw, OcclusionCullingIsRefusedBeforeBuildAndBelongsToTheTerrainBuilt)
{
    TerrainLOD empty;
    empty.SetOcclusionCulling(false);
    EXPECT_NE(std::string(GetLastFailure()).find("no terrain"), std::string::npos);
    Terrain.SetOcclusionCulling(false);
    ASSERT_TRUE(Terrain.Build(RoughField(W, H, 21), SPACING, SCALE));
    LitScene();
    LookFrom(OverGround(Terrain, -250, 180, 4, 400, -300, 10));
    Terrain.Draw(2);
    EXPECT_GT(Terrain.LastStats().HiddenPatches, 0) << "a new terrain culls again";
    glDisable(GL_LIGHTING);
}

TEST_F(TerrainDraw, StatisticsCountWhatTheLastDrawDrewAndWhatIsHeld)
{
    const TTerrainStats before = Terrain.LastStats();
    EXPECT_EQ(before.Triangles, 0);
    EXPECT_EQ(before.Patches, 0);
    EXPECT_GE(before.BytesHeld, std::int64_t(W) * H * 2);
    PlainScene();
    LookFrom(MIXED_VIEWS[0]);
    Terrain.SetOcclusionCulling(false); // every patch whole
    Terrain.Draw(2);
    const TTerrainStats after = Terrain.LastStats();
    EXPECT_GT(after.Patches, 0);
    EXPECT_EQ(after.HiddenPatches, 0);
    // Every patch has 2 × PATCH_CELLS² triangles, and up to 4 × PATCH_CELLS more where it joins
    // finer ones.
    const std::int64_t grid = 2 * PATCH_CELLS * PATCH_CELLS;
    EXPECT_GE(after.Triangles, std::int64_t(after.Patches) * grid);
    EXPECT_LE(after.Triangles, std::int64_t(after.Patches) * (grid + 4 * PATCH_CELLS));
    // Each drawn patch holds a vertex buffer of at least its grid's vertices, 16 bytes each.
    EXPECT_GE(after.BytesHeld,
              before.BytesHeld + std::int64_t(after.Patches) * PATCH_GRID_VERTICES * 16);
    // With hidden patches and quarters left out: fewer triangles, every patch counted once.
    Terrain.SetOcclusionCulling(true);
    Terrain.Draw(2);
    const TTerrainStats culled = Terrain.LastStats();
    EXPECT_EQ(culled.Patches + culled.HiddenPatches, after.Patches);
    EXPECT_LE(culled.Triangles, after.Triangles);
    EXPECT_GE(culled.Triangles, std::int64_t(culled.Patches) * grid / 4);
    LookFrom({{0, 50, 400}, {0, 50, 1000}});
    Terrain.Draw(2);
    EXPECT_EQ(Terrain.LastStats().Triangles, 0);
    EXPECT_EQ(Terrain.LastStats().Patches, 0);
}

// ---------------------------------------------------------------- texture coordinates

// A texture of packed red-green-blue texels, sampled without filtering.
GLuint NearestTexture(int TexWidth, int TexHeight, const std::uint8_t* Texels)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, TexWidth, TexHeight, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 Texels);
    return texture;
}

// A 256 × 256 texture whose red is the column and green the row of each texel.
GLuint CoordinateTexture()
{
    std::vector<std::uint8_t> texels(256 * 256 * 3);
    for (int t = 0; t < 256; ++t)
        for (int s = 0; s < 256; ++s) {
            texels[std::size_t(t * 256 + s) * 3] = std::uint8_t(s);
            texels[std::size_t(t * 256 + s) * 3 + 1] = std::uint8_t(t);
            texels[std::size_t(t * 256 + s) * 3 + 2] = 0;
        }
    return NearestTexture(256, 256, texels.data());
}

// A 2 × 2 black and white checker.
GLuint CheckerTexture()
{
    const std::uint8_t texels[12] = {255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255};
    return NearestTexture(2, 2, texels);
}

class TerrainTexture : public TestSupport::WindowFixture {
protected:
    // A flat 65 × 33 field seen straight from above, one pixel for every 0.1 world units.
    static constexpr int PX = 640, PY = 320;
    void SetUp() override
    {
        DiscardGLErrors();
        MeasureClientArea();
        THeightField field;
        field.Width = 65;
        field.Height = 33;
        field.Samples.assign(65 * 33, 1000);
        ASSERT_TRUE(Terrain.Build(std::move(field), 1.0f, 0.01f));
        glViewport(0, 0, PX, PY);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-32, 32, -16, 16, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0, 50, 0, 0, 0, 0, 0, 0, -1); // screen right = +x, screen up = −z
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3ub(255, 255, 255);
    }
    void TearDown() override
    {
        Terrain.Release();
        glDisable(GL_TEXTURE_2D);
        glViewport(0, 0, VIEW_W, VIEW_H);
    }
    // Sample coordinates (column, row) under the centre of pixel (x, y).
    static double ColumnAt(int x) { return (x + 0.5) * 64.0 / PX; }
    static double RowAt(int y) { return (y + 0.5) * 32.0 / PY; }
    TerrainLOD Terrain;
};

TEST_F(TerrainTexture, UnitZeroSpansTheFieldOnceRowZeroAtTheStartOfT)
{
    const GLuint texture = CoordinateTexture();
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    Terrain.Draw(1);
    const std::vector<std::uint8_t> pixels = ReadBackBuffer(0, 0, PX, PY);
    for (int y = 5; y < PY; y += 31)
        for (int x = 5; x < PX; x += 37) {
            const std::uint8_t* p = &pixels[(std::size_t(y) * PX + x) * 4];
            EXPECT_NEAR(p[0], ColumnAt(x) / 64 * 256, 1.5) << x << ", " << y;
            EXPECT_NEAR(p[1], RowAt(y) / 32 * 256, 1.5) << x << ", " << y;
        }
    glDeleteTextures(1, &texture);
}

TEST_F(TerrainTexture, DetailTextureRepeatsSquareAlongTheLongerSideAndModulates)
{
    if (!HasOpenGL13()) GTEST_SKIP() << "no second texture unit";
    const GLuint detail = CheckerTexture();
    glDisable(GL_TEXTURE_2D);
    Terrain.SetDetailTexture(detail, 4);
    glColor3ub(200, 200, 200);
    Terrain.Draw(1);
    const std::vector<std::uint8_t> pixels = ReadBackBuffer(0, 0, PX, PY);
    int checked = 0;
    for (int y = 3; y < PY; y += 7)
        for (int x = 3; x < PX; x += 11) {
            // 4 repeats over 64 columns: a checker square every 8 samples, both ways.
            const double s = ColumnAt(x) / 8, t = RowAt(y) / 8;
            if (std::fabs(s - std::round(s)) < 0.05 || std::fabs(t - std::round(t)) < 0.05)
                continue;
            const bool white = (int(std::floor(s)) + int(std::floor(t))) % 2 == 0;
            const std::uint8_t* p = &pixels[(std::size_t(y) * PX + x) * 4];
            EXPECT_NEAR(p[0], white ? 200 : 0, 2) << x << ", " << y;
            ++checked;
        }
    EXPECT_GT(checked, 1000);
    // Unusable repeats change nothing: the checker stays.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float repeats : {0.0f, -4.0f, nan, std::numeric_limits<float>::infinity()}) {
        ClearLastFailure();
        Terrain.SetDetailTexture(0, repeats);
        EXPECT_STRNE(GetLastFailure(), "") << repeats;
    }
    // Pixel (120, 163) lies in checker square (1, 2): black.
    glClear(GL_COLOR_BUFFER_BIT);
    Terrain.Draw(1);
    EXPECT_EQ(ReadBackBuffer(120, 163, 1, 1)[0], 0) << "the checker's black square";
    Terrain.SetDetailTexture(0, 4);
    glClear(GL_COLOR_BUFFER_BIT);
    Terrain.Draw(1);
    EXPECT_EQ(ReadBackBuffer(120, 163, 1, 1)[0], 200) << "no detail texture any more";
    TerrainLOD unbuilt;
    ClearLastFailure();
    unbuilt.SetDetailTexture(detail, 4);
    EXPECT_STRNE(GetLastFailure(), "") << "no terrain to lay it on";
    glDeleteTextures(1, &detail);
}

// ---------------------------------------------------------------- state

TEST_F(TerrainDraw, DrawPutsBackTheStateItChanges)
{
    if (!HasOpenGL13()) GTEST_SKIP() << "no second texture unit";
    const VertexBufferFunctions& gl = VertexBuffers();
    const MultiTextureFunctions& mt = MultiTexture();
    GLuint user[2];
    gl.GenBuffers(2, user);
    const GLuint detail = CheckerTexture(), own = CheckerTexture();
    Terrain.SetDetailTexture(detail, 8);
    static const float clientArray[12] = {};
    // A program's own state, unlike anything Draw sets.
    glVertexPointer(2, GL_FLOAT, 0, clientArray);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    mt.ClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    mt.ClientActiveTexture(GL_TEXTURE1);
    mt.ActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, own);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDisable(GL_TEXTURE_GEN_S);
    mt.ActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    mt.ActiveTexture(GL_TEXTURE1);
    gl.BindBuffer(GL_ARRAY_BUFFER_ARB, user[0]);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, user[1]);
    PlainScene();
    LookFrom(MIXED_VIEWS[0]);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    double modelview[16], projection[16], modelviewAfter[16], projectionAfter[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);

    Terrain.Draw(2);
    ASSERT_GT(Terrain.LastStats().Patches, 0);

    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const auto integer = [](GLenum name) {
        GLint value = -1;
        glGetIntegerv(name, &value);
        return value;
    };
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING_ARB), GLint(user[0]));
    EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB), GLint(user[1]));
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(integer(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
    void* pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, static_cast<const void*>(clientArray));
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_SIZE), 2);
    // Unit 1: the program's texture, disabled, replacing, no generated coordinates.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), GLint(own));
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_REPLACE);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    // Unit 0.
    mt.ActiveTexture(GL_TEXTURE0);
    mt.ClientActiveTexture(GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    glGetDoublev(GL_MODELVIEW_MATRIX, modelviewAfter);
    glGetDoublev(GL_PROJECTION_MATRIX, projectionAfter);
    EXPECT_EQ(0, std::memcmp(modelview, modelviewAfter, sizeof modelview));
    EXPECT_EQ(0, std::memcmp(projection, projectionAfter, sizeof projection));

    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    gl.BindBuffer(GL_ARRAY_BUFFER_ARB, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    gl.DeleteBuffers(2, user);
    glDeleteTextures(1, &detail);
    glDeleteTextures(1, &own);
}

// ---------------------------------------------------------------- build and release

TEST_F(TerrainDraw, BuildRefusesUnusableFieldsAndLeavesEverythingAsItWas)
{
    const float heightBefore = Terrain.HeightAt(10, 10);
    ASSERT_FALSE(std::isnan(heightBefore));
    const float nan = std::numeric_limits<float>::quiet_NaN(),
                inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::int32_t width, height;
        std::size_t samples;
        float spacing, scale;
        const char* what;
    } cases[] = {
        {1, 5, 5, 1, 1, "one column"},
        {5, 1, 5, 1, 1, "one row"},
        {0, 0, 0, 1, 1, "empty"},
        {-3, 4, 0, 1, 1, "negative width"},
        {4, 4, 15, 1, 1, "a sample short"},
        {4, 4, 17, 1, 1, "a sample over"},
        {4, 4, 16, 0, 1, "zero spacing"},
        {4, 4, 16, -1, 1, "negative spacing"},
        {4, 4, 16, nan, 1, "NaN spacing"},
        {4, 4, 16, inf, 1, "infinite spacing"},
        {4, 4, 16, 1, 0, "zero height scale"},
        {4, 4, 16, 1, -2, "negative height scale"},
        {4, 4, 16, 1, nan, "NaN height scale"},
        {4, 4, 16, 1, inf, "infinite height scale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        THeightField field;
        field.Width = c.width;
        field.Height = c.height;
        field.Samples.assign(c.samples, 7);
        ClearLastFailure();
        EXPECT_FALSE(Terrain.Build(std::move(field), c.spacing, c.scale));
        EXPECT_STRNE(GetLastFailure(), "");
        EXPECT_EQ(field.Width, c.width);
        EXPECT_EQ(field.Height, c.height);
        EXPECT_EQ(field.Samples.size(), c.samples);
        EXPECT_EQ(Terrain.HeightAt(10, 10), heightBefore);
    }
    // A good field replaces the terrain and is taken over.
    THeightField small;
    small.Width = 3;
    small.Height = 2;
    small.Samples = {0, 100, 200, 300, 400, 500};
    ASSERT_TRUE(Terrain.Build(std::move(small), 2.0f, 0.5f));
    EXPECT_EQ(small.Width, 0);
    EXPECT_EQ(small.Height, 0);
    EXPECT_TRUE(small.Samples.empty());
    EXPECT_FLOAT_EQ(Terrain.HeightAt(-2, 1), 0.0f);   // sample (0, 0)
    EXPECT_FLOAT_EQ(Terrain.HeightAt(2, -1), 250.0f); // sample (2, 1)
}

TEST_F(TerrainDraw, ReleaseDeletesEveryBufferObjectAndEmptiesTheObject)
{
    Terrain.Release();
    const int before = BufferNamesInUse();
    THeightField field = RoughField(W, H, 21);
    ASSERT_TRUE(Terrain.Build(std::move(field), SPACING, SCALE));
    PlainScene();
    LookFrom(MIXED_VIEWS[1]);
    Terrain.Draw(2);
    ASSERT_GT(Terrain.LastStats().Patches, 0);
    EXPECT_GT(BufferNamesInUse(), before);
    Terrain.Release();
    EXPECT_EQ(BufferNamesInUse(), before);
    EXPECT_TRUE(std::isnan(Terrain.HeightAt(0, 0)));
    EXPECT_EQ(Terrain.LastStats().BytesHeld, 0);
    Terrain.Draw(2); // draws nothing, touches nothing
    EXPECT_EQ(Terrain.LastStats().Patches, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TerrainDraw, AViewNeedingMorePatchesThanTheCacheHoldsDrawsThemAllWithinTheCache)
{
    Terrain.Release();
    const int before = BufferNamesInUse();
    // 1201 × 1201 samples at full resolution: every finest patch, more than the cache's 24 MiB
    // of patch buffers hold.
    THeightField field = RoughField(1201, 1201, 4);
    ASSERT_TRUE(Terrain.Build(std::move(field), 1.0f, 0.0005f));
    PlainScene();
    LookFrom({{0, 1300, 1}, {0, 0, 0}});
    Terrain.Draw(0);
    const TTerrainStats stats = Terrain.LastStats();
    const int across = (1200 + PATCH_CELLS - 1) / PATCH_CELLS;
    EXPECT_EQ(stats.Patches, across * across);
    const int cacheCapacity = int((std::size_t(24) << 20) / (std::size_t(PATCH_VERTICES) * 20));
    EXPECT_LT(cacheCapacity, stats.Patches);
    EXPECT_LE(BufferNamesInUse(), before + cacheCapacity + 2); // and the index and passing buffers
    // The samples, the cache and 2 MiB of structures, the join index lists of every set of
    // quarters (under 256 KiB), the patches passing beyond the cache (256 at a time, in their
    // buffer and in memory: 2 × 565 KiB), 64 bytes a cached patch for finding it, and 56
    // bytes a patch in view for putting them in order, leaving out the hidden ones and handing
    // them to OpenGL.
    EXPECT_LE(stats.BytesHeld, std::int64_t(1201) * 1201 * 2 + (std::int64_t(26) << 20) +
                                   (std::int64_t(256) << 10) + 2 * 256 * 2260 +
                                   std::int64_t(64) * cacheCapacity +
                                   std::int64_t(56) * stats.Patches);
    const std::vector<std::uint8_t> pixels =
        ReadBackBuffer(VIEW_W / 4, VIEW_H / 4, VIEW_W / 2, VIEW_H / 2);
    int keyed = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) keyed += IsKey(&pixels[i]);
    EXPECT_EQ(keyed, 0) << "every patch is drawn";

    // Coarser views next: the full cache sets buffers aside and writes the new patches into
    // them. The pictures match those of a terrain that never held other patches.
    TerrainLOD fresh;
    ASSERT_TRUE(fresh.Build(RoughField(1201, 1201, 4), 1.0f, 0.0005f));
    for (const double tolerance : {4.0, 1.0, 16.0}) {
        SCOPED_TRACE(testing::Message() << "tolerance " << tolerance);
        const Eye view = {{100, 60, 300}, {0, 0, 0}};
        EXPECT_EQ(PixelsOfAnotherColour(LitPicture(Terrain, view, tolerance).second,
                                        LitPicture(fresh, view, tolerance).second),
                  0);
        EXPECT_LE(BufferNamesInUse(), before + 2 * cacheCapacity + 4);
    }
    glDisable(GL_LIGHTING);
    fresh.Release();
    EXPECT_LE(BufferNamesInUse(), before + cacheCapacity + 2);
    Terrain.Release();
    EXPECT_EQ(BufferNamesInUse(), before);
}

} // namespace
