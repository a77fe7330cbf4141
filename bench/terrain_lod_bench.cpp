// TerrainLOD on smooth hills (1024² to 16384²) and on rough fractal fields (diamond-square,
// persistence 0.57, relief a tenth of the width; 4096², 4096 × 2048, 8192², 16384²): loading,
// Build, a low flight, peak memory, where a frame's time goes, and the true on-screen error read
// back from the depth buffer; each figure beside its floor measured in the same run (the machine
// is shared and noisy: the ratios hold, the absolute times do not).
//
// Floors: F_copy copies the samples into fresh memory; F_fill is one frame that clears, draws a
// lit, depth-tested, textured pair of triangles over the whole viewport and swaps buffers; the
// driver's batch rate is a 524,288-triangle grid under the flight's camera in one draw call.
// Each case runs in a fresh child process (`terrain_lod_bench --child CASE`), since peak memory
// is a per-process high-water mark; the child writes its figures to a small text file that this
// program reads and prints. Height fields are generated once and written in the working folder
// (16-bit RAW when square, 16-bit PNG otherwise), then loaded with LoadHeightField.
// Uses the public headers, and the library's internal record of where the last Draw() spent its
// time (terrain_lod_state.h).
#include "tarvik/tarvik.h"
#include "tarvik/tvk_terrain.h"

#include "bench_child_process.h"
#include "processor_time.h"
#include "terrain_bench_frames.h"
#include "terrain_lod_state.h"

#define PSAPI_VERSION 2 // GetProcessMemoryInfo from kernel32
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Tarvik;
using namespace TVK_Terrain;

