// Timings and peak memory of the terrain scene build, each printed beside its floor measured in
// the same run (the machine is shared and noisy: the ratios hold, the absolute times do not).
// Run from the folder that holds the demo's data (scripts/bench does). Uses the public headers
// only. Peak memory is a per-process high-water mark, so each memory figure comes from a fresh
// child process of this program: `terrain_bench --child MODE SIDE` prints its figures and returns
// its peak working-set growth in KiB as its exit code.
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
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Tarvik;
using namespace TVK_Optimize;

namespace {

// Serves as the texture's lookup picture and, at 1024 x 1024, as the large height field for the
// mesh figures.
const char* const LOOKUP = "terreno-test00-big.bmp";
const char* const TILES[4] = {"water4.bmp", "Floor04.bmp", "Floor09.bmp", "WP25.bmp"};
const char* const HEIGHTMAP = "terreno-test00.bmp";
// Written by the parent for the scene-upload child and removed once both scene children have
// finished.
const char* const DUMP_TEXTURE = "bench-scene-texture.raw";
const char* const DUMP_MESH = "bench-scene-mesh.raw";

constexpr GLenum TEXTURE_GENERATE_MIPMAP = 0x8191; // GL_GENERATE_MIPMAP, OpenGL 1.4

// ---------------------------------------------------------------- measuring

double WorkingSetMiB(bool Peak)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return (Peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize) / 1048576.0;
}

// Something to time, and what to undo after each run (untimed).
struct Job {
    std::function<void()> work;
    std::function<void()> reset = [] {};
};

