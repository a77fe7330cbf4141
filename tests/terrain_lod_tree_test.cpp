// The terrain's level-of-detail structure and queries, without a window: the patch triangles
// and their joins, the error bounds against the surfaces they bound, the vertices, the choice
// of patches for a view, and the height and ray queries against brute force.
#include "terrain_lod_budget.h"
#include "terrain_lod_joins.h"
#include "terrain_lod_occlusion.h"
#include "terrain_lod_tree.h"
#include "support/terrain_fields.h"
#include "tarvik/tvk_terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <utility>

using namespace TVK_Terrain;
using TestSupport::BruteSurface;
using TestSupport::CaseNumbers;
using TestSupport::MultiplyMatrices;
using TestSupport::RoughField;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// Wraps the field in a SampleGrid built from the samples' data pointer and the two sizes, so the
// field must outlive every grid taken from it; the loops below keep each field alive for as long
// as its grid is used.
SampleGrid GridOf(const THeightField& Field)
{
    return {Field.Samples.data(), Field.Width, Field.Height};
}

// ---------------------------------------------------------------- patch triangles

TEST(PatchTriangles, EveryTriangleLiesInTheQuarterItIsCountedIn)
{
    // Each mask sets one bit per side whose midpoints the patch joins, by side constant; the
    // edge-length check in the next test reads the bits the same way.
    for (int mask = 0; mask < JOIN_MASKS; ++mask) {
        SCOPED_TRACE(mask);
        const std::vector<std::uint16_t> indices = PatchTriangles(mask);
        int perQuarter[4] = {};
        for (std::size_t t = 0; t < indices.size(); t += 3) {
            // TriangleQuarter must place every triangle, split ones included, in one of the four
            // quarters.
            const int quarter = TriangleQuarter(indices[t], indices[t + 1], indices[t + 2]);
            ASSERT_GE(quarter, 0);
            ASSERT_LT(quarter, 4);
            ++perQuarter[quarter];
            // Quarter q spans half steps [0, PATCH_CELLS] or [PATCH_CELLS, 2 × PATCH_CELLS]
            // each way, by its bits.
            for (int k = 0; k < 3; ++k) {
                std::int32_t x = 0, y = 0;
                PatchVertexHalfSteps(indices[t + k], x, y);
                // A vertex of a quarter with bit 0 clear may reach x = PATCH_CELLS, the shared
                // middle line, but no further. One with bit 0 set must have x ≥ PATCH_CELLS. Bit 1
                // works the same way for y.
                EXPECT_EQ(x >= PATCH_CELLS, (quarter & 1) != 0 || x == PATCH_CELLS);
                EXPECT_EQ(y >= PATCH_CELLS, (quarter & 2) != 0 || y == PATCH_CELLS);
            }
        }
        // The quads of each quarter, two triangles each, and the joined sides' extra ones.
        for (const int count : perQuarter) EXPECT_GE(count, PATCH_CELLS * PATCH_CELLS / 2);
    }
}

TEST(PatchTriangles, EveryMaskTilesThePatchWithoutFoldsOrOpenEdges)
{
    for (int mask = 0; mask < JOIN_MASKS; ++mask) {
        SCOPED_TRACE(mask);
        const std::vector<std::uint16_t> indices = PatchTriangles(mask);
        // A list that is not a whole number of triples would leave a dangling index.
        ASSERT_EQ(indices.size() % 3, 0u);
        double area = 0;
        std::map<std::pair<int, int>, int> directed;
        for (std::size_t t = 0; t < indices.size(); t += 3) {
            std::int32_t x[3], y[3];
            for (int k = 0; k < 3; ++k) {
                // Every index must name one of the patch's vertices, grid or midpoint.
                ASSERT_LT(indices[t + k], PATCH_VERTICES);
                PatchVertexHalfSteps(indices[t + k], x[k], y[k]);
            }
            // Twice the signed area in half steps. It is positive only for counter-clockwise
            // triangles, so zero flags an empty triangle and a negative value a reversed one.
            const double twice =
                double(x[1] - x[0]) * (y[2] - y[0]) - double(x[2] - x[0]) * (y[1] - y[0]);
            EXPECT_GT(twice, 0) << "triangle " << t / 3 << " is folded or empty";
            area += twice / 2;
            // Counting directed edges: two triangles wound the same way that overlap along a side
            // would use that side twice in one direction.
            for (int k = 0; k < 3; ++k) ++directed[{indices[t + k], indices[t + (k + 1) % 3]}];
        }
        // Half-step coordinates are small integers, so these sums are exact and equality is safe.
        // With every area positive and every directed side used once, a total equal to the whole
        // (2 × PATCH_CELLS)² square leaves no gap and no overlap.
        EXPECT_EQ(area, double(2 * PATCH_CELLS) * (2 * PATCH_CELLS));
        // Inside, every side is used once each way; on the border once, by half steps exactly
        // on the joined sides.
        for (const auto& [edge, uses] : directed) {
            EXPECT_EQ(uses, 1);
            // A side also used in reverse is shared by two triangles inside the patch and needs no
            // border check.
            if (directed.count({edge.second, edge.first})) continue;
            std::int32_t x0, y0, x1, y1;
            PatchVertexHalfSteps(edge.first, x0, y0);
            PatchVertexHalfSteps(edge.second, x1, y1);
            const int last = 2 * PATCH_CELLS;
            // The side stays −1 unless both ends lie on the same border line, which the assert
            // below turns into an open inner edge.
            int side = -1;
            if (y0 == 0 && y1 == 0) side = SIDE_FIRST_ROW;
            if (y0 == last && y1 == last) side = SIDE_LAST_ROW;
            if (x0 == 0 && x1 == 0) side = SIDE_FIRST_COLUMN;
            if (x0 == last && x1 == last) side = SIDE_LAST_COLUMN;
            ASSERT_GE(side, 0) << "an open edge inside the patch";
            // Edges on a joined side run from a grid vertex to a midpoint, one half step long. On
            // an unjoined side they span a whole cell, two half steps; for example (0, 0) to (2,
            // 0) on an unjoined first row.
            const int length = std::abs(x1 - x0) + std::abs(y1 - y0);
            EXPECT_EQ(length, (mask >> side & 1) ? 1 : 2);
        }
    }
}

// ---------------------------------------------------------------- error bounds

// The full-resolution surface at fractional sample position (c, r).
double FullAt(const SampleGrid& Grid, double c, double r)
{
    // Clamping to Width − 2 lets c on the last column reuse the last cell with u = 1 instead of
    // reading past the edge. For example, Width 33 and c = 32 give ci = 31 and u = 1.
    const std::int32_t ci = std::min(std::int32_t(c), Grid.Width - 2);
    const std::int32_t ri = std::min(std::int32_t(r), Grid.Height - 2);
    const double u = c - ci, v = r - ri;
    const double h00 = Grid.At(ci, ri), h10 = Grid.At(ci + 1, ri), h01 = Grid.At(ci, ri + 1),
                 h11 = Grid.At(ci + 1, ri + 1);
    // Each cell is split along its diagonal from (ci, ri) to (ci + 1, ri + 1). When u ≥ v the
    // point lies in the triangle h00, h10, h11, otherwise in h00, h01, h11. For example, u = 0.5
    // and v = 0.25 give h00 + 0.5 (h10 − h00) + 0.25 (h11 − h10).
    return u >= v ? h00 + u * (h10 - h00) + v * (h11 - h10)
                  : h00 + v * (h01 - h00) + u * (h11 - h01);
}

