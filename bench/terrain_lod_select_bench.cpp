// How well TerrainLOD chooses its patches: triangles a frame against the true on-screen error
// they give, on rough fractal terrain and on smooth hills, flown low, at several tolerances and
// under a triangle budget. The true error is read back from the depth buffer as the tests do:
// each covered pixel away from silhouettes is unprojected, and the full-resolution surface
// straight above or below it projected back; its distance in pixels is the error there.
// Frame times stand beside F_fill (one frame that clears, draws a lit, depth-tested pair of
// triangles over the viewport and swaps buffers) measured in the same run.
// Usage: terrain_lod_select_bench [SIDE [rough]]   (default 4096; "rough": the square rough field
// alone). Uses the public headers only.
#include "tarvik/tarvik.h"
#include "tarvik/tvk_terrain.h"

#include "terrain_bench_frames.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Tarvik;
using namespace TVK_Terrain;

namespace {

const int FRAMES = 60, MEASURED_EVERY = 6;
const double NEAR_PLANE = 1;

double Now()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---------------------------------------------------------------- fields

double LatticeValue(std::int64_t I, std::int64_t J, int Octave)
{
    std::uint64_t h = std::uint64_t(I) * 0x9E3779B97F4A7C15ull ^
                      std::uint64_t(J) * 0xC2B2AE3D27D4EB4Full ^
                      std::uint64_t(Octave + 1) * 0x165667B19E3779F9ull;
    h ^= h >> 31;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return double(h >> 11) / double(1ull << 52) - 1;
}

// Value-noise octaves from the longer side down to single samples, each 0.58 of the one before,
// stretched over the 16-bit range: rough like real elevation data.
THeightField Fractal(int Width, int Height)
{
    std::vector<float> sum(std::size_t(Width) * Height, 0.0f);
    double amplitude = 1;
    int octave = 0;
    for (int cell = std::max(Width, Height); cell >= 1; cell /= 2, ++octave) {
        for (int r = 0; r < Height; ++r) {
            const double v = double(r) / cell, fv = v - std::floor(v);
            const std::int64_t j = std::int64_t(v);
            for (int c = 0; c < Width; ++c) {
                const double u = double(c) / cell, fu = u - std::floor(u);
                const std::int64_t i = std::int64_t(u);
                const double low =
                    LatticeValue(i, j, octave) * (1 - fu) + LatticeValue(i + 1, j, octave) * fu;
                const double high = LatticeValue(i, j + 1, octave) * (1 - fu) +
                                    LatticeValue(i + 1, j + 1, octave) * fu;
                sum[std::size_t(r) * Width + c] += float(amplitude * (low * (1 - fv) + high * fv));
            }
        }
        amplitude *= 0.58;
    }
    const auto [lo, hi] = std::minmax_element(sum.begin(), sum.end());
    const double low = *lo, range = std::max(double(*hi) - low, 1e-9);
    THeightField field;
    field.Width = Width;
    field.Height = Height;
    field.Samples.resize(sum.size());
    for (std::size_t k = 0; k < sum.size(); ++k)
        field.Samples[k] = std::uint16_t(std::lround((sum[k] - low) / range * 65535));
    return field;
}

// Smooth hills at a few scales with a little roughness, as in the frame-time benchmark.
THeightField Hills(int Side)
{
    THeightField field;
    field.Width = field.Height = Side;
    field.Samples.resize(std::size_t(Side) * Side);
    std::uint32_t state = 99;
    for (int r = 0; r < Side; ++r)
        for (int c = 0; c < Side; ++c) {
            state = state * 1664525u + 1013904223u;
            double h = 30000;
            const double wave[4] = {2600, 900, 240, 60}, height[4] = {14000, 6000, 1500, 300};
            for (int k = 0; k < 4; ++k)
                h += height[k] * std::sin(c * 6.2832 / wave[k] + k) *
                     std::cos(r * 6.2832 / wave[k]);
            h += double(state >> 24) * 0.05 - 6.4;
            field.Samples[std::size_t(r) * Side + c] = std::uint16_t(std::clamp(h, 0.0, 65535.0));
        }
    return field;
}

// ---------------------------------------------------------------- frames

int ViewWidth = 0, ViewHeight = 0;

void Scene()
{
    glViewport(0, 0, ViewWidth, ViewHeight);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat direction[4] = {0.3f, 1.0f, 0.4f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glClearColor(0.55f, 0.7f, 0.9f, 1);
}

double FillFrame()
{
    const double start = Now();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Bench::DrawViewportQuad();
    Bench::EndTerrainFrame();
    return Now() - start;
}

double Quantile(std::vector<double> Values, double Q)
{
    if (Values.empty()) return 0;
    std::sort(Values.begin(), Values.end());
    const std::size_t rank = std::size_t(std::ceil(Q * double(Values.size())));
    return Values[std::max<std::size_t>(rank, 1) - 1];
}

struct Result {
    std::vector<double> frames, triangles, patches, errors, bounds;
};

// Low across the field: FRAMES frames over 60 % of its depth, Height × width above the ground,
// looking ahead and 20° down.
Result Fly(TerrainLOD& Terrain, int Width, int Depth, double Height, float Tolerance,
           std::int64_t Budget)
{
    Terrain.SetTriangleBudget(Budget);
    const double extent = Width - 1, deep = Depth - 1, farPlane = 2 * std::max(extent, deep);
    const double x = 0.13 * extent, z0 = 0.3 * deep, z1 = -0.3 * deep;
    const double pitch = 20 * 3.14159265 / 180;
    Result result;
    for (int frame = 0; frame < FRAMES; ++frame) {
        const double z = z0 + (z1 - z0) * frame / (FRAMES - 1);
        const double ground = std::max(Terrain.HeightAt(float(x), float(z)),
                                       Terrain.HeightAt(float(x), float(z - 60)));
        const double start = Now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60, double(ViewWidth) / ViewHeight, NEAR_PLANE, farPlane);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const double y = ground + Height * extent;
        gluLookAt(x, y, z, x, y - std::sin(pitch), z - std::cos(pitch), 0, 1, 0);
        Terrain.Draw(Tolerance);
        glFinish();
        result.frames.push_back(Now() - start);
        const TTerrainStats stats = Terrain.LastStats();
        result.triangles.push_back(double(stats.Triangles));
        result.patches.push_back(double(stats.Patches));
        result.bounds.push_back(stats.PixelError);
        if (frame % MEASURED_EVERY == 0)
            Bench::AppendTrueErrors(Terrain, ViewWidth, ViewHeight, NEAR_PLANE, farPlane,
                                    result.errors);
        Bench::EndTerrainFrame();
    }
    Terrain.SetTriangleBudget(0);
    return result;
}

void Report(const char* What, const Result& R, double Fill)
{
    const double median = Quantile(R.frames, 0.5);
    std::printf("  %-34s %9.0f %7.0f %8.2f ms %6.2f %6.2f %7.2f %6.2f %7.2f %7.2f\n", What,
                Quantile(R.triangles, 0.5), Quantile(R.patches, 0.5), median, median / Fill,
                Quantile(R.frames, 0.99) / Fill, Quantile(R.bounds, 0.5), Quantile(R.bounds, 1.0),
                Quantile(R.errors, 0.99), Quantile(R.errors, 1.0));
}

void Measure(const char* Name, THeightField&& Field, double Relief, double Height, double Fill)
{
    const int width = Field.Width, depth = Field.Height;
    TerrainLOD terrain;
    if (!terrain.Build(std::move(Field), 1.0f, float(Relief * (width - 1) / 65535))) {
        std::printf("%s: Build failed: %s\n", Name, GetLastFailure());
        return;
    }
    std::printf("%s, %d x %d, relief %.0f %% of the width, %.1f %% of the width above the "
                "ground\n",
                Name, width, depth, Relief * 100, Height * 100);
    std::printf("  %-34s %9s %7s %11s %6s %6s %7s %6s %7s %7s\n", "", "triangles", "patches",
                "median", "F_fill", "99th", "bound", "(max)", "true99", "truemax");
    const struct {
        const char* What;
        float Tolerance;
        std::int64_t Budget;
    } cases[] = {{"1 px", 1, 0},
                 {"2 px", 2, 0},
                 {"8 px", 8, 0},
                 {"1 px, budget 100,000 triangles", 1, 100000},
                 {"1 px, budget 30,000 triangles", 1, 30000}};
    for (const auto& c : cases) {
        Fly(terrain, width, depth, Height, c.Tolerance, c.Budget); // patches made, caches warm
        Report(c.What, Fly(terrain, width, depth, Height, c.Tolerance, c.Budget), Fill);
    }
    terrain.Release();
}

} // namespace

