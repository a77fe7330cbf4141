// Questions to a height field's full-resolution surface: the height under a point and the first
// point along a ray. Platform-free; they read only the samples (and the tree's sample ranges to
// skip empty space).
#pragma once

#include "terrain_lod_tree.h"

namespace TVK_Terrain {

// How far outside the border, in sample spacings, a point still counts as on it: world
// coordinates in single precision cannot always hit the border exactly.
constexpr double BORDER_TOLERANCE = 1e-3;

// The surface's y at world (X, Z); NaN outside the field or for a NaN argument.
double SurfaceHeightAt(const SampleGrid& Grid, const FieldPlacement& Place, double X, double Z);

// The first point at or after Origin along Direction where the ray meets the surface, from
// above or below. False when it misses or for a zero, NaN or infinite direction or origin.
bool SurfaceRayHit(const SampleGrid& Grid, const FieldPlacement& Place, const LodTree& Tree,
                   const double (&Origin)[3], const double (&Direction)[3], double (&Hit)[3]);

} // namespace TVK_Terrain
