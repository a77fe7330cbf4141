// Height fields for the terrain tests, made deterministically from a seed, and the
// full-resolution surface computed the slow, obvious way to compare the library with.
#pragma once

#include "tarvik/tvk_terrain.h"

#include <cstdint>

namespace TestSupport {

// Rolling hills with a rough, random surface on top (so that every level of detail differs
// from the full resolution), heights across most of the 16-bit range.
TVK_Terrain::THeightField RoughField(std::int32_t Width, std::int32_t Height, std::uint32_t Seed);

// The full-resolution surface of a field placed as TerrainLOD places it, by brute force: the
// height at world (X, Z) from the triangle that contains it (NaN outside), and the nearest hit
// of a ray over every triangle of the field (false when none).
struct BruteSurface {
    const TVK_Terrain::THeightField& Field;
    double Spacing, HeightScale;
    double HeightAt(double X, double Z) const;
    bool RayHit(const double (&Origin)[3], const double (&Direction)[3], double (&Hit)[3]) const;
    // World position of sample (c, r).
    void SamplePoint(std::int32_t Column, std::int32_t Row, double (&Point)[3]) const;
};

} // namespace TestSupport
