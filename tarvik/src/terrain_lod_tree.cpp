// The level-of-detail tree: error bounds computed level on level, patch vertices, the index
// lists that join patches of neighbouring levels, and the choice of patches for a view.
//
// Why the bounds hold: the full-resolution triangles refine a level's triangles exactly (each
// quad's diagonal runs along the cells' diagonals), so the difference of the two surfaces, linear
// on each full-resolution triangle, is largest at a sample: the bound is the exact largest
// difference at the samples under the patch. Quads cut short by the field's border are not
// refined that way; their bound is the range of the samples under them, which no surface made
// of those samples can exceed.
#include "terrain_lod_tree.h"

#include "failure_report.h"
#include "terrain_lod_joins.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TVK_Terrain {

namespace {

using Tarvik::TryAllocating;

std::int32_t CeilDiv(std::int32_t a, std::int32_t b) { return (a + b - 1) / b; }

bool AllocateLevel(LodLevel& Level)
{
    const std::size_t count = std::size_t(Level.NodesAcross) * std::size_t(Level.NodesDeep);
    // The finest level has no midpoints to join and no parts: it is exact.
    const std::size_t upper = Level.Step > 1 ? count : 0;
    return TryAllocating("Terrain build: level-of-detail tree", count * 8 + upper * 32, [&] {
        Level.Error.assign(count, 0.0f);
        Level.Joined.assign(upper * JOINED_SLOTS, 0);
        Level.Low.assign(count, 0);
        Level.High.assign(count, 0);
        Level.PartError.assign(upper * PARTS, 0);
    });
}

// A part's bound from its code: Units 255ths of the patch's sample range.
// Bounds of parts are kept in 255ths of their patch's sample range, rounded up: a part's surface
// and the full one (joined sides or not) stay within that range, so no bound needs more.
std::uint8_t RangeUnits(double Range, float Worst)
{
    if (!(Worst > 0) || !(Range > 0)) return 0;
    if (Worst >= Range) return 255;
    int units = int(std::ceil(double(Worst) * 255 / Range));
    while (units < 255 && RangeValue(Range, units) < Worst) ++units;
    return std::uint8_t(units);
}

void RaiseUnits(std::uint8_t& Slot, std::uint8_t Units)
{
    if (Slot < Units) Slot = Units;
}

double RangeOf(const LodLevel& Level, std::size_t Node)
{
    return double(Level.High[Node]) - double(Level.Low[Node]);
}

// The part of its patch that holds the quad starting at sample (C0, R0), across and deep.
void PartOf(const LodLevel& Level, std::int32_t C0, std::int32_t R0, int& Across, int& Deep)
{
    const std::int32_t span = Level.Span(), side = 2 * Level.Step;
    Across = (C0 % span) / side;
    Deep = (R0 % span) / side;
}

// Raises the bound of the part that holds the quad starting at sample (C0, R0) to Worst.
void RaisePart(LodLevel& Level, std::int32_t C0, std::int32_t R0, float Worst)
{
    if (Level.PartError.empty()) return;
    const std::size_t node = Level.Index(C0 / Level.Span(), R0 / Level.Span());
    int across = 0, deep = 0;
    PartOf(Level, C0, R0, across, deep);
    RaiseUnits(Level.PartError[node * PARTS + std::size_t(deep * PARTS_ACROSS + across)],
               RangeUnits(RangeOf(Level, node), Worst));
}

// Raises the joined bound of Side, over the part (Across, Deep) on it, to Worst.
void RaiseJoined(LodLevel& Level, std::size_t Node, int Side, int Across, int Deep, float Worst)
{
    RaiseUnits(Level.Joined[Node * JOINED_SLOTS + std::size_t(JoinedSlot(Side, Across, Deep))],
               RangeUnits(RangeOf(Level, Node), Worst));
}

// The finest level: every sample is a vertex, so its surface is exact; only the sample range.
void FinestRanges(const SampleGrid& Grid, LodLevel& Level)
{
    std::fill(Level.Low.begin(), Level.Low.end(), std::uint16_t(65535));
    const std::int32_t span = Level.Span();
    for (std::int32_t r = 0; r < Grid.Height; ++r) {
        const std::uint16_t* row = Grid.Samples + std::size_t(r) * std::size_t(Grid.Width);
        // A row on a patch border belongs to the patches on both sides.
        const std::int32_t rowFirst = std::max(0, (r - 1) / span);
        const std::int32_t rowLast = std::min(Level.NodesDeep - 1, r / span);
        for (std::int32_t n = 0; n < Level.NodesAcross; ++n) {
            const std::int32_t c0 = n * span, c1 = std::min(c0 + span, Grid.Width - 1);
            std::uint16_t low = 65535, high = 0;
            for (std::int32_t c = c0; c <= c1; ++c) {
                low = std::min(low, row[c]);
                high = std::max(high, row[c]);
            }
            for (std::int32_t nr = rowFirst; nr <= rowLast; ++nr) {
                const std::size_t i = Level.Index(n, nr);
                Level.Low[i] = std::min(Level.Low[i], low);
                Level.High[i] = std::max(Level.High[i], high);
            }
        }
    }
}

void RaiseTo(std::vector<float>& Values, std::size_t Index, float Value)
{
    if (Values[Index] < Value) Values[Index] = Value;
}

// Single precision holds heights to about 1/256 of a step: bounds are rounded up past that.
float RoundedUp(double Value) { return Value > 0 ? float(Value) + 0.01f : 0.0f; }

// The bounds of one row of patches while its quads are measured, in height steps: each is turned
// into 255ths of its patch's sample range once the row is done, not once a quad.
struct PatchRowBounds {
    std::int32_t Row = -1;
    std::vector<float> Parts, Joined; // NodesAcross × PARTS and NodesAcross × JOINED_SLOTS
};

// Moves the row's bounds into the level, in 255ths of each patch's sample range rounded up.
void KeepPatchRow(LodLevel& Level, PatchRowBounds& Band)
{
    if (Band.Row < 0) return;
    for (std::int32_t n = 0; n < Level.NodesAcross; ++n) {
        const std::size_t node = Level.Index(n, Band.Row), at = std::size_t(n);
        const double range = RangeOf(Level, node);
        for (std::size_t p = 0; p < std::size_t(PARTS); ++p)
            RaiseUnits(Level.PartError[node * PARTS + p],
                       RangeUnits(range, Band.Parts[at * PARTS + p]));
        for (std::size_t k = 0; k < std::size_t(JOINED_SLOTS); ++k)
            RaiseUnits(Level.Joined[node * JOINED_SLOTS + k],
                       RangeUnits(range, Band.Joined[at * JOINED_SLOTS + k]));
    }
}

// Raises the bounds that hold the whole quad starting at sample (C0, R0) to Worst: its patch's
// and its part's; and for a quad along a side of its patch, that side's joined bound to the
// exact error of the quad's triangle split at the side's midpoint (at a corner where two sides
// split one triangle, both sides' bounds to its error split at both). Band holds the quad's row
// of patches.
void RaiseQuad(const SampleGrid& Grid, LodLevel& Level, std::int32_t C0, std::int32_t R0,
               float Worst, PatchRowBounds& Band)
{
    const std::int32_t s = Level.Step, span = Level.Span();
    const std::size_t column = std::size_t(C0 / span);
    RaiseTo(Level.Error, Level.Index(C0 / span, R0 / span), Worst);
    int across = 0, deep = 0;
    PartOf(Level, C0, R0, across, deep);
    RaiseTo(Band.Parts, column * PARTS + std::size_t(deep * PARTS_ACROSS + across), Worst);
    bool along[4] = {};
    along[SIDE_FIRST_ROW] = R0 % span == 0;
    along[SIDE_LAST_ROW] = (R0 + s) % span == 0;
    along[SIDE_FIRST_COLUMN] = C0 % span == 0;
    along[SIDE_LAST_COLUMN] = (C0 + s) % span == 0;
    const auto raise = [&](int Sides) {
        const float error = RoundedUp(JoinedQuadError(Grid, C0, R0, s, Sides));
        for (int side = 0; side < 4; ++side)
            if (Sides >> side & 1)
                RaiseTo(Band.Joined,
                        column * JOINED_SLOTS + std::size_t(JoinedSlot(side, across, deep)), error);
    };
    for (int side = 0; side < 4; ++side)
        if (along[side]) raise(1 << side);
    if (along[SIDE_FIRST_ROW] && along[SIDE_LAST_COLUMN])
        raise(1 << SIDE_FIRST_ROW | 1 << SIDE_LAST_COLUMN);
    if (along[SIDE_LAST_ROW] && along[SIDE_FIRST_COLUMN])
        raise(1 << SIDE_LAST_ROW | 1 << SIDE_FIRST_COLUMN);
}

// The largest |level surface − full surface| along one row of samples of quads starting at
// row R0: j is the row's place in the quads (0 to Step), and each quad's result is raised into
// Worst. Along the row the quad's surface is linear on each side of the diagonal (i = j).
void RowDeviations(const SampleGrid& Grid, std::int32_t Step, std::int32_t R0, std::int32_t J,
                   std::vector<double>& Worst)
{
    const std::size_t width = std::size_t(Grid.Width);
    const std::uint16_t* row = Grid.Samples + std::size_t(R0 + J) * width;
    const std::uint16_t* low = Grid.Samples + std::size_t(R0) * width;
    const std::uint16_t* high = low + std::size_t(Step) * width;
    const double inverse = 1.0 / Step, fj = J * inverse;
    for (std::size_t q = 0; q < Worst.size(); ++q) {
        const std::int32_t c0 = std::int32_t(q) * Step;
        const double ha = low[c0], hb = low[c0 + Step], hd = high[c0 + Step], he = high[c0];
        const double aboveStart = ha + fj * (he - ha), aboveSlope = (hd - he) * inverse;
        const double belowStart = ha + fj * (hd - hb), belowSlope = (hb - ha) * inverse;
        double worst = Worst[q];
        for (std::int32_t i = 0; i < J; ++i)
            worst = std::max(worst, std::fabs(aboveStart + i * aboveSlope - row[c0 + i]));
        for (std::int32_t i = J; i <= Step; ++i)
            worst = std::max(worst, std::fabs(belowStart + i * belowSlope - row[c0 + i]));
        Worst[q] = worst;
    }
}

// The exact largest |level surface − full surface| at the samples of whole quads, which is the
// largest anywhere in them: the full-resolution triangles refine the quad's two triangles. Each
// row of quads is measured whole, then its quads raise their bounds once each.
void QuadDeviations(const SampleGrid& Grid, LodLevel& Level)
{
    const std::int32_t s = Level.Step;
    const std::int32_t wholeQuads = (Grid.Width - 1) / s;
    std::vector<double> worst(std::size_t(wholeQuads > 0 ? wholeQuads : 0));
    PatchRowBounds band;
    band.Parts.resize(std::size_t(Level.NodesAcross) * PARTS);
    band.Joined.resize(std::size_t(Level.NodesAcross) * JOINED_SLOTS);
    for (std::int32_t r0 = 0; r0 + s <= Grid.Height - 1; r0 += s) {
        if (r0 / Level.Span() != band.Row) {
            KeepPatchRow(Level, band);
            band.Row = r0 / Level.Span();
            std::fill(band.Parts.begin(), band.Parts.end(), 0.0f);
            std::fill(band.Joined.begin(), band.Joined.end(), 0.0f);
        }
        std::fill(worst.begin(), worst.end(), 0.0);
        for (std::int32_t j = 0; j <= s; ++j) RowDeviations(Grid, s, r0, j, worst);
        for (std::int32_t q = 0; q < wholeQuads; ++q)
            RaiseQuad(Grid, Level, q * s, r0, RoundedUp(worst[std::size_t(q)]), band);
    }
    KeepPatchRow(Level, band);
}

float SampleRange(const SampleGrid& Grid, std::int32_t C0, std::int32_t C1, std::int32_t R0,
                  std::int32_t R1)
{
    std::uint16_t low = 65535, high = 0;
    for (std::int32_t r = R0; r <= R1; ++r)
        for (std::int32_t c = C0; c <= C1; ++c) {
            const std::uint16_t v = Grid.At(c, r);
            low = std::min(low, v);
            high = std::max(high, v);
        }
    return float(high) - float(low);
}

// A quad cut short by the field's border: any surface of its samples, joined or not, stays
// within their range, so that bounds its part and the joined sides its part lies on.
void RaiseCutQuad(LodLevel& Level, std::int32_t C0, std::int32_t R0, float Range)
{
    RaisePart(Level, C0, R0, Range);
    const std::size_t node = Level.Index(C0 / Level.Span(), R0 / Level.Span());
    int across = 0, deep = 0;
    PartOf(Level, C0, R0, across, deep);
    for (int side = 0; side < 4; ++side)
        if (PartSides(across, deep) >> side & 1) RaiseJoined(Level, node, side, across, deep, Range);
}

// Quads cut short by the last column or row: bounded by the range of their samples.
void CutQuadRanges(const SampleGrid& Grid, LodLevel& Level, std::vector<float>& Ranges)
{
    const std::int32_t s = Level.Step, span = Level.Span();
    const std::int32_t lastC = Grid.Width - 1, lastR = Grid.Height - 1;
    if (lastC % s != 0) {
        const std::int32_t c0 = lastC / s * s;
        for (std::int32_t r0 = 0; r0 < lastR; r0 += s) {
            const float range = SampleRange(Grid, c0, lastC, r0, std::min(r0 + s, lastR));
            RaiseTo(Ranges, Level.Index(c0 / span, r0 / span), range);
            RaiseCutQuad(Level, c0, r0, range);
        }
    }
    if (lastR % s != 0) {
        const std::int32_t r0 = lastR / s * s;
        for (std::int32_t c0 = 0; c0 + s <= lastC; c0 += s) {
            const float range = SampleRange(Grid, c0, c0 + s, r0, lastR);
            RaiseTo(Ranges, Level.Index(c0 / span, r0 / span), range);
            RaiseCutQuad(Level, c0, r0, range);
        }
    }
}

// A level's bounds and sample ranges (from its children's).
void CoarserLevel(const SampleGrid& Grid, const LodLevel& Finer, LodLevel& Level)
{
    // The sample ranges first: the parts' bounds are kept in fractions of them.
    for (std::int32_t r = 0; r < Level.NodesDeep; ++r)
        for (std::int32_t c = 0; c < Level.NodesAcross; ++c) {
            std::uint16_t low = 65535, high = 0;
            for (std::int32_t k = 0; k < 4; ++k) {
                const std::int32_t cc = 2 * c + (k & 1), cr = 2 * r + (k >> 1);
                if (cc >= Finer.NodesAcross || cr >= Finer.NodesDeep) continue;
                const std::size_t j = Finer.Index(cc, cr);
                low = std::min(low, Finer.Low[j]);
                high = std::max(high, Finer.High[j]);
            }
            Level.Low[Level.Index(c, r)] = low;
            Level.High[Level.Index(c, r)] = high;
        }
    std::vector<float> cut(Level.Error.size(), 0.0f);
    QuadDeviations(Grid, Level);
    CutQuadRanges(Grid, Level, cut);
    for (std::int32_t r = 0; r < Level.NodesDeep; ++r)
        for (std::int32_t c = 0; c < Level.NodesAcross; ++c) {
            const std::size_t i = Level.Index(c, r);
            // Cut quads count as side quads too: they may lie along a joined side.
            Level.Error[i] = std::max(Level.Error[i], cut[i]);
        }
}

} // namespace

