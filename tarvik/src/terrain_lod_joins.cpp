// The exact error of a quad split at the midpoints of joined sides; see terrain_lod_joins.h.
//
// Every case is one of two, seen through a symmetry of the quad that keeps the full-resolution
// grid (rows, columns and its diagonals) as it is: the triangle (0, 0), (s, 0), (s, s) of local
// coordinates (x, y), 0 <= y <= x <= s, split at the midpoint of its side along y = 0, or at the
// midpoints of its two sides at the corner (s, 0).
#include "terrain_lod_joins.h"

#include <algorithm>
#include <cmath>

namespace TVK_Terrain {

namespace {

// Local coordinates to samples: column = C + Cx·x + Cy·y, row = R + Rx·x + Ry·y.
struct QuadView {
    const SampleGrid* Grid = nullptr;
    std::int32_t C = 0, R = 0, Cx = 1, Cy = 0, Rx = 0, Ry = 1;

    double At(std::int32_t X, std::int32_t Y) const
    {
        return Grid->At(C + Cx * X + Cy * Y, R + Rx * X + Ry * Y);
    }
};

// The view of the quad at (C0, R0) that puts the split side (or, with two, their shared corner)
// where the canonical case has it.
QuadView ViewFor(const SampleGrid& Grid, std::int32_t C0, std::int32_t R0, std::int32_t S,
                 int Sides)
{
    QuadView v;
    v.Grid = &Grid;
    v.C = C0;
    v.R = R0;
    const bool firstRow = Sides >> SIDE_FIRST_ROW & 1, lastRow = Sides >> SIDE_LAST_ROW & 1;
    const bool firstColumn = Sides >> SIDE_FIRST_COLUMN & 1;
    if (firstRow) return v; // as it is (alone, or with the last column at the corner (s, 0))
    if (lastRow) {          // turned half round: the last row becomes y = 0
        v.C = C0 + S;
        v.R = R0 + S;
        v.Cx = -1;
        v.Ry = -1;
        return v;
    }
    if (firstColumn) { // mirrored in the diagonal: the first column becomes y = 0
        v.Cx = 0;
        v.Cy = 1;
        v.Rx = 1;
        v.Ry = 0;
        return v;
    }
    // The last column alone, mirrored in the other diagonal: (x, y) -> (s - y, s - x).
    v.C = C0 + S;
    v.R = R0 + S;
    v.Cx = 0;
    v.Cy = -1;
    v.Rx = -1;
    v.Ry = 0;
    return v;
}

// The split at the midpoint m = (s/2, 0) alone: pieces (a, m, c) where 2x <= s + y and
// (m, b, c) beyond, and the edge from m to c, which crosses full-resolution edges half way
// between samples at its odd rows.
double OneMidpoint(const QuadView& V, std::int32_t S)
{
    const std::int32_t h = S / 2;
    const double ha = V.At(0, 0), hb = V.At(S, 0), hc = V.At(S, S), hm = V.At(h, 0);
    const double inv = 1.0 / S;
    const double ax = 2 * (hm - ha) * inv, ay = (hc - 2 * hm + ha) * inv;
    const double bx = 2 * (hb - hm) * inv, by = (hc - hb) * inv;
    double worst = 0;
    for (std::int32_t y = 0; y <= S; ++y)
        for (std::int32_t x = y; x <= S; ++x) {
            const double drawn = 2 * x <= S + y ? ha + ax * x + ay * y : hm + bx * (x - h) + by * y;
            worst = std::max(worst, std::fabs(drawn - V.At(x, y)));
        }
    for (std::int32_t j = 1; j < S; j += 2) {
        const std::int32_t x = h + j / 2; // the crossing lies at x + 1/2 on row j
        const double full = 0.5 * (V.At(x, j) + V.At(x + 1, j));
        worst = std::max(worst, std::fabs(hm + (hc - hm) * j * inv - full));
    }
    return worst;
}

// The split at m1 = (s/2, 0) and m2 = (s, s/2): pieces (m1, b, m2) where x - y >= s/2,
// (a, m1, m2) where 2y <= x, (a, m2, c) beyond; the edge from m1 to m2 runs along a
// full-resolution diagonal, the one from a to m2 crosses full-resolution edges half way between
// samples at its odd columns.
double TwoMidpoints(const QuadView& V, std::int32_t S)
{
    const std::int32_t h = S / 2;
    const double ha = V.At(0, 0), hb = V.At(S, 0), hc = V.At(S, S);
    const double h1 = V.At(h, 0), h2 = V.At(S, h);
    const double inv = 1.0 / S;
    const double cornerX = 2 * (hb - h1) * inv, cornerY = 2 * (h2 - hb) * inv;
    const double lowX = 2 * (h1 - ha) * inv, lowY = 2 * (h2 - ha - lowX * S) * inv;
    const double highY = 2 * (hc - h2) * inv, highX = (h2 - ha - highY * h) * inv;
    double worst = 0;
    for (std::int32_t y = 0; y <= S; ++y)
        for (std::int32_t x = y; x <= S; ++x) {
            double drawn;
            if (x - y >= h)
                drawn = hb + cornerX * (x - S) + cornerY * y;
            else if (2 * y <= x)
                drawn = ha + lowX * x + lowY * y;
            else
                drawn = ha + highX * x + highY * y;
            worst = std::max(worst, std::fabs(drawn - V.At(x, y)));
        }
    for (std::int32_t j = 1; j < S; j += 2) {
        const std::int32_t y = j / 2; // the crossing lies at y + 1/2 on column j
        const double full = 0.5 * (V.At(j, y) + V.At(j, y + 1));
        worst = std::max(worst, std::fabs(ha + (h2 - ha) * j * inv - full));
    }
    return worst;
}

} // namespace

double JoinedQuadError(const SampleGrid& Grid, std::int32_t C0, std::int32_t R0, std::int32_t Step,
                       int Sides)
{
    const int lowerSides = 1 << SIDE_FIRST_ROW | 1 << SIDE_LAST_COLUMN;
    const int upperSides = 1 << SIDE_LAST_ROW | 1 << SIDE_FIRST_COLUMN;
    const bool lower = Sides & lowerSides, upper = Sides & upperSides;
    if (lower == upper || Step < 2) return 0;
    const QuadView view = ViewFor(Grid, C0, R0, Step, Sides);
    const int inTriangle = Sides & (lower ? lowerSides : upperSides);
    return inTriangle == lowerSides || inTriangle == upperSides ? TwoMidpoints(view, Step)
                                                               : OneMidpoint(view, Step);
}

} // namespace TVK_Terrain
