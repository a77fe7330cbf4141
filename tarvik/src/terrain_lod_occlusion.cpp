// Leaving out hidden patches: the view's eye, the conditions under which a ray into the view
// must cross drawn terrain before it goes below the surface, and the horizon that finds the
// patches wholly below it.
#include "terrain_lod_occlusion.h"

#include "failure_report.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TVK_Terrain {

namespace {


// Solves the rows a·p + d = 0 (a = Row[0..2], d = Row[3]) for p; false when they are nearly
// dependent.
bool SolvePlanes(const double (&Rows)[3][4], double (&Point)[3])
{
    const auto det = [](const double (&a)[3], const double (&b)[3], const double (&c)[3]) {
        return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
               a[2] * (b[0] * c[1] - b[1] * c[0]);
    };
    double a[3][3], scale = 1;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) a[r][c] = Rows[r][c];
        scale *= std::sqrt(a[r][0] * a[r][0] + a[r][1] * a[r][1] + a[r][2] * a[r][2]);
    }
    const double d = det(a[0], a[1], a[2]);
    if (!(std::fabs(d) > 1e-12 * scale)) return false;
    for (int k = 0; k < 3; ++k) {
        double b[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) b[r][c] = c == k ? -Rows[r][3] : a[r][c];
        Point[k] = det(b[0], b[1], b[2]) / d;
    }
    return std::isfinite(Point[0]) && std::isfinite(Point[1]) && std::isfinite(Point[2]);
}

// Row k of the clip transform (k = 0..3 for x, y, z, w) as plane coefficients.
void ClipRow(const ViewClip& View, int K, double Sign, double (&Row)[4])
{
    for (int c = 0; c < 4; ++c) Row[c] += Sign * View.Clip[c * 4 + K];
}

// The highest the drawn surface of a patch gets over the square of half side Reach around the
// eye: the highest vertex of the quads that reach into it, with the side midpoints a joined side
// may take.
double HighestDrawnNear(const SampleGrid& Grid, const LodTree& Tree, const FieldPlacement& Place,
                        const PatchKey& Key, const double (&Eye)[3], double Reach)
{
    const LodLevel& level = Tree.Levels[std::size_t(Key.Level)];
    const std::int32_t lastC = Grid.Width - 1, lastR = Grid.Height - 1;
    const std::int32_t c0 = Key.Column * level.Span(), r0 = Key.Row * level.Span();
    // Columns and rows of the square in samples, then in the patch's quads.
    const double cLow = (Eye[0] - Reach) / Place.Spacing + 0.5 * lastC;
    const double cHigh = (Eye[0] + Reach) / Place.Spacing + 0.5 * lastC;
    const double rLow = 0.5 * lastR - (Eye[2] + Reach) / Place.Spacing;
    const double rHigh = 0.5 * lastR - (Eye[2] - Reach) / Place.Spacing;
    const auto quad = [&](double at, std::int32_t origin) {
        return std::clamp(std::int32_t(std::floor((at - origin) / level.Step)), 0, PATCH_CELLS - 1);
    };
    const std::int32_t i0 = quad(cLow, c0), i1 = quad(cHigh, c0);
    const std::int32_t j0 = quad(rLow, r0), j1 = quad(rHigh, r0);
    std::uint16_t highest = 0;
    for (std::int32_t j = 2 * j0; j <= 2 * j1 + 2; ++j)
        for (std::int32_t i = 2 * i0; i <= 2 * i1 + 2; ++i) {
            const bool corner = i % 2 == 0 && j % 2 == 0;
            const bool onSide = i == 0 || j == 0 || i == 2 * PATCH_CELLS || j == 2 * PATCH_CELLS;
            if (!corner && !onSide) continue;
            highest = std::max(highest, Grid.At(PatchCoordinate(c0, level.Step, i, lastC),
                                                PatchCoordinate(r0, level.Step, j, lastR)));
        }
    return Place.WorldHeight(highest);
}

