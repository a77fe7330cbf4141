// The colour-ramp texture: its size, stops and colours without a window; then the real texture
// read back from OpenGL and drawn on a TerrainLOD, and the refusals.
#include "mipmaps.h"
#include "terrain_ramp.h"
#include "support/window_fixture.h"
#include "tarvik/tvk_failure.h"
#include "tarvik/tvk_terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace Tarvik;
using namespace TVK_Terrain;
using TestSupport::ReadBackBuffer;
using TestSupport::ReadTextureLevel;
using TestSupport::TextureLevelParam;
using TestSupport::TextureParam;

namespace {

// Builds a row-major field: sample (c, r) is pushed at index r * Columns + c, so Samples.size()
// equals Columns * Rows. The refusal test breaks that rule on purpose by popping one sample.
THeightField FieldOf(std::int32_t Columns, std::int32_t Rows,
                     std::uint16_t (*HeightAt)(std::int32_t Column, std::int32_t Row))
{
    THeightField field;
    field.Width = Columns;
    field.Height = Rows;
    for (std::int32_t r = 0; r < Rows; ++r)
        for (std::int32_t c = 0; c < Columns; ++c) field.Samples.push_back(HeightAt(c, r));
    return field;
}

// Paints with spacing 1 into Width * Height * 3 bytes, one RGB triple a texel. The EXPECT records
// a failed paint, but the buffer is still returned so the caller's checks run.
std::vector<std::uint8_t> Paint(const THeightField& Field, const std::vector<TRampStop>& Stops,
                                bool HillShade, RampSize Size, float HeightScale = 1.0f)
{
    std::vector<std::uint8_t> texels(std::size_t(Size.Width) * std::size_t(Size.Height) * 3);
    EXPECT_TRUE(PaintRampTexels(Field, Stops, 1.0f, HeightScale, HillShade, Size, texels.data()));
    return texels;
}

// True when the last recorded failure message contains Words. Callers clear the failure first so
// an older message cannot match.
bool FailureSays(const char* Words)
{
    return std::string(GetLastFailure()).find(Words) != std::string::npos;
}

// Height 0 is black and 1000 is grey 250, so a height h in between maps to h / 1000 * 250 in every
// channel, the rule the texel tests use.
const std::vector<TRampStop> BLACK_TO_WHITE = {{0, 0, 0, 0}, {1000, 250, 250, 250}};

} // namespace

// The size follows the extent (samples minus one), not the sample count. For 4320 x 2161 the
// extent is 4319 : 2160, so the longer side takes 4096 and the other about 4096 * 2160 / 4319,
// 2048. For 1025 x 513 at 512 the extent is 1024 : 512, giving 512 x 256.
TEST(RampSizes, LongerSideGetsTheTexelsAndTheOtherKeepsTheFieldsExtent)
{
    const struct {
        std::int32_t Width, Height, MaxSide, TexWidth, TexHeight;
    } cases[] = {
        {4320, 2161, 4096, 4096, 2048}, // extent 4319 : 2160
        {100, 100, 4096, 100, 100},     // never more texels than samples
        {2, 2, 1, 1, 1},
        {3, 1001, 256, 1, 256},         // the short side keeps one texel at least
        {1025, 513, 512, 512, 256},
        {513, 1025, 512, 256, 512},
    };
    for (const auto& c : cases) {
        const RampSize size = RampTextureSize(c.Width, c.Height, c.MaxSide);
        EXPECT_EQ(size.Width, c.TexWidth) << c.Width << " x " << c.Height;
        EXPECT_EQ(size.Height, c.TexHeight) << c.Width << " x " << c.Height;
    }
    // PowerOfTwoBelow rounds each side down to a power of two on its own: 100 becomes 64, 1 stays
    // 1, and 2049 becomes 2048.
    const RampSize rounded = PowerOfTwoBelow({100, 1});
    EXPECT_EQ(rounded.Width, 64);
    EXPECT_EQ(rounded.Height, 1);
    EXPECT_EQ(PowerOfTwoBelow({4096, 2049}).Height, 2048);
}

