// TerrainLOD at 1024², 4096², 8192² and 16384² samples: loading, Build, a low and fast flight
// at MaxPixelError 2, and peak memory, each figure beside its floor measured in the same run
// (the machine is shared and noisy: the ratios hold, the absolute times do not).
//
// Floors: F_copy copies the samples into fresh memory; F_fill is one frame that clears, draws a
// lit, depth-tested, textured pair of triangles over the whole viewport and swaps buffers.
// Each size runs in a fresh child process (`terrain_lod_bench --child SIDE`), since peak memory
// is a per-process high-water mark; the child writes its figures to a small text file that this
// program reads and prints. Height fields are generated once and written as 16-bit RAW files
// (little-endian, first row on top) in the working folder, then loaded with LoadHeightField.
// Uses the public headers only.
#include "tarvik/tarvik.h"
#include "tarvik/tvk_terrain.h"

#include "bench_child_process.h"

#define PSAPI_VERSION 2 // GetProcessMemoryInfo from kernel32
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Tarvik;
using namespace TVK_Terrain;

namespace {

const float SPACING = 1.0f, HEIGHT_SCALE = 0.005f, TOLERANCE = 2.0f;
const int FLIGHT_FRAMES = 200, FILL_FRAMES = 40;
const double MIB = 1048576.0;

double Now()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string RawName(int Side) { return "terrain_lod_" + std::to_string(Side) + ".r16"; }

// ---------------------------------------------------------------- the fields

// Hills at six scales (wavelengths fixed in samples, so larger fields are larger worlds) and a
// little roughness on top; separable, so that 16384² samples are made in seconds.
double SampleAt(const std::vector<double>& ColumnWaves, const std::vector<double>& RowWaves,
                int Side, int Column, int Row, std::uint32_t Hash)
{
    (void)Side;
    double h = 30000;
    for (int k = 0; k < 6; ++k)
        h += ColumnWaves[std::size_t(Column) * 6 + k] * RowWaves[std::size_t(Row) * 6 + k];
    h += double(Hash >> 24) * 0.05 - 6.4;
    return std::clamp(h, 0.0, 65535.0);
}

void Waves(int Side, std::vector<double>& Columns, std::vector<double>& Rows)
{
    const double wavelength[6] = {2600, 1100, 430, 170, 61, 23};
    const double amplitude[6] = {17000, 9000, 4200, 1500, 420, 110};
    Columns.resize(std::size_t(Side) * 6);
    Rows.resize(std::size_t(Side) * 6);
    for (int i = 0; i < Side; ++i)
        for (int k = 0; k < 6; ++k) {
            const double w = 6.283185307 / wavelength[k];
            Columns[std::size_t(i) * 6 + k] = amplitude[k] * std::sin(w * i + k * 1.3);
            Rows[std::size_t(i) * 6 + k] = std::cos(w * i * 0.93 + k * 0.7);
        }
}

bool WriteField(int Side)
{
    std::vector<double> columns, rows;
    Waves(Side, columns, rows);
    FILE* f = std::fopen(RawName(Side).c_str(), "wb");
    if (f == nullptr) return false;
    std::vector<std::uint8_t> line(std::size_t(Side) * 2);
    for (int fileRow = 0; fileRow < Side; ++fileRow) {
        const int row = Side - 1 - fileRow; // files store the top row first
        for (int c = 0; c < Side; ++c) {
            const std::uint32_t hash =
                (std::uint32_t(c) * 73856093u) ^ (std::uint32_t(row) * 19349663u);
            const auto v = std::uint16_t(SampleAt(columns, rows, Side, c, row, hash * 2654435761u));
            line[std::size_t(c) * 2] = std::uint8_t(v & 0xff);
            line[std::size_t(c) * 2 + 1] = std::uint8_t(v >> 8);
        }
        if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) {
            std::fclose(f);
            return false;
        }
    }
    return std::fclose(f) == 0;
}

bool ReadField(int Side, THeightField& Field)
{
    return LoadHeightField(RawName(Side).c_str(), Field);
}

// ---------------------------------------------------------------- drawing

int ViewWidth = 800, ViewHeight = 600;