float LodLevel::PartBound(std::size_t Index, int Part) const
{
    return std::min(Error[Index], RangeValue(RangeOf(*this, Index),
                                             PartError[Index * PARTS + std::size_t(Part)]));
}

float LodLevel::JoinedSides(std::size_t Index, int Mask) const
{
    if (Joined.empty()) return 0;
    std::uint8_t units = 0;
    for (int slot = 0; slot < JOINED_SLOTS; ++slot)
        if (Mask >> (slot / PARTS_ACROSS) & 1)
            units = std::max(units, Joined[Index * JOINED_SLOTS + std::size_t(slot)]);
    return RangeValue(RangeOf(*this, Index), units);
}

float LodLevel::JoinedPart(std::size_t Index, int Mask, int Part) const
{
    const int across = Part % PARTS_ACROSS, deep = Part / PARTS_ACROSS;
    std::uint8_t units = 0;
    for (int side = 0; side < 4; ++side)
        if ((Mask & PartSides(across, deep)) >> side & 1)
            units = std::max(
                units, Joined[Index * JOINED_SLOTS +
                              std::size_t(JoinedSlot(side, across, deep))]);
    return RangeValue(RangeOf(*this, Index), units);
}

std::size_t LodTree::Bytes() const
{
    std::size_t bytes = sizeof *this + Levels.capacity() * sizeof(LodLevel);
    for (const LodLevel& level : Levels)
        bytes += level.Error.capacity() * 4 + level.Joined.capacity() +
                 level.Low.capacity() * 2 +
                 level.High.capacity() * 2 + level.PartError.capacity();
    return bytes;
}