namespace {

const float SPACING = 1.0f, HEIGHT_SCALE = 0.005f;
const int FLIGHT_FRAMES = 200, FILL_FRAMES = 40;
const double MIB = 1048576.0;

double Now()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One benchmark case: a field and the bound flown at.
struct Case {
    bool Rough = false;
    int Width = 0, Height = 0;
    double Tolerance = 2;
    std::string Name() const
    {
        char text[64];
        std::snprintf(text, sizeof text, "%s:%dx%d@%g", Rough ? "rough" : "smooth", Width, Height,
                      Tolerance);
        return text;
    }
    // The field's file; smooth ones keep their earlier names.
    std::string FieldFile() const
    {
        if (!Rough) return "terrain_lod_" + std::to_string(Width) + ".r16";
        return "terrain_lod_rough_" + std::to_string(Width) + "x" + std::to_string(Height) +
               (Width == Height ? ".r16" : ".png");
    }
    std::string ResultFile() const
    {
        return std::string("terrain_lod_") + (Rough ? "rough_" : "smooth_") +
               std::to_string(Width) + "x" + std::to_string(Height) + "_" +
               std::to_string(int(Tolerance * 100)) + ".txt";
    }
    // Rough fields span the 16-bit range; their relief is a tenth of the width.
    float HeightScale() const
    {
        return Rough ? float(0.1 * (Width - 1) * SPACING / 65535.0) : HEIGHT_SCALE;
    }
};

// "rough:4096x2048@1", "smooth:4096" (square, MaxPixelError 2 unless given).
bool ParseCase(const std::string& Text, Case& Out)
{
    const std::size_t colon = Text.find(':');
    if (colon == std::string::npos) return false;
    const std::string kind = Text.substr(0, colon);
    if (kind != "rough" && kind != "smooth") return false;
    Out.Rough = kind == "rough";
    int width = 0, height = 0;
    double tolerance = 2;
    const char* rest = Text.c_str() + colon + 1;
    char* end = nullptr;
    width = int(std::strtol(rest, &end, 10));
    height = width;
    if (*end == 'x') height = int(std::strtol(end + 1, &end, 10));
    if (*end == '@') tolerance = std::strtod(end + 1, &end);
    if (*end != '\0' || width < 64 || height < 64 || !(tolerance > 0)) return false;
    if (!Out.Rough && width != height) return false;
    Out.Width = width;
    Out.Height = height;
    Out.Tolerance = tolerance;
    return true;
}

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

bool WriteSmoothField(int Side, const std::string& Name)
{
    std::vector<double> columns, rows;
    Waves(Side, columns, rows);
    FILE* f = std::fopen(Name.c_str(), "wb");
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

// A rough fractal field by diamond-square on a (2^k + 1)² grid, displacements shrinking by the
// persistence at each halving, cropped to Width × Height and stretched over the 16-bit range.
std::vector<std::uint16_t> DiamondSquare(int Width, int Height, int& Side)
{
    Side = 2;
    while (Side + 1 < std::max(Width, Height)) Side *= 2;
    const int n = Side + 1;
    std::vector<std::uint16_t> grid(std::size_t(n) * n, 32768);
    std::uint32_t seed = 0x9e3779b9u;
    const auto random = [&seed] { // -1 .. 1
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return double(seed) / 2147483648.0 - 1;
    };
    const auto at = [&](int c, int r) -> std::uint16_t& { return grid[std::size_t(r) * n + c]; };
    const auto store = [&](int c, int r, double v) {
        at(c, r) = std::uint16_t(std::clamp(v, 0.0, 65535.0));
    };
    const double persistence = 0.57;
    double amplitude = 16000;
    for (int step = Side; step > 1; step /= 2, amplitude *= persistence) {
        const int half = step / 2;
        for (int r = half; r < n; r += step) // diamonds: square centres
            for (int c = half; c < n; c += step)
                store(c, r,
                      (at(c - half, r - half) + at(c + half, r - half) + at(c - half, r + half) +
                       at(c + half, r + half)) / 4.0 + amplitude * random());
        for (int r = 0; r < n; r += half) // squares: edge midpoints
            for (int c = (r / half) % 2 == 0 ? half : 0; c < n; c += step) {
                double sum = 0;
                int count = 0;
                if (c >= half) sum += at(c - half, r), ++count;
                if (c + half < n) sum += at(c + half, r), ++count;
                if (r >= half) sum += at(c, r - half), ++count;
                if (r + half < n) sum += at(c, r + half), ++count;
                store(c, r, sum / count + amplitude * random());
            }
    }
    int low = 65535, high = 0;
    for (int r = 0; r < Height; ++r)
        for (int c = 0; c < Width; ++c) {
            low = std::min<int>(low, at(c, r));
            high = std::max<int>(high, at(c, r));
        }
    const double stretch = 65535.0 / std::max(high - low, 1);
    for (int r = 0; r < Height; ++r)
        for (int c = 0; c < Width; ++c) at(c, r) = std::uint16_t((at(c, r) - low) * stretch);
    return grid;
}

bool WriteRoughField(const Case& C)
{
    int side = 0;
    std::vector<std::uint16_t> grid = DiamondSquare(C.Width, C.Height, side);
    const std::size_t n = std::size_t(side) + 1;
    if (C.Width != C.Height) {
        THeightField field;
        field.Width = C.Width;
        field.Height = C.Height;
        field.Samples.resize(std::size_t(C.Width) * C.Height);
        for (int r = 0; r < C.Height; ++r)
            std::copy_n(&grid[r * n], C.Width, &field.Samples[std::size_t(r) * C.Width]);
        return SaveHeightField(C.FieldFile().c_str(), field);
    }
    FILE* f = std::fopen(C.FieldFile().c_str(), "wb");
    if (f == nullptr) return false;
    std::vector<std::uint8_t> line(std::size_t(C.Width) * 2);
    for (int fileRow = 0; fileRow < C.Height; ++fileRow) {
        const std::uint16_t* row = &grid[std::size_t(C.Height - 1 - fileRow) * n];
        for (int c = 0; c < C.Width; ++c) {
            line[std::size_t(c) * 2] = std::uint8_t(row[c] & 0xff);
            line[std::size_t(c) * 2 + 1] = std::uint8_t(row[c] >> 8);
        }
        if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) {
            std::fclose(f);
            return false;
        }
    }
    return std::fclose(f) == 0;
}

bool WriteField(const Case& C)
{
    return C.Rough ? WriteRoughField(C) : WriteSmoothField(C.Width, C.FieldFile());
}

bool ReadField(const Case& C, THeightField& Field)
{
    return LoadHeightField(C.FieldFile().c_str(), Field);
}

// ---------------------------------------------------------------- drawing

int ViewWidth = 800, ViewHeight = 600;

// The terrain's texture: a 1024 × 1024 colour lookup of the heights, with mipmaps.
GLuint TerrainTexture(const THeightField& Field)
{
    const int size = 1024;
    std::vector<std::uint8_t> texels(std::size_t(size) * size * 3);
    for (int t = 0; t < size; ++t)
        for (int s = 0; s < size; ++s) {
            const int c = s * (Field.Width - 1) / (size - 1);
            const int r = t * (Field.Height - 1) / (size - 1);
            const double h = Field.Samples[std::size_t(r) * Field.Width + c] / 65535.0;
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

// F_fill: one frame of a textured, lit, depth-tested pair of triangles over the viewport.
double FillFrame()
{
    const double start = Now();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Bench::DrawViewportQuad();
    Bench::EndTerrainFrame();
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
    if (Values.empty()) return 0;
    std::sort(Values.begin(), Values.end());
    const std::size_t rank = std::size_t(std::ceil(0.99 * double(Values.size())));
    return Values[std::max<std::size_t>(rank, 1) - 1];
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

// The flight's camera: low across the field from near one side to near the other, looking ahead
// and 20° down. Smooth hills are flown 25 units over the ground, rough fields 2 % of the width,
// over the highest ground just ahead.
struct Camera {
    double Eye[3], Target[3], Far;
};

Camera FlightCamera(const TerrainLOD& Terrain, const Case& C, int Frame)
{
    const double width = (C.Width - 1) * SPACING, depth = (C.Height - 1) * SPACING;
    const double x = 0.13 * width, z0 = 0.42 * depth, z1 = -0.42 * depth;
    const double pitch = 20 * 3.14159265 / 180;
    const double z = z0 + (z1 - z0) * Frame / (FLIGHT_FRAMES - 1);
    const double clearance = C.Rough ? 0.02 * width : 25;
    double ground = -1e30;
    for (const double ahead : {0.0, 0.5, 1.0, 2.0, 60.0 / clearance})
        ground = std::max(ground, double(Terrain.HeightAt(float(x), float(z - ahead * clearance))));
    const double y = ground + clearance;
    return {{x, y, z}, {x, y - std::sin(pitch), z - std::cos(pitch)}, 2 * std::max(width, depth)};
}

const double NEAR_PLANE = 1;

void LookFrom(const Camera& View)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, double(ViewWidth) / ViewHeight, NEAR_PLANE, View.Far);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(View.Eye[0], View.Eye[1], View.Eye[2], View.Target[0], View.Target[1],
              View.Target[2], 0, 1, 0);
}

int Processors()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return int(info.dwNumberOfProcessors);
}

struct Flight {
    std::vector<double> frames;
    double threadCpu = 0, otherCpu = 0; // processor ms a frame: this thread, the others
    double triangles = 0, hidden = 0, patches = 0, calls = 0, newPatches = 0;
    double select = 0, cull = 0, make = 0, submit = 0, driver = 0; // mean ms a frame
    double drawMs = 0; // mean of the whole Draw()
    double setAfterFirst = 0, setAfterTen = 0; // working set after the first and tenth frame
};

Flight Fly(TerrainLOD& Terrain, const Case& C)
{
    Flight flight;
    const double n = FLIGHT_FRAMES;
    const double threadBefore = Bench::ThreadMs(), processBefore = Bench::ProcessMs();
    for (int frame = 0; frame < FLIGHT_FRAMES; ++frame) {
        const double start = Now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        LookFrom(FlightCamera(Terrain, C, frame));
        const double drawStart = Now();
        Terrain.Draw(float(C.Tolerance));
        const double drawEnd = Now();
        Bench::EndTerrainFrame();
        const double end = Now();
        flight.frames.push_back(end - start);
        if (frame == 0) flight.setAfterFirst = MemoryNow(false).workingSet;
        if (frame == 9) flight.setAfterTen = MemoryNow(false).workingSet;
        const TTerrainStats stats = Terrain.LastStats();
        const DrawSplit& split = LastDrawSplit();
        flight.triangles += double(stats.Triangles) / n;
        flight.patches += double(stats.Patches) / n;
        flight.hidden += double(stats.HiddenPatches) / n;
        flight.calls += split.DrawCalls / n;
        flight.newPatches += split.NewPatches / n;
        flight.select += split.SelectMs / n;
        flight.cull += split.CullMs / n;
        flight.make += split.NewPatchesMs / n;
        flight.submit += split.SubmitMs / n;
        flight.drawMs += (drawEnd - drawStart) / n;
        flight.driver += (end - drawEnd) / n;
    }
    flight.threadCpu = (Bench::ThreadMs() - threadBefore) / n;
    flight.otherCpu = (Bench::ProcessMs() - processBefore) / n - flight.threadCpu;
    return flight;
}

template <typename Function>
void EntryPoint(Function& Target, const char* Name)
{
    Target = reinterpret_cast<Function>(reinterpret_cast<void*>(wglGetProcAddress(Name)));
}

// The driver's rate in large batches: a flat grid of 512 × 512 quads ahead of the flight's first
// camera, lit and textured like the terrain, drawn in one call from one buffer; triangles a
// second, best of five frames, the frame's clear and swap included.
double BatchRate(const TerrainLOD& Terrain, const Case& C)
{
    const int quads = 512, side = quads + 1;
    const Camera view = FlightCamera(Terrain, C, 0);
    const double reach = 0.5 * (C.Height - 1) * SPACING, y = view.Eye[1] - 0.02 * (C.Width - 1);
    std::vector<float> vertices;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const double u = double(c) / quads, v = double(r) / quads;
            vertices.insert(vertices.end(),
                            {float(view.Eye[0] + (u - 0.5) * reach), float(y),
                             float(view.Eye[2] - v * reach), 0.0f, 1.0f, 0.0f});
        }
    std::vector<std::uint32_t> indices;
    for (int r = 0; r < quads; ++r)
        for (int c = 0; c < quads; ++c) {
            const std::uint32_t a = std::uint32_t(r * side + c), b = a + 1, d = a + side, e = d + 1;
            indices.insert(indices.end(), {a, b, e, a, e, d});
        }
    GLuint buffer = 0;
    PFNGLGENBUFFERSARBPROC gen = nullptr;
    PFNGLBINDBUFFERARBPROC bind = nullptr;
    PFNGLBUFFERDATAARBPROC data = nullptr;
    PFNGLDELETEBUFFERSARBPROC remove = nullptr;
    EntryPoint(gen, "glGenBuffersARB");
    EntryPoint(bind, "glBindBufferARB");
    EntryPoint(data, "glBufferDataARB");
    EntryPoint(remove, "glDeleteBuffersARB");
    if (gen == nullptr || bind == nullptr || data == nullptr || remove == nullptr) return 0;
    GLuint elements = 0;
    gen(1, &buffer);
    gen(1, &elements);
    bind(GL_ARRAY_BUFFER_ARB, buffer);
    data(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(vertices.size() * 4), vertices.data(),
         GL_STATIC_DRAW_ARB);
    bind(GL_ELEMENT_ARRAY_BUFFER_ARB, elements);
    data(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptrARB(indices.size() * 4), indices.data(),
         GL_STATIC_DRAW_ARB);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 24, nullptr);
    glNormalPointer(GL_FLOAT, 24, reinterpret_cast<const void*>(12));
    const GLdouble planeS[4] = {1.0 / reach, 0, 0, 0}, planeT[4] = {0, 0, 1.0 / reach, 0};
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGendv(GL_S, GL_OBJECT_PLANE, planeS);
    glTexGendv(GL_T, GL_OBJECT_PLANE, planeT);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    double best = 1e300;
    for (int frame = 0; frame < 6; ++frame) {
        const double start = Now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        LookFrom(view);
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
        Bench::EndTerrainFrame();
        if (frame > 0) best = std::min(best, Now() - start); // the first compiles the state
    }
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    bind(GL_ARRAY_BUFFER_ARB, 0);
    bind(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    remove(1, &buffer);
    remove(1, &elements);
    return double(indices.size() / 3) / (best / 1000);
}