// The terrain's texture: a 1024 × 1024 colour lookup of the heights, with mipmaps.
GLuint TerrainTexture(int Side)
{
    std::vector<double> columns, rows;
    Waves(Side, columns, rows);
    const int size = 1024;
    std::vector<std::uint8_t> texels(std::size_t(size) * size * 3);
    for (int t = 0; t < size; ++t)
        for (int s = 0; s < size; ++s) {
            const int c = s * (Side - 1) / (size - 1), r = t * (Side - 1) / (size - 1);
            const double h = SampleAt(columns, rows, Side, c, r, 0) / 65535.0;
            std::uint8_t* p = &texels[(std::size_t(t) * size + s) * 3];
            p[0] = std::uint8_t(60 + 150 * h);
            p[1] = std::uint8_t(140 - 60 * h + 100 * h * h);
            p[2] = std::uint8_t(50 + 180 * h * h);
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, size, size, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    return texture;
}

void SceneState(GLuint Texture)
{
    glViewport(0, 0, ViewWidth, ViewHeight);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat direction[4] = {0.3f, 1.0f, 0.4f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glClearColor(0.55f, 0.7f, 0.9f, 1);
}

void EndFrame()
{
    SwapBuffers(DCWindow);
    glFinish();
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// F_fill: one frame of a textured, lit, depth-tested pair of triangles over the viewport.
double FillFrame()
{
    const double start = Now();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (const auto& p : corners) {
        glTexCoord2f((p[0] + 1) / 2, (p[1] + 1) / 2);
        glVertex3f(p[0], p[1], 0.5f);
    }
    glEnd();
    EndFrame();
    return Now() - start;
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

// The 99th percentile, nearest rank.
double Percentile99(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    const std::size_t rank = std::size_t(std::ceil(0.99 * double(Values.size())));
    return Values[std::max<std::size_t>(rank, 1) - 1];
}

struct Flight {
    std::vector<double> frames;
    double triangles = 0, hidden = 0, patches = 0;
};

// Low and fast across the field: 200 frames from near one side to near the other, 25 units over
// the ground, looking ahead and 20° down.
Flight Fly(TerrainLOD& Terrain, int Side)
{
    const double extent = (Side - 1) * SPACING;
    const double x = 0.13 * extent, z0 = 0.42 * extent, z1 = -0.42 * extent;
    const double pitch = 20 * 3.14159265 / 180;
    Flight flight;
    for (int frame = 0; frame < FLIGHT_FRAMES; ++frame) {
        const double start = Now();
        const double z = z0 + (z1 - z0) * frame / (FLIGHT_FRAMES - 1);
        const double ground = std::max(Terrain.HeightAt(float(x), float(z)),
                                       Terrain.HeightAt(float(x), float(z - 60)));
        const double y = ground + 25;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60, double(ViewWidth) / ViewHeight, 1, 2 * extent);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(x, y, z, x, y - std::sin(pitch), z - std::cos(pitch), 0, 1, 0);
        Terrain.Draw(TOLERANCE);
        EndFrame();
        flight.frames.push_back(Now() - start);
        const TTerrainStats stats = Terrain.LastStats();
        flight.triangles += double(stats.Triangles) / FLIGHT_FRAMES;
        flight.patches += double(stats.Patches) / FLIGHT_FRAMES;
        flight.hidden += double(stats.HiddenPatches) / FLIGHT_FRAMES;
    }
    return flight;
}

struct Memory {
    double workingSet, pagefile;
};

Memory MemoryNow(bool Peak)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    if (Peak) return {double(counters.PeakWorkingSetSize), double(counters.PeakPagefileUsage)};
    return {double(counters.WorkingSetSize), double(counters.PagefileUsage)};
}

// ---------------------------------------------------------------- one size, in its own process

int Child(int Side)
{
    OGLWindowSetting(ARROW, "", GENERIC, "");
    CreateOGLWindow("Tarvik level-of-detail benchmark", 800, 600, 32, false);
    RECT client;
    GetClientRect(HWindow, &client);
    ViewWidth = client.right;
    ViewHeight = client.bottom;
    const GLuint texture = TerrainTexture(Side);
    SceneState(texture);
    std::vector<double> fill;
    for (int i = 0; i < FILL_FRAMES; ++i) fill.push_back(FillFrame());
    // The first frame of a new drawing state includes the driver compiling it (llvmpipe).
    const double firstFill = fill[0];

    // From here to the end of the flight: loading, Build, flight.
    const Memory before = MemoryNow(false);
    double start = Now();
    THeightField field;
    if (!ReadField(Side, field)) return 2;
    const double load = Now() - start;
    start = Now();
    TerrainLOD terrain;
    if (!terrain.Build(std::move(field), SPACING, HEIGHT_SCALE)) return 3;
    const double build = Now() - start;
    const Flight flight = Fly(terrain, Side);
    const Memory peak = MemoryNow(true);
    const double held = double(terrain.LastStats().BytesHeld);
    terrain.Release();

    for (int i = 0; i < FILL_FRAMES; ++i) fill.push_back(FillFrame());
    // F_copy and more builds, alternating, after the memory figures.
    const std::size_t samples = std::size_t(Side) * Side;
    std::vector<std::uint16_t> source(samples, 1234);
    double copy = 1e300, bestBuild = build;
    for (int run = 0; run < 3; ++run) {
        start = Now();
        std::unique_ptr<std::uint16_t[]> fresh(new std::uint16_t[samples]);
        std::memcpy(fresh.get(), source.data(), samples * 2);
        copy = std::min(copy, Now() - start);
        fresh.reset();
        if (Side > 8192) continue; // one build of the largest is enough
        THeightField again;
        ReadField(Side, again);
        TerrainLOD more;
        start = Now();
        more.Build(std::move(again), SPACING, HEIGHT_SCALE);
        bestBuild = std::min(bestBuild, Now() - start);
        more.Release();
    }
    FILE* out = std::fopen(("terrain_lod_" + std::to_string(Side) + ".txt").c_str(), "w");
    if (out == nullptr) return 4;
    std::fprintf(out,
                 "%.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.0f %.0f %.0f %.0f %.3f %.1f %.1f\n",
                 load, build, bestBuild, copy, flight.frames[0], Median(flight.frames),
                 Percentile99(flight.frames), Median(fill),
                 std::max(peak.workingSet - before.workingSet, 0.0),
                 std::max(peak.pagefile - before.pagefile, 0.0), held, flight.triangles, firstFill,
                 flight.patches, flight.hidden);
    std::fclose(out);
    glDeleteTextures(1, &texture);
    DeleteOGLWindow();
    return 0;
}

int RunChild(int Side) { return int(Bench::RunSelf("--child " + std::to_string(Side))); }

void Report(int Side)
{
    if (GetFileAttributesA(RawName(Side).c_str()) == INVALID_FILE_ATTRIBUTES && !WriteField(Side)) {
        std::printf("%d: cannot write %s\n", Side, RawName(Side).c_str());
        return;
    }
    const int code = RunChild(Side);
    double f[15] = {};
    FILE* in = std::fopen(("terrain_lod_" + std::to_string(Side) + ".txt").c_str(), "r");
    const bool read =
        code == 0 && in != nullptr &&
        std::fscanf(in, "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &f[0], &f[1],
                    &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9], &f[10], &f[11], &f[12],
                    &f[13], &f[14]) == 15;
    if (in != nullptr) std::fclose(in);
    if (!read) {
        std::printf("%d x %d: the child failed (exit code %d)\n", Side, Side, code);
        return;
    }
    const double samples = double(Side) * Side;
    const double load = f[0], buildFirst = f[1], build = f[2], copy = f[3], first = f[4],
                 median = f[5], p99 = f[6], fill = f[7], peakSet = f[8], peakPage = f[9],
                 held = f[10], triangles = f[11];
    const double memoryCap = 4 * samples + 48 * MIB, peak = std::max(peakSet, peakPage);
    std::printf("%d x %d\n", Side, Side);
    std::printf("  load (LoadHeightField, RAW) %8.1f ms\n", load);
    std::printf("  build                      %9.1f ms (first %.1f) | F_copy %8.2f ms | ratio "
                "%5.2f  (goal <= 8)\n",
                build, buildFirst, copy, build / copy);
    std::printf("  first frame                %9.2f ms | F_fill %8.2f ms | ratio %5.2f  (first "
                "F_fill frame, with "
                "the driver compiling its state: %.2f ms)\n",
                first, fill, first / fill, f[12]);
    std::printf(
        "  median frame               %9.2f ms | F_fill %8.2f ms | ratio %5.2f  (goal <= 3)\n",
        median, fill, median / fill);
    std::printf(
        "  99th percentile frame      %9.2f ms | F_fill %8.2f ms | ratio %5.2f  (goal <= 5)\n", p99,
        fill, p99 / fill);
    std::printf("  peak growth                %9.1f MiB (working set %.1f, pagefile %.1f) | 4 "
                "B/sample + 48 MiB "
                "%.1f MiB | ratio %5.2f  (goal <= 1)\n",
                peak / MIB, peakSet / MIB, peakPage / MIB, memoryCap / MIB, peak / memoryCap);
    std::printf("  bytes a sample             %9.2f peak growth, %.2f held after the flight\n",
                peak / samples, held / samples);
    std::printf("  triangles a frame          %9.0f (mean over the flight)\n", triangles);
    std::printf("  patches a frame            %9.0f drawn, %.0f left out as hidden (mean)\n", f[13],
                f[14]);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--child") return Child(std::atoi(argv[2]));
    std::vector<int> sides;
    for (int i = 1; i < argc; ++i) sides.push_back(std::atoi(argv[i]));
    if (sides.empty()) sides = {1024, 4096, 8192, 16384};
    std::printf("TerrainLOD, MaxPixelError %.0f, %d-frame flight; floors from the same process\n",
                double(TOLERANCE), FLIGHT_FRAMES);
    for (int side : sides) Report(side);
    return 0;
}
