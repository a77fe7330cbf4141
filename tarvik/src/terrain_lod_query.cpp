// Height and ray queries on the full-resolution surface. Both work in sample space (column,
// row, height step), where each cell is a unit square split along its rising diagonal. Rays
// walk the finest patches first, skipping those whose sample range the ray passes over or
// under, then the cells of each patch they cross, in order along the ray.
#include "terrain_lod_query.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TVK_Terrain {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Height steps at fractional position (Column + u, Row + v) of a cell, 0 ≤ u, v ≤ 1.
double CellHeight(const SampleGrid& Grid, std::int32_t Column, std::int32_t Row, double u, double v)
{
    const double h00 = Grid.At(Column, Row), h10 = Grid.At(Column + 1, Row);
    const double h01 = Grid.At(Column, Row + 1), h11 = Grid.At(Column + 1, Row + 1);
    if (u >= v) return h00 + u * (h10 - h00) + v * (h11 - h10);
    return h00 + v * (h01 - h00) + u * (h11 - h01);
}

// A ray lying in a triangle's plane meets it where it enters it: at its origin when that is
// inside, else where it first crosses a side. Worked in the (column, row) plane, which such a
// ray never runs square to (no triangle stands upright).
double CoplanarHit(const double (&O)[3], const double (&D)[3], const double (&A)[3],
                   const double (&B)[3], const double (&C)[3])
{
    constexpr double SLACK = 1e-9;
    const double* corners[3] = {A, B, C};
    const auto cross = [](double ax, double ay, double bx, double by) { return ax * by - ay * bx; };
    int inside = 0;
    for (int k = 0; k < 3; ++k) {
        const double* p = corners[k];
        const double* q = corners[(k + 1) % 3];
        inside += cross(q[0] - p[0], q[1] - p[1], O[0] - p[0], O[1] - p[1]) >= -SLACK;
    }
    if (inside == 3) return 0; // the triangles run counter-clockwise in (column, row)
    double best = INF;
    for (int k = 0; k < 3; ++k) {
        const double* p = corners[k];
        const double* q = corners[(k + 1) % 3];
        const double ex = q[0] - p[0], ey = q[1] - p[1], wx = p[0] - O[0], wy = p[1] - O[1];
        const double denominator = cross(D[0], D[1], ex, ey);
        if (denominator == 0) continue; // along this side: the other sides meet its ends
        const double t = cross(wx, wy, ex, ey) / denominator;
        const double u = cross(wx, wy, D[0], D[1]) / denominator;
        if (t >= 0 && u >= -SLACK && u <= 1 + SLACK) best = std::min(best, t);
    }
    return best;
}

// Ray against one triangle (sample space), both sides; the ray parameter or INF.
double TriangleHit(const double (&O)[3], const double (&D)[3], const double (&A)[3],
                   const double (&B)[3], const double (&C)[3])
{
    constexpr double SLACK = 1e-9; // hits on shared sides belong to both triangles
    double e1[3], e2[3], p[3], s[3], q[3];
    for (int k = 0; k < 3; ++k) {
        e1[k] = B[k] - A[k];
        e2[k] = C[k] - A[k];
        s[k] = O[k] - A[k];
    }
    p[0] = D[1] * e2[2] - D[2] * e2[1];
    p[1] = D[2] * e2[0] - D[0] * e2[2];
    p[2] = D[0] * e2[1] - D[1] * e2[0];
    const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    if (det == 0) {
        // Parallel to the plane: a hit only when the ray lies in it.
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        const double offset = n[0] * s[0] + n[1] * s[1] + n[2] * s[2];
        const double size = std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]);
        const double reach = std::fabs(s[0]) + std::fabs(s[1]) + std::fabs(s[2]) + 1;
        return std::fabs(offset) <= 1e-12 * size * reach ? CoplanarHit(O, D, A, B, C) : INF;
    }
    const double inv = 1 / det;
    const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * inv;
    if (u < -SLACK || u > 1 + SLACK) return INF;
    q[0] = s[1] * e1[2] - s[2] * e1[1];
    q[1] = s[2] * e1[0] - s[0] * e1[2];
    q[2] = s[0] * e1[1] - s[1] * e1[0];
    const double v = (D[0] * q[0] + D[1] * q[1] + D[2] * q[2]) * inv;
    if (v < -SLACK || u + v > 1 + SLACK) return INF;
    const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inv;
    if (t >= 0) return t;
    // A ray starting on the surface (as it does from where it enters the field) meets it there,
    // whatever side the rounding puts the crossing on.
    const double reach = std::max({std::fabs(D[0]), std::fabs(D[1]), std::fabs(D[2])});
    return -t * reach <= SLACK ? 0 : INF;
}

