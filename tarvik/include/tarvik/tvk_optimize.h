/// \file
/// \brief The TVK_Optimize module: static meshes in vertex buffer objects and the heightmap
/// terrain mesh.
///
/// Calling order, with the window's rendering context current (after CreateOGLWindow()):
/// 1. fill a TVK_Optimize::GenVBO: either TVK_Optimize::VBOGenTerrain() from a heightmap, or by
///    hand (set `VertCount`, size `Vert`, `Norm` and `TexCoord` to it, write every element with
///    TVK_Optimize::VBOVertex3f(), TVK_Optimize::VBONormal3f() and TVK_Optimize::VBOTexCoord2f());
/// 2. GenVBO::SetVBO() once: uploads the arrays into three buffer objects and frees them;
/// 3. each frame, bind the texture and set the transforms, then GenVBO::Draw(GL_TRIANGLES);
/// 4. GenVBO::Release() when the mesh is no longer drawn or is about to be rebuilt: deletes its
///    buffer objects (their memory is the driver's, often far larger than anything else held).
///
/// The meshes use the "GL_ARB_vertex_buffer_object" extension, loaded by name from the driver;
/// without it nothing is uploaded or drawn (no fallback to client arrays).
#pragma once

#include "tarvik/tarvik.h"

#include <cstdint>
#include <vector>

/// \brief The library's mesh module: TVK_Optimize::GenVBO (one static mesh in vertex buffer
/// objects), its element writers, and the heightmap terrain mesh builder.
namespace TVK_Optimize {

using Tarvik::TGLTexCoord;
using Tarvik::TGLVector;

// One static mesh: client arrays filled by a builder, uploaded once, drawn every frame.
/// One static mesh: a vertex count, three client arrays (positions, normals, texture
/// coordinates) filled by a builder, uploaded once by SetVBO() into three buffer objects and
/// drawn from them by Draw(). A default GenVBO (count 0, empty arrays, names 0) is valid. The
/// object owns its arrays. Its buffer objects live in the rendering context until Release()
/// deletes them or the context ends (DeleteOGLWindow()); the destructor does not delete them, so
/// copies of the object share the same names.
struct TARVIK_API GenVBO {
    /// Number of vertices: the count SetVBO() uploads and Draw() draws. Before SetVBO() each
    /// array must hold at least this many elements.
    std::int32_t VertCount = 0;
    /// Vertex positions, element i for vertex i; empty after SetVBO().
    std::vector<TGLVector> Vert;
    /// Vertex normals, element i for vertex i; empty after SetVBO().
    std::vector<TGLVector> Norm;
    /// Texture coordinates, element i for vertex i; empty after SetVBO().
    std::vector<TGLTexCoord> TexCoord;
    /// Name of the buffer object holding the positions; 0 until SetVBO().
    GLuint VBOVertices = 0;
    /// Name of the buffer object holding the normals; 0 until SetVBO().
    GLuint VBONormal = 0;
    /// Name of the buffer object holding the texture coordinates; 0 until SetVBO().
    GLuint VBOTexCoords = 0;
    /// The rendering context the buffer objects were made in (current at SetVBO()); buffer
    /// names mean something only there. nullptr until SetVBO() and after Release().
    HGLRC VBOContext = nullptr;

