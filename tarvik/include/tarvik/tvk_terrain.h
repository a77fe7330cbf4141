/// \file
/// \brief The TVK_Terrain module: height fields of any size (8- and 16-bit PNG, BMP, 16-bit
/// RAW), drawn with level of detail within a bounded on-screen error, and asked for the height
/// under a point and the point under a ray.
///
/// Calling order, with the window's rendering context current (after CreateOGLWindow()):
/// 1. TVK_Terrain::LoadHeightField() fills a TVK_Terrain::THeightField from a file (or fill one
///    yourself);
/// 2. TVK_Terrain::TerrainLOD::Build() takes the field over, once;
/// 3. each frame, set the projection and view matrices and the viewport, bind the terrain's
///    texture on unit 0, then TVK_Terrain::TerrainLOD::Draw();
/// 4. TVK_Terrain::TerrainLOD::Release() before the context goes.
///
/// TVK_Optimize::VBOGenTerrain() and its relatives stay the way to make one small static mesh;
/// this module is for fields too large to draw whole.
#pragma once

#include "tarvik/tarvik.h"

#include <cstdint>
#include <memory>
#include <vector>

/// \brief The library's large-terrain module: height fields, their loader, and the
/// level-of-detail terrain TVK_Terrain::TerrainLOD.
namespace TVK_Terrain {

/// Largest side of a height field, in samples; larger files are refused.
constexpr std::int32_t HEIGHT_FIELD_MAX_SIDE = 16384;
/// Largest number of samples in a height field (2^28, 512 MiB of samples); larger files are
/// refused. BMP files keep the bitmap reader's own, lower cap (Tarvik::BMP_MAX_PIXELS).
constexpr std::int64_t HEIGHT_FIELD_MAX_SAMPLES = std::int64_t(1) << 28;

/// A grid of 16-bit heights: `Width` samples across (columns) by `Height` deep (rows), row by
/// row, row 0 the bottom row of the picture it came from (as in Tarvik::TGLPixelBuffer).
struct THeightField {
    /// Samples across: the number of columns.
    std::int32_t Width = 0;
    /// Samples deep: the number of rows.
    std::int32_t Height = 0;
    /// `Width` × `Height` heights from 0 to 65535; sample (c, r) is `Samples[r * Width + c]`.
    std::vector<std::uint16_t> Samples;
};

/// Loads a height field from a file, deciding the format by its content.
/// - PNG (by its signature, whatever the name): grey of 1 to 16 bits scaled to 16 bits
///   (v × 65535 / (2^bits − 1)); palette pictures give the entry's red × 257; colour pictures
///   their red channel, scaled likewise; alpha is ignored.
/// - BMP (by its signature): through the library's checked bitmap reader, with its caps; red ×
///   257.
/// - otherwise, a name ending ".r16" or ".raw" (any case) of exactly 2 × N × N bytes, N ≥ 2:
///   little-endian unsigned 16-bit samples, N × N, first row on top. Such a file whose first
///   height reads "BM" is read as RAW when it is not a valid bitmap.
///
/// Files store their top row first; the field's row 0 is the bottom row, so rows are flipped.
/// Interlaced PNG files are read too. A PNG file is checked whole before it is decoded (chunk
/// CRCs, IHDR first, IEND, a palette where one is needed); a palette index past the palette,
/// or image data too short to inflate to the rows declared, is a corrupt file.
/// Fields wider or deeper than #HEIGHT_FIELD_MAX_SIDE or with more than
/// #HEIGHT_FIELD_MAX_SAMPLES samples, and files over 2^31 − 1 bytes, are refused before their
/// pixels are allocated. A file that is missing, empty, unreadable, of another kind, truncated,
/// corrupt or over a cap gives false, with `Field` unchanged and a reason for
/// Tarvik::GetLastFailure(). Makes no OpenGL call.
/// \param FileName the file name (Windows ANSI code page).
/// \param Field receives the field on success; its earlier contents are replaced.
/// \return true when the field was loaded.
TARVIK_API bool LoadHeightField(const char* FileName, THeightField& Field);

/// Saves a height field as a 16-bit greyscale PNG file (deflate-compressed), top row first, so
/// that LoadHeightField() gives the same field back. Makes no OpenGL call.
/// \param FileName the file to create or replace (Windows ANSI code page).
/// \param Field the heights; its `Samples` must hold `Width` × `Height` values, with `Width`
///        and `Height` from 1 to #HEIGHT_FIELD_MAX_SIDE and at most #HEIGHT_FIELD_MAX_SAMPLES
///        samples.
/// \return true when the file was written; false, with a reason for
///         Tarvik::GetLastFailure(), for a field that breaks those rules, memory that cannot
///         be allocated, or a file that cannot be written (a partly written file is removed).
TARVIK_API bool SaveHeightField(const char* FileName, const THeightField& Field);

/// What a TerrainLOD drew in its last TerrainLOD::Draw() and what it holds.
struct TTerrainStats {
    /// Triangles drawn by the last Draw(); 0 before any.
    std::int64_t Triangles = 0;
    /// Separately drawn pieces (patches) in the last Draw(); 0 before any.
    std::int32_t Patches = 0;
    /// Bytes the object holds now: the samples, its own structures, and the storage of its
    /// buffer objects as allocated (the patch cache's buffers whole, filled or not; at most
    /// 24 MiB, plus the join index lists and, while a view needs more patches than the cache
    /// holds, 565 KiB for passing the rest). Not counted: the driver's own working memory for
    /// drawing, which on a software renderer grows with the triangles of a frame.
    std::int64_t BytesHeld = 0;
    /// Patches of the view left out of the last Draw() because nearer terrain hides them
    /// wholly; 0 before any Draw() and while occlusion culling is off or cannot apply.
    std::int32_t HiddenPatches = 0;
    /// The on-screen bound, in pixels, that the last Draw() meets: the `MaxPixelError` it was
    /// asked for (0 for full resolution), or larger when a triangle budget
    /// (TerrainLOD::SetTriangleBudget()) made it coarsen; infinity when even the coarsest
    /// patches reach past the eye's plane. 0 before any Draw().
    float PixelError = 0;
};

struct TerrainLODState;

/// A height field drawn with level of detail: parts far from the camera with fewer triangles,
/// within a bound on the on-screen error, without cracks between parts of different detail.
///
/// Geometry: sample (c, r) of a W × H field stands at x = (c − (W − 1)/2) × Spacing,
/// z = ((H − 1)/2 − r) × Spacing, y = (sample − HeightOrigin) × HeightScale: centred on the
/// origin, row 0 toward +z, the height `HeightOrigin` (in samples) at y = 0. The full-resolution surface splits each cell (c, r)–(c + 1, r + 1) into two
/// triangles along the diagonal from sample (c, r) to sample (c + 1, r + 1).
///
/// The object owns its samples and its buffer objects. It can be moved, not copied. The
/// destructor frees the memory it holds; its buffer objects need Release() while the rendering
/// context is current.
struct TARVIK_API TerrainLOD {
    /// An empty terrain: draws nothing, HeightAt() gives NaN, until Build().
    TerrainLOD();
    /// Frees the memory the object holds and, as Release() does, its buffer objects when the
    /// context that made them is current; otherwise they stay with that context (or went with
    /// it) and a reason is recorded for Tarvik::GetLastFailure().
    ~TerrainLOD();
    /// Takes another terrain over, leaving it empty.
    /// \param Other the terrain moved from.
    TerrainLOD(TerrainLOD&& Other) noexcept;
    /// Releases this terrain as Release() does (its buffer objects included) and takes another
    /// over, leaving it empty.
    /// \param Other the terrain moved from.
    /// \return this terrain.
    TerrainLOD& operator=(TerrainLOD&& Other) noexcept;
    TerrainLOD(const TerrainLOD&) = delete;
    TerrainLOD& operator=(const TerrainLOD&) = delete;