bool BuildLodTree(const SampleGrid& Grid, LodTree& Tree)
{
    LodTree tree;
    tree.Width = Grid.Width;
    tree.Height = Grid.Height;
    for (std::int32_t step = 1;; step *= 2) {
        LodLevel level;
        level.Step = step;
        level.NodesAcross = CeilDiv(Grid.Width - 1, level.Span());
        level.NodesDeep = CeilDiv(Grid.Height - 1, level.Span());
        if (!TryAllocating("Terrain build: level-of-detail tree", sizeof level,
                           [&] { tree.Levels.push_back(std::move(level)); }))
            return false;
        if (!AllocateLevel(tree.Levels.back())) return false;
        if (tree.Levels.back().NodesAcross == 1 && tree.Levels.back().NodesDeep == 1) break;
    }
    for (std::size_t l = 0; l < tree.Levels.size(); ++l) {
        if (l == 0)
            FinestRanges(Grid, tree.Levels[0]);
        else if (!TryAllocating("Terrain build: level-of-detail tree",
                                tree.Levels[l].Error.size() * 8,
                                [&] { CoarserLevel(Grid, tree.Levels[l - 1], tree.Levels[l]); }))
            return false;
    }
    Tree = std::move(tree);
    return true;
}

void PatchVertexHalfSteps(int Vertex, std::int32_t& Across, std::int32_t& Deep)
{
    if (Vertex < PATCH_GRID_VERTICES) {
        Across = 2 * (Vertex % PATCH_SIDE);
        Deep = 2 * (Vertex / PATCH_SIDE);
        return;
    }
    const int side = (Vertex - PATCH_GRID_VERTICES) / PATCH_CELLS;
    const int k = 2 * ((Vertex - PATCH_GRID_VERTICES) % PATCH_CELLS) + 1;
    const int edge = 2 * PATCH_CELLS;
    switch (side) {
    case SIDE_FIRST_ROW:
        Across = k;
        Deep = 0;
        break;
    case SIDE_LAST_ROW:
        Across = k;
        Deep = edge;
        break;
    case SIDE_FIRST_COLUMN:
        Across = 0;
        Deep = k;
        break;
    default:
        Across = edge;
        Deep = k;
        break;
    }
}

