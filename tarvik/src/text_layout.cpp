// Glyph cells laid out on shelves in one power-of-two texture.
#include "text_layout.h"

namespace TVK_Text {

namespace {

// Shelf packing at a given texture width; the height used, or -1 when a cell is wider.
std::int32_t PackShelves(const GlyphMetrics (&Glyphs)[256], std::int32_t CellHeight,
                         std::int32_t Width, AtlasLayout& Layout)
{
    std::int32_t x = 0, y = 0;
    for (int code = 0; code < 256; ++code) {
        const GlyphMetrics& g = Glyphs[code];
        GlyphPlace& place = Layout.Places[code];
        // Each attempt overwrites every place it reaches, so a retry at a wider width replaces
        // what the failed narrower attempt left.
        place = GlyphPlace{};
        const std::int32_t left = std::min(0, g.A);
        // The cell spans from the pen or the ink start, whichever is further left, to the furthest
        // of the advance and the ink end. For example, A=-2, B=8, Advance=7 gives left -2, right 7
        // and CellWidth 9.
        const std::int32_t right = std::max({g.Advance, g.A + g.B, 0});
        place.Advance = g.Advance;
        place.Left = left;
        place.CellWidth = right - left;
        // Control codes get no cell and no advance. A glyph with zero width keeps its advance but
        // gets no cell.
        if (code < 32 || place.CellWidth == 0) {
            place = GlyphPlace{};
            place.Advance = code < 32 ? 0 : g.Advance;
            continue;
        }
        if (place.CellWidth > Width) return -1;
        // When a cell does not fit on the current shelf, it starts a new shelf one texel below the
        // previous one.
        if (x + place.CellWidth > Width) {
            x = 0;
            y += CellHeight + 1;
        }
        place.AtlasX = x;
        place.AtlasY = y;
        place.InkWidth = place.CellWidth;
        place.InkHeight = CellHeight;
        x += place.CellWidth + 1;
    }
    // Returns the texels used: the last shelf's top plus one cell height.
    return y + CellHeight;
}

} // namespace

bool LayOutAtlas(const GlyphMetrics (&Glyphs)[256], std::int32_t CellHeight, std::int32_t MaxSide,
                 AtlasLayout& Layout)
{
    for (std::int32_t width = 16; width <= MaxSide; width *= 2) {
        const std::int32_t used = PackShelves(Glyphs, CellHeight, width, Layout);
        // A packing taller than twice the width is rejected, so the texture height never exceeds
        // 2*width. For example, width 64 with 100 rows used gives height 128.
        if (used < 0 || used > 2 * width) continue; // too narrow: try a wider texture
        std::int32_t height = 1;
        while (height < used) height *= 2;
        // Fails here instead of trying a wider texture.
        if (height > MaxSide) return false;
        Layout.Width = width;
        Layout.Height = height;
        return true;
    }
    return false;
}

void TrimToInk(const std::vector<std::uint8_t>& Alpha, std::int32_t CellHeight,
               AtlasLayout& Layout)
{
    for (GlyphPlace& place : Layout.Places) {
        if (place.CellWidth == 0) continue;
        // The box starts inverted, so the first inked texel sets it and a cell without ink stays
        // empty.
        std::int32_t left = place.CellWidth, right = 0, top = CellHeight, bottom = 0;
        for (std::int32_t y = 0; y < CellHeight; ++y) {
            // Alpha must cover Layout.Width by Layout.Height texels.
            const std::uint8_t* row = &Alpha[std::size_t(place.AtlasY + y) * std::size_t(Layout.Width) +
                                             std::size_t(place.AtlasX)];
            for (std::int32_t x = 0; x < place.CellWidth; ++x)
                if (row[x] != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = y + 1;
                }
        }
        // An empty box is reported as all zeros.
        place.InkLeft = right > left ? left : 0;
        place.InkTop = bottom > top ? top : 0;
        place.InkWidth = std::max(right - left, 0);
        place.InkHeight = std::max(bottom - top, 0);
    }
}

} // namespace TVK_Text