    /// Takes the field over (the caller's is left empty) and prepares it for drawing; an
    /// earlier terrain of this object is released first, as Release() does (buffer objects
    /// that cannot be deleted there are reported, and Build still succeeds). Makes no OpenGL
    /// call itself.
    /// Returns false, with the object and `Field` as they were and a reason for
    /// Tarvik::GetLastFailure(), for a field smaller than 2 × 2 samples, whose sample count does
    /// not match its size, a `Spacing` or `HeightScale` that is not finite and positive, a
    /// `HeightOrigin` that is not finite, a placement whose world coordinates do not fit a float
    /// (a border past ±FLT_MAX, a height (sample − `HeightOrigin`) × `HeightScale` past it, or a
    /// field so small that 1 / its extent is past it), or memory that cannot be allocated.
    /// \param Field the heights; moved from on success.
    /// \param Spacing world units between neighbouring samples, across and deep.
    /// \param HeightScale world units per height step.
    /// \param HeightOrigin the sample value that stands at y = 0, so that
    ///        y = (sample − HeightOrigin) × HeightScale in Draw(), HeightAt() and RayHit() alike
    ///        (for instance the sea level of a field stored with an offset); any finite value,
    ///        fractions included.
    /// \return true when the terrain is ready.
    bool Build(THeightField&& Field, float Spacing, float HeightScale, float HeightOrigin = 0);

