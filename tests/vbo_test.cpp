// GenVBO: the writers, the upload into three buffer objects, drawing from them, releasing them
// in the context that made them only, and the availability tests of the vertex buffer extension
// and the 1.2/1.3 entry points.
#include "gl_extensions.h"
#include "tarvik/tvk_optimize.h"
#include "support/child_process.h"
#include "support/window_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tarvik;
using namespace TVK_Optimize;
using TestSupport::BufferContents;
using TestSupport::BufferSize;

namespace {

// ---------------------------------------------------------------- memory only

TEST(ExtensionListed, MatchesWholeNamesOnly)
{
    // Each list is searched for the whole token, so a longer name that merely starts with the
    // wanted one ("_rgb32") or ends with it ("GL_XARB") does not count. A near miss earlier in the
    // list must not stop the search before a real match later. Both the empty list and the null
    // list give false.
    struct { const char* list; bool expected; } cases[] = {
        {"GL_ARB_vertex_buffer_object", true},
        {"GL_EXT_a GL_ARB_vertex_buffer_object GL_EXT_b", true},
        {"GL_EXT_a GL_ARB_vertex_buffer_object", true},
        {"GL_ARB_vertex_buffer_object_rgb32 GL_EXT_a", false},
        {"GL_XARB_vertex_buffer_object", false},
        {"GL_ARB_vertex_buffer_object_rgb32 GL_ARB_vertex_buffer_object", true},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list ? c.list : "(null)");
        EXPECT_EQ(ExtensionListed(c.list, "GL_ARB_vertex_buffer_object"), c.expected);
    }
    // An empty extension name is never reported as present, even against a non-empty list.
    EXPECT_FALSE(ExtensionListed("GL_EXT_a", ""));
}

// Builds a mesh whose three arrays hold exactly count value-initialised elements and whose
// VertCount agrees with them, which is the shape SetVBO accepts.
GenVBO SizedMesh(int count)
{
    GenVBO vbo;
    vbo.VertCount = count;
    vbo.Vert.resize(std::size_t(count));
    vbo.Norm.resize(std::size_t(count));
    vbo.TexCoord.resize(std::size_t(count));
    return vbo;
}

TEST(VBOWriters, WriteOneElementOfOneArrayOnly)
{
    // Each writer targets a different index, so a writer touching the wrong array or element shows
    // up as a non-zero value elsewhere.
    GenVBO vbo = SizedMesh(8);
    VBOTexCoord2f(vbo, 5, 0.25f, 0.75f);
    VBOVertex3f(vbo, 2, 1.0f, 2.0f, 3.0f);
    VBONormal3f(vbo, 7, 0.0f, -1.0f, 0.5f);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const TGLTexCoord t = vbo.TexCoord[std::size_t(i)];
        const TGLVector v = vbo.Vert[std::size_t(i)];
        const TGLVector n = vbo.Norm[std::size_t(i)];
        EXPECT_EQ(t.U, i == 5 ? 0.25f : 0.0f);
        EXPECT_EQ(t.V, i == 5 ? 0.75f : 0.0f);
        // Packs the three components into one number: (1, 2, 3) gives 1 + 20 + 300 = 321, and any
        // stray write elsewhere makes it non-zero.
        EXPECT_EQ(v.X + v.Y * 10 + v.Z * 100, i == 2 ? 321.0f : 0.0f);
        EXPECT_EQ(n.X, 0.0f);
        EXPECT_EQ(n.Y, i == 7 ? -1.0f : 0.0f);
        EXPECT_EQ(n.Z, i == 7 ? 0.5f : 0.0f);
    }
}

