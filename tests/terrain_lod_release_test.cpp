// Releasing a TerrainLOD's buffer objects: they belong to the rendering context that made them,
// so a release, a Build over a drawn terrain, a move assignment or a draw in another context
// (or with none) never deletes another object's buffers, and what cannot be deleted is reported.
// Each case makes and tears down windows, so each runs in a child process of its own.
#include "gl_extensions.h"
#include "support/child_process.h"
#include "support/gl_readback.h"
#include "support/terrain_fields.h"
#include "support/test_window.h"
#include "tarvik/tvk_failure.h"
#include "tarvik/tvk_terrain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Tarvik;
using namespace TVK_Terrain;
using TestSupport::BufferNamesInUse;
using TestSupport::ChildEntry;
using TestSupport::ReadBackBuffer;
using TestSupport::RoughField;

namespace {

const int SIDE = 129;
const int VIEW = 200;

void OpenWindow()
{
    OGLWindowSetting(ARROW, "", GENERIC, "");
    CreateOGLWindow("terrain release", 320, 240, 32, false);
}

TerrainLOD Built(std::uint32_t Seed)
{
    TerrainLOD terrain;
    terrain.Build(RoughField(SIDE, SIDE, Seed), 1.0f, 0.002f);
    return terrain;
}

// Draws the terrain seen from above, white on black, and returns the picture.
std::vector<std::uint8_t> Picture(TerrainLOD& Terrain)
{
    glViewport(0, 0, VIEW, VIEW);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 1, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(30, 260, 40, 0, 0, 0, 0, 1, 0);
    Terrain.Draw(1);
    return ReadBackBuffer(0, 0, VIEW, VIEW);
}

bool Lit(const std::vector<std::uint8_t>& Pixels)
{
    for (std::size_t i = 0; i < Pixels.size(); i += 4)
        if (Pixels[i] != 0) return true;
    return false;
}

bool Reported(const char* Words)
{
    const char* failure = GetLastFailure();
    return failure != nullptr && std::strstr(failure, Words) != nullptr;
}

// A terrain drawn in a context that is gone: its release, and its draws, leave the buffers of a
// terrain of the new context (which may have been given the same names) alone.
int AfterANewWindowEntry()
{
    OpenWindow();
    TerrainLOD old = Built(3);
    if (!Lit(Picture(old))) return 1;
    DeleteOGLWindow();
    OpenWindow();
    TerrainLOD fresh = Built(5);
    const std::vector<std::uint8_t> picture = Picture(fresh);
    if (!Lit(picture)) return 2;
    const int inUse = BufferNamesInUse();
    if (!Lit(Picture(old))) return 3; // makes its own buffers in this context
    if (Picture(fresh) != picture) return 4;
    ClearLastFailure();
    old.Release();
    if (BufferNamesInUse() != inUse) return 5; // deleted its own new buffers, nothing else
    if (Picture(fresh) != picture) return 6;
    DeleteOGLWindow();
    OpenWindow();
    TerrainLOD third = Built(7);
    const std::vector<std::uint8_t> thirdPicture = Picture(third);
    const int thirdInUse = BufferNamesInUse();
    ClearLastFailure();
    fresh.Release(); // its context is gone
    if (!Reported("Terrain release")) return 7;
    if (BufferNamesInUse() != thirdInUse) return 8;
    if (!Lit(thirdPicture) || Picture(third) != thirdPicture) return 9;
    third.Release();
    DeleteOGLWindow();
    return 0;
}
ChildEntry afterANewWindow("after-a-new-window", AfterANewWindowEntry);

// With no context current, release, Build over a drawn terrain and move assignment over one
// delete nothing (they cannot) and say so; the buffers stay with the context.
int NoContextEntry()
{
    OpenWindow();
    const HDC device = wglGetCurrentDC();
    const HGLRC context = wglGetCurrentContext();
    const int before = BufferNamesInUse();
    TerrainLOD released = Built(3), rebuilt = Built(5), assigned = Built(7);
    for (TerrainLOD* terrain : {&released, &rebuilt, &assigned})
        if (!Lit(Picture(*terrain))) return 1;
    const int drawn = BufferNamesInUse();
    if (drawn <= before) return 2;
    wglMakeCurrent(nullptr, nullptr);
    ClearLastFailure();
    released.Release();
    if (!Reported("Terrain release")) return 3;
    ClearLastFailure();
    if (!rebuilt.Build(RoughField(SIDE, SIDE, 9), 1.0f, 0.002f)) return 4;
    if (!Reported("Terrain release")) return 5;
    ClearLastFailure();
    assigned = Built(11);
    if (!Reported("Terrain release")) return 6;
    wglMakeCurrent(device, context);
    if (BufferNamesInUse() != drawn) return 7; // nothing deleted while no context was current
    if (!Lit(Picture(rebuilt)) || !Lit(Picture(assigned))) return 8;
    DeleteOGLWindow();
    return 0;
}
ChildEntry noContext("no-context", NoContextEntry);

// In its own context, move assignment deletes the buffers of the terrain it replaces, as
// Release() would.
int MoveAssignmentEntry()
{
    OpenWindow();
    const int before = BufferNamesInUse();
    TerrainLOD target = Built(3);
    if (!Lit(Picture(target))) return 1;
    const int one = BufferNamesInUse() - before;
    if (one <= 0) return 2;
    // The other field may need another number of buffers: its own count is what must remain.
    TerrainLOD source = Built(5);
    if (!Lit(Picture(source))) return 3;
    const int other = BufferNamesInUse() - before - one;
    if (other <= 0) return 4;
    target = std::move(source);
    if (BufferNamesInUse() != before + other) return 5;
    if (!Lit(Picture(target))) return 6;
    target.Release();
    if (BufferNamesInUse() != before) return 7;
    DeleteOGLWindow();
    return 0;
}
ChildEntry moveAssignment("move-assignment", MoveAssignmentEntry);

void ExpectChildChecksPass(const char* Child)
{
    const TestSupport::ChildResult result = TestSupport::RunChild(Child);
    ASSERT_TRUE(result.finished) << Child;
    EXPECT_EQ(result.exitCode, 0u) << Child << ": first failing check";
    EXPECT_TRUE(result.boxes.empty()) << Child;
}

TEST(TerrainRelease, BuffersOfAContextThatIsGoneAreNeverDeletedInTheNextOne)
{
    ExpectChildChecksPass("after-a-new-window");
}

TEST(TerrainRelease, WithNoContextNothingIsDeletedAndEachLeftBufferIsReported)
{
    ExpectChildChecksPass("no-context");
}

TEST(TerrainRelease, MoveAssignmentDeletesTheBuffersOfTheTerrainItReplaces)
{
    ExpectChildChecksPass("move-assignment");
}

} // namespace
