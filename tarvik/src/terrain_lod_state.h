// What a TerrainLOD holds: the samples, the level-of-detail tree, the view's choice of patches,
// and on the OpenGL side the shared index buffer and the cache of patch vertex buffers.
#pragma once

#include "terrain_lod_occlusion.h"
#include "terrain_lod_tree.h"
#include "tarvik/tvk_terrain.h"

#include <unordered_map>

namespace TVK_Terrain {

// Bytes of patch vertices kept; when full, the least recently drawn quarter is reused.
constexpr std::size_t PATCH_CACHE_BYTES = std::size_t(24) << 20;
constexpr std::size_t PATCH_BUFFER_BYTES = std::size_t(PATCH_VERTICES) * sizeof(PatchVertex);
// The cache is made of vertex buffers ("pages") of PAGE_SLOTS patch slots each, added as
// needed up to the cache's bytes: a few hundred buffer objects instead of one a patch (each
// costs the driver memory of its own), small enough that a draw from one costs no more than
// from a patch's own buffer (on llvmpipe a draw from a 565 KiB page took about twice as long).
constexpr std::int32_t PAGE_SLOTS = 16;
constexpr std::size_t PAGE_BYTES = std::size_t(PAGE_SLOTS) * PATCH_BUFFER_BYTES;
constexpr std::size_t CACHE_PAGES = PATCH_CACHE_BYTES / PAGE_BYTES;
// Patches beyond the cache pass through a buffer of this many at a time.
constexpr std::int32_t STREAM_PATCHES = 256;

// Triangles handed to the driver between flushes.
constexpr std::int64_t FLUSH_TRIANGLES = 32768;
// Patches are made and drawn nearest first in runs of ORDER_RUN, each run's new patches
// written, then its patches drawn page by page: a far patch drawn before a near one that hides
// it costs its pixels for nothing, and on llvmpipe writing every new patch of the view before
// the first draw made the frame's draws much slower (a smooth 1024² flight: 17 ms a frame
// instead of 9.7).
constexpr std::size_t ORDER_RUN = 16;

// A cached patch: its slot in the cache buffer and the frame it was last drawn in.
struct CachedPatch {
    std::int32_t Slot = 0;
    std::uint64_t LastDrawn = 0;
};

struct TerrainLODState {
    THeightField Field;
    FieldPlacement Place;
    LodTree Tree;
    PatchSelector Selector;
    HiddenPatchCulling Culling;
    bool CullHidden = true;
    GLuint DetailTexture = 0;
    float DetailRepeats = 1;
    std::int64_t Triangles = 0;
    std::int64_t FlushedTriangles = 0; // at the last flush of this frame
    std::int32_t Patches = 0;
    std::int32_t HiddenPatches = 0;
    // The triangle budget (0: none), the bound the last Draw met, and the triangles a patch
    // takes for each join mask and set of quarters, to count a choice before drawing it.
    std::int64_t TriangleBudget = 0;
    float PixelError = 0;
    std::int32_t TriangleCounts[JOIN_MASKS][QUARTER_SETS] = {};

    // OpenGL objects: one index buffer with the triangles of every join mask, and the cache's
    // pages; slot k is slot k % PAGE_SLOTS of page k / PAGE_SLOTS.
    GLuint IndexBuffer = 0;
    std::vector<GLuint> Pages;
    // Patches beyond the cache, when one view needs more than it holds, pass through this one.
    GLuint StreamBuffer = 0;
    // The context the buffers were made in: their names mean nothing in any other.
    HGLRC Context = nullptr;
    // Where the triangles of a join mask and a set of quarters start in the index buffer, and
    // how many indices they take.
    std::int32_t MaskFirst[JOIN_MASKS][QUARTER_SETS] = {}, MaskCount[JOIN_MASKS][QUARTER_SETS] = {};
    std::unordered_map<std::uint64_t, CachedPatch> Cached;
    std::vector<std::int32_t> FreeSlots;
    std::uint64_t Frame = 0;
    std::vector<DrawnPatch> Drawn;
    std::vector<PatchVertex> Scratch;
    // Cached patches not drawn this frame (last drawn, key), when the cache makes room.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Stale;
    // The frame's draws: the slot of each patch in view (−1: beyond the cache), and the index
    // counts, index offsets and first vertices handed to OpenGL.
    std::vector<std::int32_t> SlotOf;
    std::vector<GLsizei> Counts;
    std::vector<const void*> Offsets;
    std::vector<GLint> FirstVertices;

    SampleGrid Grid() const { return {Field.Samples.data(), Field.Width, Field.Height}; }
};

inline std::uint64_t PatchCacheKey(const PatchKey& Key)
{
    return std::uint64_t(Key.Level) << 56 | std::uint64_t(Key.Column) << 28 |
           std::uint64_t(Key.Row);
}

// Where the last Draw() of any terrain spent its time, for the benchmark: milliseconds on the
// CPU for choosing the patches, leaving out hidden ones, making the vertices of patches not
// cached, and handing the draws to OpenGL; and how many patches it made and draw calls it issued.
struct DrawSplit {
    double SelectMs = 0, CullMs = 0, NewPatchesMs = 0, SubmitMs = 0;
    std::int32_t NewPatches = 0, DrawCalls = 0;
};
const DrawSplit& LastDrawSplit();

// Deletes the object's buffer objects when the context they were made in is current; otherwise
// forgets them and records why (they stay with that context, or went with it). Returns false
// when buffers were left so.
bool ReleaseTerrainBuffers(TerrainLODState& State);

// Whether Draw() may hand many patches to OpenGL in one call where the driver can (the default);
// false draws each patch with a call of its own, as without the driver's support.
void SetTerrainMultiDraw(bool Enabled);

} // namespace TVK_Terrain
