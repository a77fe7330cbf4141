// Height fields for the terrain tests, made deterministically from a seed, and the
// full-resolution surface computed the slow, obvious way to compare the library with.
#pragma once

#include "tarvik/tvk_terrain.h"

#include <cstdint>

namespace TestSupport {

// Rolling hills with a rough, random surface on top (so that every level of detail differs
// from the full resolution), heights across most of the 16-bit range.
TVK_Terrain::THeightField RoughField(std::int32_t Width, std::int32_t Height, std::uint32_t Seed);

// Rough terrain like real elevation data: fractal (value-noise octaves from the field's longer
// side down to single samples, each Persistence times the one before), heights stretched over
// the whole 16-bit range. Any size, square or not.
TVK_Terrain::THeightField FractalField(std::int32_t Width, std::int32_t Height, std::uint32_t Seed,
                                       double Persistence = 0.58);

// A deterministic stream of numbers in [0, 1) for test cases.
struct CaseNumbers {
    std::uint32_t State;
    double Next()
    {
        State = State * 1664525u + 1013904223u;
        return double(State >> 8) / double(1u << 24);
    }
};

// Out = A × B for column-major 4 × 4 matrices, as OpenGL keeps them.
void MultiplyMatrices(const double (&A)[16], const double (&B)[16], double (&Out)[16]);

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