// The largest |patch surface − full surface| over a quarter-sample lattice, and over samples,
// over the whole patch or over one of its parts (squares of two quads a side).
double PatchDeviation(const SampleGrid& Grid, const LodTree& Tree, const PatchKey& Key,
                      const std::vector<std::uint16_t>& Indices, int Part = -1)
{
    // The patch's first sample column and row are its column and row times the level's span.
    const LodLevel& level = Tree.Levels[std::size_t(Key.Level)];
    const std::int32_t c0 = Key.Column * level.Span(), r0 = Key.Row * level.Span();
    double worst = 0;
    for (std::size_t t = 0; t < Indices.size(); t += 3) {
        if (Part >= 0) {
            // The centroid, in half steps, lies inside the triangle's quad: four half steps to
            // a part.
            std::int32_t across = 0, deep = 0;
            for (int k = 0; k < 3; ++k) {
                std::int32_t i2, j2;
                PatchVertexHalfSteps(Indices[t + k], i2, j2);
                across += i2;
                deep += j2;
            }
            // The sum of three half-step coordinates divided by 12 is the centroid in half steps
            // (÷ 3) divided by a part's four half steps (÷ 4). For example, a sum of 27 gives
            // centroid 9 and part column 2. The row index is scaled by PARTS_ACROSS to form the
            // part number.
            if (across / 12 + deep / 12 * PARTS_ACROSS != Part) continue;
        }
        double c[3], r[3], h[3];
        for (int k = 0; k < 3; ++k) {
            std::int32_t i2, j2;
            PatchVertexHalfSteps(Indices[t + k], i2, j2);
            // PatchCoordinate turns the half-step index into a sample column, given the first
            // sample, the level's step and the last sample index.
            const std::int32_t cc = PatchCoordinate(c0, level.Step, i2, Grid.Width - 1);
            const std::int32_t rr = PatchCoordinate(r0, level.Step, j2, Grid.Height - 1);
            c[k] = cc;
            r[k] = rr;
            h[k] = Grid.At(cc, rr);
        }
        // Twice the triangle's signed area in samples. It is zero where vertices past the field's
        // last sample have collapsed onto one another.
        const double det = (c[1] - c[0]) * (r[2] - r[0]) - (c[2] - c[0]) * (r[1] - r[0]);
        if (det == 0) continue; // folded onto the border
        const double quarter = 0.25;
        // The scan covers the triangle's bounding box on a quarter-sample lattice that starts at a
        // whole sample. A quarter is exact in binary, so the lattice points add up without drift.
        for (double pc = std::floor(*std::min_element(c, c + 3)); pc <= *std::max_element(c, c + 3);
             pc += quarter)
            for (double pr = std::floor(*std::min_element(r, r + 3));
                 pr <= *std::max_element(r, r + 3); pr += quarter) {
                // Cramer's rule gives barycentric weights: u for vertex 1 and v for vertex 2. The
                // 1e-12 slack keeps lattice points that lie exactly on an edge.
                const double u = ((pc - c[0]) * (r[2] - r[0]) - (c[2] - c[0]) * (pr - r[0])) / det;
                const double v = ((c[1] - c[0]) * (pr - r[0]) - (pc - c[0]) * (r[1] - r[0])) / det;
                if (u < -1e-12 || v < -1e-12 || u + v > 1 + 1e-12) continue;
                // The height the drawn triangle shows at the lattice point, set against the
                // full-resolution surface there.
                const double drawn = h[0] + u * (h[1] - h[0]) + v * (h[2] - h[0]);
                worst = std::max(worst, std::fabs(drawn - FullAt(Grid, pc, pr)));
            }
    }
    return worst;
}

// The largest gap a midpoint on one of the sides in Mask opens against the straight side
// between its two neighbours, in height steps.
double LargestMidpointGap(const SampleGrid& Grid, const LodTree& Tree, const PatchKey& Key,
                          int Mask)
{
    const LodLevel& level = Tree.Levels[std::size_t(Key.Level)];
    const std::int32_t c0 = Key.Column * level.Span(), r0 = Key.Row * level.Span();
    const auto at = [&](std::int32_t i2, std::int32_t j2, double& c, double& r) {
        c = PatchCoordinate(c0, level.Step, i2, Grid.Width - 1);
        r = PatchCoordinate(r0, level.Step, j2, Grid.Height - 1);
        return double(Grid.At(std::int32_t(c), std::int32_t(r)));
    };
    double gap = 0;
    // Vertices from PATCH_GRID_VERTICES up are the side midpoints, PATCH_CELLS to a side in
    // side-constant order. For example, PATCH_GRID_VERTICES + PATCH_CELLS + 2 lies on side 1.
    for (int v = PATCH_GRID_VERTICES; v < PATCH_VERTICES; ++v) {
        const int side = (v - PATCH_GRID_VERTICES) / PATCH_CELLS;
        if (!(Mask >> side & 1)) continue;
        std::int32_t i2, j2;
        PatchVertexHalfSteps(v, i2, j2);
        const bool alongRow = side == SIDE_FIRST_ROW || side == SIDE_LAST_ROW;
        double cm, rm, ca, ra, cb, rb;
        const double hm = at(i2, j2, cm, rm);
        // The midpoint's two neighbours lie one half step before and after it along its own side.
        const double ha = alongRow ? at(i2 - 1, j2, ca, ra) : at(i2, j2 - 1, ca, ra);
        const double hb = alongRow ? at(i2 + 1, j2, cb, rb) : at(i2, j2 + 1, cb, rb);
        const double length = alongRow ? cb - ca : rb - ra;
        // Past the field's edge both neighbours can clamp to the same sample; there is then no
        // straight side to compare with, and the division below would be by zero.
        if (length == 0) continue;
        const double t = (alongRow ? cm - ca : rm - ra) / length;
        // The gap is the midpoint's height against the straight line between its neighbours at the
        // midpoint's fraction t along them.
        gap = std::max(gap, std::fabs(hm - (ha + (hb - ha) * t)));
    }
    return gap;
}

