// The heightmap terrain mesh: a regular grid of two-triangle cells over a bitmap, heights from
// the red byte, stored in a GenVBO ready for upload.
//
// Each distinct grid point is computed once: the walk goes strip by strip (columns outer), and a
// strip needs only two lines of points, its near and far column, the far line becoming the next
// strip's near line. The six corners of a cell are then copies of four points.
#include "terrain_mesh.h"

#include "failure_report.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace TVK_Optimize {

namespace {

using Tarvik::ReportFailure;
using Tarvik::TGLPixelBuffer;
using Tarvik::TryAllocating;

// Larger steps would put corner columns beyond what the integer pixel reads can hold.
constexpr float MAX_QUALITY = 16777216.0f;

// Written so that a Quality that is not a number fails too.
bool UsableQuality(float Quality) { return Quality >= 1.0f && Quality <= MAX_QUALITY; }

bool RefuseQuality(float Quality)
{
    return ReportFailure("terrain mesh: Quality %g is not between 1 and 2^24", double(Quality));
}

std::int64_t CellsAlong(std::int32_t Side, std::int64_t Step) { return (Side + Step - 1) / Step; }

// A byte count to name in a refusal; a 32-bit build cannot express the largest ones.
std::size_t Saturated(std::uint64_t Bytes)
{
    return std::size_t(std::min<std::uint64_t>(Bytes, std::numeric_limits<std::size_t>::max()));
}

struct MeshPoint {
    TGLVector Position;
    TGLVector Normal;
    TGLTexCoord Tex;
};

// One axis of the grid: its distinct corner coordinates (in pixels, as the walk's floats) with
// what depends on them alone, and each cell's near and far corner as indices into them.
struct GridAxis {
    std::vector<float> Coord;
    std::vector<float> Centred;   // coordinate - side / 2, negated across the depth
    std::vector<float> Position;  // Centred x Scale
    std::vector<float> Tex;       // coordinate / side x TSize
    std::vector<std::size_t> PixelBytes; // byte offset of the wrapped column, or row
    std::vector<std::int32_t> Near, Far;
};

// Cells every whole Quality pixels, corners at X and X + Quality. A far corner that is the next
// cell's near corner (a whole Quality) is one point.
void PlanAxis(GridAxis& Axis, std::int32_t Side, float Quality, float Scale, float TSize,
              bool Negate, std::size_t PixelStride)
{
    const std::int64_t step = std::int64_t(Quality);
    const std::int64_t cells = CellsAlong(Side, step);
    Axis.Near.resize(std::size_t(cells));
    Axis.Far.resize(std::size_t(cells));
    Axis.Coord.reserve(std::size_t(cells) * 2);
    for (std::int64_t i = 0; i < cells; ++i) {
        const float nearCoord = float(i * step);
        if (Axis.Coord.empty() || Axis.Coord.back() != nearCoord) Axis.Coord.push_back(nearCoord);
        Axis.Near[std::size_t(i)] = std::int32_t(Axis.Coord.size() - 1);
        Axis.Coord.push_back(nearCoord + Quality);
        Axis.Far[std::size_t(i)] = std::int32_t(Axis.Coord.size() - 1);
    }
    const float half = float(Side) / 2.0f;
    const std::size_t points = Axis.Coord.size();
    Axis.Centred.resize(points);
    Axis.Position.resize(points);
    Axis.Tex.resize(points);
    Axis.PixelBytes.resize(points);
    for (std::size_t p = 0; p < points; ++p) {
        const float coord = Axis.Coord[p];
        Axis.Centred[p] = Negate ? -(coord - half) : coord - half;
        Axis.Position[p] = Axis.Centred[p] * Scale;
        Axis.Tex[p] = coord / float(Side) * TSize;
        Axis.PixelBytes[p] = std::size_t(std::int64_t(coord) % Side) * PixelStride;
    }
}

// Everything the walk needs besides the output arrays, allocated before the object is touched.
struct MeshPlan {
    GridAxis Across, Deep;
    float HeightOf[256];  // position y of each red value
    float LiftOf[256];    // Height x red, the radial normal's height
    std::vector<MeshPoint> NearLine, FarLine;
    std::vector<TGLVector> SurfaceNormal; // per grid point, across-major; surface normals only
};

TGLVector Normalised(float X, float Y, float Z)
{
    const float length = std::sqrt(X * X + Y * Y + Z * Z);
    // A point without direction (the centre at height 0, or a flat sum) points straight up.
    if (!(length > 0.0f)) return TGLVector{0.0f, 1.0f, 0.0f};
    return TGLVector{X / length, Y / length, Z / length};
}

std::uint8_t RedAt(const TGLPixelBuffer& Map, const MeshPlan& Plan, std::size_t A, std::size_t B)
{
    return Map.Bits[Plan.Deep.PixelBytes[B] + Plan.Across.PixelBytes[A]];
}

// Adds the unit normal of the triangle (P, Q, R), counter-clockwise seen from above, to each
// of its three corners.
void AddFace(MeshPlan& Plan, const TGLPixelBuffer& Map, const std::size_t (&A)[3],
             const std::size_t (&B)[3])
{
    TGLVector p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = {Plan.Across.Position[A[i]], Plan.HeightOf[RedAt(Map, Plan, A[i], B[i])],
                Plan.Deep.Position[B[i]]};
    const float ux = p[1].X - p[0].X, uy = p[1].Y - p[0].Y, uz = p[1].Z - p[0].Z;
    const float vx = p[2].X - p[0].X, vy = p[2].Y - p[0].Y, vz = p[2].Z - p[0].Z;
    const TGLVector n = Normalised(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx);
    const std::size_t deepPoints = Plan.Deep.Coord.size();
    for (int i = 0; i < 3; ++i) {
        TGLVector& sum = Plan.SurfaceNormal[A[i] * deepPoints + B[i]];
        sum.X += n.X;
        sum.Y += n.Y;
        sum.Z += n.Z;
    }
}

// The surface normal of every grid point: the normalised sum of its faces' unit normals.
void ComputeSurfaceNormals(MeshPlan& Plan, const TGLPixelBuffer& Map)
{
    const GridAxis& across = Plan.Across;
    const GridAxis& deep = Plan.Deep;
    for (std::size_t i = 0; i < across.Near.size(); ++i)
        for (std::size_t j = 0; j < deep.Near.size(); ++j) {
            const std::size_t x0 = std::size_t(across.Near[i]), x1 = std::size_t(across.Far[i]);
            const std::size_t z0 = std::size_t(deep.Near[j]), z1 = std::size_t(deep.Far[j]);
            AddFace(Plan, Map, {x0, x1, x1}, {z0, z0, z1});
            AddFace(Plan, Map, {x0, x1, x0}, {z0, z1, z1});
        }
    for (TGLVector& n : Plan.SurfaceNormal) n = Normalised(n.X, n.Y, n.Z);
}

// The points of one column of the grid, across index A.
void ComputeLine(const MeshPlan& Plan, const TGLPixelBuffer& Map, std::size_t A,
                 TTerrainNormals Normals, std::vector<MeshPoint>& Line)
{
    const GridAxis& across = Plan.Across;
    const GridAxis& deep = Plan.Deep;
    const std::uint8_t* column = Map.Bits + across.PixelBytes[A];
    const float cx = across.Centred[A];
    const std::size_t points = deep.Coord.size();
    const TGLVector* surface =
        Normals == TERRAIN_NORMALS_SURFACE ? Plan.SurfaceNormal.data() + A * points : nullptr;
    for (std::size_t b = 0; b < points; ++b) {
        const std::uint8_t red = column[deep.PixelBytes[b]];
        MeshPoint& p = Line[b];
        p.Position = {across.Position[A], Plan.HeightOf[red], deep.Position[b]};
        p.Normal = surface != nullptr ? surface[b] : Normalised(cx, Plan.LiftOf[red], deep.Centred[b]);
        p.Tex = {across.Tex[A], deep.Tex[b]};
    }
}

// Writes into arrays that already hold the vertex count.
struct ArrayWriter {
    TGLVector* Vert;
    TGLVector* Norm;
    TGLTexCoord* Tex;
    void Put(const MeshPoint& P)
    {
        *Vert++ = P.Position;
        *Norm++ = P.Normal;
        *Tex++ = P.Tex;
    }
};

// Appends to arrays reserved for the vertex count: fresh memory is written once, never zeroed.
struct ArrayAppender {
    std::vector<TGLVector>& Vert;
    std::vector<TGLVector>& Norm;
    std::vector<TGLTexCoord>& Tex;
    void Put(const MeshPoint& P)
    {
        Vert.push_back(P.Position);
        Norm.push_back(P.Normal);
        Tex.push_back(P.Tex);
    }
};

template <typename Output>
void WalkCells(MeshPlan& Plan, const TGLPixelBuffer& Map, TTerrainNormals Normals, Output& Out)
{
    const GridAxis& across = Plan.Across;
    const GridAxis& deep = Plan.Deep;
    std::int64_t nearHeld = -1, farHeld = -1; // across index of the points in each line
    for (std::size_t i = 0; i < across.Near.size(); ++i) {
        const std::int64_t nearIndex = across.Near[i], farIndex = across.Far[i];
        if (farHeld == nearIndex) {
            std::swap(Plan.NearLine, Plan.FarLine);
            std::swap(nearHeld, farHeld);
        }
        if (nearHeld != nearIndex) ComputeLine(Plan, Map, std::size_t(nearIndex), Normals, Plan.NearLine);
        ComputeLine(Plan, Map, std::size_t(farIndex), Normals, Plan.FarLine);
        nearHeld = nearIndex;
        farHeld = farIndex;
        const MeshPoint* nearLine = Plan.NearLine.data();
        const MeshPoint* farLine = Plan.FarLine.data();
        for (std::size_t j = 0; j < deep.Near.size(); ++j) {
            const std::size_t z0 = std::size_t(deep.Near[j]), z1 = std::size_t(deep.Far[j]);
            // Corners (X, Z), (X+q, Z), (X+q, Z+q), (X, Z), (X+q, Z+q), (X, Z+q).
            Out.Put(nearLine[z0]);
            Out.Put(farLine[z0]);
            Out.Put(farLine[z1]);
            Out.Put(nearLine[z0]);
            Out.Put(farLine[z1]);
            Out.Put(nearLine[z1]);
        }
    }
}

bool PlanMesh(MeshPlan& Plan, const TGLPixelBuffer& Map, float Scale, float Height,
              float Quality, float TSize, TTerrainNormals Normals)
{
    const std::size_t rowBytes = std::size_t(Map.Width) * 3;
    const std::int64_t step = std::int64_t(Quality);
    const std::int64_t points = (CellsAlong(Map.Width, step) + 1) * (CellsAlong(Map.Height, step) + 1);
    const bool surface = Normals == TERRAIN_NORMALS_SURFACE;
    // Roughly what the axes, the two lines and the surface normals need, to name in a refusal.
    const std::uint64_t planBytes = (std::uint64_t(Map.Width) + std::uint64_t(Map.Height)) * 200 +
                                    (surface ? std::uint64_t(points) * 4 * sizeof(TGLVector) : 0);
    if (!TryAllocating("terrain mesh grid", Saturated(planBytes), [&] {
            PlanAxis(Plan.Across, Map.Width, Quality, Scale, TSize, false, 3);
            PlanAxis(Plan.Deep, Map.Height, Quality, Scale, TSize, true, rowBytes);
            Plan.NearLine.resize(Plan.Deep.Coord.size());
            Plan.FarLine.resize(Plan.Deep.Coord.size());
            if (surface)
                Plan.SurfaceNormal.assign(Plan.Across.Coord.size() * Plan.Deep.Coord.size(),
                                          TGLVector{0.0f, 0.0f, 0.0f});
        }))
        return false;
    for (int red = 0; red < 256; ++red) {
        Plan.HeightOf[red] = float(red) / 10.0f * Scale * Height;
        Plan.LiftOf[red] = Height * float(red);
    }
    if (surface) ComputeSurfaceNormals(Plan, Map);
    return true;
}

} // namespace

