// GenVBO::SetVBO against its floor: uploading the same three arrays with plain glBufferDataARB
// (three buffers, static draw), time and peak memory, in the same run. The machine is shared and
// noisy: the ratios hold, the absolute times do not. Uses the public headers only.
//
// Peak memory is a per-process high-water mark, so each memory figure comes from a fresh child
// process of this program: `vbo_upload_bench --child MODE SIDE` builds the mesh, then uploads
// it, and returns the growth of its peak working set during the upload in KiB as its exit code.
// Mesa's llvmpipe keeps buffer objects in the process's own memory, so the growth is the
// driver's copy of the mesh. Usage: vbo_upload_bench [SIDE...] (default 1024 2048).
#include "tarvik/tarvik.h"
#include "tarvik/tvk_optimize.h"

#include "bench_child_process.h"

#define PSAPI_VERSION 2 // GetProcessMemoryInfo from kernel32
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace TVK_Optimize;
using Tarvik::TGLPixelBuffer;

namespace {

// ---------------------------------------------------------------- measuring

// The working set now, or its high-water mark, in MiB. (Wine's PeakPagefileUsage is no
// high-water mark: it misses private bytes freed between two queries, so it is not used.)
double WorkingSetMiB(bool Peak)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return (Peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize) / 1048576.0;
}

void PrintRatio(const std::string& What, double Figure, const char* Floor, double FloorFigure,
                const char* Unit)
{
    std::printf("  %-34s %9.1f %-3s | floor %-28s %9.1f %-3s | ratio %5.2f\n", What.c_str(),
                Figure, Unit, Floor, FloorFigure, Unit, Figure / FloorFigure);
    std::fflush(stdout);
}

// ---------------------------------------------------------------- the mesh and the two uploads

// Rolling hills, Side x Side, red = height: a terrain mesh of Side x Side x 6 vertices.
GenVBO HillsMesh(std::int32_t Side)
{
    std::vector<std::uint8_t> rgb(std::size_t(Side) * Side * 3);
    for (std::int32_t r = 0; r < Side; ++r)
        for (std::int32_t c = 0; c < Side; ++c) {
            const double u = 6.283185 * c / Side, v = 6.283185 * r / Side;
            const double h = 127.5 + 70 * std::sin(3 * u) * std::cos(2 * v) + 50 * std::sin(7 * u + 5 * v);
            rgb[(std::size_t(r) * Side + c) * 3] = std::uint8_t(std::clamp(h, 0.0, 255.0));
        }
    GenVBO mesh;
    VBOGenTerrainFromPixels(mesh, 0.15f, 2.25f, 1, 1, TGLPixelBuffer{rgb.data(), Side, Side});
    return mesh;
}

struct BufferFunctions {
    PFNGLGENBUFFERSARBPROC gen = nullptr;
    PFNGLBINDBUFFERARBPROC bind = nullptr;
    PFNGLBUFFERDATAARBPROC data = nullptr;
    PFNGLDELETEBUFFERSARBPROC remove = nullptr;
};

BufferFunctions LoadBufferFunctions()
{
    BufferFunctions gl;
    gl.gen = reinterpret_cast<PFNGLGENBUFFERSARBPROC>(
        reinterpret_cast<void*>(wglGetProcAddress("glGenBuffersARB")));
    gl.bind = reinterpret_cast<PFNGLBINDBUFFERARBPROC>(
        reinterpret_cast<void*>(wglGetProcAddress("glBindBufferARB")));
    gl.data = reinterpret_cast<PFNGLBUFFERDATAARBPROC>(
        reinterpret_cast<void*>(wglGetProcAddress("glBufferDataARB")));
    gl.remove = reinterpret_cast<PFNGLDELETEBUFFERSARBPROC>(
        reinterpret_cast<void*>(wglGetProcAddress("glDeleteBuffersARB")));
    return gl;
}

// The floor: the same three arrays into three new buffers, nothing else.
void PlainUpload(const BufferFunctions& gl, const GenVBO& Mesh, GLuint (&Names)[3])
{
    const std::size_t n = std::size_t(Mesh.VertCount);
    const void* data[3] = {Mesh.Vert.data(), Mesh.Norm.data(), Mesh.TexCoord.data()};
    const std::size_t bytes[3] = {n * sizeof(Tarvik::TGLVector), n * sizeof(Tarvik::TGLVector),
                                  n * sizeof(Tarvik::TGLTexCoord)};
    gl.gen(3, Names);
    for (int k = 0; k < 3; ++k) {
        gl.bind(GL_ARRAY_BUFFER_ARB, Names[k]);
        gl.data(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(bytes[k]), data[k], GL_STATIC_DRAW_ARB);
    }
}

