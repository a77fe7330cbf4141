/*
 * Makes test height fields from a seed and measures a field's surface by brute force. RoughField
 * adds per-sample pseudo-random noise to smooth sine hills; FractalField sums bilinearly blended
 * octaves of hashed lattice values and stretches the sum over 0..65535. BruteSurface places each
 * sample in world space through SamplePoint and, for HeightAt and RayHit, tests both triangles of
 * every cell, so its cost grows with the whole field. Samples are stored row by row, at index r *
 * Width + c.
 */
#include "support/terrain_fields.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace TestSupport {

TVK_Terrain::THeightField RoughField(std::int32_t Width, std::int32_t Height, std::uint32_t Seed)
{
    TVK_Terrain::THeightField field;
    field.Width = Width;
    field.Height = Height;
    field.Samples.resize(std::size_t(Width) * std::size_t(Height));
    // The seed is mixed once; after that each sample advances the generator one step in row-major
    // order, so the same seed and size give the same field.
    std::uint32_t state = Seed * 2654435761u + 12345u;
    for (std::int32_t r = 0; r < Height; ++r)
        for (std::int32_t c = 0; c < Width; ++c) {
            state = state * 1664525u + 1013904223u;
            // The top 24 bits of the state over 2^24 give [0, 1); subtracting 0.5 puts noise in
            // [−0.5, 0.5).
            const double noise = double(state >> 8) / double(1u << 24) - 0.5;
            const double hills =
                std::sin(c * 0.09) * std::cos(r * 0.07) + 0.5 * std::sin((c + r) * 0.23);
            // hills lies in [−1.5, 1.5], so h stays within 32768 ± 24300, from 8468 to 57068, and
            // the clamp does not change it.
            const double h = 32768 + 16000 * hills + 600 * noise;
            field.Samples[std::size_t(r) * std::size_t(Width) + std::size_t(c)] =
                std::uint16_t(std::clamp(h, 0.0, 65535.0));
        }
    return field;
}

namespace {

// A value in [−1, 1] for a lattice point of one octave.
double LatticeValue(std::int64_t I, std::int64_t J, int Octave, std::uint32_t Seed)
{
    // The octave is shifted 40 bits up so that it does not overlap the 32-bit seed in the mixed
    // word.
    std::uint64_t h = std::uint64_t(I) * 0x9E3779B97F4A7C15ull ^
                      std::uint64_t(J) * 0xC2B2AE3D27D4EB4Full ^
                      (std::uint64_t(Octave) << 40 | Seed) * 0x165667B19E3779F9ull;
    h ^= h >> 31;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    // The top 53 bits over 2^52 give [0, 2), so the value lies in [−1, 1).
    return double(h >> 11) / double(1ull << 52) - 1;
}

} // namespace

TVK_Terrain::THeightField FractalField(std::int32_t Width, std::int32_t Height, std::uint32_t Seed,
                                       double Persistence)
{
    std::vector<double> sum(std::size_t(Width) * std::size_t(Height), 0.0);
    double amplitude = 1;
    int octave = 0;
    // Cells halve by integer division down to 1: a 100 × 60 field uses cells 100, 50, 25, 12, 6, 3
    // and 1, which is seven octaves. In the first octave every u and v lies in [0, 1), so only
    // four lattice points shape it.
    for (std::int32_t cell = std::max(Width, Height); cell >= 1; cell /= 2, ++octave) {
        const double inverse = 1.0 / cell;
        for (std::int32_t r = 0; r < Height; ++r) {
            const double v = r * inverse;
            // r and c are never negative, so truncation is the floor, and fv and fu lie in [0, 1).
            const std::int64_t j = std::int64_t(v);
            const double fv = v - double(j);
            for (std::int32_t c = 0; c < Width; ++c) {
                const double u = c * inverse;
                const std::int64_t i = std::int64_t(u);
                const double fu = u - double(i);
                const double low = LatticeValue(i, j, octave, Seed) * (1 - fu) +
                                   LatticeValue(i + 1, j, octave, Seed) * fu;
                const double high = LatticeValue(i, j + 1, octave, Seed) * (1 - fu) +
                                    LatticeValue(i + 1, j + 1, octave, Seed) * fu;
                sum[std::size_t(r) * std::size_t(Width) + std::size_t(c)] +=
                    amplitude * (low * (1 - fv) + high * fv);
            }
        }
        amplitude *= Persistence;
    }
    const auto [lowest, highest] = std::minmax_element(sum.begin(), sum.end());
    // The lowest sum maps to 0 and the highest to 65535. The range floor keeps a flat sum, such as
    // a 1 × 1 field's, from dividing by zero, and every sample then becomes 0.
    const double low = *lowest, range = std::max(*highest - low, 1e-9);
    TVK_Terrain::THeightField field;
    field.Width = Width;
    field.Height = Height;
    field.Samples.resize(sum.size());
    for (std::size_t k = 0; k < sum.size(); ++k)
        field.Samples[k] = std::uint16_t(std::lround((sum[k] - low) / range * 65535));
    return field;
}