// ---------------------------------------------------------------- one case, in its own process

using Figures = std::map<std::string, double>;

int Child(const Case& C)
{
    // Set to compare with one draw call a patch, as drivers without multi-draw give.
    if (std::getenv("TERRAIN_BENCH_SINGLE_DRAWS") != nullptr) SetTerrainMultiDraw(false);
    OGLWindowSetting(ARROW, "", GENERIC, "");
    CreateOGLWindow("Tarvik level-of-detail benchmark", 800, 600, 32, false);
    RECT client;
    GetClientRect(HWindow, &client);
    ViewWidth = client.right;
    ViewHeight = client.bottom;
    GLuint texture = 0;
    {
        THeightField field;
        if (!ReadField(C, field)) return 2;
        texture = TerrainTexture(field);
    }
    SceneState(texture);
    std::vector<double> fill;
    for (int i = 0; i < FILL_FRAMES; ++i) fill.push_back(FillFrame());
    Figures f;
    // The first frame of a new drawing state includes the driver compiling it (llvmpipe).
    f["first_fill"] = fill[0];

    // From here to the end of the flight: loading, Build, flight.
    const Memory before = MemoryNow(false);
    double start = Now();
    THeightField field;
    if (!ReadField(C, field)) return 2;
    f["load"] = Now() - start;
    f["peak_load"] = MemoryNow(true).workingSet - before.workingSet;
    start = Now();
    TerrainLOD terrain;
    if (!terrain.Build(std::move(field), SPACING, C.HeightScale())) return 3;
    f["build_first"] = Now() - start;
    f["peak_build"] = MemoryNow(true).workingSet - before.workingSet;
    f["set_build"] = MemoryNow(false).workingSet - before.workingSet;
    const Flight flight = Fly(terrain, C);
    f["set_flight"] = MemoryNow(false).workingSet - before.workingSet;
    f["set_first"] = flight.setAfterFirst - before.workingSet;
    f["set_ten"] = flight.setAfterTen - before.workingSet;
    const Memory peak = MemoryNow(true);
    f["held"] = double(terrain.LastStats().BytesHeld);
    f["peak_set"] = std::max(peak.workingSet - before.workingSet, 0.0);
    f["peak_page"] = std::max(peak.pagefile - before.pagefile, 0.0);
    f["first"] = flight.frames[0];
    f["median"] = Median(flight.frames);
    f["p99"] = Percentile99(flight.frames);
    f["triangles"] = flight.triangles;
    f["patches"] = flight.patches;
    f["hidden"] = flight.hidden;
    f["calls"] = flight.calls;
    f["new_patches"] = flight.newPatches;
    f["select"] = flight.select;
    f["cull"] = flight.cull;
    f["make"] = flight.make;
    f["submit"] = flight.submit;
    f["draw"] = flight.drawMs;
    f["driver"] = flight.driver;
    f["thread_cpu"] = flight.threadCpu;
    f["other_cpu"] = flight.otherCpu;
    f["processors"] = Processors();

    // Untimed: the true error at twenty frames of the same flight.
    std::vector<double> errors;
    for (int frame = 5; frame < FLIGHT_FRAMES; frame += FLIGHT_FRAMES / 20) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const Camera view = FlightCamera(terrain, C, frame);
        LookFrom(view);
        terrain.Draw(float(C.Tolerance));
        Bench::AppendTrueErrors(terrain, ViewWidth, ViewHeight, NEAR_PLANE, view.Far, errors);
        Bench::EndTerrainFrame();
    }
    f["error_p99"] = Percentile99(errors);
    f["error_max"] = errors.empty() ? 0 : *std::max_element(errors.begin(), errors.end());
    f["batch_rate"] = BatchRate(terrain, C);
    terrain.Release();

    const double fillStart = Bench::ProcessMs();
    for (int i = 0; i < FILL_FRAMES; ++i) fill.push_back(FillFrame());
    f["fill_cpu"] = (Bench::ProcessMs() - fillStart) / FILL_FRAMES;
    f["fill"] = Median(fill);
    // F_copy and more builds, alternating, after the memory figures.
    const std::size_t samples = std::size_t(C.Width) * C.Height;
    std::vector<std::uint16_t> source(samples, 1234);
    double copy = 1e300, bestBuild = f["build_first"];
    for (int run = 0; run < 3; ++run) {
        start = Now();
        std::unique_ptr<std::uint16_t[]> fresh(new std::uint16_t[samples]);
        std::memcpy(fresh.get(), source.data(), samples * 2);
        copy = std::min(copy, Now() - start);
        fresh.reset();
        if (samples > (std::size_t(1) << 26)) continue; // one build of the largest is enough
        THeightField again;
        ReadField(C, again);
        TerrainLOD more;
        start = Now();
        more.Build(std::move(again), SPACING, C.HeightScale());
        bestBuild = std::min(bestBuild, Now() - start);
        more.Release();
    }
    f["copy"] = copy;
    f["build"] = bestBuild;
    FILE* out = std::fopen(C.ResultFile().c_str(), "w");
    if (out == nullptr) return 4;
    for (const auto& figure : f) std::fprintf(out, "%s %.6g\n", figure.first.c_str(), figure.second);
    std::fclose(out);
    glDeleteTextures(1, &texture);
    DeleteOGLWindow();
    return 0;
}