bool VBOGenTerrainFromPixels(GenVBO& VBO, float Scale, float Height, float Quality, float TSize,
                             const Tarvik::TGLPixelBuffer& HeightMap, TTerrainNormals Normals)
{
    if (!UsableQuality(Quality)) return RefuseQuality(Quality);
    if (HeightMap.Bits == nullptr || HeightMap.Width <= 0 || HeightMap.Height <= 0)
        return ReportFailure("terrain mesh: the heightmap has no pixels");
    if (Normals != TERRAIN_NORMALS_RADIAL && Normals != TERRAIN_NORMALS_SURFACE)
        return ReportFailure("terrain mesh: unknown normals %d", int(Normals));

    const std::int64_t step = std::int64_t(Quality);
    const std::int64_t vertices =
        CellsAlong(HeightMap.Width, step) * CellsAlong(HeightMap.Height, step) * 6;
    if (vertices > std::numeric_limits<std::int32_t>::max())
        return ReportFailure("terrain mesh: %lld vertices exceed 2^31 - 1", (long long)vertices);

    MeshPlan plan;
    if (!PlanMesh(plan, HeightMap, Scale, Height, Quality, TSize, Normals)) return false;

    const std::size_t count = std::size_t(vertices);
    if (VBO.Vert.size() == count && VBO.Norm.size() == count && VBO.TexCoord.size() == count) {
        ArrayWriter writer{VBO.Vert.data(), VBO.Norm.data(), VBO.TexCoord.data()};
        WalkCells(plan, HeightMap, Normals, writer);
    } else {
        // New arrays are filled before they replace the old ones: a refusal changes nothing.
        std::vector<TGLVector> vert, norm;
        std::vector<TGLTexCoord> tex;
        const std::uint64_t bytes = std::uint64_t(vertices) * 32u;
        if (!TryAllocating("terrain mesh arrays", Saturated(bytes), [&] {
                vert.reserve(count);
                norm.reserve(count);
                tex.reserve(count);
            }))
            return false;
        ArrayAppender appender{vert, norm, tex};
        WalkCells(plan, HeightMap, Normals, appender);
        VBO.Vert.swap(vert);
        VBO.Norm.swap(norm);
        VBO.TexCoord.swap(tex);
    }
    VBO.VertCount = std::int32_t(vertices);
    return true;
}