// Each case must fail and leave a message naming its reason. ClearLastFailure before each case
// keeps one case's message from satisfying the next.
TEST(RampStops, UnusableStopsAreRefusedWithAReason)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        std::vector<TRampStop> Stops;
        const char* Reason;
    } cases[] = {
        {{}, "no colour stops"},
        {{{10, 1, 2, 3}, {5, 1, 2, 3}}, "in order"},
        {{{nan, 1, 2, 3}}, "not finite"},
        {{{0, 1, 2, 3}, {inf, 1, 2, 3}}, "not finite"},
        {{{-inf, 1, 2, 3}, {0, 1, 2, 3}}, "not finite"},
    };
    for (const auto& c : cases) {
        ClearLastFailure();
        EXPECT_FALSE(RampStopsUsable(c.Stops)) << c.Reason;
        EXPECT_TRUE(FailureSays(c.Reason)) << GetLastFailure();
    }
    // Equal heights are accepted, which is how a hard colour step is written; only a stop lower
    // than the one before it is refused.
    EXPECT_TRUE(RampStopsUsable({{5, 0, 0, 0}, {5, 9, 9, 9}})) << "a step: two stops at one height";
}

TEST(RampStops, ColoursAreInterpolatedBetweenStopsAndHeldBeyondThem)
{
    // The two stops at 300 form a step: below 300 the colour heads toward (0, 0, 250), and from
    // 300 on it is (10, 20, 30).
    const std::vector<TRampStop> stops = {
        {100, 0, 0, 0}, {200, 200, 100, 0}, {300, 0, 0, 250}, {300, 10, 20, 30}};
    // The table holds three floats a height and is indexed height * 3 up to 65535, so it covers
    // every 16-bit sample.
    const std::vector<float> table = RampColourTable(stops);
    // 250 is halfway from (200, 100, 0) to (0, 0, 250), giving (100, 50, 125). 299 is 0.99 of the
    // way, giving (2, 1, 247.5). Heights below 100 keep the first stop's colour.
    const struct {
        int Height;
        float R, G, B;
    } cases[] = {
        {0, 0, 0, 0},         {100, 0, 0, 0},        {150, 100, 50, 0},
        {200, 200, 100, 0},   {250, 100, 50, 125},   {299, 2, 1, 247.5f},
        {300, 10, 20, 30},    {65535, 10, 20, 30}, // the step's upper colour from its height
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(table[std::size_t(c.Height) * 3], c.R, 1e-3) << c.Height;
        EXPECT_NEAR(table[std::size_t(c.Height) * 3 + 1], c.G, 1e-3) << c.Height;
        EXPECT_NEAR(table[std::size_t(c.Height) * 3 + 2], c.B, 1e-3) << c.Height;
    }
}

// 101 columns have an extent of 100, so 25 texels cover 4 columns each. Texel t's centre lies at
// column (t + 0.5) * 4, for example texel 0 at column 2: height 20, expected 20 / 1000 * 250 = 5.
TEST(RampTexels, EachTexelHoldsTheColourOfThePartOfTheFieldItCovers)
{
    // Heights rise 10 a column: a texel's mean colour is the colour at its centre.
    const THeightField field = FieldOf(
        101, 3, [](std::int32_t c, std::int32_t) { return std::uint16_t(c * 10); });
    const std::vector<std::uint8_t> texels = Paint(field, BLACK_TO_WHITE, false, {25, 1});
    for (int t = 0; t < 25; ++t) {
        const double centre = (t + 0.5) * 4; // in columns
        EXPECT_NEAR(texels[std::size_t(t) * 3], centre * 10 / 1000 * 250, 0.6) << t;
    }
    // Alternating low and high samples average out instead of picking one.
    const THeightField stripes = FieldOf(
        257, 257, [](std::int32_t c, std::int32_t r) { return std::uint16_t((c + r) % 2 * 1000); });
    // Neighbouring samples alternate 0 and 1000, so each texel's mean is about 500, or 125 on the
    // ramp. A texel that took a single sample would read 0 or 250 and miss the tolerance of 6.
    const std::vector<std::uint8_t> grey = Paint(stripes, BLACK_TO_WHITE, false, {16, 16});
    for (std::size_t i = 0; i < grey.size(); ++i) EXPECT_NEAR(grey[i], 125, 6) << i / 3;
}

