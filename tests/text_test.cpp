// TGLFont: the glyph layout and line arithmetic without a window, then lines drawn through the
// real OpenGL and read back (colour, box, spaces, any matrices), the state Draw puts back, and
// the refusals of Create.
#include "text_layout.h"
#include "gl_extensions.h"
#include "support/window_fixture.h"
#include "tarvik/tvk_failure.h"
#include "tarvik/tvk_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

using namespace Tarvik;
using namespace TVK_Text;
using TestSupport::ReadBackBuffer;

namespace {

// ---------------------------------------------------------------- layout, without a window

// Every printable glyph 8 wide with a 10-pixel advance, but for a few odd ones.
struct SampleFace {
    // Checks the text code in two halves. In the first half, a made-up face of glyph metrics is
    // fed to LayOutAtlas. Its AtlasLayout then goes to TrimToInk, or through a lookup lambda to
    // MeasureLine and LineQuads. In the second half, the TextDraw fixture shares one real TGLFont
    // across its tests, made from the first face Create accepts, and starts each test from a
    // cleared black client area. Tests draw, read the pixels back as a top-down Picture and put
    // any GL state they changed back, because the context and font outlive each test.
    GlyphMetrics Glyphs[256];
    SampleFace()
    {
        // Each entry reads as ink offset from the pen, ink width, advance. Codes below 32 are not
        // set here.
        for (int code = 32; code < 256; ++code) Glyphs[code] = {1, 8, 10};
        Glyphs[' '] = {0, 0, 6};        // no ink, an advance
        Glyphs['j'] = {-3, 8, 6};       // reaches left of its pen
        Glyphs['f'] = {0, 14, 9};       // reaches beyond its advance
        Glyphs[0x81] = {0, 0, 0};       // undefined: no cell
    }
};

// Returns the place by value, so the lambdas built on it hand MeasureLine and LineQuads copies of
// the layout's entries.
GlyphPlace PlaceIn(const AtlasLayout& Layout, unsigned char Code)
{
    return Layout.Places[Code];
}

TEST(TextLayout, CellsFitTheTextureWithoutOverlapping)
{
    const SampleFace face;
    AtlasLayout layout;
    ASSERT_TRUE(LayOutAtlas(face.Glyphs, 20, 4096, layout));
    // x & (x - 1) clears the lowest set bit, so it is zero for a power of two. For example, 512 &
    // 511 == 0, but 384 & 383 == 256.
    EXPECT_EQ(layout.Width & (layout.Width - 1), 0) << "a power of two";
    EXPECT_EQ(layout.Height & (layout.Height - 1), 0) << "a power of two";
    EXPECT_EQ(layout.Places[0x81].CellWidth, 0);
    EXPECT_EQ(layout.Places[10].CellWidth, 0) << "control characters get no cell";
    EXPECT_EQ(layout.Places[10].Advance, 0);
    for (int a = 32; a < 256; ++a) {
        const GlyphPlace& p = layout.Places[a];
        if (p.CellWidth == 0) continue;
        EXPECT_GE(p.AtlasX, 0);
        EXPECT_LE(p.AtlasX + p.CellWidth, layout.Width) << a;
        // Every cell is the full pixel height of 20 passed to LayOutAtlas, so only the x extent
        // uses CellWidth.
        EXPECT_LE(p.AtlasY + 20, layout.Height) << a;
        // Each pair with b > a is checked once, which is about 224 * 223 / 2 comparisons.
        for (int b = a + 1; b < 256; ++b) {
            const GlyphPlace& q = layout.Places[b];
            if (q.CellWidth == 0) continue;
            // One texel apart at least, so nearest sampling never reads a neighbour.
            const bool apart = p.AtlasX + p.CellWidth < q.AtlasX ||
                               q.AtlasX + q.CellWidth < p.AtlasX || p.AtlasY + 20 < q.AtlasY ||
                               q.AtlasY + 20 < p.AtlasY;
            ASSERT_TRUE(apart) << a << " and " << b;
        }
    }
    EXPECT_EQ(layout.Places['j'].Left, -3);
    // j's ink runs from -3 to 5 and its advance ends at 6, so the cell spans -3 to 6, which is 9
    // texels.
    EXPECT_EQ(layout.Places['j'].CellWidth, 9) << "from its ink to its advance";
    EXPECT_EQ(layout.Places['f'].CellWidth, 14);
    // The layout is reused as the output; only the return value is checked for the refusal.
    EXPECT_FALSE(LayOutAtlas(face.Glyphs, 20, 64, layout)) << "too large for a 64 x 64 texture";
}

TEST(TextLayout, InkBoxesShrinkToTheTexelsThatHoldInk)
{
    const SampleFace face;
    AtlasLayout layout;
    ASSERT_TRUE(LayOutAtlas(face.Glyphs, 20, 4096, layout));
    // One alpha byte per atlas texel, row-major with Width bytes per row, all zero except where
    // ink() writes.
    std::vector<std::uint8_t> alpha(std::size_t(layout.Width) * std::size_t(layout.Height), 0);
    const auto ink = [&](unsigned char Code, int X, int Y) {
        const GlyphPlace& p = layout.Places[Code];
        // Any nonzero coverage counts as ink; 9 is arbitrary.
        alpha[std::size_t(p.AtlasY + Y) * std::size_t(layout.Width) + std::size_t(p.AtlasX + X)] = 9;
    };
    ink('a', 2, 3);  // 'a': two inked texels, a box from (2, 3) to (5, 12)
    ink('a', 4, 11);
    ink('b', 0, 0);  // 'b': one texel in its cell's first corner
    TrimToInk(alpha, 20, layout);
    const struct {
        unsigned char Code;
        std::int32_t Left, Top, Width, Height;
    } cases[] = {{'a', 2, 3, 3, 9}, {'b', 0, 0, 1, 1}, {'c', 0, 0, 0, 0}, {' ', 0, 0, 0, 0}};
    for (const auto& c : cases) {
        const GlyphPlace& p = layout.Places[c.Code];
        EXPECT_EQ(p.InkLeft, c.Left) << c.Code;
        EXPECT_EQ(p.InkTop, c.Top) << c.Code;
        EXPECT_EQ(p.InkWidth, c.Width) << c.Code;
        EXPECT_EQ(p.InkHeight, c.Height) << c.Code;
    }
}

TEST(TextLayout, LineBoxesCoverEveryCellAndEveryAdvance)
{
    const SampleFace face;
    AtlasLayout layout;
    ASSERT_TRUE(LayOutAtlas(face.Glyphs, 20, 4096, layout));
    // Adapts the layout into the per-code lookup that MeasureLine takes.
    const auto place = [&](unsigned char Code) { return PlaceIn(layout, Code); };
    const struct {
        const char* Text;
        std::int32_t Shift, Width, Lines;
    } cases[] = {
        {"", 0, 0, 1},
        {"a", 0, 10, 1},
        {"ab", 0, 20, 1},
        {"a b", 0, 26, 1},     // the space advances
        {"a  b", 0, 32, 1},
        {"a\rb\tc", 0, 30, 1}, // other control characters take no room
        {"ja", 3, 19, 1},      // the box starts where j's ink does
        {"af", 0, 24, 1},      // and ends where f's does
        {"\x81", 0, 0, 1},
        {"abc\nj\n", 3, 33, 3}, // lines share one left edge; the widest sets the width
        {"\n\n", 0, 0, 3},
    };
    for (const auto& c : cases) {
        // Shift is how far the ink reaches left of the pen, Width runs from that edge to the
        // furthest ink or advance, and Lines counts the '\n'-separated lines, one more than the
        // newlines. For "ja", j starts at -3 and a's cell ends at 6 + 10 = 16, so Shift is 3 and
        // Width is 19. For "abc\nj\n", the widest line is 30 + 3 = 33.
        const LineExtent extent = MeasureLine(c.Text, place);
        EXPECT_EQ(extent.Shift, c.Shift) << c.Text;
        EXPECT_EQ(extent.Width, c.Width) << c.Text;
        EXPECT_EQ(extent.Lines, c.Lines) << c.Text;
    }
}

TEST(TextLayout, QuadsStartAtTheRoundedCornerAndSkipGlyphsWithoutInk)
{
    const SampleFace face;
    AtlasLayout layout;
    ASSERT_TRUE(LayOutAtlas(face.Glyphs, 20, 4096, layout));
    // Ink boxes are set by hand here rather than through TrimToInk, so the quads depend only on
    // these numbers.
    layout.Places[' '].InkWidth = 0; // no ink
    layout.Places['b'].InkLeft = 2;  // ink from two texels into the cell, one row down
    layout.Places['b'].InkTop = 1;
    layout.Places['b'].InkWidth = 5;
    layout.Places['b'].InkHeight = 15;
    const auto place = [&](unsigned char Code) { return PlaceIn(layout, Code); };
    std::vector<float> quads;
    // Atlas size divides texel positions into texture coordinates, 20 is the cell height, and the
    // pen at (10.4, 5.6) rounds to (10, 6).
    LineQuads("a b", place, float(layout.Width), float(layout.Height), 20, 10.4f, 5.6f, quads);
    // Each inked glyph adds four vertices of (u, v, x, y), which is 16 floats. The space, with no
    // ink, adds none.
    ASSERT_EQ(quads.size(), 32u) << "two glyphs with ink";
    const GlyphPlace a = layout.Places['a'], b = layout.Places['b'];
    // a: its whole cell from the pen (10) to 10 + its width; b only its ink box, after a's and
    // the space's advances (26).
    const float expected[][4] = {
        {float(a.AtlasX) / layout.Width, float(a.AtlasY) / layout.Height, 10, 6},
        {float(a.AtlasX + a.CellWidth) / layout.Width, float(a.AtlasY) / layout.Height,
         float(10 + a.CellWidth), 6},
        {float(a.AtlasX + a.CellWidth) / layout.Width, float(a.AtlasY + 20) / layout.Height,
         float(10 + a.CellWidth), 26},
        {float(b.AtlasX + 2) / layout.Width, float(b.AtlasY + 1) / layout.Height, 28, 7},
        {float(b.AtlasX + 7) / layout.Width, float(b.AtlasY + 16) / layout.Height, 33, 22},
    };
    // Vertices 0 to 2 are three corners of a's quad, and 4 and 6 are the opposite corners of b's
    // quad. Within a quad the order runs top-left, top-right, bottom-right, with y growing
    // downwards.
    const int vertex[] = {0, 1, 2, 4, 6};
    for (int v = 0; v < 5; ++v)
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(quads[std::size_t(vertex[v]) * 4 + std::size_t(k)], expected[v][k])
                << "vertex " << vertex[v] << ", value " << k;
    // A new line starts back at the left edge, one cell height lower.
    quads.clear();
    LineQuads("a\nb", place, float(layout.Width), float(layout.Height), 20, 10.4f, 5.6f, quads);
    ASSERT_EQ(quads.size(), 32u);
    EXPECT_FLOAT_EQ(quads[16 + 2], 12) << "b's ink, two texels into its cell";
    // The y value is the pen's 6, plus 20 for the new line, plus b's InkTop of 1.
    EXPECT_FLOAT_EQ(quads[16 + 3], 27) << "row 6, one line of 20 and one row down";
}

// ---------------------------------------------------------------- drawn through OpenGL

// A face installed on Windows, or under Wine through the system's fonts.
const char* const FACES[] = {"Tahoma", "Arial", "DejaVu Sans", "Liberation Sans"};
// The height asked of Create; LineHeight is expected within one pixel of it.
const std::int32_t PIXEL_HEIGHT = 20;

bool FailureSays(const char* Words)
{
    // A substring test on the last failure text, so each case names only the distinguishing words.
    return std::string(GetLastFailure()).find(Words) != std::string::npos;
}

class TextDraw : public TestSupport::WindowFixture {
protected:
    // Runs once per suite. Face stays null if no listed face can be created, and SetUp then fails
    // every test.
    static void SetUpTestSuite()
    {
        WindowFixture::SetUpTestSuite();
        for (const char* face : FACES)
            if (Font.Create(face, PIXEL_HEIGHT)) {
                Face = face;
                break;
            }
    }
    static void TearDownTestSuite() { Font.Release(); }