// Whether the surface within Reach of the eye (across and deep) lies lower than Reach below
// it: then a ray is above the surface where it leaves the near plane. Drawn patches count with
// their own vertices; patches left out of the view with their box, since a ray in the view passes
// wholly above or wholly below that.
bool ClearBelowEye(const SampleGrid& Grid, const LodTree& Tree, const FieldPlacement& Place,
                   const PatchSelector& Selection, const PatchKey& Key, const double (&Eye)[3],
                   double Reach)
{
    const PatchBox box = PatchBounds(Tree, Place, Key);
    if (box.Max[0] < Eye[0] - Reach || box.Min[0] > Eye[0] + Reach ||
        box.Max[2] < Eye[2] - Reach || box.Min[2] > Eye[2] + Reach || box.Max[1] < Eye[1] - Reach)
        return true;
    // A ray in the view never enters the box of a patch left out of it: above its lowest sample
    // where it leaves the near plane, it is above the whole box.
    if (!Selection.IsVisible(Key)) return box.Min[1] < Eye[1] - Reach;
    if (!Selection.IsRefined(Key))
        return HighestDrawnNear(Grid, Tree, Place, Key, Eye, Reach) < Eye[1] - Reach;
    for (int k = 0; k < 4; ++k) {
        const PatchKey child = {Key.Level - 1, 2 * Key.Column + (k & 1), 2 * Key.Row + (k >> 1)};
        if (Selection.InTree(child) &&
            !ClearBelowEye(Grid, Tree, Place, Selection, child, Eye, Reach))
            return false;
    }
    return true;
}

// Whether a patch left out of the view meets, on any side, a patch of the view so much coarser
// that the coarse one's vertices along the common side are not the unseen one's samples: its
// surface there could then pass above the unseen patch's box, and a ray could slip under it.
bool SteepStepBesideUnseen(const LodTree& Tree, const PatchSelector& Selection,
                           const PatchKey& Unseen)
{
    const int dc[4] = {0, 0, -1, 1}, dr[4] = {-1, 1, 0, 0};
    const std::int32_t span = Tree.Levels[std::size_t(Unseen.Level)].Span();
    for (int side = 0; side < 4; ++side) {
        PatchKey around = {Unseen.Level, Unseen.Column + dc[side], Unseen.Row + dr[side]};
        if (!Selection.Exists(around)) continue;
        while (!Selection.InTree(around))
            around = {around.Level + 1, around.Column / 2, around.Row / 2};
        if (Selection.IsRefined(around) || !Selection.IsVisible(around)) continue;
        if (Tree.Levels[std::size_t(around.Level)].Step > span) return true;
    }
    return false;
}

bool AnySteepStep(const LodTree& Tree, const PatchSelector& Selection, const PatchKey& Key)
{
    if (!Selection.IsRefined(Key)) return false;
    for (int k = 0; k < 4; ++k) {
        const PatchKey child = {Key.Level - 1, 2 * Key.Column + (k & 1), 2 * Key.Row + (k >> 1)};
        if (!Selection.InTree(child)) continue;
        if (Selection.IsVisible(child) ? AnySteepStep(Tree, Selection, child)
                                       : SteepStepBesideUnseen(Tree, Selection, child))
            return true;
    }
    return false;
}

// A position on the horizon for a direction across and deep from the eye: increasing with the
// compass angle, one quarter of the directions a quadrant, cheaper than the angle itself.
double HorizonPosition(double Across, double Deep)
{
    const double quarter = HORIZON_DIRECTIONS / 4.0;
    const double sum = std::fabs(Across) + std::fabs(Deep);
    if (!(sum > 0)) return 0;
    if (Deep >= 0) return quarter * (Across >= 0 ? Deep / sum : 2 - Deep / sum);
    return quarter * (Across < 0 ? 2 - Deep / sum : 4 + Deep / sum);
}

// A difference of horizon positions brought into half a turn either way.
double Wrapped(double Turn)
{
    if (Turn > HORIZON_DIRECTIONS / 2) return Turn - HORIZON_DIRECTIONS;
    if (Turn < -HORIZON_DIRECTIONS / 2) return Turn + HORIZON_DIRECTIONS;
    return Turn;
}

// The least and the largest horizontal distance from Eye to the rectangle of Box.
void RectangleDistances(const PatchBox& Box, const double (&Eye)[3], double& Nearest,
                        double& Farthest)
{
    const double x0 = Box.Min[0] - Eye[0], x1 = Box.Max[0] - Eye[0];
    const double z0 = Box.Min[2] - Eye[2], z1 = Box.Max[2] - Eye[2];
    const auto gap = [](double a, double b) { return a > 0 ? a : b < 0 ? -b : 0.0; };
    const double gx = gap(x0, x1), gz = gap(z0, z1);
    const double fx = std::max(-x0, x1), fz = std::max(-z0, z1);
    Nearest = std::sqrt(gx * gx + gz * gz);
    Farthest = std::sqrt(fx * fx + fz * fz);
}