namespace {

// A unit normal's component in [-1, 1] as a signed 16-bit one, rounded half away from zero
// like lround, but inline: the C runtime's lround is a call that cost as much as the rest of
// the vertex.
std::int16_t NormalComponent(double Unit)
{
    const double scaled = Unit * 32767;
    return std::int16_t(scaled >= 0 ? std::int32_t(scaled + 0.5) : -std::int32_t(0.5 - scaled));
}

} // namespace

void FillPatchVertices(const SampleGrid& Grid, const FieldPlacement& Place, const PatchKey& Key,
                       std::int32_t Step, PatchVertex* Out)
{
    const std::int32_t lastC = Grid.Width - 1, lastR = Grid.Height - 1;
    const std::int32_t c0 = Key.Column * PATCH_CELLS * Step, r0 = Key.Row * PATCH_CELLS * Step;
    const double halfW = 0.5 * lastC, halfH = 0.5 * lastR;
    const double slope = Place.HeightScale / Place.Spacing;
    for (int v = 0; v < PATCH_VERTICES; ++v) {
        std::int32_t i2 = 0, j2 = 0;
        PatchVertexHalfSteps(v, i2, j2);
        const std::int32_t c = PatchCoordinate(c0, Step, i2, lastC);
        const std::int32_t r = PatchCoordinate(r0, Step, j2, lastR);
        const std::int32_t cl = std::max(c - 1, 0), cr = std::min(c + 1, lastC);
        const std::int32_t rl = std::max(r - 1, 0), rr = std::min(r + 1, lastR);
        // Slopes of y along +x and along +z (rows run toward −z).
        const double dx = (double(Grid.At(cr, r)) - Grid.At(cl, r)) / (cr - cl) * slope;
        const double dz = -(double(Grid.At(c, rr)) - Grid.At(c, rl)) / (rr - rl) * slope;
        const double length = std::sqrt(dx * dx + 1 + dz * dz);
        PatchVertex& out = Out[v];
        out.X = float((c - halfW) * Place.Spacing);
        out.Y = float(Place.WorldHeight(Grid.At(c, r)));
        out.Z = float((halfH - r) * Place.Spacing);
        out.NX = NormalComponent(-dx / length);
        out.NY = NormalComponent(1 / length);
        out.NZ = NormalComponent(-dz / length);
        out.Unused = 0;
    }
}

