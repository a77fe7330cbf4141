// TGLFont: an installed face's Windows-1252 glyphs drawn once by GDI into a DIB section, kept
// as one alpha texture, and lines drawn as textured quads in one vertex array draw, with the
// OpenGL state put back afterwards. Glyph widths come from the face (GetCharABCWidths), so
// spaces advance like any other glyph.
#include "tarvik/tvk_text.h"

#include "failure_report.h"
#include "gl_extensions.h"
#include "pixel_unpack.h"
#include "text_layout.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace TVK_Text {

using Tarvik::ReportFailure;
using Tarvik::TryAllocating;

namespace {

constexpr int FIRST_GLYPH = 32, GLYPH_COUNT = 256;
constexpr UINT WINDOWS_1252 = 1252;

// What GDI says about the face: cell height and each glyph's ink and advance.
struct FaceMetrics {
    std::int32_t CellHeight = 0;
    GlyphMetrics Glyphs[GLYPH_COUNT] = {};
    wchar_t Characters[GLYPH_COUNT] = {};
};

// A memory device context with the font selected, freed on every path.
struct FontContext {
    HDC Device = nullptr;
    HFONT Font = nullptr;
    HGDIOBJ OldFont = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ OldBitmap = nullptr;
    ~FontContext()
    {
        if (OldBitmap != nullptr) SelectObject(Device, OldBitmap);
        if (Bitmap != nullptr) DeleteObject(Bitmap);
        if (OldFont != nullptr) SelectObject(Device, OldFont);
        if (Font != nullptr) DeleteObject(Font);
        if (Device != nullptr) DeleteDC(Device);
    }
};

bool OpenFace(const char* FaceName, std::int32_t PixelHeight, FontContext& Context)
{
    wchar_t wanted[LF_FACESIZE] = {};
    if (MultiByteToWideChar(CP_ACP, 0, FaceName, -1, wanted, LF_FACESIZE) == 0)
        return ReportFailure("Font \"%s\": the face name is longer than %d characters", FaceName,
                             LF_FACESIZE - 1);
    Context.Device = CreateCompatibleDC(nullptr);
    if (Context.Device == nullptr) return ReportFailure("Font \"%s\": no device context", FaceName);
    // A positive height asks for the cell height (ascent plus descent).
    Context.Font = CreateFontW(PixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, wanted);
    if (Context.Font == nullptr)
        return ReportFailure("Font \"%s\": the platform cannot make it", FaceName);
    Context.OldFont = SelectObject(Context.Device, Context.Font);
    wchar_t given[LF_FACESIZE] = {};
    if (GetTextFaceW(Context.Device, LF_FACESIZE, given) == 0 || lstrcmpiW(given, wanted) != 0) {
        char givenName[LF_FACESIZE * 2] = {};
        WideCharToMultiByte(CP_ACP, 0, given, -1, givenName, sizeof givenName, nullptr, nullptr);
        return ReportFailure("Font \"%s\": not installed (the platform offers \"%s\")", FaceName,
                             givenName);
    }
    return true;
}

bool MeasureFace(const FontContext& Context, const char* FaceName, FaceMetrics& Face)
{
    TEXTMETRICW text = {};
    if (!GetTextMetricsW(Context.Device, &text) || text.tmHeight <= 0)
        return ReportFailure("Font \"%s\": no text metrics", FaceName);
    Face.CellHeight = text.tmHeight;
    for (int code = FIRST_GLYPH; code < GLYPH_COUNT; ++code) {
        const char byte = char(code);
        wchar_t character = 0;
        // Codes that Windows-1252 leaves undefined get no glyph.
        if (MultiByteToWideChar(WINDOWS_1252, MB_ERR_INVALID_CHARS, &byte, 1, &character, 1) != 1)
            continue;
        Face.Characters[code] = character;
        ABC abc = {};
        if (GetCharABCWidthsW(Context.Device, character, character, &abc)) {
            Face.Glyphs[code] = {abc.abcA, std::int32_t(abc.abcB), abc.abcA + std::int32_t(abc.abcB) + abc.abcC};
        } else {
            INT width = 0; // bitmap faces have no A and C spaces
            if (!GetCharWidth32W(Context.Device, character, character, &width)) width = 0;
            Face.Glyphs[code] = {0, width, width};
        }
    }
    return true;
}

// Draws every glyph white on black into a top-down 32-bit DIB section and returns its coverage
// as one byte a texel.
bool RasteriseGlyphs(FontContext& Context, const FaceMetrics& Face, AtlasLayout& Layout,
                     const char* FaceName, std::vector<std::uint8_t>& Alpha)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = Layout.Width;
    info.bmiHeader.biHeight = -Layout.Height; // top-down: row 0 first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    Context.Bitmap = CreateDIBSection(Context.Device, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (Context.Bitmap == nullptr || bits == nullptr)
        return ReportFailure("Font \"%s\": no %d x %d glyph bitmap", FaceName, int(Layout.Width),
                             int(Layout.Height));
    Context.OldBitmap = SelectObject(Context.Device, Context.Bitmap);
    const std::size_t texels = std::size_t(Layout.Width) * std::size_t(Layout.Height);
    std::memset(bits, 0, texels * 4);
    SetTextColor(Context.Device, RGB(255, 255, 255));
    SetBkMode(Context.Device, TRANSPARENT);
    SetTextAlign(Context.Device, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    for (int code = FIRST_GLYPH; code < GLYPH_COUNT; ++code) {
        const GlyphPlace& place = Layout.Places[code];
        if (Face.Characters[code] == 0 || place.CellWidth == 0) continue;
        // Each glyph is clipped to its own cell, so no ink spills into a neighbour.
        const RECT cell = {place.AtlasX, place.AtlasY, place.AtlasX + place.CellWidth,
                           place.AtlasY + Face.CellHeight};
        ExtTextOutW(Context.Device, place.AtlasX - place.Left, place.AtlasY, ETO_CLIPPED, &cell,
                    &Face.Characters[code], 1, nullptr);
    }
    GdiFlush();
    if (!TryAllocating("Font glyph texture", texels, [&] { Alpha.resize(texels); })) return false;
    const std::uint8_t* bgra = static_cast<const std::uint8_t*>(bits);
    for (std::size_t i = 0; i < texels; ++i, bgra += 4)
        Alpha[i] = std::max(bgra[0], std::max(bgra[1], bgra[2]));
    TrimToInk(Alpha, Face.CellHeight, Layout);
    return true;
}

GLuint UploadAlpha(const std::vector<std::uint8_t>& Alpha, const AtlasLayout& Layout)
{
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    while (glGetError() != GL_NO_ERROR) {} // only this upload's errors count below
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Glyphs are drawn texel for pixel, so the nearest texel is the exact one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    {
        const Tarvik::PackedUnpack packed(1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, Layout.Width, Layout.Height, 0, GL_ALPHA,
                     GL_UNSIGNED_BYTE, Alpha.data());
    }
    const GLenum error = glGetError();
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    if (error != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        ReportFailure("Font glyph texture: OpenGL refused %d x %d texels (error 0x%04X)",
                      int(Layout.Width), int(Layout.Height), unsigned(error));
        return 0;
    }
    return texture;
}

// The client area of the window the context draws into; the viewport when there is none.
void ClientSize(GLint& ClientWidth, GLint& ClientHeight)
{
    RECT client = {};
    const HWND window = WindowFromDC(wglGetCurrentDC());
    if (window != nullptr && GetClientRect(window, &client)) {
        ClientWidth = client.right - client.left;
        ClientHeight = client.bottom - client.top;
        return;
    }
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    ClientWidth = viewport[2];
    ClientHeight = viewport[3];
}

// What Draw changes outside the attribute stacks, to put back afterwards.
struct SavedState {
    GLdouble Projection[16], Modelview[16], TextureMatrix[16];
    GLint ArrayBuffer = 0, ActiveUnit = GL_TEXTURE0, ClientUnit = GL_TEXTURE0;
    GLint Texture2D = 0, EnvMode = GL_MODULATE; // unit 0's
    bool Units = false, Buffers = false;
};

// Draws with texturing on unit 0 alone: the other units' texture targets that are on are
// switched off (the enable bits are pushed, so they come back). Asking first costs less than
// switching: every change makes the driver check its state again at the draw.
void UseUnitZeroOnly(const SavedState& Saved)
{
    const GLenum targets[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP};
    if (!Saved.Units) {
        glDisable(GL_TEXTURE_1D);
        return;
    }
    const Tarvik::MultiTextureFunctions& mt = Tarvik::MultiTexture();
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    for (GLint unit = units - 1; unit >= 0; --unit) {
        mt.ActiveTexture(GLenum(GL_TEXTURE0 + unit));
        for (GLenum target : targets)
            if ((unit != 0 || target != GL_TEXTURE_2D) && glIsEnabled(target)) glDisable(target);
    }
    mt.ClientActiveTexture(GL_TEXTURE0);
}

SavedState BeginTextState(GLuint Texture, GLint ClientWidth, GLint ClientHeight)
{
    SavedState saved;
    saved.Units = Tarvik::HasOpenGL13();
    saved.Buffers = Tarvik::HasVertexBufferObjects();
    if (saved.Units) {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &saved.ActiveUnit);
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &saved.ClientUnit);
        Tarvik::MultiTexture().ActiveTexture(GL_TEXTURE0);
    }
    // Matrices are saved by value, the caller's stacks may be full; the matrix mode comes back
    // with the transform attributes.
    glGetDoublev(GL_PROJECTION_MATRIX, saved.Projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, saved.Modelview);
    glGetDoublev(GL_TEXTURE_MATRIX, saved.TextureMatrix);
    if (saved.Buffers) glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &saved.ArrayBuffer);
    // Of the texture attributes only unit 0's binding and environment change: they are saved
    // by hand rather than pushing the whole group (every unit, every target's parameters).
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved.Texture2D);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &saved.EnvMode);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT | GL_VIEWPORT_BIT |
                 GL_TRANSFORM_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);

    UseUnitZeroOnly(saved);
    glViewport(0, 0, ClientWidth, ClientHeight);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, ClientWidth, ClientHeight, 0, -1, 1); // y down from the top of the client area

    const GLenum off[] = {GL_DEPTH_TEST,   GL_LIGHTING,     GL_FOG,          GL_CULL_FACE,
                          GL_ALPHA_TEST,   GL_STENCIL_TEST, GL_COLOR_LOGIC_OP, GL_TEXTURE_GEN_S,
                          GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    for (GLenum capability : off)
        if (glIsEnabled(capability)) glDisable(capability);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    if (saved.Buffers) Tarvik::VertexBuffers().BindBuffer(GL_ARRAY_BUFFER_ARB, 0);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_INDEX_ARRAY);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    return saved;
}