TEST(VBOWriters, IndexOutsideTheArrayWritesNothingAndNeverGrows)
{
    GenVBO vbo = SizedMesh(3);
    // These are one index below the array, one past its end, and one far beyond it; each must be
    // ignored rather than resize the vector.
    for (int num : {-1, 3, 1000}) {
        VBOVertex3f(vbo, num, 1, 1, 1);
        VBONormal3f(vbo, num, 1, 1, 1);
        VBOTexCoord2f(vbo, num, 1, 1);
    }
    EXPECT_EQ(vbo.Vert.size(), 3u);
    EXPECT_EQ(vbo.Norm.size(), 3u);
    EXPECT_EQ(vbo.TexCoord.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(vbo.Vert[std::size_t(i)].X, 0.0f);
        EXPECT_EQ(vbo.Norm[std::size_t(i)].X, 0.0f);
        EXPECT_EQ(vbo.TexCoord[std::size_t(i)].U, 0.0f);
    }
}

TEST(GenVBOObject, StartsEmptyCountsTrianglesAndFreesItsArrays)
{
    const GenVBO empty;
    EXPECT_EQ(empty.VertCount, 0);
    EXPECT_TRUE(empty.Vert.empty());
    // The names are unsigned and start at zero, so a sum of 0 means all three buffer names are
    // unset.
    EXPECT_EQ(empty.VBOVertices + empty.VBONormal + empty.VBOTexCoords, 0u);

    // The triangle count is VertCount divided by 3, rounded down: 7 vertices give 2 triangles and
    // 2 vertices give none.
    struct { int count, triangles; } cases[] = {{0, 0}, {2, 0}, {3, 1}, {6, 2}, {7, 2}, {24, 8}};
    for (const auto& c : cases) {
        GenVBO vbo;
        vbo.VertCount = c.count;
        EXPECT_EQ(vbo.GetNumTriangles(), c.triangles) << c.count;
    }

    GenVBO vbo = SizedMesh(6);
    // FreeMem gives back the arrays' capacity, not just their size, but leaves VertCount as it
    // was.
    vbo.FreeMem();
    EXPECT_EQ(vbo.VertCount, 6);
    EXPECT_EQ(vbo.Vert.capacity(), 0u);
    EXPECT_EQ(vbo.Norm.capacity(), 0u);
    EXPECT_EQ(vbo.TexCoord.capacity(), 0u);
}

// ---------------------------------------------------------------- real GL

class VBOTest : public TestSupport::WindowFixture {
protected:
    static GLint ArrayBufferBinding()
    {
        GLint name = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &name);
        return name;
    }
    // Starts at -1 so that a query that writes nothing is not mistaken for two-sided lighting
    // being off (0).
    static GLint TwoSided()
    {
        GLint value = -1;
        glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &value);
        return value;
    }
};

TEST_F(VBOTest, ExtensionAndVersionEntryPointsAreFoundOnThisContext)
{
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_TRUE(ExtensionListed(extensions, "GL_ARB_vertex_buffer_object"));
    EXPECT_TRUE(HasVertexBufferObjects());
    EXPECT_TRUE(HasOpenGL13());
    // The loaded table also carries the less common GetBufferPointerv entry, not just the core
    // upload calls.
    EXPECT_NE(VertexBuffers().GetBufferPointerv, nullptr);
}

TEST_F(VBOTest, WithoutACurrentContextNothingIsAvailableAndNothingIsMade)
{
    // The current DC and context are saved so the shared fixture window can be made current again
    // before the test ends.
    const HDC dc = wglGetCurrentDC();
    const HGLRC context = wglGetCurrentContext();
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_FALSE(HasVertexBufferObjects());
    EXPECT_FALSE(HasOpenGL13());
    GenVBO vbo = SizedMesh(3);
    ClearLastFailure();
    // With no context current, SetVBO must refuse. It leaves the names at 0 and the arrays intact,
    // and records a failure text that names SetVBO.
    vbo.SetVBO();
    EXPECT_EQ(vbo.VBOVertices, 0u);
    EXPECT_EQ(vbo.Vert.size(), 3u) << "the arrays keep their contents";
    EXPECT_NE(std::string(GetLastFailure()).find("SetVBO"), std::string::npos) << GetLastFailure();
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    EXPECT_TRUE(HasVertexBufferObjects());
}