std::size_t Direction(std::int64_t Position)
{
    const std::int64_t n = HORIZON_DIRECTIONS;
    return std::size_t(((Position % n) + n) % n);
}

} // namespace

bool ViewEye(const ViewClip& View, double (&Eye)[3], double& NearReach)
{
    // The centre of projection is where x, y and w of the clip transform all vanish.
    double rows[3][4] = {};
    ClipRow(View, 0, 1, rows[0]);
    ClipRow(View, 1, 1, rows[1]);
    ClipRow(View, 3, 1, rows[2]);
    if (!SolvePlanes(rows, Eye)) return false;
    NearReach = 0;
    for (const double sx : {-1.0, 1.0})
        for (const double sy : {-1.0, 1.0}) {
            // The near plane's corner: x = sx × w, y = sy × w, z = −w.
            double corner[3][4] = {};
            ClipRow(View, 0, 1, corner[0]);
            ClipRow(View, 3, -sx, corner[0]);
            ClipRow(View, 1, 1, corner[1]);
            ClipRow(View, 3, -sy, corner[1]);
            ClipRow(View, 2, 1, corner[2]);
            ClipRow(View, 3, 1, corner[2]);
            double p[3];
            if (!SolvePlanes(corner, p)) return false;
            const double* m = View.Clip;
            if (!(m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15] > 0)) return false;
            NearReach = std::max(NearReach, std::hypot(std::hypot(p[0] - Eye[0], p[1] - Eye[1]),
                                                       p[2] - Eye[2]));
        }
    return std::isfinite(NearReach);
}

bool HiddenPatchCulling::Prepare()
{
    return Tarvik::TryAllocating("Terrain build: occlusion horizon",
                                 HORIZON_DIRECTIONS * sizeof(float),
                                 [&] { Horizon_.assign(HORIZON_DIRECTIONS, 0.0f); });
}

std::size_t HiddenPatchCulling::Bytes() const
{
    return Horizon_.capacity() * sizeof(float) + Candidates_.capacity() * sizeof(Candidate) +
           Waiting_.capacity() * sizeof(std::uint32_t);
}

int HiddenPatchCulling::Parts(const LodTree& Tree, const FieldPlacement& Place,
                              const PatchKey& Key, Part (&Out)[MAX_PARTS]) const
{
    const std::int32_t level = std::max(Key.Level - 2, 0), across = 1 << (Key.Level - level);
    const LodLevel& finer = Tree.Levels[std::size_t(level)];
    int count = 0;
    for (std::int32_t j = 0; j < across; ++j)
        for (std::int32_t i = 0; i < across; ++i) {
            const PatchKey part = {level, Key.Column * across + i, Key.Row * across + j};
            if (part.Column >= finer.NodesAcross || part.Row >= finer.NodesDeep) continue;
            const int half = across / 2;
            const PatchBox box = PatchBounds(Tree, Place, part);
            const double x0 = box.Min[0] - Eye_[0], x1 = box.Max[0] - Eye_[0];
            const double z0 = box.Min[2] - Eye_[2], z1 = box.Max[2] - Eye_[2];
            Part& p = Out[count++];
            RectangleDistances(box, Eye_, p.Nearest, p.Farthest);
            p.AroundEye = !(p.Nearest > 0);
            p.Quarters =
                half == 0 ? ALL_QUARTERS : 1 << ((i >= half ? 1 : 0) + (j >= half ? 2 : 0));
            // Outside the rectangle its corners span less than half the horizon.
            const double reference = HorizonPosition(0.5 * (x0 + x1), 0.5 * (z0 + z1));
            p.First = p.Last = reference;
            for (const double x : {x0, x1})
                for (const double z : {z0, z1}) {
                    const double turn = Wrapped(HorizonPosition(x, z) - reference);
                    p.First = std::min(p.First, reference + turn);
                    p.Last = std::max(p.Last, reference + turn);
                }
            const double top = box.Max[1] - Eye_[1], bottom = box.Min[1] - Eye_[1];
            p.Top = top / (top >= 0 ? p.Nearest : p.Farthest);
            p.Bottom = bottom / (bottom >= 0 ? p.Farthest : p.Nearest);
        }
    return count;
}