TEST(RampTexels, RowZeroOfTheTextureLiesAlongRowZeroOfTheField)
{
    // One high corner at sample (0, 0); the texture as large as the field.
    const THeightField field = FieldOf(9, 5, [](std::int32_t c, std::int32_t r) {
        return std::uint16_t(c == 0 && r == 0 ? 1000 : 0);
    });
    // Only texels 1, 9 and 10 are let off: the right, lower and diagonal neighbours of texel 0,
    // into which filtering may carry part of the corner. Every other texel must stay black, which
    // only holds if texture row 0 is field row 0.
    const std::vector<std::uint8_t> texels = Paint(field, BLACK_TO_WHITE, false, {9, 5});
    EXPECT_GT(texels[0], 60) << "texel (0, 0)";
    for (int t = 1; t < 9 * 5; ++t)
        if (t != 1 && t != 9 && t != 10) {
            EXPECT_EQ(texels[std::size_t(t) * 3], 0) << t;
        }
}

// The expected value is 100 × (n · L) / (up · L). Rising east: n = (−1, 1, 0)/√2 and L = (−½, √½,
// −½), so n · L ≈ 0.854 against 0.707 on the level, giving 121. Rising west: 0.146 / 0.707, about
// 21.
TEST(RampTexels, HillShadeLightsSlopesFacingTheNorthWest)
{
    // Planes rising one height unit a sample (a 45° slope with unit spacing and scale); the
    // surface's normal against light from −x, −z, 45° up, relative to level ground.
    const std::vector<TRampStop> grey = {{0, 100, 100, 100}};
    const struct {
        const char* Slope;
        std::uint16_t (*HeightAt)(std::int32_t, std::int32_t);
        int Expected;
    } cases[] = {
        {"level", [](std::int32_t, std::int32_t) { return std::uint16_t(500); }, 100},
        {"rising east", [](std::int32_t c, std::int32_t) { return std::uint16_t(500 + c); }, 121},
        {"rising west", [](std::int32_t c, std::int32_t) { return std::uint16_t(500 - c); }, 21},
        // Rows grow toward −z, the north.
        {"rising north", [](std::int32_t, std::int32_t r) { return std::uint16_t(500 + r); }, 21},
        {"rising south", [](std::int32_t, std::int32_t r) { return std::uint16_t(500 - r); }, 121},
        {"steep, facing away",
         [](std::int32_t c, std::int32_t r) { return std::uint16_t(500 - 9 * c + 9 * r); }, 0},
    };
    // In the steep case the normal points away from the light, so n · L is negative and the
    // expected 0 means the light term ends at zero. It does not go below zero or wrap.
    for (const auto& c : cases) {
        const THeightField field = FieldOf(17, 17, c.HeightAt);
        // Every texel, border ones included, must match within 1 on these planes.
        const std::vector<std::uint8_t> shaded = Paint(field, grey, true, {17, 17});
        for (std::size_t i = 0; i < shaded.size(); ++i)
            ASSERT_NEAR(shaded[i], c.Expected, 1) << c.Slope << ", texel " << i / 3;
        const std::vector<std::uint8_t> plain = Paint(field, grey, false, {17, 17});
        EXPECT_EQ(plain[0], 100) << c.Slope << ": without shading the ramp's colour";
    }
    // The world slope counts: a tenth of the height scale gives a gentler slope.
    const THeightField east = FieldOf(17, 17, [](std::int32_t c, std::int32_t) {
        return std::uint16_t(500 + c * 10);
    });
    const std::vector<std::uint8_t> gentle = Paint(east, grey, true, {17, 17}, 0.1f);
    EXPECT_NEAR(gentle[0], 121, 1);
}

