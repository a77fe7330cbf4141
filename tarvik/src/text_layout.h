// The platform-free side of TGLFont: where each glyph goes in the texture, how wide a line is,
// and the quads that draw it. Plain values only, testable without a window.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace TVK_Text {

// A glyph as the face measures it, in pixels: ink starts A after the pen, is B wide, and the
// pen then moves by Advance (A + B + C).
struct GlyphMetrics {
    std::int32_t A = 0, B = 0, Advance = 0;
};

// A glyph in the texture: its cell's top-left texel, where the cell starts relative to the pen
// (0 or negative), the cell's width (covering both the ink and the advance), the advance, and
// the box within the cell that holds its ink (the only part drawn; empty for a glyph without
// ink, such as a space). A glyph without a cell has CellWidth 0.
struct GlyphPlace {
    std::int32_t AtlasX = 0, AtlasY = 0, Left = 0, CellWidth = 0, Advance = 0;
    std::int32_t InkLeft = 0, InkTop = 0, InkWidth = 0, InkHeight = 0;
};

struct AtlasLayout {
    std::int32_t Width = 0, Height = 0;
    GlyphPlace Places[256];
};

// Places the cells of the glyphs that have a width (or an advance) on shelves CellHeight tall,
// one texel apart, each cell's ink box the whole cell, in the smallest power-of-two texture, no wider than tall plus one step, that
// holds them. False when that needs a side above MaxSide.
bool LayOutAtlas(const GlyphMetrics (&Glyphs)[256], std::int32_t CellHeight, std::int32_t MaxSide,
                 AtlasLayout& Layout);

// Shrinks each cell's ink box to the texels (one byte each, rows of Layout.Width) that are not
// 0, so that lines draw no empty texels: an empty box for a cell without ink.
void TrimToInk(const std::vector<std::uint8_t>& Alpha, std::int32_t CellHeight,
                    AtlasLayout& Layout);

// A text's box: Shift moves every line's pen right so that no ink lies left of the box; Width
// covers every cell and every line's last advance; Lines counts the lines ('\n' starts one).
struct LineExtent {
    std::int32_t Shift = 0, Width = 0, Lines = 1;
};

// PlaceOf(unsigned char) gives a glyph's place; '\n' ends a line, other characters below 32
// are left out.
template <typename PlaceOf>
LineExtent MeasureLine(const char* Text, const PlaceOf& Place)
{
    std::int64_t pen = 0, left = 0, right = 0, lines = 1;
    for (const char* p = Text; *p != '\0'; ++p) {
        const unsigned char code = static_cast<unsigned char>(*p);
        if (code == '\n') {
            pen = 0;
            ++lines;
        }
        if (code < 32) continue;
        const GlyphPlace glyph = Place(code);
        left = std::min(left, pen + glyph.Left);
        right = std::max(right, pen + glyph.Left + glyph.CellWidth);
        pen += glyph.Advance;
        right = std::max(right, pen);
    }
    return {std::int32_t(std::min<std::int64_t>(-left, INT32_MAX)),
            std::int32_t(std::min<std::int64_t>(right - left, INT32_MAX)),
            std::int32_t(std::min<std::int64_t>(lines, INT32_MAX))};
}

// Appends the quads of a text whose box has its top-left corner at (X, Y), rounded to whole
// pixels, each line CellHeight below the one before: four vertices over the ink box of each
// glyph with ink (top-left, top-right, bottom-right, bottom-left), each as s, t, x, y, with y
// growing downward and t from the texture's first row.
template <typename PlaceOf>
void LineQuads(const char* Text, const PlaceOf& Place, float AtlasWidth, float AtlasHeight,
               std::int32_t CellHeight, float X, float Y, std::vector<float>& Quads)
{
    const LineExtent extent = MeasureLine(Text, Place);
    const double start = double(std::int64_t(X + 0.5f < 0 ? X - 0.5f : X + 0.5f)) + extent.Shift;
    double pen = start, top = double(std::int64_t(Y + 0.5f < 0 ? Y - 0.5f : Y + 0.5f));
    for (const char* p = Text; *p != '\0'; ++p) {
        const unsigned char code = static_cast<unsigned char>(*p);
        if (code == '\n') {
            pen = start;
            top += CellHeight;
        }
        if (code < 32) continue;
        const GlyphPlace glyph = Place(code);
        if (glyph.InkWidth > 0 && glyph.InkHeight > 0) {
            const float x0 = float(pen + glyph.Left + glyph.InkLeft);
            const float x1 = x0 + float(glyph.InkWidth);
            const float y0 = float(top + glyph.InkTop), y1 = y0 + float(glyph.InkHeight);
            const float s0 = float(glyph.AtlasX + glyph.InkLeft) / AtlasWidth;
            const float s1 = float(glyph.AtlasX + glyph.InkLeft + glyph.InkWidth) / AtlasWidth;
            const float t0 = float(glyph.AtlasY + glyph.InkTop) / AtlasHeight;
            const float t1 = float(glyph.AtlasY + glyph.InkTop + glyph.InkHeight) / AtlasHeight;
            const float corners[16] = {s0, t0, x0, y0, s1, t0, x1, y0,
                                       s1, t1, x1, y1, s0, t1, x0, y1};
            Quads.insert(Quads.end(), corners, corners + 16);
        }
        pen += glyph.Advance;
    }
}

} // namespace TVK_Text
