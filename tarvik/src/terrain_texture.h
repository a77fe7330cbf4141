// The composite terrain texture, split into its platform-free pieces so they can be tested alone.
#pragma once

#include "bitmap_file.h"

#include <array>

namespace Tarvik {

struct TerrainThresholds {
    float H0, H1, H2, H3;
};

constexpr int NO_TERRAIN_CLASS = -1;

// The class (0 to 3, for Tex1 to Tex4) of a lookup pixel with red value Red, or NO_TERRAIN_CLASS.
// Both bounds of each test are inclusive; where two tests hold, the earlier class wins.
int TerrainClass(float Red, const TerrainThresholds& Heights);

// Paints a square lookup of Side x Side pixels from its four tiles into Output, which may be the
// lookup's own memory. The lookup pixel in column x, row z picks a class, and the tile's pixel
// read (tiled, shrunk by SizeTile) at column x, row z is written to row x, column z of Output:
// the result is the straight composite transposed. Unpainted pixels keep the lookup's own bytes.
// A tile with no pixels, or one too small for SizeTile, paints nothing. False, with a reason
// reported and Output untouched, when the working tables cannot be allocated.
bool ComposeTerrainTexture(const std::uint8_t* Lookup, std::uint8_t* Output, std::int32_t Side,
                           const std::array<TGLPixelBuffer, 4>& Tiles,
                           const TerrainThresholds& Heights, std::int32_t SizeTile);

} // namespace Tarvik