TEST_F(VBOTest, SetVBOUploadsThreeBuffersOfTheRightSizesAndEmptiesTheArrays)
{
    GenVBO vbo = SizedMesh(6);
    for (int i = 0; i < 6; ++i) {
        VBOVertex3f(vbo, i, float(i), float(i) + 0.5f, -float(i));
        VBONormal3f(vbo, i, 0, 1, float(i));
        VBOTexCoord2f(vbo, i, float(i) / 6, 1 - float(i) / 6);
    }
    // Copies are taken first because a successful SetVBO empties the arrays it uploaded.
    const std::vector<TGLVector> positions = vbo.Vert;
    const std::vector<TGLVector> normals = vbo.Norm;
    const std::vector<TGLTexCoord> coordinates = vbo.TexCoord;
    vbo.SetVBO();

    ASSERT_NE(vbo.VBOVertices, 0u);
    ASSERT_NE(vbo.VBONormal, 0u);
    ASSERT_NE(vbo.VBOTexCoords, 0u);
    EXPECT_NE(vbo.VBOVertices, vbo.VBONormal);
    EXPECT_NE(vbo.VBONormal, vbo.VBOTexCoords);
    // SetVBO binds the texture-coordinate buffer last and leaves that binding in place.
    EXPECT_EQ(ArrayBufferBinding(), GLint(vbo.VBOTexCoords));
    // Sizes follow from the element layout: 6 vertices at 12 bytes each make 72, and 6 coordinate
    // pairs at 8 bytes each make 48.
    EXPECT_EQ(BufferSize(vbo.VBOVertices), 72);
    EXPECT_EQ(BufferSize(vbo.VBONormal), 72);
    EXPECT_EQ(BufferSize(vbo.VBOTexCoords), 48);
    EXPECT_EQ(vbo.VertCount, 6);
    EXPECT_TRUE(vbo.Vert.empty());
    EXPECT_TRUE(vbo.Norm.empty());
    EXPECT_TRUE(vbo.TexCoord.empty());
    // A successful upload frees the arrays' memory outright, not just their contents.
    EXPECT_EQ(vbo.Vert.capacity() + vbo.Norm.capacity() + vbo.TexCoord.capacity(), 0u);

    GLint usage = 0;
    // The usage hint is read back from one buffer to show the data was uploaded as static draw.
    VertexBuffers().BindBuffer(GL_ARRAY_BUFFER_ARB, vbo.VBONormal);
    VertexBuffers().GetBufferParameteriv(GL_ARRAY_BUFFER_ARB, GL_BUFFER_USAGE_ARB, &usage);
    EXPECT_EQ(usage, GL_STATIC_DRAW_ARB);

    const auto uploadedPositions = BufferContents<TGLVector>(vbo.VBOVertices, 6);
    const auto uploadedNormals = BufferContents<TGLVector>(vbo.VBONormal, 6);
    const auto uploadedCoordinates = BufferContents<TGLTexCoord>(vbo.VBOTexCoords, 6);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(uploadedPositions[i].Y, positions[i].Y);
        EXPECT_EQ(uploadedPositions[i].Z, positions[i].Z);
        EXPECT_EQ(uploadedNormals[i].Z, normals[i].Z);
        EXPECT_EQ(uploadedCoordinates[i].U, coordinates[i].U);
        EXPECT_EQ(uploadedCoordinates[i].V, coordinates[i].V);
    }
}

TEST_F(VBOTest, EmptyMeshMakesThreeEmptyBuffers)
{
    GenVBO vbo;
    // A zero-vertex mesh still receives three buffer names, each holding 0 bytes.
    vbo.SetVBO();
    ASSERT_NE(vbo.VBOVertices, 0u);
    EXPECT_EQ(BufferSize(vbo.VBOVertices), 0);
    EXPECT_EQ(BufferSize(vbo.VBONormal), 0);
    EXPECT_EQ(BufferSize(vbo.VBOTexCoords), 0);
}