// For each field, level and patch: the plain surface stays within Error, each joined surface
// within JoinedError, each part within its own bound, and the sample range brackets every sample.
TEST(LodTree, BoundsHoldForEveryPatchWithAndWithoutJoins)
{
    // Sides of 2^n + 1 and others, so patches past the last sample fold onto the border.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{2, 2},     {33, 33}, {34, 17}, {70, 45},
                                                           {129, 129}, {100, 3}, {97, 161}};
    std::vector<THeightField> fields;
    // The seed is w × 7 + h so each size gets its own field; for example, 33 × 33 uses seed 264.
    for (const auto& [w, h] : sizes) fields.push_back(RoughField(w, h, std::uint32_t(w * 7 + h)));
    // Rough fractal terrain, square and not.
    fields.push_back(TestSupport::FractalField(129, 129, 3));
    fields.push_back(TestSupport::FractalField(97, 161, 4));
    // Flat, with a rise beside a dip on a patch side: the dip's midpoint pulls the joined
    // surface down where the unjoined one already misses the rise, so both errors add up.
    THeightField riseBesideDip;
    riseBesideDip.Width = riseBesideDip.Height = 129;
    riseBesideDip.Samples.assign(129 * 129, 30000);
    riseBesideDip.Samples[1 * 129 + 2] = 31000; // (2, 1)
    riseBesideDip.Samples[0 * 129 + 2] = 29000; // (2, 0), a midpoint of the level-2 patch's side
    fields.push_back(riseBesideDip);
    // Mask 0 joins no side: every border edge spans a whole cell.
    const std::vector<std::uint16_t> plain = PatchTriangles(0);
    // Each side joined alone, and all four.
    const int masks[] = {1, 2, 4, 8, 15};
    std::vector<std::vector<std::uint16_t>> joined;
    for (const int mask : masks) joined.push_back(PatchTriangles(mask));
    for (const THeightField& field : fields) {
        const std::int32_t w = field.Width, h = field.Height;
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const SampleGrid grid = GridOf(field);
        LodTree tree;
        ASSERT_TRUE(BuildLodTree(grid, tree));
        ASSERT_FALSE(tree.Levels.empty());
        // The coarsest level is a single patch covering the whole field.
        EXPECT_EQ(tree.Levels.back().NodesAcross, 1);
        EXPECT_EQ(tree.Levels.back().NodesDeep, 1);
        for (std::size_t l = 0; l < tree.Levels.size(); ++l) {
            const LodLevel& level = tree.Levels[l];
            for (std::int32_t row = 0; row < level.NodesDeep; ++row)
                for (std::int32_t col = 0; col < level.NodesAcross; ++col) {
                    SCOPED_TRACE(testing::Message()
                                 << "level " << l << " patch " << col << ", " << row);
                    const PatchKey key = {std::int32_t(l), col, row};
                    const std::size_t i = level.Index(col, row);
                    const double bound = level.Error[i];
                    // Only a small slack is allowed over the stored bound, so the bound must cover
                    // every quarter-sample point, not just the samples.
                    EXPECT_LE(PatchDeviation(grid, tree, key, plain), bound + 1e-3);
                    for (std::size_t m = 0; m < joined.size(); ++m) {
                        SCOPED_TRACE(testing::Message() << "sides joined " << masks[m]);
                        const double withJoins = level.JoinedError(i, masks[m]);
                        EXPECT_LE(PatchDeviation(grid, tree, key, joined[m]), withJoins + 1e-3);
                        // No looser than the bound and the largest gap a midpoint opens, but for
                        // the rounding to 255ths of the sample range.
                        const double step = (double(level.High[i]) - level.Low[i]) / 255;
                        EXPECT_LE(withJoins, bound +
                                                 LargestMidpointGap(grid, tree, key, masks[m]) +
                                                 step + 0.03);
                    }
                    // Each part within its own bound; along joined sides, with the midpoints.
                    for (int part = 0; l > 0 && part < PARTS; ++part) {
                        const double own = level.PartBound(i, part);
                        EXPECT_LE(own, bound);
                        EXPECT_LE(PatchDeviation(grid, tree, key, plain, part), own + 1e-3)
                            << "part " << part;
                        for (std::size_t m = 0; m < joined.size(); ++m) {
                            // JoinedPart is the part's bound along its joined sides. The deviation
                            // is checked against the larger of it and the part's own bound.
                            const double sides = level.JoinedPart(i, masks[m], part);
                            EXPECT_LE(PatchDeviation(grid, tree, key, joined[m], part),
                                      std::max(own, sides) + 1e-3)
                                << "part " << part << " sides joined " << masks[m];
                        }
                    }
                    // The sample range covers the patch.
                    const std::int32_t c0 = col * level.Span(), r0 = row * level.Span();
                    // Clamping to h − 1 and w − 1 limits patches that run past the field to the
                    // samples that exist.
                    for (std::int32_t r = r0; r <= std::min(r0 + level.Span(), h - 1); ++r)
                        for (std::int32_t c = c0; c <= std::min(c0 + level.Span(), w - 1); ++c) {
                            ASSERT_GE(grid.At(c, r), level.Low[i]);
                            ASSERT_LE(grid.At(c, r), level.High[i]);
                        }
                }
        }
    }
}

// A quad's triangle split at the midpoints of joined sides is bounded exactly: the bound is the
// largest difference over a quarter-sample lattice across the pieces the index lists draw there,
// once a side and, where two sides cut one triangle, both.
TEST(LodTree, JoinedQuadErrorIsTheLargestDifferenceOverTheSplitTriangle)
{
    const THeightField field = TestSupport::FractalField(129, 129, 8);
    const SampleGrid grid = GridOf(field);
    LodTree tree;
    ASSERT_TRUE(BuildLodTree(grid, tree));
    // Each side alone, then two pairs of sides that meet at a corner. The pairs make the corner
    // quads carry two split sides in one triangle.
    const int masks[] = {1 << SIDE_FIRST_ROW, 1 << SIDE_LAST_ROW, 1 << SIDE_FIRST_COLUMN,
                         1 << SIDE_LAST_COLUMN, 1 << SIDE_FIRST_ROW | 1 << SIDE_LAST_COLUMN,
                         1 << SIDE_LAST_ROW | 1 << SIDE_FIRST_COLUMN};
    // Levels 1 to 3 at patch (1, 1), a patch with neighbours on every side in a 129-sample field.
    for (std::int32_t l = 1; l <= 3; ++l) {
        const LodLevel& level = tree.Levels[std::size_t(l)];
        const PatchKey key = {l, 1, 1};
        const std::int32_t c0 = key.Column * level.Span(), r0 = key.Row * level.Span();
        for (const int mask : masks) {
            const std::vector<std::uint16_t> all = PatchTriangles(mask);
            for (std::int32_t qj = 0; qj < PATCH_CELLS; ++qj)
                for (std::int32_t qi = 0; qi < PATCH_CELLS; ++qi) {
                    // The pieces in this quad: triangles with a midpoint, centroid in the quad.
                    std::vector<std::uint16_t> pieces;
                    for (std::size_t t = 0; t < all.size(); t += 3) {
                        std::int32_t across = 0, deep = 0;
                        bool split = false;
                        for (int k = 0; k < 3; ++k) {
                            std::int32_t i2, j2;
                            PatchVertexHalfSteps(all[t + k], i2, j2);
                            across += i2;
                            deep += j2;
                            // Midpoint vertices have indices from PATCH_GRID_VERTICES up, so any
                            // such index marks a triangle split at a joined side.
                            split |= all[t + k] >= PATCH_GRID_VERTICES;
                        }
                        // The sum divided by 6 is the centroid in half steps (÷ 3) divided by a
                        // quad's two half steps (÷ 2). For example, a sum of 15 gives centroid 5
                        // and quad 2.
                        if (split && across / 6 == qi && deep / 6 == qj)
                            pieces.insert(pieces.end(), all.begin() + std::ptrdiff_t(t),
                                          all.begin() + std::ptrdiff_t(t + 3));
                    }
                    // These are the joined sides this quad lies on: only quads in the first or
                    // last row or column can touch one.
                    int sides = 0;
                    if (qj == 0) sides |= mask & 1 << SIDE_FIRST_ROW;
                    if (qj == PATCH_CELLS - 1) sides |= mask & 1 << SIDE_LAST_ROW;
                    if (qi == 0) sides |= mask & 1 << SIDE_FIRST_COLUMN;
                    if (qi == PATCH_CELLS - 1) sides |= mask & 1 << SIDE_LAST_COLUMN;
                    SCOPED_TRACE(testing::Message() << "level " << l << " sides " << mask
                                                    << " quad " << qi << ", " << qj);
                    // Split triangles must appear exactly in the quads that lie on a joined side,
                    // and nowhere else.
                    ASSERT_EQ(pieces.empty(), sides == 0);
                    if (sides == 0) continue;
                    const double exact = PatchDeviation(grid, tree, key, pieces);
                    // The quad's first sample is the patch origin plus qi and qj whole steps. The
                    // 1e-9 tolerance demands that JoinedQuadError measure the same lattice as
                    // PatchDeviation, not just bound it.
                    EXPECT_NEAR(JoinedQuadError(grid, c0 + qi * level.Step, r0 + qj * level.Step,
                                                level.Step, sides),
                                exact, 1e-9);
                }
        }
    }
}