bool BuildTerrainMesh(const Tarvik::PackedImage& Map, float Scale, float Height, float Quality,
                      float TSize, GenVBO& VBO)
{
    if (Map.Pixels.size() < std::size_t(std::max(Map.Width, 0)) * std::size_t(std::max(Map.Height, 0)) * 3)
        return ReportFailure("terrain mesh: the heightmap's pixels are cut short");
    return VBOGenTerrainFromPixels(VBO, Scale, Height, Quality, TSize,
                                   TGLPixelBuffer{Map.Pixels.data(), Map.Width, Map.Height},
                                   TERRAIN_NORMALS_RADIAL);
}

void VBOGenTerrain(GenVBO& VBO, float Scale, float Height, float Quality, float TSize,
                   const char* BmpName)
{
    if (!UsableQuality(Quality)) { // refused before the file is read
        RefuseQuality(Quality);
        return;
    }
    // The heightmap lives only for this call.
    Tarvik::PackedImage map;
    if (!Tarvik::LoadPackedBitmap24(BmpName, map)) return;
    BuildTerrainMesh(map, Scale, Height, Quality, TSize, VBO);
}

bool VBOGenTerrainSmooth(GenVBO& VBO, float Scale, float Height, float Quality, float TSize,
                         const char* BmpName)
{
    if (!UsableQuality(Quality)) return RefuseQuality(Quality);
    Tarvik::PackedImage map;
    if (!Tarvik::LoadPackedBitmap24(BmpName, map)) return false;
    return VBOGenTerrainFromPixels(VBO, Scale, Height, Quality, TSize,
                                   TGLPixelBuffer{map.Pixels.data(), map.Width, map.Height},
                                   TERRAIN_NORMALS_SURFACE);
}

} // namespace TVK_Optimize