TEST_F(VBOTest, SecondSetVBOUploadsNothing)
{
    GenVBO vbo = SizedMesh(3);
    vbo.SetVBO();
    const GLuint names[3] = {vbo.VBOVertices, vbo.VBONormal, vbo.VBOTexCoords};
    ClearLastFailure();
    // A mesh that already holds names refuses a second upload. It reports "already uploaded" and
    // keeps the buffers and data it has: 3 vertices at 12 bytes give 36.
    vbo.SetVBO();
    EXPECT_NE(std::string(GetLastFailure()).find("already uploaded"), std::string::npos);
    EXPECT_EQ(vbo.VBOVertices, names[0]);
    EXPECT_EQ(vbo.VBONormal, names[1]);
    EXPECT_EQ(vbo.VBOTexCoords, names[2]);
    EXPECT_EQ(BufferSize(vbo.VBOVertices), 36) << "the uploaded data is kept";
}

TEST_F(VBOTest, ArraysShorterThanTheCountAreNotUploaded)
{
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        GenVBO vbo = SizedMesh(6);
        if (which == 0) vbo.Vert.resize(5);
        if (which == 1) vbo.Norm.clear();
        if (which == 2) vbo.TexCoord.resize(1);
        ClearLastFailure();
        vbo.SetVBO();
        EXPECT_NE(std::string(GetLastFailure()).find("fewer than VertCount (6)"), std::string::npos)
            << GetLastFailure();
        EXPECT_EQ(vbo.VBOVertices + vbo.VBONormal + vbo.VBOTexCoords, 0u);
        // A refused upload leaves every array as it was. The shortened Vert gives 5 + 6 + 6 = 17,
        // the cleared Norm gives 6 + 0 + 6 = 12, and the one-element TexCoord gives 6 + 6 + 1 =
        // 13.
        EXPECT_EQ(vbo.Vert.size() + vbo.Norm.size() + vbo.TexCoord.size(),
                  which == 0 ? 17u : which == 1 ? 12u : 13u);
    }
    GenVBO negative;
    negative.VertCount = -3;
    ClearLastFailure();
    // A negative VertCount is also refused, with a non-empty failure text and no buffers made.
    negative.SetVBO();
    EXPECT_EQ(negative.VBOVertices, 0u);
    EXPECT_STRNE(GetLastFailure(), "");
}

// Release, checked against the driver's own record of the names.
class VBOReleaseTest : public VBOTest {
protected:
    // The driver is asked directly, so the check does not rely on the mesh's own record of its
    // names.
    static bool IsBuffer(GLuint Name) { return VertexBuffers().IsBuffer(Name) == GL_TRUE; }
    static void ExpectReleased(const GenVBO& VBO)
    {
        EXPECT_EQ(VBO.VBOVertices, 0u);
        EXPECT_EQ(VBO.VBONormal, 0u);
        EXPECT_EQ(VBO.VBOTexCoords, 0u);
        EXPECT_EQ(VBO.VertCount, 0);
        // A released mesh holds no names, has a count of 0 and owns no array memory.
        EXPECT_EQ(VBO.Vert.capacity() + VBO.Norm.capacity() + VBO.TexCoord.capacity(), 0u);
    }
};