    void SetUp() override
    {
        // Runs before each test, giving it a full-client viewport, black contents and blending,
        // texturing, depth and lighting off. Pending GL errors are discarded so each glGetError
        // check sees only the test's own calls.
        ASSERT_NE(Face, nullptr) << "none of the usual faces is installed";
        RECT client;
        GetClientRect(HWindow, &client);
        // GetClientRect reports left and top as 0, so right and bottom are the width and height.
        ClientW = client.right;
        ClientH = client.bottom;
        glViewport(0, 0, ClientW, ClientH);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        DiscardGLErrors();
    }

    // The client area read back, row 0 at the top as client pixels count.
    struct Picture {
        int W = 0, H = 0;
        std::vector<std::uint8_t> Rgba;
        const std::uint8_t* At(int X, int Y) const
        {
            // The read-back buffer has row 0 at the bottom, so Y is flipped. For example, with H =
            // 300 a Y of 0 reads buffer row 299.
            return &Rgba[(std::size_t(H - 1 - Y) * std::size_t(W) + std::size_t(X)) * 4];
        }
        bool Lit(int X, int Y) const
        {
            const std::uint8_t* p = At(X, Y);
            // Only RGB counts; alpha is ignored, since the clear leaves it 0 and blending may
            // change it.
            return p[0] != 0 || p[1] != 0 || p[2] != 0;
        }
    };
    Picture Read() const
    {
        Picture picture;
        picture.W = ClientW;
        picture.H = ClientH;
        picture.Rgba = ReadBackBuffer(0, 0, ClientW, ClientH);
        return picture;
    }
    // Columns holding any lit pixel within rows Y to Y + LineHeight().
    std::vector<bool> InkColumns(const Picture& P, int Y) const
    {
        std::vector<bool> columns(std::size_t(P.W), false);
        // Rows Y through Y + LineHeight() - 1, one line's band.
        for (int y = Y; y < Y + Font.LineHeight(); ++y)
            for (int x = 0; x < P.W; ++x)
                if (P.Lit(x, y)) columns[std::size_t(x)] = true;
        return columns;
    }