// The nearer hit of the ray on the two triangles of a cell, or INF.
double CellHit(const SampleGrid& Grid, const double (&O)[3], const double (&D)[3],
               std::int32_t Column, std::int32_t Row)
{
    const double c = Column, r = Row;
    const double a[3] = {c, r, double(Grid.At(Column, Row))};
    const double b[3] = {c + 1, r, double(Grid.At(Column + 1, Row))};
    const double d[3] = {c + 1, r + 1, double(Grid.At(Column + 1, Row + 1))};
    const double e[3] = {c, r + 1, double(Grid.At(Column, Row + 1))};
    return std::min(TriangleHit(O, D, a, b, d), TriangleHit(O, D, a, d, e));
}

// Walks the squares of side Size (Across × Deep of them) that the ray crosses between T0 and
// T1, in order, calling Visit(column, row, enter, leave) until it returns true.
template <typename Visitor>
bool WalkSquares(const double (&O)[3], const double (&D)[3], double T0, double T1, double Size,
                 std::int32_t Across, std::int32_t Deep, Visitor&& Visit)
{
    std::int32_t cell[2];
    double next[2], delta[2];
    int step[2];
    const std::int32_t count[2] = {Across, Deep};
    for (int k = 0; k < 2; ++k) {
        const double at = O[k] + T0 * D[k];
        cell[k] = std::int32_t(std::clamp(std::floor(at / Size), 0.0, double(count[k] - 1)));
        if (D[k] > 0) {
            step[k] = 1;
            next[k] = ((cell[k] + 1) * Size - O[k]) / D[k];
            delta[k] = Size / D[k];
        } else if (D[k] < 0) {
            step[k] = -1;
            next[k] = (cell[k] * Size - O[k]) / D[k];
            delta[k] = -Size / D[k];
        } else {
            step[k] = 0;
            next[k] = INF;
            delta[k] = INF;
        }
    }
    double enter = T0;
    for (;;) {
        const int axis = next[0] < next[1] ? 0 : 1;
        const double leave = std::min(next[axis], T1);
        if (Visit(cell[0], cell[1], enter, std::max(enter, leave))) return true;
        if (leave >= T1) return false;
        enter = leave;
        cell[axis] += step[axis];
        next[axis] += delta[axis];
        if (cell[axis] < 0 || cell[axis] >= count[axis]) return false;
    }
}

bool Finite3(const double (&V)[3])
{
    return std::isfinite(V[0]) && std::isfinite(V[1]) && std::isfinite(V[2]);
}

// Clips the ray to the box [Low, High] of sample space: T0, T1 where it enters and leaves, and
// the axis of the face it enters by (−1 when it starts inside).
bool ClipToBox(const double (&O)[3], const double (&D)[3], const double (&Low)[3],
               const double (&High)[3], double& T0, double& T1, int& EntryAxis)
{
    T0 = 0;
    T1 = INF;
    EntryAxis = -1;
    for (int k = 0; k < 3; ++k) {
        if (D[k] == 0) {
            if (O[k] < Low[k] || O[k] > High[k]) return false;
            continue;
        }
        double a = (Low[k] - O[k]) / D[k], b = (High[k] - O[k]) / D[k];
        if (a > b) std::swap(a, b);
        if (a > T0) {
            T0 = a;
            EntryAxis = k;
        }
        T1 = std::min(T1, b);
    }
    return T0 <= T1;
}

// Moves the origin of a ray that starts outside the box to where it enters it: onto the face it
// enters by exactly, the other coordinates along the ray. Everything after works near the field,
// so a ray from very far away keeps the precision of one that starts close.
void MoveToEntry(double (&O)[3], const double (&D)[3], const double (&Low)[3],
                 const double (&High)[3], double T0, int EntryAxis)
{
    for (int k = 0; k < 3; ++k)
        O[k] = k != EntryAxis ? O[k] + T0 * D[k] : D[k] > 0 ? Low[k] : High[k];
}

// Whether a ray between heights V0 and V1 (in height steps) may meet samples from Low to High.
// Conservative: the heights along the ray carry rounding, and a ray that meets flat ground at
// the field's lowest or highest sample exactly must not be turned away by it.
bool MayMeetRange(double V0, double V1, double Low, double High, double Magnitude)
{
    const double slack = 1e-9 * (1 + Magnitude);
    return std::max(V0, V1) >= Low - slack && std::min(V0, V1) <= High + slack;
}

} // namespace

