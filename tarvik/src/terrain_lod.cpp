// TerrainLOD: taking a height field over, and the questions that need no OpenGL (height, ray,
// statistics). Drawing and releasing the buffer objects are in terrain_lod_draw.cpp.
#include "failure_report.h"
#include "terrain_lod_query.h"
#include "terrain_lod_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TVK_Terrain {

using Tarvik::ReportFailure;
using Tarvik::TryAllocating;

// An empty terrain: until Build succeeds, the queries below answer as if nothing were there (NaN
// height, no hit, zero stats) and the setters refuse with a reported failure.
TerrainLOD::TerrainLOD() = default;
// Release runs before State is destroyed, so the buffer objects the state names are let go while
// it still knows them.
TerrainLOD::~TerrainLOD() { Release(); }
TerrainLOD::TerrainLOD(TerrainLOD&&) noexcept = default;

// Move assignment cannot be defaulted like the move constructor: this terrain may already hold
// buffers, and overwriting State alone would lose them.
TerrainLOD& TerrainLOD::operator=(TerrainLOD&& Other) noexcept
{
    if (this != &Other) {
        Release(); // this terrain's buffers, which the one taken over knows nothing of
        State = std::move(Other.State);
    }
    return *this;
}

namespace {

// Vertices, heights and texture planes are floats: every world coordinate of the field, and the
// reciprocal of its extent, must fit one, or Draw would upload infinite vertices.
bool PlacementFitsFloats(const THeightField& Field, double Spacing, double HeightScale,
                         double HeightOrigin)
{
    const double largest = std::numeric_limits<float>::max();
    // Extents run from the first sample to the last, so a field of 1025 samples spans 1024
    // spacings.
    const double lastC = Field.Width - 1, lastR = Field.Height - 1;
    // Half the larger extent is what must fit: with 1024 samples across, any spacing above about
    // 6.6e35 is refused.
    if (0.5 * std::max(lastC, lastR) * Spacing > largest)
        return ReportFailure("Terrain build: a spacing of %g puts the field's border past the "
                             "float range", Spacing);
    // For 2 x 2 samples and a spacing of 1e-39, 1 / 1e-39 = 1e39 exceeds the float maximum (about
    // 3.4e38) and is refused.
    if (1 / (std::min(lastC, lastR) * Spacing) > largest)
        return ReportFailure("Terrain build: a spacing of %g is too small for float texture "
                             "coordinates", Spacing);
    // The samples are never empty here, because FieldUsable has already required at least 2 x 2
    // samples and a count that matches the size.
    const auto [low, high] = std::minmax_element(Field.Samples.begin(), Field.Samples.end());
    // This is the farthest any sample lies from the origin, on either side. For example, samples 0
    // to 65535 with an origin of 1000 give a reach of 64535.
    const double reach = std::max(std::fabs(*low - HeightOrigin), std::fabs(*high - HeightOrigin));
    if (reach * HeightScale > largest)
        return ReportFailure("Terrain build: heights up to %g x %g are past the float range",
                             reach, HeightScale);
    return true;
}

// The order matters: sizes and the sample count are checked before PlacementFitsFloats reads the
// extents and samples. Each negated test also refuses NaN, zero and negatives.
bool FieldUsable(const THeightField& Field, float Spacing, float HeightScale, float HeightOrigin)
{
    if (Field.Width < 2 || Field.Height < 2)
        return ReportFailure("Terrain build: a field of %d x %d samples; at least 2 x 2 are needed",
                             int(Field.Width), int(Field.Height));
    if (Field.Samples.size() != std::size_t(Field.Width) * std::size_t(Field.Height))
        return ReportFailure("Terrain build: %llu samples for a field of %d x %d",
                             static_cast<unsigned long long>(Field.Samples.size()),
                             int(Field.Width), int(Field.Height));
    if (!(std::isfinite(Spacing) && Spacing > 0))
        return ReportFailure("Terrain build: the spacing must be finite and positive");
    if (!(std::isfinite(HeightScale) && HeightScale > 0))
        return ReportFailure("Terrain build: the height scale must be finite and positive");
    if (!std::isfinite(HeightOrigin))
        return ReportFailure("Terrain build: the height origin must be finite");
    return PlacementFitsFloats(Field, Spacing, HeightScale, HeightOrigin);
}

} // namespace

// Everything is built into `fresh` first. A failure at any step leaves both the current terrain
// and the caller's Field as they were, because Field is moved from only at the end.
bool TerrainLOD::Build(THeightField&& Field, float Spacing, float HeightScale, float HeightOrigin)
{
    if (!FieldUsable(Field, Spacing, HeightScale, HeightOrigin)) return false;
    std::unique_ptr<TerrainLODState> fresh;
    if (!TryAllocating("Terrain build", sizeof(TerrainLODState),
                       [&] { fresh.reset(new TerrainLODState); }))
        return false;
    // This is a view, not a copy: it reads Field's storage, which the tree building and selector
    // preparation use before the move.
    const SampleGrid grid = {Field.Samples.data(), Field.Width, Field.Height};
    if (!BuildLodTree(grid, fresh->Tree) || !fresh->Selector.Prepare(fresh->Tree) ||
        !fresh->Culling.Prepare())
        return false;
    CountPatchTriangles(fresh->TriangleCounts);
    fresh->Place.Spacing = Spacing;
    fresh->Place.HeightScale = HeightScale;
    fresh->Place.HeightOrigin = HeightOrigin;
    // Release happens only once the new state is complete, so a failed Build never costs the old
    // terrain its buffers.
    Release();
    fresh->Field = std::move(Field); // the vector's storage moves: grid above still points at it
    // The caller's moved-from field is left explicitly empty and 0 x 0, never in an unspecified
    // state.
    Field.Samples.clear();
    Field.Width = 0;
    Field.Height = 0;
    State = std::move(fresh);
    return true;
}