// A bound may not be loose either: the whole patch's Error must be within 0.02 of the measured
// deviation.
TEST(LodTree, BoundsAreExactWhereNoQuadIsCut)
{
    // A part's bound is kept in 255ths of its patch's sample range, rounded up.
    for (const THeightField& field :
         {RoughField(129, 129, 5), TestSupport::FractalField(129, 129, 6)}) {
        const SampleGrid grid = GridOf(field);
        LodTree tree;
        ASSERT_TRUE(BuildLodTree(grid, tree));
        const std::vector<std::uint16_t> plain = PatchTriangles(0);
        for (std::size_t l = 1; l < tree.Levels.size(); ++l) {
            const LodLevel& level = tree.Levels[l];
            for (std::int32_t row = 0; row < level.NodesDeep; ++row)
                for (std::int32_t col = 0; col < level.NodesAcross; ++col) {
                    SCOPED_TRACE(testing::Message()
                                 << "level " << l << " patch " << col << ", " << row);
                    const PatchKey key = {std::int32_t(l), col, row};
                    const std::size_t i = level.Index(col, row);
                    EXPECT_NEAR(PatchDeviation(grid, tree, key, plain), level.Error[i], 0.02);
                    const double step = (double(level.High[i]) - level.Low[i]) / 255;
                    // Part bounds are also held to the measured deviation, allowing one 255th step
                    // of the sample range for their rounding.
                    for (int part = 0; part < PARTS; ++part)
                        EXPECT_NEAR(PatchDeviation(grid, tree, key, plain, part),
                                    level.PartBound(i, part), step + 0.02)
                            << "part " << part;
                }
        }
    }
}

// ---------------------------------------------------------------- vertices

TEST(PatchVertices, PositionsFollowThePlacementAndNormalsAreUnitAndTrue)
{
    // Planes h = a c + b r + k: the normal is known exactly everywhere, the border included.
    struct Plane {
        // a and b are the height rise per sample column and per row, in sample units. spacing and
        // scale go into FieldPlacement.
        double a, b;
        double spacing, scale;
    } planes[] = {
        {0, 0, 1, 1}, {100, 0, 2, 0.01}, {0, -80, 0.5, 0.02}, {37, 55, 3, 0.1}, {-20, 10, 1, 0.5}};
    for (const Plane& p : planes) {
        SCOPED_TRACE(testing::Message() << p.a << " " << p.b << " " << p.spacing << " " << p.scale);
        THeightField field;
        field.Width = 50;
        field.Height = 40;
        for (std::int32_t r = 0; r < field.Height; ++r)
            for (std::int32_t c = 0; c < field.Width; ++c)
                field.Samples.push_back(std::uint16_t(30000 + p.a * c + p.b * r));
        const FieldPlacement place = {p.spacing, p.scale};
        // Normal of y = (a c + b r) × scale with c = x / spacing + .., r = .. − z / spacing.
        const double gx = p.a * p.scale / p.spacing, gz = -p.b * p.scale / p.spacing;
        const double length = std::sqrt(gx * gx + 1 + gz * gz);
        const double normal[3] = {-gx / length, 1 / length, -gz / length};
        std::vector<PatchVertex> vertices(PATCH_VERTICES);
        for (const PatchKey key : {PatchKey{0, 0, 0}, PatchKey{0, 1, 1}, PatchKey{1, 0, 0}}) {
            // The step passed is 2 to the level, so the level-1 key samples every second column
            // and row.
            const std::int32_t step = 1 << key.Level;
            FillPatchVertices(GridOf(field), place, key, step, vertices.data());
            for (int v = 0; v < PATCH_VERTICES; ++v) {
                std::int32_t i2, j2;
                PatchVertexHalfSteps(v, i2, j2);
                const std::int32_t c =
                    PatchCoordinate(key.Column * PATCH_CELLS * step, step, i2, 49);
                const std::int32_t r = PatchCoordinate(key.Row * PATCH_CELLS * step, step, j2, 39);
                const PatchVertex& out = vertices[std::size_t(v)];
                // X is centred on column 24.5, the middle of columns 0 to 49, and Z on row 19.5,
                // with rows increasing toward −z. For example, c = 0 at spacing 2 gives X = −49.
                ASSERT_NEAR(out.X, (c - 24.5) * p.spacing, 1e-4);
                ASSERT_NEAR(out.Z, (19.5 - r) * p.spacing, 1e-4);
                ASSERT_NEAR(out.Y, field.Samples[std::size_t(r * 50 + c)] * p.scale, 1e-2);
                // Normals are stored as signed integers scaled by 32767. Dividing by it brings
                // them back to unit length within the 1e-3 tolerance.
                const double n[3] = {out.NX / 32767.0, out.NY / 32767.0, out.NZ / 32767.0};
                ASSERT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 1e-3);
                for (int k = 0; k < 3; ++k) ASSERT_NEAR(n[k], normal[k], 1e-3);
            }
        }
    }
}

// ---------------------------------------------------------------- choosing patches

struct LookAt {
    double eye[3], target[3];
};

// gluPerspective(60°, 4:3, 1, 5000) × gluLookAt(eye, target, +y).
ViewClip PerspectiveView(const LookAt& Look)
{
    // atan(1) × 4 / 6 is π / 6, half of the 60° field of view, so f is the cotangent of 30°. p is
    // column-major, as OpenGL lays out matrices.
    const double f = 1 / std::tan(std::atan(1.0) * 4 / 6), aspect = 800.0 / 600.0, zn = 1,
                 zf = 5000;
    const double p[16] = {f / aspect,
                          0,
                          0,
                          0,
                          0,
                          f,
                          0,
                          0,
                          0,
                          0,
                          (zf + zn) / (zn - zf),
                          -1,
                          0,
                          0,
                          2 * zf * zn / (zn - zf),
                          0};
    // The basis is built as gluLookAt builds it: fw is the normalised view direction, s = fw × up,
    // and u = s × fw. The view must not point straight along ±y, or s has zero length.
    double fw[3], up[3] = {0, 1, 0}, s[3], u[3];
    double len = 0;
    for (int k = 0; k < 3; ++k) {
        fw[k] = Look.target[k] - Look.eye[k];
        len += fw[k] * fw[k];
    }
    for (double& v : fw) v /= std::sqrt(len);
    s[0] = fw[1] * up[2] - fw[2] * up[1];
    s[1] = fw[2] * up[0] - fw[0] * up[2];
    s[2] = fw[0] * up[1] - fw[1] * up[0];
    len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (double& v : s) v /= len;
    u[0] = s[1] * fw[2] - s[2] * fw[1];
    u[1] = s[2] * fw[0] - s[0] * fw[2];
    u[2] = s[0] * fw[1] - s[1] * fw[0];
    // Column-major storage: the rotation's rows s, u and −fw sit in columns 0, 1 and 2.
    double m[16] = {s[0], u[0], -fw[0], 0, s[1], u[1], -fw[1], 0,
                    s[2], u[2], -fw[2], 0, 0,    0,    0,      1};
    // The translation is minus the rotated eye. Its third row is −fw, so subtracting it adds fw ·
    // eye.
    for (int k = 0; k < 3; ++k) {
        m[12] -= s[k] * Look.eye[k];
        m[13] -= u[k] * Look.eye[k];
        m[14] += fw[k] * Look.eye[k];
    }
    ViewClip view;
    // Clip is the projection times the view matrix, applied to points in that order.
    MultiplyMatrices(p, m, view.Clip);
    view.ViewportWidth = 800;
    view.ViewportHeight = 600;
    return view;
}