namespace {

constexpr int PATCH_STRIPE = 8;

std::uint16_t GridVertex(int i, int j) { return std::uint16_t(j * PATCH_SIDE + i); }

// The midpoint between two neighbouring grid vertices on a joined side, or -1.
int SideMidpoint(int Mask, int i0, int j0, int i1, int j1)
{
    const int edge = PATCH_CELLS;
    auto midpoint = [](int side, int k) { return PATCH_GRID_VERTICES + side * PATCH_CELLS + k; };
    if (j0 == j1 && (j0 == 0 || j0 == edge) && std::abs(i0 - i1) == 1) {
        const int side = j0 == 0 ? SIDE_FIRST_ROW : SIDE_LAST_ROW;
        if (Mask & (1 << side)) return midpoint(side, std::min(i0, i1));
    }
    if (i0 == i1 && (i0 == 0 || i0 == edge) && std::abs(j0 - j1) == 1) {
        const int side = i0 == 0 ? SIDE_FIRST_COLUMN : SIDE_LAST_COLUMN;
        if (Mask & (1 << side)) return midpoint(side, std::min(j0, j1));
    }
    return -1;
}

void Emit(std::vector<std::uint16_t>& Out, int a, int b, int c)
{
    Out.push_back(std::uint16_t(a));
    Out.push_back(std::uint16_t(b));
    Out.push_back(std::uint16_t(c));
}

// One grid triangle, split at the midpoints of its joined sides. Two of a triangle's sides
// that take midpoints always share a corner.
void SplitTriangle(std::vector<std::uint16_t>& Out, int Mask, const int (&I)[3], const int (&J)[3])
{
    int mid[3];
    int splits = 0;
    for (int k = 0; k < 3; ++k) {
        mid[k] = SideMidpoint(Mask, I[k], J[k], I[(k + 1) % 3], J[(k + 1) % 3]);
        splits += mid[k] >= 0;
    }
    const int v[3] = {GridVertex(I[0], J[0]), GridVertex(I[1], J[1]), GridVertex(I[2], J[2])};
    if (splits == 0) return Emit(Out, v[0], v[1], v[2]);
    if (splits == 1) {
        const int k = mid[0] >= 0 ? 0 : mid[1] >= 0 ? 1 : 2;
        const int a = v[k], b = v[(k + 1) % 3], c = v[(k + 2) % 3];
        Emit(Out, a, mid[k], c);
        Emit(Out, mid[k], b, c);
        return;
    }
    // Sides k and k+1 split: corner P1 between them.
    const int k = mid[0] < 0 ? 1 : mid[1] < 0 ? 2 : 0;
    const int p0 = v[k], p1 = v[(k + 1) % 3], p2 = v[(k + 2) % 3];
    const int m1 = mid[k], m2 = mid[(k + 1) % 3];
    Emit(Out, m1, p1, m2);
    Emit(Out, p0, m1, m2);
    Emit(Out, p0, m2, p2);
}

} // namespace

int TriangleQuarter(std::uint16_t A, std::uint16_t B, std::uint16_t C)
{
    std::int32_t across = 0, deep = 0;
    for (const std::uint16_t v : {A, B, C}) {
        std::int32_t i = 0, j = 0;
        PatchVertexHalfSteps(v, i, j);
        across += i;
        deep += j;
    }
    // The centroid (a third of the sums, in half steps) lies inside the triangle's quad, so on
    // one side of the middle, PATCH_CELLS half steps in.
    return (across > 3 * PATCH_CELLS ? 1 : 0) + (deep > 3 * PATCH_CELLS ? 2 : 0);
}

std::vector<std::uint16_t> PatchTriangles(int Mask)
{
    std::vector<std::uint16_t> out;
    out.reserve(3 * (2 * PATCH_CELLS * PATCH_CELLS + 4 * PATCH_CELLS));
    // Narrow stripes of cells, so that a vertex is used again while the driver still has it.
    for (int stripe = 0; stripe < PATCH_CELLS; stripe += PATCH_STRIPE)
        for (int j = 0; j < PATCH_CELLS; ++j)
            for (int i = stripe; i < stripe + PATCH_STRIPE; ++i) {
                // Diagonal (i, j)–(i + 1, j + 1), as in the full-resolution surface.
                SplitTriangle(out, Mask, {i, i + 1, i + 1}, {j, j, j + 1});
                SplitTriangle(out, Mask, {i, i + 1, i}, {j, j + 1, j + 1});
            }
    return out;
}

void CountPatchTriangles(std::int32_t (&Counts)[JOIN_MASKS][QUARTER_SETS])
{
    for (int mask = 0; mask < JOIN_MASKS; ++mask) {
        std::int32_t inQuarter[4] = {};
        const std::vector<std::uint16_t> triangles = PatchTriangles(mask);
        for (std::size_t t = 0; t < triangles.size(); t += 3)
            ++inQuarter[TriangleQuarter(triangles[t], triangles[t + 1], triangles[t + 2])];
        for (int quarters = 0; quarters < QUARTER_SETS; ++quarters) {
            Counts[mask][quarters] = 0;
            for (int q = 0; q < 4; ++q)
                if (quarters >> q & 1) Counts[mask][quarters] += inQuarter[q];
        }
    }
}