    // Shared by all tests in the suite and released only in TearDownTestSuite.
    static TGLFont Font;
    static const char* Face;
    int ClientW = 0, ClientH = 0;
};

TGLFont TextDraw::Font;
const char* TextDraw::Face = nullptr;

TEST_F(TextDraw, LinesAreDrawnInTheCurrentColourWithinTheirBox)
{
    EXPECT_NEAR(Font.LineHeight(), PIXEL_HEIGHT, 1) << Face;
    // Mixes bytes above 127 and a '\n' so the whole character range and a second line are drawn.
    const char* text = "Hello, World! \xC9t\xE9 \x80 5\nSecond line";
    const int x = 37, y = 41, width = Font.TextWidth(text), height = 2 * Font.LineHeight();
    // A lower bound on width, so an empty measurement cannot make the box test pass trivially.
    ASSERT_GT(width, 100);
    glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
    Font.Draw(float(x), float(y), text);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const Picture picture = Read();
    int lit = 0, full = 0, firstInk = picture.W, lastInk = -1;
    for (int py = 0; py < picture.H; ++py)
        for (int px = 0; px < picture.W; ++px) {
            if (!picture.Lit(px, py)) continue;
            const std::uint8_t* p = picture.At(px, py);
            ++lit;
            ASSERT_TRUE(px >= x && px < x + width && py >= y && py < y + height)
                << "ink outside the box at " << px << ", " << py;
            // Blended over black: the current colour scaled by the glyph's coverage.
            EXPECT_NEAR(p[1], p[0] / 2.0, 1.5) << px << ", " << py;
            EXPECT_EQ(p[2], 0) << px << ", " << py;
            if (p[0] == 255) {
                ++full;
                EXPECT_NEAR(p[1], 128, 1);
            }
            firstInk = std::min(firstInk, px);
            lastInk = std::max(lastInk, px);
        }
    EXPECT_GT(lit, 200);
    EXPECT_GT(full, 20) << "fully covered pixels show the colour itself";
    // Tolerances of 4 and 16 pixels allow for side bearings of the first and last glyphs.
    EXPECT_LT(firstInk, x + 4) << "the line starts at the box's left edge";
    EXPECT_GT(lastInk, x + width - 16) << "and reaches its right end";
    const std::vector<bool> secondLine = InkColumns(picture, y + Font.LineHeight());
    EXPECT_TRUE(std::find(secondLine.begin(), secondLine.end(), true) != secondLine.end())
        << "'\\n' starts a second line below the first";
    // TextWidth gives the widest line, not the sum of the lines.
    EXPECT_EQ(Font.TextWidth("ab\nabab"), Font.TextWidth("abab")) << "the widest line";
}

TEST_F(TextDraw, SpacesAdvanceTheLine)
{
    EXPECT_GT(Font.TextWidth("a b"), Font.TextWidth("ab"));
    EXPECT_GT(Font.TextWidth("a  b"), Font.TextWidth("a b"));
    EXPECT_GT(Font.TextWidth(" "), 0);
    EXPECT_EQ(Font.TextWidth(""), 0);
    EXPECT_EQ(Font.TextWidth(nullptr), 0);
    EXPECT_EQ(Font.TextWidth("a\tb\r"), Font.TextWidth("ab")) << "control characters take no room";
    // Drawn: two bars with a space between stand further apart than two bars together.
    const int y = 10;
    glColor3f(1, 1, 1);
    Font.Draw(10, float(y), "II");
    Font.Draw(10, float(y + 40), "I   I");
    const Picture picture = Read();
    // Distance between the first and last inked columns within the line starting at Row.
    const auto gap = [&](int Row) {
        const std::vector<bool> ink = InkColumns(picture, Row);
        int first = -1, last = -1;
        for (int c = 0; c < picture.W; ++c)
            if (ink[std::size_t(c)]) {
                if (first < 0) first = c;
                last = c;
            }
        return last - first;
    };
    // "I   I" holds three spaces, so the bars must stand at least three space advances further
    // apart, less 1 for rounding.
    EXPECT_GE(gap(y + 40) - gap(y), 3 * Font.TextWidth(" ") - 1);
}

TEST_F(TextDraw, AnyMatricesAndViewportGiveTheSamePicture)
{
    const char* text = "Matrices 123";
    glColor3f(0.2f, 1.0f, 0.6f);
    Font.Draw(120.6f, 200.4f, text);
    const Picture plain = Read();
    glClear(GL_COLOR_BUFFER_BIT);
    // A smaller viewport and non-identity projection, texture and modelview matrices. Identical
    // pixels mean Draw sets its own mapping to client pixels.
    glViewport(10, 20, 100, 50);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 1.3, 0.5, 40);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(3, 0.5f, 1); // a texture matrix, as the demo keeps one
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(5, -3, -20);
    glRotatef(33, 1, 1, 0);
    Font.Draw(120.6f, 200.4f, text);
    const Picture moved = Read();
    // Matrices go back to identity for later tests; the viewport is reset by SetUp.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    EXPECT_TRUE(plain.Rgba == moved.Rgba);
    // The box's corner is (120.6, 200.4) rounded: ink from column 121 and row 200 on.
    int left = plain.W, top = plain.H;
    for (int y = 0; y < plain.H; ++y)
        for (int x = 0; x < plain.W; ++x)
            if (plain.Lit(x, y)) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    EXPECT_GE(left, 121);
    EXPECT_LE(left, 124);
    EXPECT_GE(top, 200);
    // Allows a left bearing of up to 3 pixels and blank rows above the ink of up to half a line.
    EXPECT_LE(top, 200 + Font.LineHeight() / 2);
}

