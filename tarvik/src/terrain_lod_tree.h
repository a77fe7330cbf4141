// The level-of-detail structure of a large terrain: a quadtree of patches that all share one
// vertex grid at a step that doubles per level, each patch with a bound on how far its surface
// strays from the full-resolution surface; the patches a view needs; their vertices and the
// index lists that join patches of neighbouring levels without cracks. Platform-free: plain
// values in, plain values out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TVK_Terrain {

// Cells across a patch at its own step; its grid has PATCH_SIDE × PATCH_SIDE vertices.
constexpr int PATCH_CELLS = 8;
constexpr int PATCH_SIDE = PATCH_CELLS + 1;
constexpr int PATCH_GRID_VERTICES = PATCH_SIDE * PATCH_SIDE;
// After the grid come the midpoints of the four sides, used when a side meets a finer patch.
constexpr int PATCH_VERTICES = PATCH_GRID_VERTICES + 4 * PATCH_CELLS;
// Sides of a patch, as bits of a join mask: the side at the patch's first row, at its last row,
// at its first column, at its last column. A set bit means the side meets a finer neighbour
// and takes its midpoints.
constexpr int SIDE_FIRST_ROW = 0;
constexpr int SIDE_LAST_ROW = 1;
constexpr int SIDE_FIRST_COLUMN = 2;
constexpr int SIDE_LAST_COLUMN = 3;
constexpr int JOIN_MASKS = 16;

// A read-only view of the samples: Width columns, Height rows, row by row.
struct SampleGrid {
    const std::uint16_t* Samples = nullptr;
    std::int32_t Width = 0, Height = 0;
    std::uint16_t At(std::int32_t Column, std::int32_t Row) const
    {
        return Samples[std::size_t(Row) * std::size_t(Width) + std::size_t(Column)];
    }
};

// Where the samples stand in the world: x = (c − (W − 1)/2) × Spacing,
// z = ((H − 1)/2 − r) × Spacing, y = (sample − HeightOrigin) × HeightScale.
struct FieldPlacement {
    double Spacing = 1, HeightScale = 1, HeightOrigin = 0;
    // The world y of a height in samples (a sample, or any value between samples).
    double WorldHeight(double Sample) const { return (Sample - HeightOrigin) * HeightScale; }
};

// Parts of a patch judged each at its own depth: PARTS_ACROSS × PARTS_ACROSS squares of two of
// the patch's quads a side.
constexpr int PARTS_ACROSS = PATCH_CELLS / 2;
constexpr int PARTS = PARTS_ACROSS * PARTS_ACROSS;
// Joined bounds are kept for each side and each of the PARTS_ACROSS parts along it.
constexpr int JOINED_SLOTS = 4 * PARTS_ACROSS;

// The sides of its patch a part lies on, as a join mask.
inline int PartSides(int Across, int Deep)
{
    return (Deep == 0 ? 1 << SIDE_FIRST_ROW : 0) |
           (Deep == PARTS_ACROSS - 1 ? 1 << SIDE_LAST_ROW : 0) |
           (Across == 0 ? 1 << SIDE_FIRST_COLUMN : 0) |
           (Across == PARTS_ACROSS - 1 ? 1 << SIDE_LAST_COLUMN : 0);
}

// Where the joined bound of Side over the part (Across, Deep) on it is kept among a patch's.
inline int JoinedSlot(int Side, int Across, int Deep)
{
    return Side * PARTS_ACROSS +
           (Side == SIDE_FIRST_ROW || Side == SIDE_LAST_ROW ? Across : Deep);
}

// A bound kept in Units 255ths of a sample range.
inline float RangeValue(double Range, int Units) { return float(Range * Units / 255.0); }

