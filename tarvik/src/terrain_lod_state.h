// What a TerrainLOD holds: the samples, the level-of-detail tree, the view's choice of patches,
// and on the OpenGL side the shared index buffer and the cache of patch vertex buffers.
#pragma once

#include "terrain_lod_occlusion.h"
#include "terrain_lod_tree.h"
#include "tarvik/tvk_terrain.h"

#include <unordered_map>

namespace TVK_Terrain {

// Bytes of patch vertex buffers kept; when full, the least recently drawn quarter is reused.
constexpr std::size_t PATCH_CACHE_BYTES = std::size_t(24) << 20;
constexpr std::size_t PATCH_BUFFER_BYTES = std::size_t(PATCH_VERTICES) * sizeof(PatchVertex);

// One patch's vertex buffer and the frame it was last drawn in.
struct PatchBuffer {
    GLuint Buffer = 0;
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
    std::int32_t Patches = 0;
    std::int32_t HiddenPatches = 0;
    // The triangle budget (0: none), the bound the last Draw met, and the triangles a patch
    // takes for each join mask and set of quarters, to count a choice before drawing it.
    std::int64_t TriangleBudget = 0;
    float PixelError = 0;
    std::int32_t TriangleCounts[JOIN_MASKS][QUARTER_SETS] = {};

    // OpenGL objects: one index buffer with the triangles of every join mask, and the patches.
    GLuint IndexBuffer = 0;
    // Patches beyond the cache, when one view needs more than it holds, pass through this one.
    GLuint StreamBuffer = 0;
    // Where the triangles of a join mask and a set of quarters start in the index buffer, and
    // how many indices they take.
    std::int32_t MaskFirst[JOIN_MASKS][QUARTER_SETS] = {}, MaskCount[JOIN_MASKS][QUARTER_SETS] = {};
    std::unordered_map<std::uint64_t, PatchBuffer> Buffers;
    // Buffers of patches that left the cache, kept with their storage for new patches; with the
    // cached ones they stay within the cache's bytes.
    std::vector<GLuint> Spare;
    std::uint64_t Frame = 0;
    std::vector<DrawnPatch> Drawn;
    std::vector<PatchVertex> Scratch;
    // Cached patches not drawn this frame (last drawn, key), when the cache makes room.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Stale;

    SampleGrid Grid() const { return {Field.Samples.data(), Field.Width, Field.Height}; }
};

inline std::uint64_t PatchCacheKey(const PatchKey& Key)
{
    return std::uint64_t(Key.Level) << 56 | std::uint64_t(Key.Column) << 28 |
           std::uint64_t(Key.Row);
}

// Deletes the object's buffer objects (the rendering context current).
void ReleaseTerrainBuffers(TerrainLODState& State);

} // namespace TVK_Terrain
