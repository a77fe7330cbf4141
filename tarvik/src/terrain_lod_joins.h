// The exact error of a quad whose sides at a patch border take the finer neighbour's midpoints.
// Platform-free.
#pragma once

#include "terrain_lod_tree.h"

namespace TVK_Terrain {

// The largest |joined surface − full-resolution surface| over the triangle of the whole quad of
// step Step at sample (C0, R0) that the sides in Sides (a join mask) split at their midpoints,
// in height steps; 0 when no side in Sides belongs to one triangle of the quad. Sides must lie
// in one of the quad's two triangles: the first row and the last column (the lower one, the
// quad's diagonal running from (C0, R0) to (C0 + Step, R0 + Step)) or the last row and the first
// column (the upper one). The quad's samples must all exist and Step be even.
//
// Exact because both surfaces are linear between the points it visits: the full surface on
// each full-resolution triangle, the joined one on each piece of the split; the pieces' edges
// run along full-resolution edges except those from a midpoint to a far corner, which cross
// them only at samples and at the middles of full-resolution edges.
double JoinedQuadError(const SampleGrid& Grid, std::int32_t C0, std::int32_t R0, std::int32_t Step,
                       int Sides);

} // namespace TVK_Terrain