// The sample positions of a drawn patch's vertices along one side.
std::set<std::pair<std::int32_t, std::int32_t>> SideVertices(const LodTree& Tree,
                                                             const DrawnPatch& P, int Side)
{
    const LodLevel& level = Tree.Levels[std::size_t(P.Key.Level)];
    const std::int32_t c0 = P.Key.Column * level.Span(), r0 = P.Key.Row * level.Span();
    std::set<std::pair<std::int32_t, std::int32_t>> out;
    // A joined side has a vertex at every half step, midpoints included; an unjoined side has one
    // every whole step, two half steps.
    const int halfStep = (P.Mask >> Side & 1) ? 1 : 2;
    for (int k = 0; k <= 2 * PATCH_CELLS; k += halfStep) {
        std::int32_t i2 = k, j2 = k;
        if (Side == SIDE_FIRST_ROW) j2 = 0;
        if (Side == SIDE_LAST_ROW) j2 = 2 * PATCH_CELLS;
        if (Side == SIDE_FIRST_COLUMN) i2 = 0;
        if (Side == SIDE_LAST_COLUMN) i2 = 2 * PATCH_CELLS;
        // Sample positions are clamped through PatchCoordinate. Vertices of patches past the field
        // collapse onto border samples, and the set keeps each position once.
        out.insert({PatchCoordinate(c0, level.Step, i2, Tree.Width - 1),
                    PatchCoordinate(r0, level.Step, j2, Tree.Height - 1)});
    }
    return out;
}

TEST(PatchSelector, DrawnPatchesMeetVertexForVertexAndKeepTheirBound)
{
    for (const THeightField& field :
         {RoughField(1100, 700, 11), TestSupport::FractalField(1100, 700, 12)}) {
        const SampleGrid grid = GridOf(field);
        LodTree tree;
        ASSERT_TRUE(BuildLodTree(grid, tree));
        // Spacing 1 gives a field of about ±549.5 in x and ±349.5 in z. The height scale of 0.0005
        // keeps 16-bit samples below about 33 units.
        const FieldPlacement place = {1.0, 0.0005};
        PatchSelector selector;
        ASSERT_TRUE(selector.Prepare(tree));
        const LookAt views[] = {
            {{0, 30, 340}, {0, 10, 0}},        // low, along the field
            {{-500, 40, 300}, {100, 10, -50}}, // from a corner, across
            {{30, 300, 20}, {0, 0, 0}},        // high, looking down: near and far alike
            {{540, 25, -330}, {0, 15, 0}},     // at the far corner, looking back
        };
        for (const double tolerance : {1.0, 4.0}) {
            for (const LookAt& look : views) {
                SCOPED_TRACE(testing::Message()
                             << "eye " << look.eye[0] << " tolerance " << tolerance);
                const ViewClip view = PerspectiveView(look);
                std::vector<DrawnPatch> drawn;
                selector.Select(tree, place, view, tolerance, drawn);
                ASSERT_FALSE(drawn.empty());
                std::set<std::int32_t> levels;
                for (const DrawnPatch& p : drawn) {
                    levels.insert(p.Key.Level);
                    const LodLevel& level = tree.Levels[std::size_t(p.Key.Level)];
                    const std::size_t i = level.Index(p.Key.Column, p.Key.Row);
                    // JoinedError is in sample height steps; the height scale turns it into world
                    // units for ProjectedError.
                    const double error = level.JoinedError(i, p.Mask) * place.HeightScale;
                    // Within the bound part by part, which is never looser than the whole patch
                    // at its nearest point.
                    const double inf = std::numeric_limits<double>::infinity();
                    const double parts =
                        PatchScreenError(tree, place, view, p.Key, p.Mask, inf);
                    EXPECT_LE(parts, tolerance);
                    EXPECT_LE(parts, ProjectedError(view, PatchBounds(tree, place, p.Key), error));
                }
                // The first, second and fourth views are low enough to need more than one level of
                // detail.
                if (look.eye[1] < 100) {
                    EXPECT_GE(levels.size(), 2u) << "a low view mixes levels of detail";
                }
                // Where two drawn patches share part of a side, they have the same vertices there.
                const auto touches = [&](const DrawnPatch& a, const DrawnPatch& b) {
                    // Bounding boxes that overlap or merely touch in x and z count as possible
                    // neighbours; sides that meet exactly on a border must count.
                    const PatchBox x = PatchBounds(tree, place, a.Key),
                                   y = PatchBounds(tree, place, b.Key);
                    return x.Min[0] <= y.Max[0] && y.Min[0] <= x.Max[0] && x.Min[2] <= y.Max[2] &&
                           y.Min[2] <= x.Max[2];
                };
                for (const DrawnPatch& a : drawn)
                    for (const DrawnPatch& b : drawn) {
                        if (&a == &b || !touches(a, b)) continue;
                        for (int side = 0; side < 4; ++side) {
                            const auto sa = SideVertices(tree, a, side);
                            // Flipping bit 0 turns each side into the one facing it. This relies
                            // on the side constants pairing first and last row, and first and last
                            // column, that way.
                            const int facing = side ^ 1;
                            const auto sb = SideVertices(tree, b, facing);
                            std::vector<std::pair<std::int32_t, std::int32_t>> shared;
                            std::set_intersection(sa.begin(), sa.end(), sb.begin(), sb.end(),
                                                  std::back_inserter(shared));
                            // Fewer than two shared positions means the patches meet at a corner
                            // at most.
                            if (shared.size() < 2) continue; // not neighbours along this side
                            // Only positions between the first and last shared ones are compared,
                            // so a larger patch's vertices beyond its smaller neighbour's extent
                            // are not counted. Pairs order by column then row, and the shared
                            // positions lie on one line.
                            const auto within =
                                [&](const std::set<std::pair<std::int32_t, std::int32_t>>& s) {
                                    std::set<std::pair<std::int32_t, std::int32_t>> part;
                                    for (const auto& v : s)
                                        if (v >= shared.front() && v <= shared.back())
                                            part.insert(v);
                                    return part;
                                };
                            EXPECT_EQ(within(sa), within(sb))
                                << "level " << a.Key.Level << " patch " << a.Key.Column << ","
                                << a.Key.Row << " against level " << b.Key.Level << " patch "
                                << b.Key.Column << "," << b.Key.Row << " side " << side;
                        }
                    }
            }
        }
        // Looking away from the field: nothing.
        std::vector<DrawnPatch> drawn;
        // From z = 800 looking toward +z, the field, which lies within ±349.5 in z, is behind the
        // eye.
        selector.Select(tree, place, PerspectiveView({{0, 300, 800}, {0, 300, 2000}}), 1.0,
                        drawn);
        EXPECT_TRUE(drawn.empty());
    }
}