// One level of the tree: its patches, a grid of NodesAcross × NodesDeep, each covering
// PATCH_CELLS × Step cells from column Column × Span, row Row × Span (clamped to the field).
struct LodLevel {
    std::int32_t Step = 1, NodesAcross = 0, NodesDeep = 0;
    // Bound on |patch surface − full-resolution surface|, in height steps.
    std::vector<float> Error;
    // For each side and each part along it (patch i's at i × JOINED_SLOTS + JoinedSlot), the
    // bound over the part's quads along the side when the side takes its midpoints: the exact
    // error of each such quad's triangle split at its midpoint (at a corner, also split at the
    // other side's midpoint where both sides cut one triangle), in 255ths of the patch's sample
    // range rounded up. The quads' other triangles keep their own bounds (PartBound). Empty at
    // the finest level, which has no midpoints.
    std::vector<std::uint8_t> Joined;
    // The lowest and highest sample under the patch.
    std::vector<std::uint16_t> Low, High;
    // Bounds of the patch's parts (PARTS_ACROSS × PARTS_ACROSS squares of two quads a side that
    // tile it; part p of patch i at i × PARTS + p), in 255ths of the patch's sample range
    // rounded up. Empty at the finest level.
    std::vector<std::uint8_t> PartError;
    std::int32_t Span() const { return PATCH_CELLS * Step; }
    // A part's bound in height steps; never more than the patch's own.
    float PartBound(std::size_t Index, int Part) const;
    // The bound of a patch drawn with the sides in Mask joined: the midpoints move only the
    // quads along those sides.
    float JoinedError(std::size_t Index, int Mask) const
    {
        const float sides = JoinedSides(Index, Mask);
        return sides > Error[Index] ? sides : Error[Index];
    }
    // The largest joined bound of the sides in Mask; 0 for none.
    float JoinedSides(std::size_t Index, int Mask) const;
    // The largest joined bound of the sides in Mask over one part; 0 when the part lies on none.
    float JoinedPart(std::size_t Index, int Mask, int Part) const;
    std::size_t Index(std::int32_t Column, std::int32_t Row) const
    {
        return std::size_t(Row) * std::size_t(NodesAcross) + std::size_t(Column);
    }
};

// The whole tree: Levels[0] is the finest (step 1); the last level has one patch.
struct LodTree {
    std::int32_t Width = 0, Height = 0;
    std::vector<LodLevel> Levels;
    std::size_t Bytes() const;
};

// Computes the tree for a field of at least 2 × 2 samples. False, with a reason recorded, when
// its memory cannot be allocated.
bool BuildLodTree(const SampleGrid& Grid, LodTree& Tree);

// One patch: its level and its place in that level's grid.
struct PatchKey {
    std::int32_t Level = 0, Column = 0, Row = 0;
};

// The sample column (or row) of a patch vertex: Origin + HalfSteps × Step / 2, clamped to Last,
// so patches past the field's last sample fold onto its border and never leave the field.
inline std::int32_t PatchCoordinate(std::int32_t Origin, std::int32_t Step, std::int32_t HalfSteps,
                                    std::int32_t Last)
{
    const std::int64_t at = std::int64_t(Origin) + std::int64_t(HalfSteps) * Step / 2;
    return at < Last ? std::int32_t(at) : Last;
}

// Where vertex Vertex of a patch sits in its grid, in half steps (0..2 × PATCH_CELLS each way).
void PatchVertexHalfSteps(int Vertex, std::int32_t& Across, std::int32_t& Deep);

// The vertex of a patch as it goes into a buffer object: position in world units and a unit
// normal in steps of 1/32767.
struct PatchVertex {
    float X, Y, Z;
    std::int16_t NX, NY, NZ, Unused;
};
static_assert(sizeof(PatchVertex) == 20, "the draw code gives this stride to OpenGL");

// Fills PATCH_VERTICES vertices of a patch.
void FillPatchVertices(const SampleGrid& Grid, const FieldPlacement& Place, const PatchKey& Key,
                       std::int32_t Step, PatchVertex* Out);

// The triangles of a patch whose sides in Mask take their midpoints, three indices each,
// counter-clockwise seen from above.
std::vector<std::uint16_t> PatchTriangles(int Mask);

// Quarters of a patch, as bits of a set: the quads of the first half of its columns and rows
// are quarter 0, then 1 across, 2 deep, 3 both. Every triangle lies in one quarter.
constexpr int ALL_QUARTERS = 15;
constexpr int QUARTER_SETS = 16;
int TriangleQuarter(std::uint16_t A, std::uint16_t B, std::uint16_t C);

// How many triangles a patch takes for each join mask and set of quarters drawn.
void CountPatchTriangles(std::int32_t (&Counts)[JOIN_MASKS][QUARTER_SETS]);

// A view: the clip transform (projection × modelview, column-major as OpenGL gives it) and the
// viewport size in pixels.
struct ViewClip {
    double Clip[16] = {};
    double ViewportWidth = 0, ViewportHeight = 0;
};