// A snapshot of the state Draw touches, read back through glGet*.
struct StateSnapshot {
    std::vector<GLint> Integers;
    std::vector<GLboolean> Enables;
    std::vector<GLdouble> Matrices;
    std::vector<GLfloat> Colour;

    static StateSnapshot Take()
    {
        StateSnapshot s;
        const GLenum integers[] = {
            GL_MATRIX_MODE,        GL_VIEWPORT,           GL_TEXTURE_BINDING_2D,
            GL_BLEND_SRC,          GL_BLEND_DST,          GL_POLYGON_MODE,
            GL_ARRAY_BUFFER_BINDING_ARB, GL_ACTIVE_TEXTURE, GL_CLIENT_ACTIVE_TEXTURE,
            GL_VERTEX_ARRAY_SIZE,  GL_VERTEX_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_SIZE,
            GL_ATTRIB_STACK_DEPTH, GL_CLIENT_ATTRIB_STACK_DEPTH, GL_PROJECTION_STACK_DEPTH,
            GL_MODELVIEW_STACK_DEPTH, GL_TEXTURE_STACK_DEPTH, GL_UNPACK_ALIGNMENT};
        for (GLenum name : integers) {
            // Four slots per query whatever the query writes, with unused slots left at -1, so
            // snapshots compare slot for slot. For example, GL_VIEWPORT fills all four slots and
            // GL_MATRIX_MODE fills one.
            GLint values[4] = {-1, -1, -1, -1};
            glGetIntegerv(name, values);
            s.Integers.insert(s.Integers.end(), values, values + 4);
        }
        GLint env = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
        s.Integers.push_back(env);
        const GLenum enables[] = {GL_DEPTH_TEST,   GL_LIGHTING,      GL_FOG,
                                  GL_CULL_FACE,    GL_BLEND,         GL_TEXTURE_2D,
                                  GL_TEXTURE_GEN_S, GL_ALPHA_TEST,   GL_VERTEX_ARRAY,
                                  GL_COLOR_ARRAY,  GL_NORMAL_ARRAY,  GL_TEXTURE_COORD_ARRAY,
                                  GL_STENCIL_TEST, GL_TEXTURE_1D};
        for (GLenum name : enables) s.Enables.push_back(glIsEnabled(name));
        // GL_TEXTURE_MATRIX is read for the active texture unit only, which is unit 1 in the test
        // when multitexture exists.
        const GLenum matrices[] = {GL_PROJECTION_MATRIX, GL_MODELVIEW_MATRIX, GL_TEXTURE_MATRIX};
        for (GLenum name : matrices) {
            GLdouble m[16];
            glGetDoublev(name, m);
            s.Matrices.insert(s.Matrices.end(), m, m + 16);
        }
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        s.Colour.assign(colour, colour + 4);
        return s;
    }
};

