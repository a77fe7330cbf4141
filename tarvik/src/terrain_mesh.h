// The heightmap terrain mesh, with its platform-free walk separated from the file loading.
#pragma once

#include "bitmap_file.h"
#include "tarvik/tvk_optimize.h"

namespace TVK_Optimize {

// VBOGenTerrainFromPixels with the radial normals, on a heightmap already loaded.
bool BuildTerrainMesh(const Tarvik::PackedImage& Map, float Scale, float Height, float Quality,
                      float TSize, GenVBO& VBO);

} // namespace TVK_Optimize