double SurfaceHeightAt(const SampleGrid& Grid, const FieldPlacement& Place, double X, double Z)
{
    const double lastC = Grid.Width - 1, lastR = Grid.Height - 1;
    double c = X / Place.Spacing + 0.5 * lastC;
    double r = 0.5 * lastR - Z / Place.Spacing;
    if (!(c >= -BORDER_TOLERANCE && c <= lastC + BORDER_TOLERANCE && r >= -BORDER_TOLERANCE &&
          r <= lastR + BORDER_TOLERANCE))
        return std::numeric_limits<double>::quiet_NaN();
    c = std::clamp(c, 0.0, lastC);
    r = std::clamp(r, 0.0, lastR);
    const std::int32_t column = std::min(std::int32_t(c), Grid.Width - 2);
    const std::int32_t row = std::min(std::int32_t(r), Grid.Height - 2);
    return Place.WorldHeight(CellHeight(Grid, column, row, c - column, r - row));
}

bool SurfaceRayHit(const SampleGrid& Grid, const FieldPlacement& Place, const LodTree& Tree,
                   const double (&Origin)[3], const double (&Direction)[3], double (&Hit)[3])
{
    if (!Finite3(Origin) || !Finite3(Direction)) return false;
    if (Direction[0] == 0 && Direction[1] == 0 && Direction[2] == 0) return false;
    if (Tree.Levels.empty()) return false;
    const double lastC = Grid.Width - 1, lastR = Grid.Height - 1;
    // Sample space: column, row, height step; the ray parameter stays the same.
    double o[3] = {Origin[0] / Place.Spacing + 0.5 * lastC, 0.5 * lastR - Origin[2] / Place.Spacing,
                   Origin[1] / Place.HeightScale + Place.HeightOrigin};
    const double d[3] = {Direction[0] / Place.Spacing, -Direction[2] / Place.Spacing,
                         Direction[1] / Place.HeightScale};
    if (!Finite3(o) || !Finite3(d)) return false;
    const LodLevel& root = Tree.Levels.back();
    const double low[3] = {0, 0, double(root.Low[0])},
                 high[3] = {lastC, lastR, double(root.High[0])};
    double t0 = 0, t1 = 0;
    int entry = -1;
    if (!ClipToBox(o, d, low, high, t0, t1, entry)) return false;
    if (entry >= 0) {
        // From the entry point, clipped again to a box grown by the rounding of that move.
        MoveToEntry(o, d, low, high, t0, entry);
        double lowGrown[3], highGrown[3];
        for (int k = 0; k < 3; ++k) {
            const double slack = 1e-9 * (1 + std::fabs(low[k]) + std::fabs(high[k]));
            lowGrown[k] = low[k] - slack;
            highGrown[k] = high[k] + slack;
        }
        if (!ClipToBox(o, d, lowGrown, highGrown, t0, t1, entry)) return false;
    }

    const LodLevel& finest = Tree.Levels.front();
    double best = INF;
    const auto visitCell = [&](std::int32_t c, std::int32_t r, double, double) {
        if (c >= Grid.Width - 1 || r >= Grid.Height - 1) return false;
        best = CellHit(Grid, o, d, c, r);
        return best < INF;
    };
    const auto visitPatch = [&](std::int32_t c, std::int32_t r, double enter, double leave) {
        const std::size_t i = finest.Index(c, r);
        const double v0 = o[2] + enter * d[2], v1 = o[2] + leave * d[2];
        const double magnitude =
            std::fabs(o[2]) + (std::fabs(enter) + std::fabs(leave)) * std::fabs(d[2]);
        if (!MayMeetRange(v0, v1, finest.Low[i], finest.High[i], magnitude)) return false;
        return WalkSquares(o, d, enter, leave, 1.0, Grid.Width - 1, Grid.Height - 1, visitCell);
    };
    if (!WalkSquares(o, d, t0, t1, double(PATCH_CELLS), finest.NodesAcross, finest.NodesDeep,
                     visitPatch))
        return false;
    // Back to the world from the point in sample space, which is near the field.
    Hit[0] = (o[0] + best * d[0] - 0.5 * lastC) * Place.Spacing;
    Hit[1] = Place.WorldHeight(o[2] + best * d[2]);
    Hit[2] = (0.5 * lastR - (o[1] + best * d[1])) * Place.Spacing;
    return true;
}

} // namespace TVK_Terrain