void MultiplyMatrices(const double (&A)[16], const double (&B)[16], double (&Out)[16])
{
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            // Entry (row, col) sits at col * 4 + row. Out is written while A and B are still being
            // read, so Out must be neither of them.
            for (int k = 0; k < 4; ++k) sum += A[k * 4 + row] * B[col * 4 + k];
            Out[col * 4 + row] = sum;
        }
}

void BruteSurface::SamplePoint(std::int32_t Column, std::int32_t Row, double (&Point)[3]) const
{
    // Columns are centred on x = 0: with Width 5 and Spacing 2, columns 0..4 land at −4..4. Rows
    // run from +z toward −z.
    Point[0] = (Column - 0.5 * (Field.Width - 1)) * Spacing;
    Point[1] = Field.Samples[std::size_t(Row) * std::size_t(Field.Width) + std::size_t(Column)] *
               HeightScale;
    Point[2] = (0.5 * (Field.Height - 1) - Row) * Spacing;
}

namespace {

// The two triangles of cell (c, r): corners (c, r), (c+1, r), (c+1, r+1) and (c, r), (c+1, r+1),
// (c, r+1).
const int TRIANGLE_CORNERS[2][3][2] = {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}};

} // namespace

double BruteSurface::HeightAt(double X, double Z) const
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first triangle found that contains the point wins, so on a shared edge the earlier cell
    // gives the height. A field under 2 samples wide or high has no triangles and yields NaN.
    for (std::int32_t r = 0; r + 1 < Field.Height; ++r)
        for (std::int32_t c = 0; c + 1 < Field.Width; ++c)
            for (const auto& corners : TRIANGLE_CORNERS) {
                double p[3][3];
                for (int k = 0; k < 3; ++k) SamplePoint(c + corners[k][0], r + corners[k][1], p[k]);
                // Barycentric coordinates in the x-z plane.
                const double det = (p[1][0] - p[0][0]) * (p[2][2] - p[0][2]) -
                                   (p[2][0] - p[0][0]) * (p[1][2] - p[0][2]);
                const double u =
                    ((X - p[0][0]) * (p[2][2] - p[0][2]) - (p[2][0] - p[0][0]) * (Z - p[0][2])) /
                    det;
                const double v =
                    ((p[1][0] - p[0][0]) * (Z - p[0][2]) - (X - p[0][0]) * (p[1][2] - p[0][2])) /
                    det;
                const double slack = 1e-9;
                // The slack keeps a point on an edge or corner from falling between two triangles
                // through rounding.
                if (u >= -slack && v >= -slack && u + v <= 1 + slack)
                    return p[0][1] + u * (p[1][1] - p[0][1]) + v * (p[2][1] - p[0][1]);
            }
    return nan;
}

bool BruteSurface::RayHit(const double (&O)[3], const double (&D)[3], double (&Hit)[3]) const
{
    double best = std::numeric_limits<double>::infinity();
    for (std::int32_t r = 0; r + 1 < Field.Height; ++r)
        for (std::int32_t c = 0; c + 1 < Field.Width; ++c)
            for (const auto& corners : TRIANGLE_CORNERS) {
                double p[3][3];
                for (int k = 0; k < 3; ++k) SamplePoint(c + corners[k][0], r + corners[k][1], p[k]);
                // Solve O + tD = p0 + u(p1 − p0) + v(p2 − p0) by Cramer's rule.
                double e1[3], e2[3], s[3];
                for (int k = 0; k < 3; ++k) {
                    e1[k] = p[1][k] - p[0][k];
                    e2[k] = p[2][k] - p[0][k];
                    s[k] = O[k] - p[0][k];
                }
                // The scalar triple product a · (b × e), which equals the determinant of the
                // matrix with columns a, b and e.
                auto det3 = [](const double* a, const double* b, const double* e) {
                    return a[0] * (b[1] * e[2] - b[2] * e[1]) - a[1] * (b[0] * e[2] - b[2] * e[0]) +
                           a[2] * (b[0] * e[1] - b[1] * e[0]);
                };
                const double minusD[3] = {-D[0], -D[1], -D[2]};
                const double det = det3(e1, e2, minusD);
                // A zero determinant means the ray runs parallel to the triangle's plane.
                if (det == 0) continue;
                const double u = det3(s, e2, minusD) / det, v = det3(e1, s, minusD) / det;
                const double t = det3(e1, e2, s) / det;
                const double slack = 1e-9;
                // t ≥ 0 ignores hits behind the origin. t counts lengths of D, which need not be a
                // unit vector, and the smallest t over all triangles is kept.
                if (u >= -slack && v >= -slack && u + v <= 1 + slack && t >= 0 && t < best)
                    best = t;
            }
    // best is still infinite only when no triangle was hit.
    if (!(best < std::numeric_limits<double>::infinity())) return false;
    for (int k = 0; k < 3; ++k) Hit[k] = O[k] + best * D[k];
    return true;
}

} // namespace TestSupport