// ---------------------------------------------------------------- views

PatchBox PatchBounds(const LodTree& Tree, const FieldPlacement& Place, const PatchKey& Key)
{
    const LodLevel& level = Tree.Levels[std::size_t(Key.Level)];
    const std::int32_t lastC = Tree.Width - 1, lastR = Tree.Height - 1;
    const std::int32_t c0 = Key.Column * level.Span(), r0 = Key.Row * level.Span();
    const std::int32_t c1 = PatchCoordinate(c0, level.Step, 2 * PATCH_CELLS, lastC);
    const std::int32_t r1 = PatchCoordinate(r0, level.Step, 2 * PATCH_CELLS, lastR);
    const std::size_t i = level.Index(Key.Column, Key.Row);
    PatchBox box;
    box.Min[0] = (c0 - 0.5 * lastC) * Place.Spacing;
    box.Max[0] = (c1 - 0.5 * lastC) * Place.Spacing;
    box.Min[1] = Place.WorldHeight(level.Low[i]);
    box.Max[1] = Place.WorldHeight(level.High[i]);
    box.Min[2] = (0.5 * lastR - r1) * Place.Spacing;
    box.Max[2] = (0.5 * lastR - r0) * Place.Spacing;
    return box;
}

namespace {

// The least value of a linear function (row coefficients a, b, c, d) over a box.
double LeastOver(const PatchBox& Box, double a, double b, double c, double d)
{
    return d + (a > 0 ? a * Box.Min[0] : a * Box.Max[0]) +
           (b > 0 ? b * Box.Min[1] : b * Box.Max[1]) + (c > 0 ? c * Box.Min[2] : c * Box.Max[2]);
}

double LargestOver(const PatchBox& Box, double a, double b, double c, double d)
{
    return -LeastOver(Box, -a, -b, -c, -d);
}

} // namespace

double ProjectedError(const ViewClip& View, const PatchBox& Box, double Error)
{
    if (Error <= 0) return 0;
    const double* m = View.Clip;
    // Only the part of the box inside the view matters, where w ≥ |x| and w ≥ |y|: the least w
    // there is at least the least of each over the box.
    const auto leastMagnitude = [&](int k) {
        const double low = LeastOver(Box, m[k], m[k + 4], m[k + 8], m[k + 12]);
        const double high = LargestOver(Box, m[k], m[k + 4], m[k + 8], m[k + 12]);
        return low > 0 ? low : high < 0 ? -high : 0.0;
    };
    const double nearest =
        std::max({LeastOver(Box, m[3], m[7], m[11], m[15]), leastMagnitude(0), leastMagnitude(1)});
    if (!(nearest > 0)) return std::numeric_limits<double>::infinity();
    // A vertical step e moves x/w by e × (dx/dy − x/w × dw/dy) / w. Over the part of the box in
    // view, x/w lies between the least x over the least w and the largest x over the least w
    // (and within ±1); the move is largest at one end of that range. Likewise y/w. Half the
    // viewport maps one unit of x/w or y/w to pixels.
    const auto largestMove = [&](int k) {
        const double least = LeastOver(Box, m[k], m[k + 4], m[k + 8], m[k + 12]);
        const double largest = LargestOver(Box, m[k], m[k + 4], m[k + 8], m[k + 12]);
        const double low = least < 0 ? std::max(-1.0, least / nearest) : 0.0;
        const double high = largest > 0 ? std::min(1.0, largest / nearest) : 0.0;
        return std::max(std::fabs(m[k + 4] - low * m[7]), std::fabs(m[k + 4] - high * m[7]));
    };
    const double across = 0.5 * View.ViewportWidth * largestMove(0);
    const double up = 0.5 * View.ViewportHeight * largestMove(1);
    return Error * std::sqrt(across * across + up * up) / nearest;
}

double PatchScreenError(const LodTree& Tree, const FieldPlacement& Place, const ViewClip& View,
                        const PatchKey& Key, int Mask, double StopAbove)
{
    if (Key.Level == 0) return 0;
    const LodLevel& level = Tree.Levels[std::size_t(Key.Level)];
    const std::size_t i = level.Index(Key.Column, Key.Row);
    const std::int32_t lastC = Tree.Width - 1, lastR = Tree.Height - 1, side = 2 * level.Step;
    const std::int32_t c0 = Key.Column * level.Span(), r0 = Key.Row * level.Span();
    // A part's sample range: the patch two levels finer on it (for the level above the finest,
    // the finest patch that holds it).
    const LodLevel& ranges = Tree.Levels[std::size_t(std::max(Key.Level - 2, 0))];
    const int shift = Key.Level >= 2 ? 0 : 1;
    const double halfW = 0.5 * lastC, halfH = 0.5 * lastR;
    double worst = 0;
    for (int p = 0; p < PARTS; ++p) {
        const int pc = p % PARTS_ACROSS, pr = p / PARTS_ACROSS;
        const std::int32_t pc0 = c0 + pc * side, pr0 = r0 + pr * side;
        if (pc0 >= lastC || pr0 >= lastR) continue; // folded onto the border: no area
        // The midpoints of joined sides move only the quads along them, in the outer parts.
        const float error = std::max(level.PartBound(i, p), level.JoinedPart(i, Mask, p));
        if (!(error > 0)) continue;
        const std::size_t r =
            ranges.Index((4 * Key.Column + pc) >> shift, (4 * Key.Row + pr) >> shift);
        PatchBox box;
        box.Min[0] = (pc0 - halfW) * Place.Spacing;
        box.Max[0] = (std::min(pc0 + side, lastC) - halfW) * Place.Spacing;
        box.Min[1] = Place.WorldHeight(ranges.Low[r]);
        box.Max[1] = Place.WorldHeight(ranges.High[r]);
        box.Min[2] = (halfH - std::min(pr0 + side, lastR)) * Place.Spacing;
        box.Max[2] = (halfH - pr0) * Place.Spacing;
        worst = std::max(worst, ProjectedError(View, box, double(error) * Place.HeightScale));
        if (worst > StopAbove) break;
    }
    return worst;
}