// One selector serves every frame and clears only what its last choice set: whatever came
// before, it must choose what a fresh one chooses.
TEST(PatchSelector, ReusedSelectorChoosesWhatAFreshOneDoes)
{
    const THeightField field = TestSupport::FractalField(1100, 700, 12);
    const SampleGrid grid = GridOf(field);
    LodTree tree;
    ASSERT_TRUE(BuildLodTree(grid, tree));
    const FieldPlacement place = {1.0, 0.0005};
    PatchSelector reused;
    ASSERT_TRUE(reused.Prepare(tree));
    struct Step {
        LookAt look;
        double tolerance;
    };
    // Fine near the eye, then coarse elsewhere, away, back, and a budget's run of bounds; so
    // fine at first that the selector stops listing what it visits and clears every flag.
    const Step steps[] = {
        {{{30, 300, 20}, {0, 0, 0}}, 0.01},     {{{0, 30, 340}, {0, 10, 0}}, 0.5},
        {{{540, 25, -330}, {0, 15, 0}}, 8},
        {{{0, 300, 800}, {0, 300, 2000}}, 1},   {{{-500, 40, 300}, {100, 10, -50}}, 1},
        {{{-500, 40, 300}, {100, 10, -50}}, 3}, {{{-500, 40, 300}, {100, 10, -50}}, 1.5},
        {{{30, 300, 20}, {0, 0, 0}}, 2},        {{{0, 30, 340}, {0, 10, 0}}, 0.5},
    };
    // Patches match only if level, column, row and join mask all agree.
    const auto same = [](const DrawnPatch& a, const DrawnPatch& b) {
        return a.Key.Level == b.Key.Level && a.Key.Column == b.Key.Column &&
               a.Key.Row == b.Key.Row && a.Mask == b.Mask;
    };
    // The steps run in order on one selector, so each Select starts from whatever the previous
    // steps left behind.
    for (std::size_t k = 0; k < std::size(steps); ++k) {
        SCOPED_TRACE(testing::Message() << "step " << k);
        const ViewClip view = PerspectiveView(steps[k].look);
        std::vector<DrawnPatch> fromReused, fromFresh;
        reused.Select(tree, place, view, steps[k].tolerance, fromReused);
        // A fresh selector each step gives the reference choice. Order is compared too, so Select
        // must list patches in the same order either way.
        PatchSelector fresh;
        ASSERT_TRUE(fresh.Prepare(tree));
        fresh.Select(tree, place, view, steps[k].tolerance, fromFresh);
        ASSERT_EQ(fromReused.size(), fromFresh.size());
        EXPECT_TRUE(std::equal(fromReused.begin(), fromReused.end(), fromFresh.begin(), same));
    }
}

// ---------------------------------------------------------------- triangle budget

TEST(TriangleBudget, TheBoundFoundFitsIsTheLastChosenAndIsTheLeastThatFits)
{
    // Triangles falling as a power of the bound, in steps as a choice of patches gives, with a
    // floor the coarsest choice cannot go below; and one that rises here and there.
    const auto power = [](double Exponent, std::int64_t Floor) {
        // The count falls as 2e6 / Bound^Exponent, rounded down to a multiple of 128 and held at
        // Floor. For example, exponent 1.5 at bound 2 gives about 707107, then 707072, which fits
        // a budget of 1e6.
        return [=](double Bound) {
            // Holding the bound at 1e-9 keeps a bound of 0 from dividing by zero.
            const double count = 2e6 / std::pow(std::max(Bound, 1e-9), Exponent);
            return std::max(Floor, std::int64_t(count / 128) * 128);
        };
    };
    const auto bumpy = [](double Bound) {
        // The count is 1e6 / Bound plus 5% wherever the tenths of the bound are a multiple of 3,
        // so it does not fall steadily. For example, 1.0 gives 1000000 and 1.2 gives 874999.
        const std::int64_t count = std::int64_t(1e6 / std::max(Bound, 1e-9));
        return count + (std::int64_t(Bound * 10) % 3 == 0 ? count / 20 : 0);
    };
    struct Case {
        const char* What;
        std::function<std::int64_t(double)> Count;
        double Asked;
        std::int64_t Budget;
    };
    const Case cases[] = {
        {"fits as asked", power(1.5, 128), 2, 1000000},
        {"coarsened, steep", power(2, 128), 1, 20000},
        {"coarsened, gentle", power(0.7, 128), 1, 50000},
        {"from full resolution", power(1.2, 128), 0, 300000},
        {"bumpy", bumpy, 1, 40000},
        {"below the coarsest", power(1.5, 5000), 1, 1000},
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        double last = -1;
        int calls = 0;
        // The callback records the last bound it was asked about and how many times it was called.
        const double bound = BoundWithinBudget(c.Asked, c.Budget, [&](double Bound) {
            last = Bound;
            ++calls;
            return c.Count(Bound);
        });
        // Exact equality: the last evaluation must be at the returned bound, so the caller's state
        // from that evaluation is the one kept.
        EXPECT_EQ(last, bound) << "the caller's choice is the one at the bound returned";
        // The search may evaluate at most 40 bounds.
        EXPECT_LE(calls, 40);
        // When even the coarsest choice exceeds the budget, as with a floor of 5000 against 1000,
        // the answer must be infinity.
        if (c.Count(inf) > c.Budget) {
            EXPECT_EQ(bound, inf);
            continue;
        }
        EXPECT_GE(bound, c.Asked);
        EXPECT_LE(c.Count(bound), c.Budget);
        if (c.Count(c.Asked) <= c.Budget) {
            EXPECT_EQ(bound, c.Asked);
        } else {
            // Otherwise the bound must be within 3% of the least that fits. For "coarsened,
            // steep", 2e6 / b² ≤ 20000 puts it near 10, so it may not exceed about 10.3.
            EXPECT_GT(c.Count(bound / 1.03), c.Budget) << "bound " << bound;
        }
    }
}

// ---------------------------------------------------------------- occlusion culling

TEST(HiddenPatchCulling, TheEyeAndTheNearPlanesReachComeFromTheClipTransform)
{
    const LookAt looks[] = {{{3, 7, -2}, {40, 0, 9}}, {{-100, 250, 60}, {0, 0, 0}}};
    for (const LookAt& look : looks) {
        double eye[3], reach = 0;
        ASSERT_TRUE(ViewEye(PerspectiveView(look), eye, reach));
        // The tolerance is 1e-9 scaled up by 300, roughly the size of the coordinates involved.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(eye[k], look.eye[k], 1e-9 * 300);
        // The near plane at 1 with a 60° field of view at 4:3: its corners lie
        // sqrt(1 + tan²30° × (1 + (4/3)²)) away.
        EXPECT_NEAR(reach, std::sqrt(1 + (1.0 / 3) * (1 + 16.0 / 9)), 1e-9);
    }
    // These are glOrtho's figures: 2 / 200 = 0.01, 2 / 150 = 1 / 75 and −2 / 1000 = −0.002.
    // Clip[15] is 1 with no perspective row, so there is no finite eye and ViewEye must refuse.
    ViewClip orthographic; // glOrtho(-100, 100, -75, 75, -500, 500): no centre of projection
    orthographic.Clip[0] = 0.01;
    orthographic.Clip[5] = 1 / 75.0;
    orthographic.Clip[10] = -0.002;
    orthographic.Clip[15] = 1;
    double eye[3], reach = 0;
    EXPECT_FALSE(ViewEye(orthographic, eye, reach));
}