void Report(const Case& C)
{
    if (GetFileAttributesA(C.FieldFile().c_str()) == INVALID_FILE_ATTRIBUTES && !WriteField(C)) {
        std::printf("%s: cannot write %s\n", C.Name().c_str(), C.FieldFile().c_str());
        return;
    }
    std::remove(C.ResultFile().c_str());
    const long long code = Bench::RunSelf("--child " + C.Name());
    Figures f;
    if (FILE* in = std::fopen(C.ResultFile().c_str(), "r")) {
        char name[64];
        double value = 0;
        while (std::fscanf(in, "%63s %lf", name, &value) == 2) f[name] = value;
        std::fclose(in);
    }
    if (code != 0 || f.count("build") == 0) {
        std::printf("%s: the child failed (exit code %lld)\n", C.Name().c_str(), code);
        return;
    }
    const double samples = double(C.Width) * C.Height;
    const double fill = f["fill"], median = f["median"], p99 = f["p99"];
    const double memoryCap = 4 * samples + 48 * MIB, peak = std::max(f["peak_set"], f["peak_page"]);
    std::printf("%s (%s field %d x %d, MaxPixelError %g)\n", C.Name().c_str(),
                C.Rough ? "rough" : "smooth", C.Width, C.Height, C.Tolerance);
    std::printf("  load (LoadHeightField)     %9.1f ms\n", f["load"]);
    std::printf("  build                      %9.1f ms (first %.1f) | F_copy %8.2f ms | ratio "
                "%5.2f  (goal <= 8)\n",
                f["build"], f["build_first"], f["copy"], f["build"] / f["copy"]);
    std::printf("  first frame                %9.2f ms | F_fill %8.2f ms | ratio %5.2f  (first "
                "F_fill frame, with the driver compiling its state: %.2f ms)\n",
                f["first"], fill, f["first"] / fill, f["first_fill"]);
    std::printf("  median frame               %9.2f ms | F_fill %8.2f ms | ratio %5.2f  (goal <= 3)\n",
                median, fill, median / fill);
    std::printf("  99th percentile frame      %9.2f ms | F_fill %8.2f ms | ratio %5.2f  (goal <= 5)\n",
                p99, fill, p99 / fill);
    std::printf("  frame split (mean ms)      selection %.2f, culling %.2f, new patches %.2f "
                "(%.0f a frame), submission %.2f, driver and rasterisation %.2f\n",
                f["select"], f["cull"], f["make"], f["new_patches"], f["submit"], f["driver"]);
    // Where the processors' time goes: a frame cannot take less than the sum over the processors.
    const double cpu = f["thread_cpu"] + f["other_cpu"];
    std::printf("  processor time a frame     %9.2f ms: this thread %.2f, the driver's other "
                "threads %.2f; over %.0f processors at least %.2f ms | F_fill's %.2f ms | ratio "
                "%5.2f\n",
                cpu, f["thread_cpu"], f["other_cpu"], f["processors"],
                cpu / std::max(f["processors"], 1.0), f["fill_cpu"], cpu / f["fill_cpu"]);
    std::printf("  triangles a frame          %9.0f (mean) in %.0f draw calls, %.0f patches drawn, "
                "%.0f left out as hidden\n",
                f["triangles"], f["calls"], f["patches"], f["hidden"]);
    const double effective = f["triangles"] / (median / 1000);
    std::printf("  triangles a second         %9.2f M at the median frame | driver's batch rate "
                "%.2f M | ratio %5.2f  (goal >= 0.5)\n",
                effective / 1e6, f["batch_rate"] / 1e6, effective / f["batch_rate"]);
    std::printf("  true error on screen       %9.2f px 99th percentile, %.2f px max (bound %g)\n",
                f["error_p99"], f["error_max"], C.Tolerance);
    std::printf("  peak growth                %9.1f MiB (working set %.1f, pagefile %.1f) | 4 "
                "B/sample + 48 MiB %.1f MiB | ratio %5.2f  (goal <= 1)\n",
                peak / MIB, f["peak_set"] / MIB, f["peak_page"] / MIB, memoryCap / MIB,
                peak / memoryCap);
    std::printf("  working set growth         %9.1f MiB peak after loading, %.1f peak after Build "
                "(%.1f then), %.1f after the first frame, %.1f after ten, %.1f after the flight\n",
                f["peak_load"] / MIB, f["peak_build"] / MIB, f["set_build"] / MIB,
                f["set_first"] / MIB, f["set_ten"] / MIB, f["set_flight"] / MIB);
    std::printf("  bytes a sample             %9.2f peak growth, %.2f held (BytesHeld) after the "
                "flight\n",
                peak / samples, f["held"] / samples);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    Case one;
    if (argc == 3 && std::string(argv[1]) == "--child")
        return ParseCase(argv[2], one) ? Child(one) : 5;
    std::vector<Case> cases;
    for (int i = 1; i < argc; ++i) {
        if (!ParseCase(argv[i], one)) {
            std::printf("usage: terrain_lod_bench [smooth:SIDE[@BOUND] | rough:W[xH][@BOUND]]...\n");
            return 1;
        }
        cases.push_back(one);
    }
    if (cases.empty())
        for (const char* text : {"smooth:1024", "smooth:4096", "smooth:8192", "smooth:16384",
                                 "rough:4096", "rough:4096@1", "rough:4096x2048", "rough:8192",
                                 "rough:16384"})
            if (ParseCase(text, one)) cases.push_back(one);
    std::printf("TerrainLOD, %d-frame flights; floors from the same process\n", FLIGHT_FRAMES);
    for (const Case& c : cases) Report(c);
    return 0;
}
