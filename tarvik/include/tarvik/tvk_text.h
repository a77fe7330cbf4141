/// \file
/// \brief The TVK_Text module: lines of text drawn over the window with an installed font,
/// from glyphs rasterised once into a texture.
///
/// Calling order, with the window's rendering context current (after CreateOGLWindow()):
/// 1. TVK_Text::TGLFont::Create() once, with a face name and a height in pixels;
/// 2. in a frame, set the colour with glColor*, then TVK_Text::TGLFont::Draw() for each piece
///    of text (lines separated by '\n' can go in one call);
/// 3. TVK_Text::TGLFont::Release() before the context goes.
#pragma once

#include "tarvik/tarvik.h"

#include <cstdint>

/// \brief The library's text module: the font TVK_Text::TGLFont.
namespace TVK_Text {

/// Largest pixel height TGLFont::Create() takes.
constexpr std::int32_t FONT_MAX_PIXEL_HEIGHT = 256;

/// A font made from an installed face: its Windows-1252 glyphs 32 to 255 are drawn once by the
/// platform's font rasteriser (grey-scale antialiased) into one alpha texture, and each text is
/// drawn as textured quads (over each glyph's ink only) in one vertex array draw. Spaces and every other glyph advance by
/// the face's own widths, so text looks and measures the same under Wine as on Windows.
///
/// The object holds a texture name and its glyph table; it can be moved, not copied. The
/// texture stays with the rendering context until Release(): the destructor makes no OpenGL
/// call.
struct TARVIK_API TGLFont {
    /// An empty font: draws nothing and measures 0 until Create().
    TGLFont() = default;
    /// Takes another font over, leaving it empty.
    /// \param Other the font moved from.
    TGLFont(TGLFont&& Other) noexcept;
    /// Releases this font (see Release()) and takes another over, leaving it empty.
    /// \param Other the font moved from.
    /// \return this font.
    TGLFont& operator=(TGLFont&& Other) noexcept;
    TGLFont(const TGLFont&) = delete;
    TGLFont& operator=(const TGLFont&) = delete;

    /// Makes the font: the face `FaceName` with lines `PixelHeight` pixels tall (the cell
    /// height, ascent plus descent), its glyphs rasterised into a new texture. An earlier font
    /// of this object is released first. Needs the rendering context current.
    /// \param FaceName an installed face, such as "Tahoma" (Windows ANSI code page); compared
    ///        without regard to case with the face the platform gives.
    /// \param PixelHeight the line height in pixels, 1 to #FONT_MAX_PIXEL_HEIGHT.
    /// \return true when the font is ready; false, with the object empty and a reason for
    ///         Tarvik::GetLastFailure(), for no current context, a null or empty face name, a
    ///         height out of range, a face that is not installed (the platform would substitute
    ///         another) or cannot be made, glyphs too large for the context's textures, or
    ///         memory that cannot be allocated.
    bool Create(const char* FaceName, std::int32_t PixelHeight);

    /// Draws text in the current colour (its alpha included) with the top-left corner of its
    /// box at (X, Y) client pixels (x to the right, y down from the top of the window's client
    /// area), rounded to whole pixels. '\n' starts a new line LineHeight() lower, at the same
    /// left edge; other characters below 32, and the codes Windows-1252 leaves undefined, draw
    /// nothing and take no room. Everything it paints lies within X to X + TextWidth() and Y to
    /// Y + LineHeight() × the number of lines. All glyphs go in one vertex array draw, so a
    /// screenful of text costs one call. Works with any current matrices and state: it sets a
    /// client-pixel orthographic projection and a viewport over the client area, draws with
    /// blending, texturing on unit 0 only and no depth test, lighting, fog or culling, and
    /// restores everything it changes (matrices and matrix mode, viewport, enables, blend and
    /// alpha functions, unit 0's bound texture and environment, polygon mode, client arrays and
    /// the bound array buffer, active texture units). Does nothing before Create(), for a null
    /// text, without a current context or while the client area has no pixels (minimised).
    /// \param X left edge, client pixels. \param Y top edge, client pixels.
    /// \param Text the text (Windows-1252), zero-terminated.
    void Draw(float X, float Y, const char* Text) const;

    /// The width of the box Draw() paints `Text` in: the widest line's sum of the glyphs'
    /// advances, widened where a glyph reaches left of the line's start or beyond its advance.
    /// \param Text the text (Windows-1252), zero-terminated; null measures 0.
    /// \return the width in pixels; 0 before Create().
    std::int32_t TextWidth(const char* Text) const;

    /// \return the height of a line in pixels (the face's cell height, about the
    ///         `PixelHeight` asked for); 0 before Create().
    std::int32_t LineHeight() const;

    /// Deletes the texture (rendering context current) and empties the object; afterwards it
    /// is as new. Does nothing for an empty font.
    void Release();

private:
    struct Glyph {
        std::int16_t AtlasX, AtlasY; // top-left of the glyph's cell in the texture
        std::int16_t Left;           // ink start relative to the pen (0 or negative)
        std::int16_t CellWidth;      // cell width in texels and pixels
        std::int16_t Advance;        // pen advance in pixels
        std::int16_t InkLeft, InkTop, InkWidth, InkHeight; // the drawn part of the cell
    };
    GLuint Texture = 0;
    std::int32_t AtlasWidth = 0, AtlasHeight = 0, CellHeight = 0;
    Glyph Glyphs[256] = {};
};

} // namespace TVK_Text