// A flat field with a wall across it and a tower behind the wall, seen from low in front of the
// wall: what the wall hides goes, the tower that rises above it and everything in front stay.
TEST(HiddenPatchCulling, AWallHidesTheGroundBehindItButNotATowerAboveIt)
{
    const std::int32_t side = 257;
    THeightField field;
    field.Width = field.Height = side;
    field.Samples.assign(std::size_t(side) * side, 0);
    const auto fill = [&](std::int32_t c0, std::int32_t c1, std::int32_t r0, std::int32_t r1,
                          std::uint16_t v) {
        for (std::int32_t r = r0; r <= r1; ++r)
            for (std::int32_t c = c0; c <= c1; ++c) field.Samples[std::size_t(r) * side + c] = v;
    };
    const std::int32_t wallFirst = 144, wallLast = 160, towerFirst = 216, towerLast = 231;
    // Heights of 20 × 256 at a scale of 1/256 stand 20 units high. The wall spans every column
    // over rows 144 to 160.
    fill(0, side - 1, wallFirst, wallLast, 20 * 256);             // 20 high
    fill(towerFirst, towerLast, towerFirst, towerLast, 60 * 256); // 60 high
    const SampleGrid grid = GridOf(field);
    LodTree tree;
    ASSERT_TRUE(BuildLodTree(grid, tree));
    const FieldPlacement place = {1.0, 1.0 / 256};
    PatchSelector selector;
    ASSERT_TRUE(selector.Prepare(tree));
    HiddenPatchCulling culling;
    ASSERT_TRUE(culling.Prepare());
    // Row r stands at z = 128 − r: the eye over row 28, 5 above the ground, looking along −z.
    const ViewClip view = PerspectiveView({{0, 5, 100}, {0, 5, -100}});
    std::vector<DrawnPatch> drawn;
    selector.Select(tree, place, view, 2, drawn);
    // Kept before culling, since Cull removes the hidden patches from drawn.
    const std::vector<DrawnPatch> all = drawn;
    int hidden = 0;
    ASSERT_TRUE(culling.Cull(grid, tree, place, view, selector, drawn, hidden));
    // Each selected patch is either kept or counted as hidden, never both and never lost.
    EXPECT_EQ(hidden + int(drawn.size()), int(all.size()));
    std::set<std::tuple<int, int, int>> kept;
    for (const DrawnPatch& p : drawn) kept.insert({p.Key.Level, p.Key.Column, p.Key.Row});
    int behind = 0;
    for (const DrawnPatch& p : all) {
        const LodLevel& level = tree.Levels[std::size_t(p.Key.Level)];
        const std::int32_t r0 = p.Key.Row * level.Span(), r1 = r0 + level.Span();
        const std::int32_t c0 = p.Key.Column * level.Span(), c1 = c0 + level.Span();
        const bool stays = kept.count({p.Key.Level, p.Key.Column, p.Key.Row}) != 0;
        const bool tower = r1 >= towerFirst && r0 <= towerLast && c1 >= towerFirst &&
                           c0 <= towerLast;
        SCOPED_TRACE(testing::Message() << "patch at level " << p.Key.Level << ", columns "
                                        << c0 << "-" << c1 << ", rows " << r0 << "-" << r1);
        // Patches ending on or before the wall's last row must stay.
        if (r1 <= wallLast) {
            EXPECT_TRUE(stays) << "in front of the wall or on it";
        }
        if (tower) {
            EXPECT_TRUE(stays) << "the tower rises above the wall";
        }
        // Patches that begin within 8 rows behind the wall are not checked either way. Past that
        // margin, everything but the tower must be hidden.
        if (r0 > wallLast + 8 && !tower) {
            ++behind;
            EXPECT_FALSE(stays) << "behind the wall";
        }
    }
    // This keeps the hidden-patch check from passing when it covers almost nothing.
    EXPECT_GT(behind, 10);
    // Nearest first.
    double last = 0;
    for (const DrawnPatch& p : drawn) {
        const PatchBox box = PatchBounds(tree, place, p.Key);
        // gapX and gapZ are how far the box lies off the eye's x = 0 and z = 100. The resulting
        // distances must not fall along the list, within 1e-3.
        const double gapX = std::max({box.Min[0], -box.Max[0], 0.0});
        const double gapZ = std::max({box.Min[2] - 100, 100 - box.Max[2], 0.0});
        const double nearest = std::sqrt(gapX * gapX + gapZ * gapZ);
        EXPECT_GE(nearest, last - 1e-3);
        last = nearest;
    }
    // From under the field, or with the eye too near the surface, nothing is left out.
    for (const double height : {-5.0, 0.5}) {
        const ViewClip low = PerspectiveView({{0, height, 100}, {0, height, -100}});
        selector.Select(tree, place, low, 2, drawn);
        const std::size_t count = drawn.size();
        EXPECT_FALSE(culling.Cull(grid, tree, place, low, selector, drawn, hidden)) << height;
        EXPECT_EQ(drawn.size(), count);
        EXPECT_EQ(hidden, 0);
    }
}

// ---------------------------------------------------------------- height and rays

struct Placed {
    std::int32_t width, height;
    float spacing, scale;
    // These are the field's half extents: (width − 1) × spacing / 2. For example, 40 samples at
    // 0.75 give 14.625.
    double HalfWidth() const { return 0.5 * (width - 1) * spacing; }
    double HalfHeight() const { return 0.5 * (height - 1) * spacing; }
};

// Builds a terrain from a copy of the field, which the test keeps for brute force.
bool BuildCopy(const THeightField& Field, const Placed& P, TerrainLOD& Terrain)
{
    // Build takes the field by move, so it gets a copy and the caller's field stays whole for the
    // brute-force surface.
    THeightField copy = Field;
    return Terrain.Build(std::move(copy), P.spacing, P.scale);
}

// The sizes run from the smallest 2 × 2 field to a thin 70 × 9 strip, each with its own spacing
// and scale.
const Placed PLACED[] = {
    {2, 2, 1.0f, 0.01f}, {5, 3, 2.5f, 0.002f}, {40, 33, 0.75f, 0.001f}, {70, 9, 3.0f, 0.0005f}};

TEST(TerrainLODQueries, HeightAtMatchesTheSurfaceBorderIncludedAndNaNOutside)
{
    for (const Placed& p : PLACED) {
        SCOPED_TRACE(testing::Message() << p.width << " x " << p.height);
        const THeightField field = RoughField(p.width, p.height, 3);
        TerrainLOD terrain;
        ASSERT_TRUE(BuildCopy(field, p, terrain));
        const BruteSurface brute = {field, p.spacing, p.scale};
        const double halfW = p.HalfWidth(), halfH = p.HalfHeight();
        // The corners, the centre and edge midpoints sit exactly on the border, which must still
        // count as inside.
        std::vector<std::pair<double, double>> points = {
            {-halfW, -halfH}, {halfW, halfH}, {-halfW, halfH}, {halfW, -halfH},
            {0, 0},           {halfW, 0},     {0, -halfH}};
        CaseNumbers numbers = {99};
        for (int i = 0; i < 300; ++i) {
            const double u = numbers.Next(), v = numbers.Next();
            points.push_back({(2 * u - 1) * halfW, (2 * v - 1) * halfH});
        }
        // Every second column and third row contributes its exact sample position, where the
        // surface passes through a sample.
        for (std::int32_t r = 0; r < p.height; r += 3)
            for (std::int32_t c = 0; c < p.width; c += 2) {
                double s[3];
                brute.SamplePoint(c, r, s);
                points.push_back({s[0], s[2]});
            }
        for (const auto& [x, z] : points) {
            const double expected = brute.HeightAt(x, z);
            ASSERT_FALSE(std::isnan(expected));
            // HeightAt works in floats, so the tolerance is absolute plus relative to the height.
            EXPECT_NEAR(terrain.HeightAt(float(x), float(z)), expected,
                        1e-3 + 1e-5 * std::fabs(expected))
                << x << ", " << z;
        }
        // These points lie just past each edge or are not finite. Each must give NaN rather than a
        // clamped height.
        const double outside[][2] = {{-halfW - p.spacing, 0},
                                     {halfW * 1.01 + 0.1, 0},
                                     {0, halfH + 0.1},
                                     {0, -halfH - 0.1},
                                     {NaN, 0},
                                     {0, NaN},
                                     {INF, 0},
                                     {0, -INF}};
        for (const auto& o : outside)
            EXPECT_TRUE(std::isnan(terrain.HeightAt(float(o[0]), float(o[1]))))
                << o[0] << ", " << o[1];
    }
    // A terrain that was never built must answer NaN.
    TerrainLOD empty;
    EXPECT_TRUE(std::isnan(empty.HeightAt(0, 0)));
}