TEST_F(TextDraw, EveryStateItChangesIsPutBack)
{
    // Unit and buffer state are only set and checked when the extensions exist.
    const bool units = HasOpenGL13(), buffers = HasVertexBufferObjects();
    GLuint texture = 0, buffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (buffers) {
        VertexBuffers().GenBuffers(1, &buffer);
        VertexBuffers().BindBuffer(GL_ARRAY_BUFFER_ARB, buffer);
        // A nonzero array buffer is bound, so Draw must put that binding back.
        VertexBuffers().BufferData(GL_ARRAY_BUFFER_ARB, 64, nullptr, GL_STATIC_DRAW_ARB);
    }
    // Unit 1 active with a texture matrix of its own; unit 0's state set through it.
    if (units) {
        MultiTexture().ActiveTexture(GL_TEXTURE1);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glRotatef(30, 0, 0, 1);
        MultiTexture().ClientActiveTexture(GL_TEXTURE1);
    }
    glViewport(3, 4, 200, 100);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 2, -3, 4, -5, 6);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    // Raises the modelview stack depth to 2, so a push without a pop in Draw shows up in the
    // snapshot.
    glPushMatrix();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_FOG);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_ALPHA_TEST);
    glBlendFunc(GL_ONE, GL_ONE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    const float colours[8] = {};
    glColorPointer(4, GL_FLOAT, 0, colours);
    glEnableClientState(GL_COLOR_ARRAY);
    // Stride 20 is non-default, so a changed vertex pointer setup shows in GL_VERTEX_ARRAY_STRIDE.
    glVertexPointer(3, GL_FLOAT, 20, colours);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    // Alpha 0.5, so the colour is checked in all four components.
    glColor4f(0.25f, 0.5f, 0.75f, 0.5f);

    const StateSnapshot before = StateSnapshot::Take();
    Font.Draw(5, 5, "State");
    const StateSnapshot after = StateSnapshot::Take();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(before.Integers, after.Integers);
    EXPECT_EQ(before.Enables, after.Enables);
    EXPECT_EQ(before.Matrices, after.Matrices);
    EXPECT_EQ(before.Colour, after.Colour);
    if (units) {
        MultiTexture().ActiveTexture(GL_TEXTURE0);
        GLdouble unitZero[16];
        glGetDoublev(GL_TEXTURE_MATRIX, unitZero);
        // Unit 1's matrix is rotated by 30 degrees, which would put cos 30 ≈ 0.866 here. A 1 means
        // that rotation did not land on unit 0.
        EXPECT_EQ(unitZero[0], 1.0) << "unit 0's texture matrix";
    }

    // Back to the fixture's state.
    glPopMatrix();
    if (units) {
        MultiTexture().ActiveTexture(GL_TEXTURE1);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        MultiTexture().ActiveTexture(GL_TEXTURE0);
        MultiTexture().ClientActiveTexture(GL_TEXTURE0);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // GL_ONE and GL_ZERO are OpenGL's initial blend factors, and 4 above is its initial unpack
    // alignment.
    glBlendFunc(GL_ONE, GL_ZERO);
    const GLenum off[] = {GL_DEPTH_TEST, GL_LIGHTING, GL_FOG, GL_CULL_FACE, GL_TEXTURE_GEN_S,
                          GL_ALPHA_TEST};
    for (GLenum capability : off) glDisable(capability);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    if (buffers) {
        VertexBuffers().BindBuffer(GL_ARRAY_BUFFER_ARB, 0);
        VertexBuffers().DeleteBuffers(1, &buffer);
    }
}

TEST_F(TextDraw, CreateRefusesWhatItCannotMakeAndLeavesTheFontEmpty)
{
    const struct {
        const char* FaceName;
        std::int32_t Height;
        const char* Reason;
    } cases[] = {
        {nullptr, 20, "no face name"},
        {"", 20, "no face name"},
        {Face, 0, "a height of 0 pixels"},
        {Face, -12, "a height of -12 pixels"},
        {Face, FONT_MAX_PIXEL_HEIGHT + 1, "1 to 256"},
        {Face, 1 << 30, "1 to 256"},
        {"No Such Face At All", 20, "not installed"},
        {"A face name far longer than thirty-one characters", 20, "longer than 31"},
    };
    for (const auto& c : cases) {
        TGLFont font;
        // Each case starts from a working font, so a failed Create must also drop what the font
        // held.
        ASSERT_TRUE(font.Create(Face, 12));
        // Clears the last failure so the text checked comes from this Create alone.
        ClearLastFailure();
        EXPECT_FALSE(font.Create(c.FaceName, c.Height)) << c.Reason;
        EXPECT_TRUE(FailureSays(c.Reason)) << c.Reason << ": " << GetLastFailure();
        EXPECT_EQ(font.LineHeight(), 0) << "the earlier font is gone";
        EXPECT_EQ(font.TextWidth("abc"), 0);
        font.Release();
    }
    TGLFont font;
    // With no current context Create must refuse. The result is held until the context is made
    // current again, so later tests still have one.
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    ClearLastFailure();
    const bool made = font.Create(Face, 20);
    ASSERT_TRUE(wglMakeCurrent(DCWindow, RCWindow));
    EXPECT_FALSE(made);
    EXPECT_TRUE(FailureSays("no rendering context")) << GetLastFailure();
}

TEST_F(TextDraw, ReleaseDeletesTheTextureAndAMoveHandsTheFontOver)
{
    const auto textures = [] {
        int count = 0;
        // Counts texture names from 1 to 2047 that glIsTexture accepts, so each Create or Release
        // shows as a change of one.
        for (GLuint name = 1; name < 2048; ++name) count += glIsTexture(name) ? 1 : 0;
        return count;
    };
    const auto anyLit = [](const Picture& P) {
        for (int y = 0; y < P.H; ++y)
            for (int x = 0; x < P.W; ++x)
                if (P.Lit(x, y)) return true;
        return false;
    };
    const int before = textures();
    TGLFont first;
    ASSERT_TRUE(first.Create(Face, 32));
    EXPECT_NEAR(first.LineHeight(), 32, 1);
    EXPECT_EQ(textures(), before + 1);
    // The moved-from font is left empty: no height, no width and no texture.
    TGLFont second(std::move(first));
    EXPECT_EQ(first.LineHeight(), 0) << "moved from: empty";
    EXPECT_EQ(first.TextWidth("abc"), 0);
    glColor3f(1, 1, 1);
    first.Draw(10, 10, "Nothing");
    first.Release();
    EXPECT_EQ(textures(), before + 1) << "an empty font holds no texture";
    // SetUp cleared the picture, so any lit pixel would come from the empty font's Draw.
    EXPECT_FALSE(anyLit(Read()));
    TGLFont third;
    ASSERT_TRUE(third.Create(Face, 12));
    EXPECT_EQ(textures(), before + 2);
    // Move assignment releases third's own texture first, so the count drops from before + 2 to
    // before + 1.
    third = std::move(second);
    EXPECT_EQ(textures(), before + 1) << "the font moved into releases its own first";
    EXPECT_EQ(second.LineHeight(), 0);
    EXPECT_NEAR(third.LineHeight(), 32, 1);
    third.Draw(10, 10, "Moved");
    EXPECT_TRUE(anyLit(Read()));
    third.Release();
    EXPECT_EQ(third.LineHeight(), 0);
    EXPECT_EQ(textures(), before);
    glClear(GL_COLOR_BUFFER_BIT);
    third.Draw(10, 10, "Released");
    // A released font and a null string both draw nothing.
    Font.Draw(10, 10, nullptr);
    EXPECT_FALSE(anyLit(Read()));
}

TEST_F(TextDraw, AMinimisedWindowGetsNothingAndNoError)
{
    ShowWindow(HWindow, SW_MINIMIZE);
    // Lets the window process the minimise before its client size is read.
    TestSupport::PumpMessages();
    RECT client;
    GetClientRect(HWindow, &client);
    // A zero width or height counts as minimised.
    const bool minimised = client.right == 0 || client.bottom == 0;
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    Font.Draw(10, 10, "Minimised");
    const GLenum error = glGetError();
    GLdouble after[16];
    glGetDoublev(GL_PROJECTION_MATRIX, after);
    ShowWindow(HWindow, SW_RESTORE);
    TestSupport::PumpMessages();
    GetClientRect(HWindow, &client);
    EXPECT_EQ(client.right, ClientW) << "the window is back to its size";
    // Skipped after the window is restored, so later tests get their size back either way.
    if (!minimised) GTEST_SKIP() << "the window manager kept the client area";
    EXPECT_EQ(error, GLenum(GL_NO_ERROR));
    // Draw at a zero-size client area must leave the projection matrix as it found it.
    EXPECT_TRUE(std::equal(projection, projection + 16, after));
}

} // namespace