void EndTextState(const SavedState& Saved)
{
    glPopClientAttrib();
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixd(Saved.TextureMatrix); // unit 0's: the active unit is still 0 here
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(Saved.Modelview);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(Saved.Projection);
    glBindTexture(GL_TEXTURE_2D, GLuint(Saved.Texture2D));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, Saved.EnvMode);
    glPopAttrib();
    if (Saved.Buffers)
        Tarvik::VertexBuffers().BindBuffer(GL_ARRAY_BUFFER_ARB, GLuint(Saved.ArrayBuffer));
    if (Saved.Units) {
        Tarvik::MultiTexture().ActiveTexture(GLenum(Saved.ActiveUnit));
        Tarvik::MultiTexture().ClientActiveTexture(GLenum(Saved.ClientUnit));
    }
}

// A stored glyph as the layout functions take it (a template: the stored type is private).
template <typename StoredGlyph>
GlyphPlace PlaceOf(const StoredGlyph& Stored)
{
    GlyphPlace place;
    place.AtlasX = Stored.AtlasX;
    place.AtlasY = Stored.AtlasY;
    place.Left = Stored.Left;
    place.CellWidth = Stored.CellWidth;
    place.Advance = Stored.Advance;
    place.InkLeft = Stored.InkLeft;
    place.InkTop = Stored.InkTop;
    place.InkWidth = Stored.InkWidth;
    place.InkHeight = Stored.InkHeight;
    return place;
}