int main(int argc, char** argv)
{
    const int side = argc > 1 ? std::atoi(argv[1]) : 4096;
    if (side < 64 || side > HEIGHT_FIELD_MAX_SIDE) {
        std::printf("usage: terrain_lod_select_bench [SIDE from 64 to %d]\n",
                    int(HEIGHT_FIELD_MAX_SIDE));
        return 2;
    }
    OGLWindowSetting(ARROW, "", GENERIC, "");
    CreateOGLWindow("Tarvik terrain selection benchmark", 800, 600, 32, false);
    RECT client;
    GetClientRect(HWindow, &client);
    ViewWidth = client.right - client.left;
    ViewHeight = client.bottom - client.top;
    Scene();
    std::vector<double> fill;
    for (int i = 0; i < 40; ++i) fill.push_back(FillFrame());
    const double floor = Quantile(fill, 0.5);
    std::printf("F_fill (median of 40): %.2f ms; viewport %d x %d. Columns: median triangles and "
                "patches a frame, median frame and its ratio to F_fill, 99th percentile ratio, "
                "the bound LastStats reports (median, max), the true error in pixels (99th "
                "percentile, max)\n",
                floor, ViewWidth, ViewHeight);
    Measure("rough fractal", Fractal(side, side), 0.10, 0.025, floor);
    if (argc > 2 && std::string(argv[2]) == "rough") return 0;
    Measure("rough fractal, not square", Fractal(side, side / 2 + 1), 0.10, 0.025, floor);
    Measure("smooth hills", Hills(side), 0.10, 0.025, floor);
    return 0;
}