void TerrainLOD::SetDetailTexture(GLuint Texture, float Repeats)
{
    if (!State) {
        ReportFailure("Terrain detail texture: no terrain is built yet");
        return;
    }
    // Only the repeats are checked; the texture name is stored as given.
    if (!(std::isfinite(Repeats) && Repeats > 0)) {
        ReportFailure("Terrain detail texture: the repeats must be finite and positive");
        return;
    }
    State->DetailTexture = Texture;
    State->DetailRepeats = Repeats;
}

float TerrainLOD::HeightAt(float X, float Z) const
{
    if (!State) return std::numeric_limits<float>::quiet_NaN();
    // The query works in double and is narrowed to float only on return.
    return float(SurfaceHeightAt(State->Grid(), State->Place, X, Z));
}

bool TerrainLOD::RayHit(const Tarvik::TGLVector& Origin, const Tarvik::TGLVector& Direction,
                        Tarvik::TGLVector& Hit) const
{
    if (!State) return false;
    const double origin[3] = {Origin.X, Origin.Y, Origin.Z};
    const double direction[3] = {Direction.X, Direction.Y, Direction.Z};
    double hit[3];
    // `Hit` is written only when the surface is hit; on a miss it keeps its old value.
    if (!SurfaceRayHit(State->Grid(), State->Place, State->Tree, origin, direction, hit))
        return false;
    Hit = {float(hit[0]), float(hit[1]), float(hit[2])};
    return true;
}

void TerrainLOD::SetOcclusionCulling(bool Enabled)
{
    if (!State) {
        ReportFailure("Terrain occlusion culling: no terrain built yet");
        return;
    }
    State->CullHidden = Enabled;
}

void TerrainLOD::SetTriangleBudget(std::int64_t MaxTriangles)
{
    if (!State) {
        ReportFailure("Terrain triangle budget: no terrain built yet");
        return;
    }
    if (MaxTriangles < 0) {
        ReportFailure("Terrain triangle budget: %lld triangles; 0 (no cap) or more are needed",
                      static_cast<long long>(MaxTriangles));
        return;
    }
    // Zero is accepted and means no cap.
    State->TriangleBudget = MaxTriangles;
}

TTerrainStats TerrainLOD::LastStats() const
{
    TTerrainStats stats;
    // With no terrain, the stats come back default-constructed.
    if (!State) return stats;
    const TerrainLODState& s = *State;
    stats.Triangles = s.Triangles;
    stats.Patches = s.Patches;
    stats.HiddenPatches = s.HiddenPatches;
    stats.PixelError = s.PixelError;
    std::size_t indices = 0;
    // Index counts are added only while the index buffer exists, at 2 bytes an index.
    if (s.IndexBuffer != 0)
        for (const auto& counts : s.MaskCount)
            for (std::int32_t count : counts) indices += std::size_t(count);
    // The storage of the buffer objects as allocated (the cache's pages whole, filled or not),
    // and a hash-table node of about 48 bytes a cached patch.
    const std::size_t buffers =
        s.Pages.size() * PAGE_BYTES + indices * 2 +
        (s.StreamBuffer != 0 ? std::size_t(STREAM_PATCHES) * PATCH_BUFFER_BYTES : 0);
    // Capacities, not sizes, are counted, because reserved room is held whether it is used or not.
    const std::size_t lists = s.Cached.size() * 48 + s.Cached.bucket_count() * sizeof(void*) +
                              s.FreeSlots.capacity() * 4 +
                              s.Drawn.capacity() * sizeof(DrawnPatch) +
                              s.Scratch.capacity() * sizeof(PatchVertex) +
                              s.Stale.capacity() * sizeof(s.Stale[0]) +
                              s.SlotOf.capacity() * 4 + s.Counts.capacity() * sizeof(GLsizei) +
                              s.Offsets.capacity() * sizeof(void*) +
                              s.FirstVertices.capacity() * sizeof(GLint);
    // The total is an estimate of the memory held: the samples at 2 bytes each, the tree, the
    // selector and the culling, plus the buffers and lists above.
    const std::size_t bytes = sizeof s + s.Field.Samples.capacity() * 2 + s.Tree.Bytes() +
                              s.Selector.Bytes() + s.Culling.Bytes() + buffers + lists;
    stats.BytesHeld = std::int64_t(bytes);
    return stats;
}

} // namespace TVK_Terrain