double Milliseconds(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start)
        .count();
}

// Times SetVBO and its floors in alternation, Runs times each; prints the minima. SetVBO uses up
// its arrays, so each run gets a copy of the mesh, made before the clock starts. The second
// floor also frees the arrays afterwards, as SetVBO does.
void TimeFigures(std::int32_t Side, int Runs)
{
    const BufferFunctions gl = LoadBufferFunctions();
    const GenVBO mesh = HillsMesh(Side);
    double best = 1e300, bestFloor = 1e300, bestFloorFreeing = 1e300;
    for (int i = 0; i < Runs; ++i) {
        GLuint names[3] = {};
        auto start = std::chrono::steady_clock::now();
        PlainUpload(gl, mesh, names);
        glFinish();
        bestFloor = std::min(bestFloor, Milliseconds(start));
        gl.remove(3, names);

        GenVBO copy = mesh;
        start = std::chrono::steady_clock::now();
        PlainUpload(gl, copy, names);
        copy.FreeMem();
        glFinish();
        bestFloorFreeing = std::min(bestFloorFreeing, Milliseconds(start));
        gl.remove(3, names);

        copy = mesh;
        start = std::chrono::steady_clock::now();
        copy.SetVBO();
        glFinish();
        best = std::min(best, Milliseconds(start));
        if (copy.VBOVertices == 0) std::printf("  SetVBO refused: %s\n", Tarvik::GetLastFailure());
        copy.Release();
    }
    const std::string size = std::to_string(Side) + " x " + std::to_string(Side) + " q1";
    std::printf("%s: %d vertices, %.1f MiB of arrays; minima of %d runs each\n", size.c_str(),
                int(mesh.VertCount), mesh.VertCount * 32.0 / 1048576.0, Runs);
    PrintRatio("SetVBO time", best, "plain glBufferDataARB", bestFloor, "ms");
    PrintRatio("SetVBO time", best, "the same, then arrays freed", bestFloorFreeing, "ms");
}

// ---------------------------------------------------------------- child processes

// Runs this program as `--child Mode Side`; returns the peak working-set growth in MiB.
double RunChild(const char* Mode, std::int32_t Side)
{
    const long long code =
        Bench::RunSelf(std::string("--child ") + Mode + " " + std::to_string(Side));
    return code < 0 ? -1 : code / 1024.0;
}

// One upload in a fresh process, the mesh built before the baseline; prints the peak
// working-set growth and returns it in KiB (the exit code).
int Child(const std::string& Mode, std::int32_t Side)
{
    GenVBO mesh = HillsMesh(Side);
    const BufferFunctions gl = LoadBufferFunctions();
    const double before = WorkingSetMiB(false);
    GLuint names[3] = {};
    if (Mode == "setvbo")
        mesh.SetVBO();
    else if (Mode == "floor")
        PlainUpload(gl, mesh, names);
    else
        return 0;
    glFinish();
    const double growth = WorkingSetMiB(true) - before;
    std::printf("    child %-7s %5d: peak working-set growth %7.1f MiB\n", Mode.c_str(), int(Side),
                growth);
    std::fflush(stdout);
    return int(std::max(0.0, growth) * 1024.0);
}

void MemoryFigures(std::int32_t Side)
{
    const std::string size = std::to_string(Side) + " x " + std::to_string(Side) + " q1";
    const double setVBO = RunChild("setvbo", Side);
    const double floor = RunChild("floor", Side);
    PrintRatio(size + " SetVBO peak growth", setVBO, "plain glBufferDataARB", floor, "MiB");
}

} // namespace

int main(int argc, char** argv)
{
    const bool child = argc == 4 && std::string(argv[1]) == "--child";
    Tarvik::OGLWindowSetting(Tarvik::ARROW, "", Tarvik::GENERIC, "");
    Tarvik::CreateOGLWindow("Tarvik buffer upload benchmark", 320, 240, 32, false);
    if (child) return Child(argv[2], std::atoi(argv[3]));

    std::vector<std::int32_t> sides;
    for (int i = 1; i < argc; ++i) sides.push_back(std::atoi(argv[i]));
    if (sides.empty()) sides = {1024, 2048};
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    for (std::int32_t side : sides) {
        TimeFigures(side, side >= 2048 ? 3 : 5);
        MemoryFigures(side);
    }
    Tarvik::DeleteOGLWindow();
    return 0;
}