bool BoxInView(const ViewClip& View, const PatchBox& Box)
{
    const double* m = View.Clip;
    // Points at w ≤ 0 are behind the eye or at infinity: clipping removes them all.
    if (!(LargestOver(Box, m[3], m[7], m[11], m[15]) > 0)) return false;
    for (int k = 0; k < 3; ++k)
        for (double sign : {1.0, -1.0}) {
            // Inside where w + sign × row k ≥ 0 (a NaN counts as outside).
            const double a = m[3] + sign * m[k], b = m[7] + sign * m[k + 4];
            const double c = m[11] + sign * m[k + 8], d = m[15] + sign * m[k + 12];
            if (!(LargestOver(Box, a, b, c, d) >= 0)) return false;
        }
    return true;
}

const char* ViewCannotShow(const ViewClip& View)
{
    for (const double entry : View.Clip)
        if (!std::isfinite(entry)) return "the projection or modelview matrix is not finite";
    if (!(View.ViewportWidth > 0 && View.ViewportHeight > 0)) return "the viewport is empty";
    // The screen position is (x/w, y/w): unless the x, y and w rows are independent, every point
    // lands on one line (or point) and no triangle covers a pixel.
    const double* m = View.Clip;
    const int columns[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
    for (const auto& c : columns) {
        const auto at = [&](int row, int k) { return m[4 * c[k] + row]; };
        const double minor = at(0, 0) * (at(1, 1) * at(3, 2) - at(3, 1) * at(1, 2)) -
                             at(0, 1) * (at(1, 0) * at(3, 2) - at(3, 0) * at(1, 2)) +
                             at(0, 2) * (at(1, 0) * at(3, 1) - at(3, 0) * at(1, 1));
        if (minor != 0) return nullptr;
    }
    return "the view flattens everything onto a line or a point";
}

void ScaleClipToUnit(ViewClip& View)
{
    double largest = 0;
    for (const double entry : View.Clip) largest = std::max(largest, std::fabs(entry));
    if (!(largest > 0) || !std::isfinite(largest)) return;
    int exponent = 0;
    std::frexp(largest, &exponent);
    for (double& entry : View.Clip) entry = std::ldexp(entry, -exponent);
}

bool PatchSelector::Prepare(const LodTree& Tree)
{
    std::size_t patches = 0;
    for (const LodLevel& level : Tree.Levels) patches += level.Error.size();
    return TryAllocating("Terrain build: view flags", patches, [&] {
        Flags_.resize(Tree.Levels.size());
        for (std::size_t l = 0; l < Tree.Levels.size(); ++l)
            Flags_[l].assign(Tree.Levels[l].Error.size(), 0);
        PatchCount_ = patches;
        Visited_.clear();
        ClearEveryFlag_ = false;
        Pending_.reserve(1024);
    });
}

std::size_t PatchSelector::Bytes() const
{
    std::size_t bytes =
        Pending_.capacity() * sizeof(PatchKey) + Visited_.capacity() * sizeof(Visited_[0]);
    for (const auto& level : Flags_) bytes += level.capacity();
    return bytes;
}

bool PatchSelector::Exists(const PatchKey& Key) const
{
    if (Key.Level < 0 || std::size_t(Key.Level) >= Tree_->Levels.size()) return false;
    const LodLevel& level = Tree_->Levels[std::size_t(Key.Level)];
    return Key.Column >= 0 && Key.Row >= 0 && Key.Column < level.NodesAcross &&
           Key.Row < level.NodesDeep;
}

std::size_t PatchSelector::FlagIndex(const PatchKey& Key) const
{
    return Tree_->Levels[std::size_t(Key.Level)].Index(Key.Column, Key.Row);
}

std::uint8_t& PatchSelector::Flags(const PatchKey& Key)
{
    return Flags_[std::size_t(Key.Level)][FlagIndex(Key)];
}

std::uint8_t PatchSelector::FlagsOf(const PatchKey& Key) const
{
    return Flags_[std::size_t(Key.Level)][FlagIndex(Key)];
}

namespace {

PatchKey ParentOf(const PatchKey& Key) { return {Key.Level + 1, Key.Column / 2, Key.Row / 2}; }

} // namespace

// A patch is part of this frame's tree when its parent was refined (the root always is).
bool PatchSelector::Present(const PatchKey& Key) const
{
    if (std::size_t(Key.Level) + 1 == Tree_->Levels.size()) return true;
    return (FlagsOf(ParentOf(Key)) & REFINED) != 0;
}

void PatchSelector::Visit(const PatchKey& Key)
{
    if (Visited_.size() < PatchCount_ / 16)
        Visited_.push_back({Key.Level, std::uint32_t(FlagIndex(Key))});
    else
        ClearEveryFlag_ = true;
    std::uint8_t& flags = Flags(Key);
    flags = SEEN;
    if (!BoxInView(View_, PatchBounds(*Tree_, Place_, Key))) return;
    flags |= VISIBLE;
    // Joined sides are checked once the neighbours are known (JoinsWithinBound).
    if (Key.Level == 0 || !Exceeds(Key, 0)) {
        Pending_.push_back(Key);
        return;
    }
    Refine(Key);
}

bool PatchSelector::Exceeds(const PatchKey& Key, int Mask) const
{
    // The whole patch at its nearest point first: when that is within the bound, so is every
    // part (a smaller box, a smaller bound), and most patches are settled here.
    const LodLevel& level = Tree_->Levels[std::size_t(Key.Level)];
    const std::size_t i = level.Index(Key.Column, Key.Row);
    const double whole = double(level.JoinedError(i, Mask));
    const PatchBox box = PatchBounds(*Tree_, Place_, Key);
    if (!(ProjectedError(View_, box, whole * Place_.HeightScale) > MaxError_)) return false;
    return PatchScreenError(*Tree_, Place_, View_, Key, Mask, MaxError_) > MaxError_;
}

void PatchSelector::Refine(const PatchKey& Key)
{
    Flags(Key) |= REFINED;
    for (int k = 0; k < 4; ++k) {
        const PatchKey child = {Key.Level - 1, 2 * Key.Column + (k & 1), 2 * Key.Row + (k >> 1)};
        if (Exists(child)) Visit(child);
    }
}

// Refines the drawn patches whose joined sides would take them past the tolerance; true when
// it refined any.
bool PatchSelector::JoinsWithinBound(std::vector<DrawnPatch>& Drawn)
{
    Drawn.clear();
    Collect({std::int32_t(Tree_->Levels.size()) - 1, 0, 0}, Drawn);
    bool refined = false;
    for (const DrawnPatch& patch : Drawn) {
        if (patch.Mask == 0 || patch.Key.Level == 0) continue;
        if (!Exceeds(patch.Key, patch.Mask)) continue;
        Refine(patch.Key);
        refined = true;
    }
    return refined;
}

// Makes sure no visible patch beside Leaf is more than one level coarser.
void PatchSelector::Balance(const PatchKey& Leaf)
{
    const int dc[4] = {0, 0, -1, 1}, dr[4] = {-1, 1, 0, 0};
    for (int side = 0; side < 4; ++side) {
        PatchKey around = {Leaf.Level, Leaf.Column + dc[side], Leaf.Row + dr[side]};
        if (!Exists(around)) continue;
        while (!Present(around)) around = ParentOf(around);
        if (around.Level <= Leaf.Level + 1) continue;
        std::uint8_t& flags = Flags(around);
        if (!(flags & VISIBLE) || (flags & REFINED)) continue;
        Refine(around);
        Pending_.push_back(Leaf); // the new patches may still be too coarse
    }
}

void PatchSelector::Collect(const PatchKey& Key, std::vector<DrawnPatch>& Drawn) const
{
    const std::uint8_t flags = FlagsOf(Key);
    if (!(flags & VISIBLE)) return;
    if (flags & REFINED) {
        for (int k = 0; k < 4; ++k) {
            const PatchKey child = {Key.Level - 1, 2 * Key.Column + (k & 1),
                                    2 * Key.Row + (k >> 1)};
            if (Exists(child)) Collect(child, Drawn);
        }
        return;
    }
    const int dc[4] = {0, 0, -1, 1}, dr[4] = {-1, 1, 0, 0};
    DrawnPatch patch;
    patch.Key = Key;
    for (int side = 0; side < 4; ++side) {
        const PatchKey around = {Key.Level, Key.Column + dc[side], Key.Row + dr[side]};
        if (Exists(around) && Present(around) && (FlagsOf(around) & REFINED))
            patch.Mask |= 1 << side;
    }
    Drawn.push_back(patch);
}

void PatchSelector::Select(const LodTree& Tree, const FieldPlacement& Place, const ViewClip& View,
                           double MaxPixelError, std::vector<DrawnPatch>& Drawn)
{
    Tree_ = &Tree;
    Place_ = Place;
    View_ = View;
    MaxError_ = MaxPixelError;
    Drawn.clear();
    // Only visited patches have flags set: clearing those is far less than every patch's.
    if (ClearEveryFlag_)
        for (auto& level : Flags_) std::fill(level.begin(), level.end(), std::uint8_t(0));
    else
        for (const FlagAt& visited : Visited_) Flags_[std::size_t(visited.Level)][visited.Index] = 0;
    Visited_.clear();
    ClearEveryFlag_ = false;
    Pending_.clear();
    if (ViewCannotShow(View) != nullptr) return;
    const PatchKey root = {std::int32_t(Tree.Levels.size()) - 1, 0, 0};
    Visit(root);
    do {
        while (!Pending_.empty()) {
            const PatchKey leaf = Pending_.back();
            Pending_.pop_back();
            const std::uint8_t flags = FlagsOf(leaf);
            if ((flags & VISIBLE) && !(flags & REFINED)) Balance(leaf);
        }
    } while (JoinsWithinBound(Drawn));
}

} // namespace TVK_Terrain
