// Where the memory of a terrain goes after Release: the process's private bytes over many
// Build → Draw → Release rounds, with and without a buffer swap between them, and without
// drawing. Each way runs in a child process of its own (one library window a process), which
// writes its figures to a file.
#include "support/child_process.h"
#include "support/terrain_fields.h"
#include "tarvik/tvk_terrain.h"

#include <gtest/gtest.h>

#define PSAPI_VERSION 2 // GetProcessMemoryInfo from kernel32
#include <psapi.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace Tarvik;
using namespace TVK_Terrain;

namespace {

constexpr int ROUNDS = 40;
// The growth a round the first rounds seem to show, as if it were a leak.
constexpr double SEEMING_LEAK_MIB = 6.4;
constexpr double MIB = 1048576.0;

// The process's private bytes, in MiB: PrivateUsage where the system fills it in, else
// PagefileUsage (Wine leaves PrivateUsage at 0 and counts its anonymous resident memory there).
double PrivateMiB()
{
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(),
                         reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    const SIZE_T bytes = counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
    return double(bytes) / MIB;
}

// What a round does after Build: draw a view and swap buffers (a program's frame), draw and not
// swap (a new user's loop), or not draw at all (the library's own memory alone).
enum class Round { DrawAndSwap, DrawOnly, NoDraw };

// ROUNDS rounds of Build → Draw → Release of a 1025 × 1025 field in the window's context; the
// private bytes before the window, after each round and after DeleteOGLWindow go to File, one
// figure a line. Exit codes: 0 when every round ran, otherwise the number of what failed.
int Rounds(Round What, const char* File)
{
    std::FILE* out = std::fopen(File, "w");
    if (out == nullptr) return 1;
    std::fprintf(out, "%.3f\n", PrivateMiB());
    OGLWindowSetting(ARROW, "", GENERIC, "");
    CreateOGLWindow("memory", 320, 240, 32, false);
    glViewport(0, 0, 320, 240);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 320.0 / 240, 0.5, 3000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 80, 300, 0, 0, 0, 0, 1, 0);
    glEnable(GL_DEPTH_TEST);
    for (int round = 0; round < ROUNDS; ++round) {
        TerrainLOD terrain;
        if (!terrain.Build(TestSupport::RoughField(1025, 1025, 3), 1, 0.002f)) return 2;
        if (What != Round::NoDraw) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            terrain.Draw(1);
            if (terrain.LastStats().Patches == 0) return 3;
        }
        terrain.Release();
        if (What == Round::DrawAndSwap) SwapBuffers(DCWindow);
        std::fprintf(out, "%.3f\n", PrivateMiB());
    }
    DeleteOGLWindow();
    std::fprintf(out, "%.3f\n", PrivateMiB());
    std::fclose(out);
    return 0;
}

int DrawAndSwapEntry() { return Rounds(Round::DrawAndSwap, "draw_and_swap.txt"); }
int DrawOnlyEntry() { return Rounds(Round::DrawOnly, "draw_only.txt"); }
int NoDrawEntry() { return Rounds(Round::NoDraw, "no_draw.txt"); }
TestSupport::ChildEntry drawAndSwap("memory-draw-and-swap", DrawAndSwapEntry);
TestSupport::ChildEntry drawOnly("memory-draw-only", DrawOnlyEntry);
TestSupport::ChildEntry noDraw("memory-no-draw", NoDrawEntry);

std::vector<double> Figures(const char* File)
{
    std::vector<double> figures;
    std::ifstream in(File);
    for (double value; in >> value;) figures.push_back(value);
    return figures;
}

// The private bytes rise over the first rounds and then level off, with or without swaps: the
// rise is the driver's (its drawing queues and allocator reaching their high-water mark, which
// comes in steps of some 30 MiB at any round), not memory of the terrain's that Release keeps.
// A leak as large as the first rounds seem to show would add SEEMING_LEAK_MIB a round; the
// bounds are half of that. Without drawing, the rounds take nothing at all. (What
// DeleteOGLWindow hands back is printed, not checked: some runs return to the level without
// drawing, others keep much of the high-water mark.)
TEST(TerrainMemory, BuildDrawReleaseRoundsLevelOffWithOrWithoutSwaps)
{
    struct Case {
        const char* entry;
        const char* file;
        double growthBound; // MiB the rounds after the first may add
    } cases[] = {
        {"memory-no-draw", "no_draw.txt", 2},
        {"memory-draw-and-swap", "draw_and_swap.txt", SEEMING_LEAK_MIB * (ROUNDS - 1) / 2},
        {"memory-draw-only", "draw_only.txt", SEEMING_LEAK_MIB * (ROUNDS - 1) / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const TestSupport::ChildResult result = TestSupport::RunChild(c.entry, nullptr, 300000);
        ASSERT_TRUE(result.finished);
        ASSERT_EQ(result.exitCode, 0u);
        const std::vector<double> f = Figures(c.file);
        ASSERT_EQ(f.size(), std::size_t(ROUNDS + 2));
        const double first = f[1], half = f[ROUNDS / 2], last = f[ROUNDS], after = f.back();
        std::printf("%s: before the window %.1f MiB, after round 1 %.1f, round %d %.1f, round %d "
                    "%.1f (%.2f MiB a round over the second half), after DeleteOGLWindow %.1f\n",
                    c.entry, f.front(), first, ROUNDS / 2, half, ROUNDS, last,
                    (last - half) / (ROUNDS / 2), after);
        EXPECT_LE(last - first, c.growthBound);
        EXPECT_LE(last - half, c.growthBound / 2);
    }
}

} // namespace