// glFinish makes the driver finish queued work, such as a texture upload or mipmap build, before
// the clock stops. reset runs after the clock, so it is never timed.
double TimeOnce(const Job& Run)
{
    const auto start = std::chrono::steady_clock::now();
    Run.work();
    glFinish();
    const auto stop = std::chrono::steady_clock::now();
    Run.reset();
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

void PrintRatio(const std::string& What, double Figure, const char* Floor, double FloorFigure,
                const char* Unit)
{
    // The ratio is the figure divided by its floor; a ratio of 1.00 means the code costs no more
    // than the floor.
    std::printf("  %-46s %9.2f %-3s | floor %-44s %9.2f %-3s | ratio %5.2f\n", What.c_str(),
                Figure, Unit, Floor, FloorFigure, Unit, Figure / FloorFigure);
    std::fflush(stdout);
}

// Times a figure and its floor in alternation, Runs times each, and prints the two minima and
// their ratio: both see the same machine load.
void Compare(const std::string& What, int Runs, const Job& Figure, const char* Floor,
             const Job& FloorJob)
{
    // In each round the floor runs first and the figure second, so a burst of load tends to hit
    // both. Keeping each minimum drops the slowed rounds.
    double best = 1e300, bestFloor = 1e300;
    for (int i = 0; i < Runs; ++i) {
        bestFloor = std::min(bestFloor, TimeOnce(FloorJob));
        best = std::min(best, TimeOnce(Figure));
    }
    PrintRatio(What, best, Floor, bestFloor, "ms");
}

// ---------------------------------------------------------------- files and pictures

std::vector<std::uint8_t> ReadWholeFile(const char* Name)
{
    std::vector<std::uint8_t> bytes;
    if (FILE* f = std::fopen(Name, "rb")) {
        std::fseek(f, 0, SEEK_END);
        bytes.resize(std::size_t(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        // A short read empties the result, so callers see nothing rather than part of a file.
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
        std::fclose(f);
    }
    return bytes;
}

// Reads a file into fresh memory with one platform call, as a floor for loading it.
std::size_t ReadFileFresh(const char* Name)
{
    // One call each to open, size, allocate and read. The result is 0 when the file cannot be
    // opened; the buffer is freed on return.
    HANDLE file = CreateFileA(Name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    const DWORD size = GetFileSize(file, nullptr);
    std::unique_ptr<char[]> bytes(new char[size]);
    DWORD read = 0;
    ReadFile(file, bytes.get(), size, &read, nullptr);
    CloseHandle(file);
    return read;
}

// A packed red-green-blue picture, row 0 at the bottom.
struct Picture {
    // Row 0 at the bottom matches bitmap order, so DecodeBmp24 copies rows in file order without
    // flipping.
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    // A view of rgb, not a copy: it is valid only while the picture lives and rgb is not resized.
    TGLPixelBuffer View() const { return {rgb.data(), width, height}; }
};

// The last byte is widened before the shift so that setting the top bit stays unsigned.
std::uint32_t Le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

// The demo's files are uncompressed, bottom-up 24-bit bitmaps.
Picture DecodeBmp24(const char* Name)
{
    const std::vector<std::uint8_t> file = ReadWholeFile(Name);
    Picture picture;
    // A file shorter than the 54 header bytes gives an empty picture of width 0.
    if (file.size() < 54) return picture;
    picture.width = std::int32_t(Le32(&file[18]));
    picture.height = std::int32_t(Le32(&file[22]));
    // The same 4-byte row padding as the writer's, here as a mask: width 1023 gives 3072.
    const std::size_t stride = (std::size_t(picture.width) * 3 + 3) & ~std::size_t(3);
    // Byte 10 of the header holds the offset of the pixel data.
    const std::size_t offset = Le32(&file[10]);
    picture.rgb.resize(std::size_t(picture.width) * picture.height * 3);
    for (std::int32_t r = 0; r < picture.height; ++r)
        for (std::int32_t c = 0; c < picture.width; ++c) {
            const std::uint8_t* s = &file[offset + std::size_t(r) * stride + std::size_t(c) * 3];
            std::uint8_t* d = &picture.rgb[(std::size_t(r) * picture.width + c) * 3];
            // Bitmaps store blue, green, red; the swap gives red, green, blue.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    return picture;
}

// Rolling hills with every height class, Side x Side, for the scale figures.
Picture HillsPicture(std::int32_t Side)
{
    Picture picture;
    picture.width = picture.height = Side;
    picture.rgb.resize(std::size_t(Side) * Side * 3);
    for (std::int32_t r = 0; r < Side; ++r)
        for (std::int32_t c = 0; c < Side; ++c) {
            // u and v each make one full turn (about 2π) across the picture, so the hills tile at
            // the edges.
            const double u = 6.283185 * c / Side, v = 6.283185 * r / Side;
            // The two waves add at most ±120 to 127.5, so h stays within 7.5 to 247.5 and covers
            // nearly the whole 0 to 255 range.
            const double h = 127.5 + 70 * std::sin(3 * u) * std::cos(2 * v) + 50 * std::sin(7 * u + 5 * v);
            std::uint8_t* p = &picture.rgb[(std::size_t(r) * Side + c) * 3];
            // Red carries the height; green and blue are column and row patterns that wrap at 256.
            p[0] = std::uint8_t(std::clamp(h, 0.0, 255.0));
            p[1] = std::uint8_t(c * 7);
            p[2] = std::uint8_t(r * 3);
        }
    return picture;
}

// ---------------------------------------------------------------- floors

// Level 0 uploaded once, its levels made by the driver.
void UploadWithDriverMipmaps(const std::uint8_t* Pixels, std::int32_t Side, GLuint& Texture)
{
    glGenTextures(1, &Texture);
    glBindTexture(GL_TEXTURE_2D, Texture);
    // Rows are read tightly packed, since Side * 3 need not be a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Set before the upload, so the driver builds every level from the level 0 it is given.
    glTexParameteri(GL_TEXTURE_2D, TEXTURE_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, Side, Side, 0, GL_RGB, GL_UNSIGNED_BYTE, Pixels);
}

// Copies Bytes into fresh memory: the cost of writing a result that is already known.
std::unique_ptr<std::uint8_t[]> CopyFresh(const void* Source, std::size_t Bytes)
{
    // new[] leaves the bytes unset, so the memcpy is the first write to fresh memory, as a build's
    // first write would be.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[Bytes]);
    std::memcpy(copy.get(), Source, Bytes);
    return copy;
}

struct MeshCopy {
    std::unique_ptr<std::uint8_t[]> vert, norm, tex;
};

MeshCopy CopyMeshFresh(const GenVBO& Mesh)
{
    // Copies 12 bytes a vertex for positions and for normals and 8 for texture coordinates, 32 in
    // all, the figure MeshFigures and UploadSceneOutputs also use.
    const std::size_t n = Mesh.Vert.size();
    return {CopyFresh(Mesh.Vert.data(), n * 12), CopyFresh(Mesh.Norm.data(), n * 12),
            CopyFresh(Mesh.TexCoord.data(), n * 8)};
}

void DeleteTexture(GLuint& Texture)
{
    glDeleteTextures(1, &Texture);
    // Zeroing lets the reset run again on the same variable: glDeleteTextures ignores name 0.
    Texture = 0;
}

// ---------------------------------------------------------------- the main report

void TextureFigures()
{
    std::printf("GenTexTerrain, demo data: 1024 x 1024 lookup, four 256 x 256 tiles, SizeTile 3\n");
    const Picture lookup = DecodeBmp24(LOOKUP);
    Picture tiles[4];
    for (int k = 0; k < 4; ++k) tiles[k] = DecodeBmp24(TILES[k]);

    // The finished composite, for the floors.
    GLuint texture = 0;
    // One untimed build yields the finished composite, whose level 0 both floors upload.
    GenTexTerrain(0, 35, 45, 120, 3, LOOKUP, TILES[0], TILES[1], TILES[2], TILES[3], texture);
    std::vector<std::uint8_t> result(std::size_t(lookup.width) * lookup.height * 3);
    // Pack alignment 1 reads the 1024 * 3-byte rows back without padding into result's packed
    // size.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, result.data());
    DeleteTexture(texture);

    // Each run's texture is deleted untimed, so every timed run starts with none.
    const auto reset = [&] { DeleteTexture(texture); };
    const Job uploadOnly = {[&] {
        const auto copy = CopyFresh(result.data(), result.size());
        UploadWithDriverMipmaps(copy.get(), lookup.width, texture);
    }, reset};
    // The floor for the file entry reads the five files raw, not decoded, then copies and uploads
    // the known result.
    const Job readAndUpload = {[&] {
        for (const char* name : {LOOKUP, TILES[0], TILES[1], TILES[2], TILES[3]}) ReadFileFresh(name);
        uploadOnly.work();
    }, reset};
    Compare("GenTexTerrain (five files)", 15, {[&] {
        GenTexTerrain(0, 35, 45, 120, 3, LOOKUP, TILES[0], TILES[1], TILES[2], TILES[3], texture);
    }, reset}, "read 5 files + copy result + upload, driver mips", readAndUpload);
    // The pixel entry takes pictures decoded beforehand, so its floor leaves out file reading.
    Compare("GenTexTerrainFromPixels", 15, {[&] {
        GenTexTerrainFromPixels(0, 35, 45, 120, 3, lookup.View(), tiles[0].View(), tiles[1].View(),
                                tiles[2].View(), tiles[3].View(), texture);
    }, reset}, "copy result + upload, driver mips", uploadOnly);
}

const char* const FRESH_FLOOR = "write the same bytes to fresh memory";
const char* const WARM_FLOOR = "warm memcpy of the output";

// Floors of a mesh build: its finished arrays copied into fresh memory, or into warm memory.
struct MeshFloors {
    // The finished mesh, kept as the source that both floors copy.
    GenVBO finished;
    MeshCopy copy;
    Job fresh, warm;
    explicit MeshFloors(GenVBO Mesh) : finished(std::move(Mesh))
    {
        // The fresh floor allocates new arrays on every run; its reset drops them so the next run
        // allocates again. Both lambdas capture this, so a MeshFloors must not be copied or moved
        // once built.
        fresh = {[this] { copy = CopyMeshFresh(finished); }, [this] { copy = {}; }};
        // The warm floor allocates only on its first run (no reset) and afterwards overwrites the
        // same memory.
        warm = {[this] {
            if (!copy.vert) copy = CopyMeshFresh(finished);
            const std::size_t n = finished.Vert.size();
            std::memcpy(copy.vert.get(), finished.Vert.data(), n * 12);
            std::memcpy(copy.norm.get(), finished.Norm.data(), n * 12);
            std::memcpy(copy.tex.get(), finished.TexCoord.data(), n * 8);
        }};
    }
};

void MeshFigures()
{
    std::printf("VBOGenTerrain\n");
    GenVBO mesh;
    // Used as reset: each timed build starts from a mesh with no arrays.
    const auto empty = [&] { mesh = GenVBO{}; };
    {
        GenVBO demo;
        // Built once, untimed, as the source of the floors for both 256 x 256 figures.
        VBOGenTerrain(demo, 0.15f, 2.25f, 4, 1, HEIGHTMAP);
        MeshFloors floors(std::move(demo));
        Compare("256 x 256 q4 file, fresh arrays", 20,
                {[&] { VBOGenTerrain(mesh, 0.15f, 2.25f, 4, 1, HEIGHTMAP); }, empty}, FRESH_FLOOR,
                floors.fresh);
        // Decoded outside the timing, so the pixel figure leaves out the file read.
        const Picture small = DecodeBmp24(HEIGHTMAP);
        Compare("256 x 256 q4 from pixels, fresh arrays", 20,
                {[&] { VBOGenTerrainFromPixels(mesh, 0.15f, 2.25f, 4, 1, small.View()); }, empty},
                FRESH_FLOOR, floors.fresh);
    }
    const Picture map = DecodeBmp24(LOOKUP);
    GenVBO finished;
    VBOGenTerrainFromPixels(finished, 0.15f, 2.25f, 1, 1, map.View());
    std::printf("  1024 x 1024 at quality 1: %d vertices, %.0f MiB of arrays\n", finished.VertCount,
                finished.VertCount * 32.0 / 1048576.0);
    MeshFloors floors(std::move(finished));
    // These jobs keep the default no-op reset, so mesh keeps its arrays from one run to the next;
    // that is the arrays-reused case.
    const Job fromFile = {[&] { VBOGenTerrain(mesh, 0.15f, 2.25f, 1, 1, LOOKUP); }};
    const Job fromPixels = {[&] { VBOGenTerrainFromPixels(mesh, 0.15f, 2.25f, 1, 1, map.View()); }};
    // The same work paired with empty as reset gives the fresh-arrays figure.
    Compare("1024 x 1024 q1 file, fresh arrays", 5, {fromFile.work, empty}, FRESH_FLOOR, floors.fresh);
    Compare("1024 x 1024 q1 from pixels, fresh arrays", 5, {fromPixels.work, empty}, FRESH_FLOOR,
            floors.fresh);
    // Warm: the arrays already hold the count.
    fromPixels.work();
    // The untimed build just above means even the first timed run finds arrays of the right size.
    Compare("1024 x 1024 q1 file, arrays reused", 10, fromFile, WARM_FLOOR, floors.warm);
    Compare("1024 x 1024 q1 from pixels, arrays reused", 10, fromPixels, WARM_FLOOR, floors.warm);
    Compare("1024 x 1024 q1 surface normals, arrays reused", 5, {[&] {
        VBOGenTerrainFromPixels(mesh, 0.15f, 2.25f, 1, 1, map.View(), TERRAIN_NORMALS_SURFACE);
    }}, WARM_FLOOR, floors.warm);
}

// ---------------------------------------------------------------- child processes

// Runs this program as `--child Mode Side` and returns its peak growth in MiB.
double RunChild(const char* Mode, int Side)
{
    const long long code =
        Bench::RunSelf(std::string("--child ") + Mode + " " + std::to_string(Side));
    // Exit code in KiB to MiB: 12800 gives 12.5. A child that could not start gives -1.
    return code < 0 ? -1 : code / 1024.0;
}

bool WriteDump(const char* Name, const std::vector<const std::vector<std::uint8_t>*>& Parts)
{
    FILE* f = std::fopen(Name, "wb");
    if (f == nullptr) return false;
    // Write errors are not checked; only the close's result decides the return value.
    for (const auto* part : Parts) std::fwrite(part->data(), 1, part->size(), f);
    return std::fclose(f) == 0;
}

template <typename Element>
std::vector<std::uint8_t> Bytes(const std::vector<Element>& Array)
{
    // The array's raw bytes, laid out as they are in memory.
    std::vector<std::uint8_t> bytes(Array.size() * sizeof(Element));
    std::memcpy(bytes.data(), Array.data(), bytes.size());
    return bytes;
}

// Writes the demo scene's finished outputs (every texture level, the three mesh arrays) for the
// upload-only child.
void DumpSceneOutputs()
{
    GLuint texture = 0;
    GenTexTerrain(0, 35, 45, 120, 3, LOOKUP, TILES[0], TILES[1], TILES[2], TILES[3], texture);
    std::vector<std::uint8_t> levels;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads level after level until a level reports width 0 or the 1 x 1 level is read; a 1024
    // level 0 gives 11 levels.
    for (GLint level = 0;; ++level) {
        GLint side = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &side);
        if (side == 0) break;
        const std::size_t at = levels.size();
        // Levels are square, so each takes side * side * 3 bytes, appended in order.
        levels.resize(at + std::size_t(side) * side * 3);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, &levels[at]);
        if (side == 1) break;
    }
    DeleteTexture(texture);
    WriteDump(DUMP_TEXTURE, {&levels});
    GenVBO mesh;
    VBOGenTerrain(mesh, 0.15f, 2.25f, 4, 1, HEIGHTMAP);
    const auto vert = Bytes(mesh.Vert), norm = Bytes(mesh.Norm), tex = Bytes(mesh.TexCoord);
    WriteDump(DUMP_MESH, {&vert, &norm, &tex});
}

// Uploads the finished outputs read from the dumps: what the scene needs, nothing else.
void UploadSceneOutputs()
{
    std::vector<std::uint8_t> levels = ReadWholeFile(DUMP_TEXTURE);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::size_t at = 0;
    // Level sides are taken as 1024, halving down to 1, matching what DumpSceneOutputs wrote. The
    // loop stops once every dumped byte has been uploaded.
    for (GLint level = 0, side = 1024; at < levels.size(); ++level, side = std::max(1, side / 2)) {
        // Unpack alignment 1 is needed for the small levels: a 2 x 2 row is 6 bytes.
        glTexImage2D(GL_TEXTURE_2D, level, 3, side, side, 0, GL_RGB, GL_UNSIGNED_BYTE, &levels[at]);
        at += std::size_t(side) * side * 3;
    }
    // Swapping with an empty vector frees the memory, which clear would not, so the texture file
    // and the mesh file are never resident together.
    std::vector<std::uint8_t>().swap(levels);
    std::vector<std::uint8_t> mesh = ReadWholeFile(DUMP_MESH);
    GenVBO vbo;
    // 32 bytes a vertex: positions start at 0, normals at n * 12 and texture coordinates at n *
    // 24, as DumpSceneOutputs wrote them.
    const std::size_t n = mesh.size() / 32;
    vbo.VertCount = std::int32_t(n);
    vbo.Vert.resize(n);
    vbo.Norm.resize(n);
    vbo.TexCoord.resize(n);
    std::memcpy(vbo.Vert.data(), &mesh[0], n * 12);
    std::memcpy(vbo.Norm.data(), &mesh[n * 12], n * 12);
    std::memcpy(vbo.TexCoord.data(), &mesh[n * 24], n * 8);
    std::vector<std::uint8_t>().swap(mesh);
    vbo.SetVBO();
}

// One measurement in a fresh process; returns the peak working-set growth in KiB.
int Child(const std::string& Mode, int Side)
{
    // Each child needs its own window and GL context before any texture or buffer call.
    OGLWindowSetting(ARROW, "", GENERIC, "");
    CreateOGLWindow("Tarvik terrain benchmark", 800, 600, 32, false);
    // Inputs are made before the baseline: the figures are what the build itself adds.
    const bool scale = Mode.rfind("scale-", 0) == 0;
    // Made before the baseline, so the picture's own memory is not counted.
    const Picture hills = scale ? HillsPicture(Side) : Picture{};
    Picture tiles[4];
    if (Mode == "scale-texture")
        for (int k = 0; k < 4; ++k) tiles[k] = DecodeBmp24(TILES[k]);

    GLuint texture = 0;
    GenVBO mesh;
    MeshCopy meshCopy;
    std::function<void()> work, reset;
    if (Mode == "scene-build") {
        work = [&] {
            GenTexTerrain(0, 35, 45, 120, 3, LOOKUP, TILES[0], TILES[1], TILES[2], TILES[3], texture);
            VBOGenTerrain(mesh, 0.15f, 2.25f, 4, 1, HEIGHTMAP);
            mesh.SetVBO();
        };
    } else if (Mode == "scene-upload") {
        // Reading the dumps is part of the measured work, so their bytes count in the upload
        // figure.
        work = UploadSceneOutputs;
    } else if (Mode == "scale-texture") {
        work = [&] {
            GenTexTerrainFromPixels(0, 35, 45, 120, 3, hills.View(), tiles[0].View(), tiles[1].View(),
                                    tiles[2].View(), tiles[3].View(), texture);
        };
        reset = [&] { DeleteTexture(texture); };
    } else if (Mode == "scale-texture-floor") {
        work = [&] {
            const auto copy = CopyFresh(hills.rgb.data(), hills.rgb.size());
            UploadWithDriverMipmaps(copy.get(), Side, texture);
        };
        reset = [&] { DeleteTexture(texture); };
    } else if (Mode == "scale-mesh") {
        work = [&] { VBOGenTerrainFromPixels(mesh, 0.15f, 2.25f, 1, 1, hills.View()); };
        reset = [&] { mesh = GenVBO{}; };
    } else if (Mode == "scale-mesh-floor") {
        // The finished mesh exists before the baseline; the floor writes its bytes anew.
        VBOGenTerrainFromPixels(mesh, 0.15f, 2.25f, 1, 1, hills.View());
        work = [&] { meshCopy = CopyMeshFresh(mesh); };
        reset = [&] { meshCopy = {}; };
    } else {
        // An unknown mode measures nothing and exits 0, which the parent reads as 0 MiB.
        return 0;
    }
    const double before = WorkingSetMiB(false);
    work();
    glFinish();
    // The peak after the work minus the working set before it, in MiB.
    const double growth = WorkingSetMiB(true) - before;
    if (reset) reset();
    std::printf("    child %-20s %5d: peak working-set growth %8.1f MiB\n", Mode.c_str(), Side, growth);
    std::fflush(stdout);
    // Exit codes are integers, so the growth goes out as whole KiB: 12.5 MiB becomes 12800. A
    // negative growth becomes 0.
    return int(std::max(0.0, growth) * 1024.0); // whole KiB, as the exit code
}

void SceneMemoryFigures()
{
    std::printf("Demo scene build, peak working-set growth (fresh processes)\n");
    // The dumps are written before either child starts, since the upload child reads them.
    DumpSceneOutputs();
    const double build = RunChild("scene-build", 0);
    const double upload = RunChild("scene-upload", 0);
    std::remove(DUMP_TEXTURE);
    std::remove(DUMP_MESH);
    PrintRatio("GenTexTerrain + VBOGenTerrain + SetVBO", build,
               "upload of the finished outputs", upload, "MiB");
}

void ScaleFigures()
{
    std::printf("Scale: from pixels, synthetic hills, tiles 256 x 256, SizeTile 3; mesh at quality 1\n");
    const char* const textureFloor = "copy result + upload, driver mips";
    Picture tiles[4];
    for (int k = 0; k < 4; ++k) tiles[k] = DecodeBmp24(TILES[k]);
    for (int side : {256, 1024, 2048}) {
        const std::string size = std::to_string(side) + " x " + std::to_string(side);
        const Picture hills = HillsPicture(side);
        GLuint texture = 0;
        const auto deleteTexture = [&] { DeleteTexture(texture); };
        // Fewer runs at 2048, where each build is longest.
        Compare(size + " texture time", side >= 2048 ? 5 : 10, {[&] {
            GenTexTerrainFromPixels(0, 35, 45, 120, 3, hills.View(), tiles[0].View(), tiles[1].View(),
                                    tiles[2].View(), tiles[3].View(), texture);
        }, deleteTexture}, textureFloor, {[&] {
            const auto copy = CopyFresh(hills.rgb.data(), hills.rgb.size());
            UploadWithDriverMipmaps(copy.get(), side, texture);
        }, deleteTexture});
        // Two children a line: the measured mode and its floor, each from a clean slate.
        PrintRatio(size + " texture peak growth", RunChild("scale-texture", side), textureFloor,
                   RunChild("scale-texture-floor", side), "MiB");

        GenVBO finished, mesh;
        VBOGenTerrainFromPixels(finished, 0.15f, 2.25f, 1, 1, hills.View());
        // Built once per size, untimed, as the source of the fresh floor.
        MeshFloors floors(std::move(finished));
        Compare(size + " mesh time", side >= 2048 ? 3 : 5, {[&] {
            VBOGenTerrainFromPixels(mesh, 0.15f, 2.25f, 1, 1, hills.View());
        }, [&] { mesh = GenVBO{}; }}, FRESH_FLOOR, floors.fresh);
        PrintRatio(size + " mesh peak growth", RunChild("scale-mesh", side), FRESH_FLOOR,
                   RunChild("scale-mesh-floor", side), "MiB");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Checked before child mode as well, so a child missing its data stops with a message and exit
    // code 1, which its parent reads as 1 KiB.
    for (const char* name : {LOOKUP, TILES[0], TILES[1], TILES[2], TILES[3], HEIGHTMAP}) {
        if (GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) {
            std::printf("missing %s: run from the terrain demo's folder (build/win64/terrain_demo)\n",
                        name);
            return 1;
        }
    }
    if (argc == 4 && std::string(argv[1]) == "--child") return Child(argv[2], std::atoi(argv[3]));
    // Quick mode skips every figure that needs a child process.
    const bool quick = argc == 2 && std::string(argv[1]) == "--quick"; // no child processes

    OGLWindowSetting(ARROW, "", GENERIC, "");
    CreateOGLWindow("Tarvik terrain benchmark", 800, 600, 32, false);
    std::printf("renderer: %s; times are minima of runs alternating with their floor's\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    TextureFigures();
    MeshFigures();
    if (!quick) {
        SceneMemoryFigures();
        ScaleFigures();
    }
    DeleteOGLWindow();
    return 0;
}
