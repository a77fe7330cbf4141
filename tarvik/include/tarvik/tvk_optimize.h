// TVK_Optimize: static meshes in vertex buffer objects and the heightmap terrain mesh.
#pragma once

#include "tarvik/tarvik.h"

#include <cstdint>
#include <vector>

namespace TVK_Optimize {

using Tarvik::TGLTexCoord;
using Tarvik::TGLVector;

// One static mesh: client arrays filled by a builder, uploaded once, drawn every frame.
struct GenVBO {
    std::int32_t VertCount = 0;
    std::vector<TGLVector> Vert;
    std::vector<TGLVector> Norm;
    std::vector<TGLTexCoord> TexCoord;
    GLuint VBOVertices = 0;
    GLuint VBONormal = 0;
    GLuint VBOTexCoords = 0;

    void SetVBO();
    void Draw(GLenum Mode);
    void FreeMem();
    std::int32_t GetNumTriangles() const;
};

void VBOVertex3f(GenVBO& VBO, std::int32_t Num, float X, float Y, float Z);
void VBONormal3f(GenVBO& VBO, std::int32_t Num, float X, float Y, float Z);
void VBOTexCoord2f(GenVBO& VBO, std::int32_t Num, float S, float T);

void VBOGenTerrain(GenVBO& VBO, float Scale, float Height, float Quality, float TSize,
                   const char* BmpName);

/// Which normal each vertex of a terrain mesh gets.
enum TTerrainNormals : std::int32_t {
    /// VBOGenTerrain's own: the unit direction from the terrain's centre at height 0 to the
    /// corner, with `Height` × red as its height (no `Scale`, no division by 10). Not a surface
    /// normal: it points up over the centre and leans outward towards the edges.
    TERRAIN_NORMALS_RADIAL = 0,
    /// True surface normals: at each grid point, the sum of the unit normals of the triangles that
    /// meet there (up to six), normalised to length 1, so slopes shade under the light. Flat
    /// ground gives (0, 1, 0). The far column and row take their heights from the first ones,
    /// as the positions do, so the triangles along the far edges slope to those heights.
    TERRAIN_NORMALS_SURFACE = 1,
};

/// VBOGenTerrain on a heightmap in memory (red byte = height), with a choice of normals. Fills
/// `VBO.VertCount`, `Vert`, `Norm` and `TexCoord` exactly as VBOGenTerrain does for the same
/// pixels (with TERRAIN_NORMALS_RADIAL, byte for byte). Arrays that already hold the vertex count
/// are overwritten in place; others are replaced by new ones. Returns false, with the object
/// unchanged and a reason for GetLastFailure, for a `Quality` below 1, above 2^24 or not a
/// number, a heightmap with no pixels, a vertex count above 2^31 − 1, or arrays that cannot be
/// allocated. Makes no OpenGL call.
TARVIK_API bool VBOGenTerrainFromPixels(GenVBO& VBO, float Scale, float Height, float Quality,
                                        float TSize, const Tarvik::TGLPixelBuffer& HeightMap,
                                        TTerrainNormals Normals = TERRAIN_NORMALS_RADIAL);

/// VBOGenTerrain with true surface normals (TERRAIN_NORMALS_SURFACE) instead of the radial ones;
/// positions and texture coordinates are the same. Returns false, with the object unchanged, when
/// the file cannot be read as a 24-bit bitmap (the bitmap reader gives the reason) or the mesh is
/// refused as VBOGenTerrainFromPixels refuses it (with its reason for GetLastFailure).
TARVIK_API bool VBOGenTerrainSmooth(GenVBO& VBO, float Scale, float Height, float Quality,
                                    float TSize, const char* BmpName);

} // namespace TVK_Optimize