int HiddenPatchCulling::QuartersInSight(const LodTree& Tree, const FieldPlacement& Place,
                                        const PatchKey& Key) const
{
    Part parts[MAX_PARTS];
    const int count = Parts(Tree, Place, Key, parts);
    int inSight = 0;
    for (int n = 0; n < count && inSight != ALL_QUARTERS; ++n) {
        const Part& p = parts[n];
        if (inSight & p.Quarters) continue;
        bool below = !p.AroundEye && std::isfinite(p.Top);
        const auto last = std::int64_t(std::floor(p.Last));
        for (auto k = std::int64_t(std::floor(p.First)); below && k <= last; ++k)
            below = double(Horizon_[Direction(k)]) > p.Top;
        if (!below) inSight |= p.Quarters;
    }
    return inSight;
}

void HiddenPatchCulling::Raise(const LodTree& Tree, const FieldPlacement& Place,
                               const PatchKey& Key)
{
    Part parts[MAX_PARTS];
    const int count = Parts(Tree, Place, Key, parts);
    for (int n = 0; n < count; ++n) {
        const Part& p = parts[n];
        if (p.AroundEye || !std::isfinite(p.Bottom)) continue;
        // Only directions wholly inside the part's span: every ray there passes over it. Rounded
        // down to single precision, so the stored slope never claims more than the part gives.
        float slope = float(p.Bottom);
        if (double(slope) > p.Bottom)
            slope = std::nextafter(slope, -std::numeric_limits<float>::infinity());
        const auto last = std::int64_t(std::floor(p.Last));
        for (auto k = std::int64_t(std::ceil(p.First)); k < last; ++k) {
            float& h = Horizon_[Direction(k)];
            h = std::max(h, slope);
        }
    }
}

bool HiddenPatchCulling::Cull(const SampleGrid& Grid, const LodTree& Tree,
                              const FieldPlacement& Place, const ViewClip& View,
                              const PatchSelector& Selection, std::vector<DrawnPatch>& Drawn,
                              int& HiddenCount)
{
    HiddenCount = 0;
    double reach = 0;
    if (Drawn.empty() || Horizon_.empty() || !ViewEye(View, Eye_, reach)) return false;
    const double halfX = 0.5 * (Tree.Width - 1) * Place.Spacing;
    const double halfZ = 0.5 * (Tree.Height - 1) * Place.Spacing;
    if (!(std::fabs(Eye_[0]) < halfX - reach && std::fabs(Eye_[2]) < halfZ - reach)) return false;
    const PatchKey root = {std::int32_t(Tree.Levels.size()) - 1, 0, 0};
    if (!ClearBelowEye(Grid, Tree, Place, Selection, root, Eye_, reach) ||
        AnySteepStep(Tree, Selection, root))
        return false;

    Candidates_.clear();
    Candidates_.reserve(Drawn.size());
    Waiting_.reserve(Drawn.size());
    for (const DrawnPatch& patch : Drawn) {
        double nearest = 0, farthest = 0;
        RectangleDistances(PatchBounds(Tree, Place, patch.Key), Eye_, nearest, farthest);
        // Rounded outward, so that the order of raising stays on the safe side.
        Candidates_.push_back(
            {patch, std::nextafter(float(nearest), 0.0f),
             std::nextafter(float(farthest), std::numeric_limits<float>::infinity())});
    }
    std::sort(Candidates_.begin(), Candidates_.end(),
              [](const Candidate& a, const Candidate& b) { return a.Nearest < b.Nearest; });
    std::fill(Horizon_.begin(), Horizon_.end(), -std::numeric_limits<float>::infinity());
    // A drawn patch raises the horizon only for patches wholly farther than it.
    const auto laterOut = [&](std::uint32_t a, std::uint32_t b) {
        return Candidates_[a].Farthest > Candidates_[b].Farthest;
    };
    Waiting_.clear();
    Drawn.clear();
    for (std::size_t i = 0; i < Candidates_.size(); ++i) {
        const Candidate& c = Candidates_[i];
        while (!Waiting_.empty() && Candidates_[Waiting_.front()].Farthest < c.Nearest) {
            Raise(Tree, Place, Candidates_[Waiting_.front()].Patch.Key);
            std::pop_heap(Waiting_.begin(), Waiting_.end(), laterOut);
            Waiting_.pop_back();
        }
        const int inSight = QuartersInSight(Tree, Place, c.Patch.Key);
        if (inSight == 0) {
            ++HiddenCount;
            continue;
        }
        Drawn.push_back(c.Patch);
        Drawn.back().Quarters = inSight;
        Waiting_.push_back(std::uint32_t(i));
        std::push_heap(Waiting_.begin(), Waiting_.end(), laterOut);
    }
    return true;
}

} // namespace TVK_Terrain