// Needs a real GL context. Texture is deleted in TearDown, so a test stopped by an ASSERT still
// frees it.
class RampTexture : public TestSupport::TextureFixture {
protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        // Drops errors left by earlier GL calls, so the glGetError check at a test's end sees only
        // that test's own.
        DiscardGLErrors();
    }
    void TearDown() override
    {
        if (Texture != 0) glDeleteTextures(1, &Texture);
    }
    GLuint Texture = 0;
};

// The caller's binding (other) and an unpack alignment of 8 are set before the call and must be as
// they were after it. The alignment is then put back to 4 and other deleted.
TEST_F(RampTexture, IsMipmappedClampedAndLeavesTheBindingAndUnpackStateAlone)
{
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    const THeightField field =
        FieldOf(65, 33, [](std::int32_t c, std::int32_t) { return std::uint16_t(c * 15); });
    // Spacing 1, height scale 0.01, longest side 16, mipmaps on. 65 x 33 samples have an extent of
    // 64 : 32, so level 0 is 16 x 8 and the chain runs 8 x 4, 4 x 2, 2 x 1, 1 x 1, ending at level
    // 4.
    Texture = GenRampTexture(field, BLACK_TO_WHITE, 1.0f, 0.01f, 16, true);
    ASSERT_NE(Texture, 0u) << GetLastFailure();
    EXPECT_EQ(BoundTexture(), GLint(other));
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDeleteTextures(1, &other);

    glBindTexture(GL_TEXTURE_2D, Texture);
    EXPECT_EQ(LevelParam(0, GL_TEXTURE_WIDTH), 16);
    EXPECT_EQ(LevelParam(0, GL_TEXTURE_HEIGHT), 8);
    EXPECT_EQ(LevelParam(4, GL_TEXTURE_WIDTH), 1) << "the chain ends at 1 x 1";
    EXPECT_EQ(LevelParam(4, GL_TEXTURE_HEIGHT), 1);
    EXPECT_EQ(Param(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(Param(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(Param(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(Param(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    // Read back: dark at column 0, bright at the last; level 1 the mean of level 0's blocks.
    const std::vector<std::uint8_t> level0 = ReadTextureLevel(0);
    const std::vector<std::uint8_t> level1 = ReadTextureLevel(1);
    ASSERT_EQ(level0.size(), 16u * 8 * 3);
    ASSERT_EQ(level1.size(), 8u * 4 * 3);
    EXPECT_LT(level0[0], 20);
    EXPECT_GT(level0[15 * 3], 200);
    // Level 1's first texel averages level 0's texels (0, 0), (1, 0), (0, 1) and (1, 1). Those are
    // bytes 0 and 3 in row 0 and bytes 48 and 51 in row 1, since a 16-texel row is 48 bytes.
    EXPECT_NEAR(level1[0], (level0[0] + level0[3] + level0[48] + level0[51]) / 4.0, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Level 0 is read back and halved with HalvePicture24 step by step. Every mipmap level must equal
// that halving byte for byte, so the texture's chain has to use the same box filter.
TEST_F(RampTexture, EachLevelIsTheBoxFilteredHalfOfTheOneBefore)
{
    // Sizes with odd sides and with more rows than one painted strip holds.
    const THeightField field = FieldOf(131, 66, [](std::int32_t c, std::int32_t r) {
        return std::uint16_t((c * 7919 + r * 104729) % 1000);
    });
    const struct {
        std::int32_t MaxSide, Width, Height;
    } cases[] = {{130, 130, 65}, {97, 97, 49}, {131, 131, 66}, {1, 1, 1}};
    for (const auto& c : cases) {
        Texture = GenRampTexture(field, BLACK_TO_WHITE, 1.0f, 0.01f, c.MaxSide, true);
        ASSERT_NE(Texture, 0u) << GetLastFailure();
        glBindTexture(GL_TEXTURE_2D, Texture);
        std::int32_t width = LevelParam(0, GL_TEXTURE_WIDTH), height = LevelParam(0, GL_TEXTURE_HEIGHT);
        EXPECT_EQ(width, c.Width);
        EXPECT_EQ(height, c.Height);
        std::vector<std::uint8_t> expected = ReadTextureLevel(0);
        // HalvePicture24 updates width and height in place. The loop stops once both reach 1, so
        // the last level checked is 1 x 1.
        for (int level = 1; width > 1 || height > 1; ++level) {
            HalvePicture24(expected.data(), width, height);
            // The halved picture is smaller than the buffer; resizing drops the stale tail so the
            // comparison covers only the new size.
            expected.resize(std::size_t(width) * std::size_t(height) * 3);
            ASSERT_EQ(LevelParam(level, GL_TEXTURE_WIDTH), width) << c.MaxSide << ", " << level;
            ASSERT_EQ(LevelParam(level, GL_TEXTURE_HEIGHT), height) << c.MaxSide << ", " << level;
            EXPECT_TRUE(ReadTextureLevel(level) == expected) << c.MaxSide << ", level " << level;
        }
        // Zeroing Texture after the delete keeps TearDown from deleting it a second time.
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &Texture);
        Texture = 0;
    }
}

// Each bad input must return 0, leave a message with its reason, and leave texture 0 bound, so no
// half-made texture stays bound.
TEST_F(RampTexture, UnusableInputGivesNoTextureAndAReason)
{
    const THeightField good =
        FieldOf(4, 4, [](std::int32_t c, std::int32_t) { return std::uint16_t(c); });
    THeightField mismatched = good;
    // 4 x 4 needs 16 samples; popping one leaves 15, the count the message is expected to name.
    mismatched.Samples.pop_back();
    const THeightField thin = FieldOf(1, 8, [](std::int32_t, std::int32_t) { return std::uint16_t(0); });
    const THeightField empty;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* What;
        // Field is a reference; the fields it names outlive the loop.
        const THeightField& Field;
        std::vector<TRampStop> Stops;
        float Spacing, HeightScale;
        std::int32_t MaxSide;
        const char* Reason;
    } cases[] = {
        {"empty field", empty, BLACK_TO_WHITE, 1, 1, 64, "at least 2 x 2"},
        {"one column", thin, BLACK_TO_WHITE, 1, 1, 64, "at least 2 x 2"},
        {"samples missing", mismatched, BLACK_TO_WHITE, 1, 1, 64, "15 samples"},
        {"no stops", good, {}, 1, 1, 64, "no colour stops"},
        {"unsorted", good, {{9, 0, 0, 0}, {1, 0, 0, 0}}, 1, 1, 64, "in order"},
        {"NaN stop", good, {{nan, 0, 0, 0}}, 1, 1, 64, "not finite"},
        {"zero spacing", good, BLACK_TO_WHITE, 0, 1, 64, "spacing"},
        {"NaN spacing", good, BLACK_TO_WHITE, nan, 1, 64, "spacing"},
        {"negative scale", good, BLACK_TO_WHITE, 1, -1, 64, "height scale"},
        {"infinite scale", good, BLACK_TO_WHITE, 1, std::numeric_limits<float>::infinity(), 64,
         "height scale"},
        {"side 0", good, BLACK_TO_WHITE, 1, 1, 0, "at least 1"},
        {"negative side", good, BLACK_TO_WHITE, 1, 1, -4, "at least 1"},
    };
    for (const auto& c : cases) {
        ClearLastFailure();
        EXPECT_EQ(GenRampTexture(c.Field, c.Stops, c.Spacing, c.HeightScale, c.MaxSide, true), 0u)
            << c.What;
        EXPECT_TRUE(FailureSays(c.Reason)) << c.What << ": " << GetLastFailure();
        EXPECT_EQ(BoundTexture(), 0) << c.What;
    }
    // Without a current context.
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    ClearLastFailure();
    const GLuint none = GenRampTexture(good, BLACK_TO_WHITE, 1, 1, 64, true);
    ASSERT_TRUE(wglMakeCurrent(DCWindow, RCWindow));
    EXPECT_EQ(none, 0u);
    EXPECT_TRUE(FailureSays("no rendering context")) << GetLastFailure();
}

TEST_F(RampTexture, DrawnOnATerrainEachPlaceShowsTheColourOfItsHeight)
{
    // A 65 × 33 field seen from above, one pixel per 0.1 units: heights rise along the columns,
    // and the upper half (rows 17 on) stands 32000 higher, where the ramp turns green.
    const THeightField field = FieldOf(65, 33, [](std::int32_t c, std::int32_t r) {
        // c * 500 reaches 32000 at column 64, the last, so each half spans one ramp segment. Rows
        // 0 to 16 go from black to red. From row 17 the 32000 lift crosses the step, and the ramp
        // runs from green to yellow.
        return std::uint16_t(c * 500 + (r >= 17 ? 32000 : 0));
    });
    const std::vector<TRampStop> stops = {
        {0, 0, 0, 0}, {32000, 255, 0, 0}, {32000, 0, 255, 0}, {64000, 255, 255, 0}};
    // Mipmaps off, longest side 4096. As with 100 x 100 in RampSizes, the texture keeps one texel
    // a sample, 65 x 33.
    Texture = GenRampTexture(field, stops, 1.0f, 0.0001f, 4096, false);
    ASSERT_NE(Texture, 0u) << GetLastFailure();
    THeightField taken = field;
    TerrainLOD terrain;
    ASSERT_TRUE(terrain.Build(std::move(taken), 1.0f, 0.0001f));

    // Saved so the viewport can be put back to the window's size after drawing at 640 x 320.
    RECT client;
    GetClientRect(HWindow, &client);
    const int px = 640, py = 320;
    glViewport(0, 0, px, py);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // 64 x 32 units on 640 x 320 pixels is 0.1 units a pixel. The eye is at y 50, and heights at
    // scale 0.0001 stay under 6.4. The terrain therefore lies 43.6 to 50 units from the eye,
    // inside the near and far planes of 1 and 100.
    glOrtho(-32, 32, -16, 16, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 50, 0, 0, 0, 0, 0, 0, -1); // screen right = +x, screen up = −z
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3ub(255, 255, 255);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glEnable(GL_TEXTURE_2D);
    // GL_REPLACE shows the texture's colour without modulating it by the current colour, so pixels
    // can be compared with the ramp directly.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    terrain.Draw(0);
    const std::vector<std::uint8_t> pixels = ReadBackBuffer(0, 0, px, py);
    glDisable(GL_TEXTURE_2D);
    glViewport(0, 0, client.right, client.bottom);
    terrain.Release();

    // Samples every 17th row and 23rd column of pixels. A pixel's centre maps to field column (x +
    // 0.5) * 64 / 640 and row (y + 0.5) * 32 / 320. For example x 3 is column 0.35, expected red
    // 0.35 * 500 / 32000 * 255 ≈ 1.4.
    for (int y = 3; y < py; y += 17)
        for (int x = 3; x < px; x += 23) {
            const double column = (x + 0.5) * 64.0 / px, row = (y + 0.5) * 32.0 / py;
            if (row > 14.8 && row < 18.0) continue; // texels that mix both halves
            // Four bytes a pixel come back, so the offset is (y * px + x) * 4.
            const std::uint8_t* p = &pixels[(std::size_t(y) * px + std::size_t(x)) * 4];
            const double red = column * 500 / 32000 * 255;
            EXPECT_NEAR(p[0], red, 2.5) << x << ", " << y;
            // Screen up is −z, the direction field rows grow, so pixel rows below field row 16 are
            // the low half with no green.
            EXPECT_EQ(p[1], row < 16 ? 0 : 255) << x << ", " << y;
            EXPECT_EQ(p[2], 0) << x << ", " << y;
        }
}