bool StacksHaveRoom()
{
    GLint depth = 0, most = 0, clientDepth = 0, clientMost = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &most);
    glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &clientDepth);
    glGetIntegerv(GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, &clientMost);
    if (depth < most && clientDepth < clientMost) return true;
    return ReportFailure("Text draw: the attribute stack is full");
}

} // namespace

TGLFont::TGLFont(TGLFont&& Other) noexcept { *this = std::move(Other); }

TGLFont& TGLFont::operator=(TGLFont&& Other) noexcept
{
    if (this == &Other) return *this;
    Release();
    Texture = Other.Texture;
    AtlasWidth = Other.AtlasWidth;
    AtlasHeight = Other.AtlasHeight;
    CellHeight = Other.CellHeight;
    std::memcpy(Glyphs, Other.Glyphs, sizeof Glyphs);
    Other.Texture = 0;
    Other.AtlasWidth = Other.AtlasHeight = Other.CellHeight = 0;
    std::memset(Other.Glyphs, 0, sizeof Other.Glyphs);
    return *this;
}

bool TGLFont::Create(const char* FaceName, std::int32_t PixelHeight)
{
    Release();
    if (wglGetCurrentContext() == nullptr)
        return ReportFailure("Font: no rendering context is current");
    if (FaceName == nullptr || FaceName[0] == '\0') return ReportFailure("Font: no face name");
    if (PixelHeight < 1 || PixelHeight > FONT_MAX_PIXEL_HEIGHT)
        return ReportFailure("Font \"%s\": a height of %d pixels; 1 to %d are possible", FaceName,
                             int(PixelHeight), int(FONT_MAX_PIXEL_HEIGHT));
    FontContext context;
    FaceMetrics face;
    if (!OpenFace(FaceName, PixelHeight, context) || !MeasureFace(context, FaceName, face))
        return false;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    AtlasLayout layout;
    if (!LayOutAtlas(face.Glyphs, face.CellHeight, largest, layout))
        return ReportFailure("Font \"%s\": %d-pixel glyphs do not fit a %d x %d texture", FaceName,
                             int(PixelHeight), int(largest), int(largest));
    std::vector<std::uint8_t> alpha;
    if (!RasteriseGlyphs(context, face, layout, FaceName, alpha)) return false;
    const GLuint texture = UploadAlpha(alpha, layout);
    if (texture == 0) return false;
    Texture = texture;
    AtlasWidth = layout.Width;
    AtlasHeight = layout.Height;
    CellHeight = face.CellHeight;
    for (int code = 0; code < GLYPH_COUNT; ++code) {
        const GlyphPlace& place = layout.Places[code];
        Glyphs[code] = {std::int16_t(place.AtlasX), std::int16_t(place.AtlasY),
                        std::int16_t(place.Left), std::int16_t(place.CellWidth),
                        std::int16_t(place.Advance),   std::int16_t(place.InkLeft),
                        std::int16_t(place.InkTop),    std::int16_t(place.InkWidth),
                        std::int16_t(place.InkHeight)};
    }
    return true;
}