TEST_F(VBOReleaseTest, DeletesTheThreeBufferObjectsAndEmptiesTheMesh)
{
    GenVBO vbo = SizedMesh(6);
    vbo.SetVBO();
    const GLuint names[3] = {vbo.VBOVertices, vbo.VBONormal, vbo.VBOTexCoords};
    for (GLuint name : names) ASSERT_TRUE(IsBuffer(name)) << name;
    // A second uploaded mesh checks that Release deletes only its own three names.
    GenVBO other = SizedMesh(3); // another mesh's buffers are not touched
    other.SetVBO();

    ClearLastFailure();
    vbo.Release();
    for (GLuint name : names) EXPECT_FALSE(IsBuffer(name)) << name;
    ExpectReleased(vbo);
    EXPECT_STREQ(GetLastFailure(), "");
    EXPECT_TRUE(IsBuffer(other.VBOTexCoords));
    EXPECT_EQ(BufferSize(other.VBOVertices), 36);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Released, the object takes a new mesh like a new one, and draws nothing meanwhile.
    vbo.Release();
    // A second Release on a mesh already released changes nothing and must not fail.
    ExpectReleased(vbo);
    vbo = SizedMesh(9);
    vbo.SetVBO();
    EXPECT_TRUE(IsBuffer(vbo.VBOVertices));
    // The reused object uploads like a fresh one: 9 vertices at 12 bytes make 108.
    EXPECT_EQ(BufferSize(vbo.VBONormal), 108);
    vbo.Release();
    other.Release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(VBOReleaseTest, MeshNeverUploadedIsHarmless)
{
    // One never-uploaded mesh is empty and one has 12 filled vertices. Releasing either must free
    // its arrays without deleting another mesh's buffers or raising a GL error.
    struct { const char* what; int count; } cases[] = {{"default", 0}, {"filled", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GenVBO keep = SizedMesh(3); // a buffer that must survive
        keep.SetVBO();
        GenVBO vbo = SizedMesh(c.count);
        ClearLastFailure();
        vbo.Release();
        ExpectReleased(vbo);
        EXPECT_STREQ(GetLastFailure(), "");
        EXPECT_TRUE(IsBuffer(keep.VBOVertices));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        keep.Release();
    }
}

TEST_F(VBOReleaseTest, WithoutACurrentContextKeepsTheNamesUntilItCanDeleteThem)
{
    GenVBO vbo = SizedMesh(6);
    vbo.SetVBO();
    const GLuint vertices = vbo.VBOVertices;
    // Refilling Vert after the upload emptied it shows that Release frees the arrays even when it
    // cannot delete the buffers.
    vbo.Vert.resize(6); // arrays refilled meanwhile are freed either way
    const HDC dc = wglGetCurrentDC();
    const HGLRC context = wglGetCurrentContext();
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    ClearLastFailure();
    // With no context current, Release keeps the names and the count so a later call can delete
    // them. It still reports a failure text that mentions Release.
    vbo.Release();
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    EXPECT_NE(std::string(GetLastFailure()).find("Release"), std::string::npos);
    EXPECT_EQ(vbo.VBOVertices, vertices);
    EXPECT_EQ(vbo.VertCount, 6);
    EXPECT_TRUE(vbo.Vert.empty());
    EXPECT_TRUE(IsBuffer(vertices));
    // Once the right context is current again, the kept names are deleted and the mesh ends fully
    // released.
    vbo.Release();
    EXPECT_FALSE(IsBuffer(vertices));
    ExpectReleased(vbo);
}

// A mesh made in one window's context, released after that window is gone and another made:
// the new context hands out the same names, which belong to the new mesh. Runs in a child
// process (one library window a process). Exit codes: 0 when every fact holds, otherwise the
// number of the first that failed.
int ReleaseInANewContextEntry()
{
    // The child process has no fixture, so it asks the driver through its own helper.
    const auto isBuffer = [](GLuint Name) { return VertexBuffers().IsBuffer(Name) == GL_TRUE; };
    OGLWindowSetting(ARROW, "", GENERIC, "");
    // The child creates its own window and context, since the fixture's window lives only in the
    // test process.
    CreateOGLWindow("first", 320, 240, 32, false);
    if (!HasVertexBufferObjects()) return 1;
    GenVBO retried = SizedMesh(6), late = SizedMesh(6);
    retried.SetVBO();
    late.SetVBO();
    if (!isBuffer(retried.VBOVertices) || !isBuffer(late.VBOTexCoords)) return 2;
    // With no context current the names are kept for a call in the right one.
    const HDC dc = wglGetCurrentDC();
    const HGLRC first = wglGetCurrentContext();
    // Clearing the current context makes this Release keep retried's names and count of 6 in the
    // first context.
    wglMakeCurrent(nullptr, nullptr);
    retried.Release();
    if (retried.VBOVertices == 0 || retried.VertCount != 6) return 3;
    wglMakeCurrent(dc, first);
    // Destroying the window ends the context in which both old meshes' names were made.
    DeleteOGLWindow();

    CreateOGLWindow("second", 320, 240, 32, false);
    GenVBO fresh = SizedMesh(3);
    fresh.SetVBO();
    if (!isBuffer(fresh.VBOVertices)) return 4;
    const GLuint names[3] = {fresh.VBOVertices, fresh.VBONormal, fresh.VBOTexCoords};
    // One old mesh has already had a failed Release and the other has never been released. Both
    // hold names that the new context may have reused for fresh.
    for (GenVBO* old : {&retried, &late}) {
        ClearLastFailure();
        old->Release();
        for (GLuint name : names)
            if (!isBuffer(name) || BufferSize(name) != (name == names[2] ? 24 : 36)) return 5;
        if (old->VBOVertices != 0 || old->VBONormal != 0 || old->VBOTexCoords != 0) return 6;
        if (old->VertCount != 0) return 7;
        // In a context other than its own, Release drops the names without deleting them and
        // reports "another rendering context".
        if (std::string(GetLastFailure()).find("another rendering context") == std::string::npos)
            return 8;
    }
    // The new mesh's own release still deletes its buffers.
    ClearLastFailure();
    fresh.Release();
    // Fresh was uploaded in the current context, so its Release succeeds with no failure text and
    // deletes all three buffers.
    if (GetLastFailure()[0] != '\0') return 9;
    for (GLuint name : names)
        if (isBuffer(name)) return 10;
    DeleteOGLWindow();
    return 0;
}
// Registers the entry under the name that RunChild uses to start it in a child process.
TestSupport::ChildEntry releaseInANewContext("release-in-a-new-context", ReleaseInANewContextEntry);

TEST(VBORelease, InAnotherContextForgetsTheNamesAndDeletesNothing)
{
    const TestSupport::ChildResult result = TestSupport::RunChild("release-in-a-new-context");
    ASSERT_TRUE(result.finished);
    // Any non-zero exit code is the number of the first check that failed inside the child.
    EXPECT_EQ(result.exitCode, 0u);
}

// Draws into the back buffer with identity transforms: clip space equals the window.
class VBODrawTest : public VBOTest {
protected:
    void SetUp() override
    {
        // The 64 by 64 viewport and identity matrices make vertex x and y equal clip coordinates.
        // Clip x of -1 to 0 therefore covers pixel columns 0 to 31.
        glViewport(0, 0, 64, 64);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Drawing in white on a black clear means a covered pixel reads 255 in red and an
        // uncovered one reads 0.
        glColor3f(1, 1, 1);
    }
    // The fixture window is shared between tests, so lighting enabled by a test is switched off
    // again here.
    void TearDown() override { glDisable(GL_LIGHTING); }

    // A quad over the left half of the view, as two triangles; Clockwise reverses their winding.
    static GenVBO LeftHalfQuad(bool Clockwise)
    {
        // In this order the two triangles run counterclockwise, which is front-facing under the
        // default winding. Reversing the order with 5 - i makes them clockwise, so they are seen
        // from the back.
        const float corners[6][2] = {{-1, -1}, {0, -1}, {0, 1}, {-1, -1}, {0, 1}, {-1, 1}};
        GenVBO vbo = SizedMesh(6);
        for (int i = 0; i < 6; ++i) {
            const int k = Clockwise ? 5 - i : i;
            VBOVertex3f(vbo, i, corners[k][0], corners[k][1], 0);
            VBONormal3f(vbo, i, 0, 0, 1);
            VBOTexCoord2f(vbo, i, 0, 0);
        }
        return vbo;
    }
    static std::vector<std::uint8_t> Pixel(int x, int y)
    {
        return TestSupport::ReadBackBuffer(x, y, 1, 1);
    }
};

TEST_F(VBODrawTest, DrawsTheMeshFromItsBuffersAndRestoresClientState)
{
    GenVBO vbo = LeftHalfQuad(false);
    vbo.SetVBO();
    vbo.Draw(GL_TRIANGLES);
    for (int y : {2, 32, 61}) {
        EXPECT_EQ(Pixel(8, y)[0], 255) << "left half, y " << y;
        EXPECT_EQ(Pixel(40, y)[0], 0) << "right half, y " << y;
    }
    // Draw must leave two-sided lighting off and all three client arrays disabled afterwards.
    EXPECT_EQ(TwoSided(), 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_EQ(ArrayBufferBinding(), GLint(vbo.VBOTexCoords));
}

TEST_F(VBODrawTest, DrawsVertCountVerticesInTheGivenMode)
{
    // Only the first triangle: the lower right corner of the quad's half.
    GenVBO vbo = LeftHalfQuad(false);
    vbo.SetVBO();
    // Lowering VertCount after the upload limits how many vertices Draw sends, with no new upload.
    vbo.VertCount = 3;
    vbo.Draw(GL_TRIANGLES);
    // Pixel (28, 4) maps to clip (-0.11, -0.86), which lies under the diagonal y = 2x + 1 and so
    // in the first triangle. Pixel (4, 60) lies above it, in the second triangle only.
    EXPECT_EQ(Pixel(28, 4)[0], 255);
    EXPECT_EQ(Pixel(4, 60)[0], 0);
    // Count 0 draws nothing.
    glClear(GL_COLOR_BUFFER_BIT);
    vbo.VertCount = 0;
    // A count of 0 draws nothing.
    vbo.Draw(GL_TRIANGLES);
    EXPECT_EQ(Pixel(28, 4)[0], 0);
}

TEST_F(VBODrawTest, LightsBackFacesWithTheBackMaterialWhileDrawing)
{
    // Ambient light only, so the colour is the material's: red in front, green behind.
    const GLfloat none[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    const GLfloat red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    // With only white ambient light and no diffuse, specular or emission, each face shows exactly
    // its ambient material colour.
    glEnable(GL_LIGHTING);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
    glDisable(GL_LIGHT0);
    glMaterialfv(GL_FRONT, GL_AMBIENT, red);
    glMaterialfv(GL_BACK, GL_AMBIENT, green);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);

    GenVBO front = LeftHalfQuad(false);
    front.SetVBO();
    GenVBO back = LeftHalfQuad(true);
    back.SetVBO();
    front.Draw(GL_TRIANGLES);
    const auto frontPixel = Pixel(16, 32);
    // The clockwise quad is drawn over the same pixels. It comes out green only if Draw lights
    // back faces with the back material, and two-sided lighting is still off afterwards.
    back.Draw(GL_TRIANGLES);
    const auto backPixel = Pixel(16, 32);
    EXPECT_EQ(frontPixel[0], 255);
    EXPECT_EQ(frontPixel[1], 0);
    EXPECT_EQ(backPixel[0], 0);
    EXPECT_EQ(backPixel[1], 255);
    EXPECT_EQ(TwoSided(), 0);

    const GLfloat defaultAmbient[4] = {0.2f, 0.2f, 0.2f, 1};
    // Restores the default ambient so later tests sharing the context start from standard
    // lighting.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, defaultAmbient);
}

TEST_F(VBODrawTest, MeshNeverUploadedDrawsNothingAndStillLeavesTwoSidedLightingOff)
{
    // Two-sided lighting is switched on beforehand, so the later check shows that Draw turns it
    // off even when the mesh has no buffers to draw.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    GenVBO vbo = LeftHalfQuad(false);
    vbo.Draw(GL_TRIANGLES);
    EXPECT_EQ(Pixel(8, 32)[0], 0);
    EXPECT_EQ(TwoSided(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