// A patch to draw with the sides that take their midpoints.
struct DrawnPatch {
    PatchKey Key;
    int Mask = 0;
    int Quarters = ALL_QUARTERS; // the quarters drawn, when nearer terrain hides the rest
};

// Chooses the patches of a view: each patch is refined while its error bound (with joined
// sides, their bound), projected on the screen part by part (PatchScreenError), exceeds
// MaxPixelError; neighbours differ by at most one level; patches outside the view are left out,
// and a view that can show nothing (ViewCannotShow) chooses none. Keeps its per-patch flags
// between frames to avoid reallocating them, and clears only those the last selection set.
class PatchSelector {
public:
    // False, with a reason recorded, when the flags cannot be allocated.
    bool Prepare(const LodTree& Tree);
    void Select(const LodTree& Tree, const FieldPlacement& Place, const ViewClip& View,
                double MaxPixelError, std::vector<DrawnPatch>& Drawn);
    std::size_t Bytes() const;

    // The tree of the last Select: whether a patch exists in the field, is part of the tree (its
    // parent was refined), was refined itself, or meets the view.
    bool Exists(const PatchKey& Key) const;
    bool InTree(const PatchKey& Key) const { return Exists(Key) && Present(Key); }
    bool IsRefined(const PatchKey& Key) const { return (FlagsOf(Key) & REFINED) != 0; }
    bool IsVisible(const PatchKey& Key) const { return (FlagsOf(Key) & VISIBLE) != 0; }

private:
    enum : std::uint8_t { SEEN = 1, VISIBLE = 2, REFINED = 4 };
    void Visit(const PatchKey& Key);
    bool Present(const PatchKey& Key) const;
    std::size_t FlagIndex(const PatchKey& Key) const;
    std::uint8_t& Flags(const PatchKey& Key);
    std::uint8_t FlagsOf(const PatchKey& Key) const;
    void Balance(const PatchKey& Leaf);
    bool Exceeds(const PatchKey& Key, int Mask) const;
    void Refine(const PatchKey& Key);
    bool JoinsWithinBound(std::vector<DrawnPatch>& Drawn);
    void Collect(const PatchKey& Key, std::vector<DrawnPatch>& Drawn) const;

    const LodTree* Tree_ = nullptr;
    FieldPlacement Place_;
    ViewClip View_;
    double MaxError_ = 1;
    std::vector<std::vector<std::uint8_t>> Flags_;
    // The patches whose flags the last choice set, cleared at the next; past a sixteenth of all
    // the patches, clearing every flag costs less, and the list stops growing.
    struct FlagAt {
        std::int32_t Level;
        std::uint32_t Index;
    };
    std::vector<FlagAt> Visited_;
    std::size_t PatchCount_ = 0;
    bool ClearEveryFlag_ = false;
    std::vector<PatchKey> Pending_;
};

// Patch bounds in the world, shared with the tests.
struct PatchBox {
    double Min[3], Max[3];
};
PatchBox PatchBounds(const LodTree& Tree, const FieldPlacement& Place, const PatchKey& Key);

// How many pixels a vertical error of Error world units inside Box can move on the screen at
// most; infinity when the box reaches the eye's plane.
double ProjectedError(const ViewClip& View, const PatchBox& Box, double Error);

// How many pixels a patch's surface can stray on the screen from the full-resolution surface:
// the largest, over its parts, of the part's bound projected at the part's own box (a part's
// surface and the full one under it stay within the sample range under it). With Joined, the
// parts along the sides in Mask count their midpoints. Stops early, with what it found, once
// past StopAbove. 0 at the finest level.
double PatchScreenError(const LodTree& Tree, const FieldPlacement& Place, const ViewClip& View,
                        const PatchKey& Key, int Mask, double StopAbove);

// False when the box lies wholly outside one of the view's six clip planes, or wholly where w
// is not positive (nothing there reaches the screen).
bool BoxInView(const ViewClip& View, const PatchBox& Box);

// Why a view can place nothing on the screen, or nullptr when it can: a clip transform that is
// not finite, an empty viewport, or a transform that flattens the world onto a line or a point.
const char* ViewCannotShow(const ViewClip& View);

// Scales the clip transform by a power of two (exactly) so that its largest entry is about 1:
// the same view, with sums of products far from overflowing.
void ScaleClipToUnit(ViewClip& View);

} // namespace TVK_Terrain