    /// Uploads the first #VertCount elements of the three arrays into three new buffer objects
    /// (static draw, tightly packed: 12 bytes a position or normal, 8 a texture coordinate),
    /// then frees the arrays; #VertCount keeps its value. Leaves the texture-coordinate buffer
    /// bound to GL_ARRAY_BUFFER_ARB. Needs a current rendering context. It uploads nothing,
    /// arrays and names kept, with a reason for Tarvik::GetLastFailure(), when the vertex buffer
    /// extension is missing (or no context is current), when an array holds fewer than
    /// #VertCount elements, when the mesh was already uploaded (any buffer name non-zero: call
    /// Release() first), or when the driver reports GL_OUT_OF_MEMORY (the three buffers are
    /// then deleted again and the names stay 0). It clears any OpenGL error pending before it.
    void SetVBO();
    /// Draws #VertCount vertices from the buffer objects with glDrawArrays, lit on both faces
    /// (TwoSideOn() before, TwoSideOff() after, also when nothing is drawn). It binds no texture
    /// and changes no matrix: bind the texture and set the transforms first. It draws nothing
    /// before SetVBO() has uploaded, or without OpenGL 1.3 or the vertex buffer extension.
    /// Afterwards the client arrays are disabled and the texture-coordinate buffer is bound to
    /// GL_ARRAY_BUFFER_ARB.
    /// \param Mode an OpenGL primitive mode, normally GL_TRIANGLES.
    void Draw(GLenum Mode);
    /// Releases the three client arrays (SetVBO() does this after uploading). #VertCount and
    /// the buffer names are kept.
    void FreeMem();
    /// Deletes the mesh's three buffer objects in the rendering context that made them (current
    /// now), sets their names, #VBOContext and #VertCount to 0 and frees the arrays: the object
    /// is then as a default GenVBO, ready to be filled and uploaded again. Harmless on a mesh
    /// never uploaded (it only frees the arrays). With buffer names but no rendering context
    /// current (or one without vertex buffer objects), it frees the arrays, keeps the names and
    /// #VertCount, and records a reason for Tarvik::GetLastFailure(): call it again with the
    /// context current. With another context current (the one that made them is gone, as after
    /// DeleteOGLWindow() and CreateOGLWindow(), or is not current), it deletes nothing, since
    /// the same names may be another mesh's there, and forgets the names as if released,
    /// recording why; the buffers go with their own context. Copies of the object that hold the
    /// same names must not draw afterwards.
    void Release();
    /// \return #VertCount / 3, the number of triangles drawn with GL_TRIANGLES.
    std::int32_t GetNumTriangles() const;
};

/// Sets position `Num` of the mesh to (X, Y, Z). The array is never grown: size it first; a
/// `Num` outside 0 to `Vert.size()` − 1 writes nothing. No OpenGL call.
/// \param VBO the mesh. \param Num element index. \param X x. \param Y y. \param Z z.
TARVIK_API void VBOVertex3f(GenVBO& VBO, std::int32_t Num, float X, float Y, float Z);
/// Sets normal `Num` of the mesh to (X, Y, Z); an index outside `Norm` writes nothing.
/// \param VBO the mesh. \param Num element index. \param X x. \param Y y. \param Z z.
TARVIK_API void VBONormal3f(GenVBO& VBO, std::int32_t Num, float X, float Y, float Z);
/// Sets texture coordinate `Num` of the mesh to U = S, V = T; an index outside `TexCoord`
/// writes nothing.
/// \param VBO the mesh. \param Num element index. \param S s coordinate. \param T t coordinate.
TARVIK_API void VBOTexCoord2f(GenVBO& VBO, std::int32_t Num, float S, float T);

/// Fills a mesh from a heightmap bitmap (an uncompressed 24-bit BMP file of W × H pixels, rows
/// either way up, within Tarvik::BMP_MAX_SIDE and Tarvik::BMP_MAX_PIXELS): a grid
/// of square cells, one every `Quality` pixels, each cell two counter-clockwise triangles seen
/// from above (six vertices, nothing shared), cells column strip by column strip. It sets
/// `VertCount` and the three arrays and makes no OpenGL call: call GenVBO::SetVBO() next.
///
/// Units, for a corner at pixel column x and row z whose red byte is r (green and blue are
/// ignored):
/// - position ((x − W/2) × Scale, r / 10 × Scale × Height, −(z − H/2) × Scale): the terrain
///   is centred on the origin, spans W × Scale along x and H × Scale along z, with the
///   bitmap's bottom row at +z, and heights run from 0 to 25.5 × Scale × Height;
/// - texture coordinate (x / W × TSize, z / H × TSize);
/// - normal: the unit vector (x − W/2, Height × r, −(z − H/2)), a direction from the centre
///   rather than a surface normal ((0, 1, 0) where that has no length).
///
/// Corners on the far column and row take the heights of column 0 and row 0.
///
/// A `Quality` that divides W and H gives 6 × W × H / Quality² vertices; otherwise the last
/// cells reach past the edge (wrapping) and the arrays are sized for them. Arrays that already
/// hold the vertex count are overwritten in place. A refused call leaves the mesh unchanged and
/// records its reason for Tarvik::GetLastFailure(): `Quality` below 1, above 2^24 or not a
/// number (checked before the file is read), a file that is missing, unreadable or not 24-bit,
/// more than 2^31 − 1 vertices, or arrays that cannot be allocated. VBOGenTerrainSmooth() builds the same
/// mesh with surface normals, VBOGenTerrainFromPixels() from a heightmap in memory.
/// \param VBO the mesh to fill; earlier arrays and count are replaced, buffer names untouched
/// (call GenVBO::Release() first when the mesh was uploaded).
/// \param Scale world units per heightmap pixel, across and deep; also a factor of the height.
/// \param Height extra height factor.
/// \param Quality the grid step: side of a cell in pixels (its whole part is the step).
/// \param TSize texture repetitions across the whole terrain.
/// \param BmpName file name of the heightmap.
TARVIK_API void VBOGenTerrain(GenVBO& VBO, float Scale, float Height, float Quality, float TSize,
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
/// \param VBO the mesh to fill; buffer names untouched.
/// \param Scale world units per heightmap pixel, across and deep; also a factor of the height.
/// \param Height extra height factor.
/// \param Quality the grid step: side of a cell in pixels.
/// \param TSize texture repetitions across the whole terrain.
/// \param HeightMap the heightmap; only its red bytes are read, during the call.
/// \param Normals TERRAIN_NORMALS_RADIAL (as VBOGenTerrain()) or TERRAIN_NORMALS_SURFACE.
/// \return true when the mesh was filled.
TARVIK_API bool VBOGenTerrainFromPixels(GenVBO& VBO, float Scale, float Height, float Quality,
                                        float TSize, const Tarvik::TGLPixelBuffer& HeightMap,
                                        TTerrainNormals Normals = TERRAIN_NORMALS_RADIAL);

/// VBOGenTerrain with true surface normals (TERRAIN_NORMALS_SURFACE) instead of the radial ones;
/// positions and texture coordinates are the same. Returns false, with the object unchanged, when
/// the file cannot be read as a 24-bit bitmap (the bitmap reader gives the reason) or the mesh is
/// refused as VBOGenTerrainFromPixels refuses it (with its reason for GetLastFailure).
/// \param VBO the mesh to fill; buffer names untouched.
/// \param Scale world units per heightmap pixel, across and deep; also a factor of the height.
/// \param Height extra height factor.
/// \param Quality the grid step: side of a cell in pixels.
/// \param TSize texture repetitions across the whole terrain.
/// \param BmpName file name of the heightmap (as for VBOGenTerrain()).
/// \return true when the mesh was filled.
TARVIK_API bool VBOGenTerrainSmooth(GenVBO& VBO, float Scale, float Height, float Quality,
                                    float TSize, const char* BmpName);

} // namespace TVK_Optimize