std::int32_t TGLFont::TextWidth(const char* Text) const
{
    if (Texture == 0 || Text == nullptr) return 0;
    return MeasureLine(Text, [this](unsigned char Code) { return PlaceOf(Glyphs[Code]); }).Width;
}

std::int32_t TGLFont::LineHeight() const { return Texture != 0 ? CellHeight : 0; }

void TGLFont::Draw(float X, float Y, const char* Text) const
{
    if (Texture == 0 || Text == nullptr || wglGetCurrentContext() == nullptr) return;
    const auto place = [this](unsigned char Code) { return PlaceOf(Glyphs[Code]); };
    std::vector<float> quads;
    const std::size_t length = std::strlen(Text);
    if (!TryAllocating("Text draw: glyph quads", length * 16 * sizeof(float),
                       [&] { quads.reserve(length * 16); }))
        return;
    LineQuads(Text, place, float(AtlasWidth), float(AtlasHeight), CellHeight, X, Y, quads);
    GLint clientWidth = 0, clientHeight = 0;
    ClientSize(clientWidth, clientHeight);
    // A minimised window has no pixels to draw on (and no projection to make).
    if (quads.empty() || clientWidth <= 0 || clientHeight <= 0 || !StacksHaveRoom()) return;
    const SavedState saved = BeginTextState(Texture, clientWidth, clientHeight);
    glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), quads.data() + 2);
    glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), quads.data());
    glDrawArrays(GL_QUADS, 0, GLsizei(quads.size() / 4));
    EndTextState(saved);
}

void TGLFont::Release()
{
    if (Texture != 0 && wglGetCurrentContext() != nullptr) glDeleteTextures(1, &Texture);
    Texture = 0;
    AtlasWidth = AtlasHeight = CellHeight = 0;
    std::memset(Glyphs, 0, sizeof Glyphs);
}

} // namespace TVK_Text