    /// Sets a detail texture laid over the whole terrain on texture unit 1, square, repeated
    /// `Repeats` times along the field's longer side and modulating unit 0. 0 removes it. The
    /// texture stays the caller's. It belongs to the terrain built now: call it after Build();
    /// before Build() or with `Repeats` not finite and positive it changes nothing and records
    /// why. Needs OpenGL 1.3 for the second unit; without it Draw() leaves the detail out.
    /// \param Texture a 2D texture name, or 0 for none.
    /// \param Repeats repetitions along the longer side.
    void SetDetailTexture(GLuint Texture, float Repeats);

    /// Draws the terrain with the current matrices and viewport: the drawn surface stays within
    /// `MaxPixelError` pixels, measured vertically on the screen, of the full-resolution
    /// surface, with no cracks between parts of different detail; parts outside the view are
    /// not drawn. Vertices carry unit surface normals and, on texture unit 0, s = c/(W − 1),
    /// t = r/(H − 1) (generated by OpenGL from the position, object-linear). Binds no texture on
    /// unit 0: bind the terrain's own first. Restores what it changes (client arrays, bound
    /// buffers, active texture units, texture generation and environment, face culling,
    /// matrices). Draws nothing before Build(); without vertex buffer objects it draws nothing
    /// and records why. A view that can place nothing on the screen (a projection or modelview
    /// matrix with a NaN or infinite entry, an empty viewport, or matrices that flatten
    /// everything onto a line or a point, such as an all-zero projection) draws nothing and
    /// records why; terrain where w ≤ 0 (behind the eye) is never drawn.
    /// Makes the vertices of the patches the view needs the first time they are needed and keeps
    /// them in a cache of a few large buffer objects; each buffer's patches go to OpenGL in one
    /// call where the driver has glMultiDrawElementsBaseVertex, one call a patch otherwise;
    /// glFlush() every 32,768 triangles lets the driver start on them while the rest are sent.
    /// Buffers made in another rendering context are forgotten (see Release()) and made again
    /// in the current one.
    /// Where occlusion culling applies (see SetOcclusionCulling()), draws the patches nearest
    /// first and leaves out what nearer terrain hides (whole patches and quarters of patches) and
    /// the triangles' undersides; the picture is the one every patch would give.
    /// \param MaxPixelError largest on-screen error, in pixels; 0 or less (or NaN) draws full
    ///        resolution wherever the field is in view.
    void Draw(float MaxPixelError);

    /// The full-resolution surface's height at (X, Z), the border included; NaN outside the
    /// field, for a NaN argument, or before Build(). No OpenGL call.
    /// \param X world x. \param Z world z.
    /// \return the surface's y there.
    float HeightAt(float X, float Z) const;

    /// The first point where a ray meets the full-resolution surface (from above or below),
    /// flat ground at the field's lowest and highest samples included. Worked out from where the
    /// ray enters the field, so an origin however far away (y = 1e30, say) finds the surface as
    /// well as a near one. No OpenGL call.
    /// \param Origin where the ray starts, in world units.
    /// \param Direction its direction, any non-zero length.
    /// \param Hit receives the point on success.
    /// \return false when the ray misses, before Build(), or for a zero, NaN or infinite
    ///         direction or origin.
    bool RayHit(const Tarvik::TGLVector& Origin, const Tarvik::TGLVector& Direction,
                Tarvik::TGLVector& Hit) const;

    /// Turns occlusion culling on (the default after Build()) or off. With it on, Draw() leaves
    /// out the patches, and quarters of patches, that nearer drawn terrain provably hides from
    /// every pixel, and culls back faces, so the picture does not change (but for single
    /// samples exactly on a crest's edge, where an underside could win). It applies only where
    /// that can be shown from the view and the state: a perspective projection whose eye stands
    /// over the field and above the surface within reach of the near plane, the depth test on
    /// with GL_LESS or GL_LEQUAL and depth writes on, and blending, alpha and stencil tests,
    /// logic operations, face culling, polygon offset, user clip planes and alpha to coverage
    /// off with polygons filled; otherwise every patch in view is drawn whole. Turn it off to
    /// draw the hidden parts anyway (for instance to change the state between the terrain's own
    /// passes). It belongs to the terrain built now: call it after Build(); before Build() it
    /// changes nothing and records why.
    /// \param Enabled true to leave hidden parts out.
    void SetOcclusionCulling(bool Enabled);