TEST(TerrainLODQueries, RayHitFindsTheFirstCrossingFromAboveOrBelowLikeBruteForce)
{
    for (const Placed& p : PLACED) {
        SCOPED_TRACE(testing::Message() << p.width << " x " << p.height);
        const THeightField field = RoughField(p.width, p.height, 8);
        TerrainLOD terrain;
        ASSERT_TRUE(BuildCopy(field, p, terrain));
        const BruteSurface brute = {field, p.spacing, p.scale};
        const double halfW = p.HalfWidth(), halfH = p.HalfHeight();
        // top, 70000 × scale, lies above any 16-bit sample. mid, 32768 × scale, lies in the middle
        // of the range.
        const double top = 70000 * p.scale, mid = 32768 * p.scale;
        struct Ray {
            double o[3], d[3];
            const char* what;
        };
        std::vector<Ray> rays = {
            {{0, top, 0}, {0, -1, 0}, "straight down"},
            {{0.3 * halfW, -10, 0.2 * halfH}, {0, 1, 0}, "straight up from below"},
            {{-2 * halfW, top, -1.5 * halfH}, {1, -0.2, 0.8}, "down across"},
            {{-halfW - 5, mid, 0.1}, {1, 0.0001, 0.0003}, "grazing"},
            {{halfW + 3, -5, halfH + 3}, {-1, 0.5, -1}, "up from below outside"},
            {{0, top, 0}, {0, 1, 0}, "up into the sky"},
            {{0, top, 0}, {1, 0, 0}, "level above everything"},
            {{-halfW - 5, mid, 0}, {-1, 0, 0}, "away from the field"},
            {{halfW - 1e-3, top, halfH - 1e-3}, {0, -1, 0}, "down at the corner"},
        };
        CaseNumbers numbers = {7};
        const auto next = [&] { return numbers.Next(); };
        for (int i = 0; i < 150; ++i) {
            // Random rays start in a box 1.5 times the field across and from −0.5 to 1.5 times top
            // in height, so many start outside or below it.
            Ray ray = {{(2 * next() - 1) * 1.5 * halfW, next() * 2 * top - 0.5 * top,
                        (2 * next() - 1) * 1.5 * halfH},
                       {2 * next() - 1, 2 * next() - 1, 2 * next() - 1},
                       "random"};
            rays.push_back(ray);
        }
        for (const Ray& ray : rays) {
            SCOPED_TRACE(ray.what);
            double expected[3];
            const bool hits = brute.RayHit(ray.o, ray.d, expected);
            // NaN is prefilled so a hit reported without a written point fails the comparison.
            Tarvik::TGLVector hit = {NaN, NaN, NaN};
            const bool got =
                terrain.RayHit({float(ray.o[0]), float(ray.o[1]), float(ray.o[2])},
                               {float(ray.d[0]), float(ray.d[1]), float(ray.d[2])}, hit);
            ASSERT_EQ(got, hits) << ray.o[0] << " " << ray.o[1] << " " << ray.o[2] << " / "
                                 << ray.d[0] << " " << ray.d[1] << " " << ray.d[2];
            if (!hits) continue;
            // The tolerance grows with the origin's distance from the centre and is never less
            // than 1e-3.
            const double tolerance =
                1e-3 *
                std::max(1.0, std::fabs(ray.o[0]) + std::fabs(ray.o[1]) + std::fabs(ray.o[2]));
            EXPECT_NEAR(hit.X, expected[0], tolerance);
            EXPECT_NEAR(hit.Y, expected[1], tolerance);
            EXPECT_NEAR(hit.Z, expected[2], tolerance);
        }
        // Directions and origins that name no ray.
        const Tarvik::TGLVector good = {0, float(top), 0}, down = {0, -1, 0};
        const float nan = float(NaN), inf = float(INF);
        const std::pair<Tarvik::TGLVector, Tarvik::TGLVector> bad[] = {
            {good, {0, 0, 0}},       {good, {nan, -1, 0}}, {good, {0, -inf, 0}},
            {good, {inf, inf, inf}}, {{nan, 1, 0}, down},  {{0, inf, 0}, down},
            {{0, 1, -inf}, down}};
        for (const auto& [origin, direction] : bad) {
            Tarvik::TGLVector hit = {1, 2, 3};
            EXPECT_FALSE(terrain.RayHit(origin, direction, hit));
        }
    }
    TerrainLOD empty;
    Tarvik::TGLVector hit;
    // A terrain that was never built must report no hit.
    EXPECT_FALSE(empty.RayHit({0, 10, 0}, {0, -1, 0}, hit));
}

TEST(TerrainLODQueries, ARayAlongAFlatSurfaceMeetsItWhereItEntersIt)
{
    // A flat field at y = 20 × 0.5 = 10, 41 × 21 samples of spacing 2: x in [−40, 40],
    // z in [−20, 20]; every figure exact in binary.
    THeightField field;
    field.Width = 41;
    field.Height = 21;
    field.Samples.assign(41 * 21, 20);
    TerrainLOD terrain;
    // The surface is at y = 20 × 0.5 = 10. The half extents are 40 × 2 / 2 = 40 in x and 20 × 2 /
    // 2 = 20 in z.
    ASSERT_TRUE(terrain.Build(std::move(field), 2.0f, 0.5f));
    struct Case {
        Tarvik::TGLVector origin, direction;
        bool hits;
        Tarvik::TGLVector expected;
        const char* what;
    } cases[] = {
        {{-50, 10, 3}, {1, 0, 0}, true, {-40, 10, 3}, "from outside, along the surface"},
        {{10, 10, 50}, {0, 0, -2}, true, {10, 10, 20}, "from outside, across the rows"},
        {{-45, 10, -25}, {1, 0, 1}, true, {-40, 10, -20}, "in at a corner"},
        {{3, 10, -4}, {-1, 0, 0.5f}, true, {3, 10, -4}, "starting on the surface"},
        {{-50, 10.5f, 3}, {1, 0, 0}, false, {}, "just above it"},
        {{-50, 10, 3}, {-1, 0, 0}, false, {}, "away from it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tarvik::TGLVector hit = {NAN, NAN, NAN};
        // A ray lying in the surface's plane counts as hitting where it first enters the field, or
        // at its origin when it starts inside. A ray parallel to the surface but above it, or
        // heading away, misses.
        ASSERT_EQ(terrain.RayHit(c.origin, c.direction, hit), c.hits);
        if (!c.hits) continue;
        EXPECT_NEAR(hit.X, c.expected.X, 1e-4);
        EXPECT_NEAR(hit.Y, c.expected.Y, 1e-4);
        EXPECT_NEAR(hit.Z, c.expected.Z, 1e-4);
    }
}

} // namespace