    /// Caps the triangles Draw() draws. 0 (the default) means no cap. With a cap, Draw() draws
    /// the view at `MaxPixelError` when that fits, and otherwise coarsens the whole view evenly
    /// (one larger bound for every patch) to the finest bound, within 2 %, whose triangles fit
    /// within `MaxTriangles`, still without cracks, and reports the bound its patches meet in
    /// TTerrainStats::PixelError (each such search chooses the patches several times);
    /// when even the coarsest choice of patches in view needs more, it draws that choice. The
    /// triangles counted are those drawn, after occlusion culling. A negative value is refused:
    /// it changes nothing and records why. It belongs to the terrain built now: call it after
    /// Build(); before Build() it changes nothing and records why.
    /// \param MaxTriangles the most triangles a Draw() may draw, or 0 for no cap.
    void SetTriangleBudget(std::int64_t MaxTriangles);

    /// \return what the last Draw() drew (zeros before any) and the bytes held now.
    TTerrainStats LastStats() const;

    /// Frees everything the object holds; afterwards it is as new. Buffer objects belong to the
    /// rendering context current when Draw() made them: they are deleted when that context is
    /// current. With another context current, or none, or after that context was deleted,
    /// nothing is deleted (the names may be another object's there): the buffers stay with
    /// their context, the object forgets them, and a reason is recorded for
    /// Tarvik::GetLastFailure(). The driver may keep a deleted buffer's memory while drawing
    /// queued before still uses it, and keeps its own allocations for reuse: over the first
    /// Build → Draw → Release rounds the process's private bytes rise (by some 1 to 6 MiB a
    /// round with a 1025 × 1025 field under Mesa's llvmpipe), then level off, with or without
    /// SwapBuffers between rounds; the terrain's own memory is all freed here.
    void Release();

private:
    std::unique_ptr<TerrainLODState> State;
};

// ---------------------------------------------------------------- colour ramp texture

/// One colour of a height ramp used by GenRampTexture().
struct TRampStop {
    /// The height this colour belongs to, in sample units (0 to 65535, the units of
    /// THeightField::Samples; values beyond that range are allowed).
    float Height;
    /// Red, 0 to 255.
    std::uint8_t R;
    /// Green, 0 to 255.
    std::uint8_t G;
    /// Blue, 0 to 255.
    std::uint8_t B;
};

/// Makes an RGB texture that colours a whole field by height, laid out for the texture
/// coordinates TerrainLOD::Draw() generates (s = c/(W − 1), t = r/(H − 1)): texel row 0 lies
/// along the field's row 0, texel column 0 along its column 0, and each texel holds the mean
/// colour of the part of the surface it covers (heights between samples interpolated
/// linearly), so texel (0, 0) is what is drawn at sample (0, 0).
///
/// Colours are interpolated linearly between the stops by height; below the first stop the
/// first colour holds, above the last the last. With `HillShade`, each sample's colour is
/// also multiplied by n·L / sin 45°, where n is the full-resolution surface's normal there
/// (central differences, world units from `Spacing` and `HeightScale`) and L the direction
/// to a light in the north-west (toward −x and −z), 45° above the horizon: level ground keeps
/// the ramp's colour, slopes facing the light are brighter (capped at 255), slopes facing away
/// darker, down to black. So a coarse mesh drawn with it keeps the relief's detail.
///
/// Size: the field's longer side gets min(`MaxSide`, its sample count, GL_MAX_TEXTURE_SIZE)
/// texels, the other side the same ratio as the field's extent (at least 1); where the
/// context cannot take sides that are not powers of two, each side is rounded down to one.
/// The texture has its full mipmap chain (2 × 2 box filter), GL_LINEAR_MIPMAP_LINEAR
/// minification, GL_LINEAR magnification and clamps to its edge texels. The texture bound to
/// GL_TEXTURE_2D and the unpack pixel-store state are left as they were. Call it before
/// TerrainLOD::Build(), which takes the field over. Needs the rendering context current.
///
/// \param Field the heights (2 × 2 samples at least); read only.
/// \param Stops the ramp, in order of non-decreasing `Height`, at least one, all finite.
/// \param Spacing world units between neighbouring samples, as given to Build().
/// \param HeightScale world units per height step, as given to Build().
/// \param MaxSide largest number of texels a side, at least 1.
/// \param HillShade true to shade the colours by the surface's slope.
/// \return the new texture's name, owned by the caller (glDeleteTextures); 0, with a reason
///         for Tarvik::GetLastFailure(), for no current context, a field smaller than 2 × 2 or
///         whose sample count does not match its size, no stops, stops out of order or not
///         finite, a `Spacing` or `HeightScale` that is not finite and positive, a `MaxSide`
///         below 1, memory that cannot be allocated, or a texture OpenGL refuses.
TARVIK_API GLuint GenRampTexture(const THeightField& Field, const std::vector<TRampStop>& Stops,
                                 float Spacing, float HeightScale, std::int32_t MaxSide,
                                 bool HillShade);

} // namespace TVK_Terrain
