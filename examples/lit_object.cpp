// Render state, a light and captured immediate-mode vertices: a lit pyramid turning in
// perspective. OpenGL_Init sets the perspective (45 degrees, far plane 100), SetGLRefractive
// culls back faces and SetGLLight switches on a white light. The pyramid is drawn through the
// library's GLBegin/GLVertex3f/GLEnd in capture mode: its vertices are recorded in
// GLBaseVertex3f, and the apex is lifted and lowered every frame by editing its entry there,
// without touching the drawing code.
// Usage: lit_object [--close-after MS] [--fps N]
#include "tarvik/tarvik.h"

#include "example_support.h"

#include <cmath>

namespace {

const char TITLE[] = "Tarvik - lit object";
unsigned closeAfter = 0;

struct Face {
    Tarvik::TGLVector a, b, c;
};

// Four sides and a square base (two triangles), counter-clockwise seen from outside.
const Face FACES[] = {
    {{-1, -1, 1}, {1, -1, 1}, {0, 1, 0}},   {{1, -1, 1}, {1, -1, -1}, {0, 1, 0}},
    {{1, -1, -1}, {-1, -1, -1}, {0, 1, 0}}, {{-1, -1, -1}, {-1, -1, 1}, {0, 1, 0}},
    {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}}, {{-1, -1, 1}, {1, -1, -1}, {1, -1, 1}},
};
constexpr int VERTEX_COUNT = 3 * 6;

void Normal(const Face& f)
{
    const float ux = f.b.X - f.a.X, uy = f.b.Y - f.a.Y, uz = f.b.Z - f.a.Z;
    const float vx = f.c.X - f.a.X, vy = f.c.Y - f.a.Y, vz = f.c.Z - f.a.Z;
    glNormal3f(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx); // GL_NORMALIZE is on
}

void DrawPyramid()
{
    Tarvik::GLBaseVertex3f.GLVert3fCount = 0; // each pass fills the store from entry 1 again
    Tarvik::GLBegin(GL_TRIANGLES);
    for (const Face& f : FACES) {
        Normal(f);
        for (const Tarvik::TGLVector& v : {f.a, f.b, f.c}) Tarvik::GLVertex3f(v.X, v.Y, v.Z);
    }
    Tarvik::GLEnd();
}

// The apex is vertex 3 of each side (entries 3, 6, 9, 12): lift all four copies together.
void MoveApex(float lift)
{
    for (int entry = 3; entry <= 12; entry += 3) {
        Tarvik::GLBaseVertex3f.GLVert3fTmp[entry] = {0, lift, 0};
    }
}

void CheckFrame()
{
    const Example::Pixel centre = Example::ReadPixel(Tarvik::Width / 2, Tarvik::Height / 2);
    const Example::Pixel corner = Example::ReadPixel(2, 2);
    Example::Check(Example::Near(corner, {20, 20, 38}), "background at the corner", corner);
    Example::Check(centre.r > 60 && centre.r > centre.g + 30 && centre.g > centre.b,
                   "the lit, red-orange pyramid in the middle", centre);
    Example::Check(Tarvik::GLBaseVertex3f.GLVert3fCount == VERTEX_COUNT,
                   "every vertex of the pyramid captured", centre);
}

void DrawFrame()
{
    const float seconds = GetTickCount() / 1000.0f;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Tarvik::OpenGL_Init(100, 1, 0.08, 0.08, 0.15); // viewport and projection follow the window
    glColor3f(0.9f, 0.35f, 0.15f);                 // after OpenGL_Init, which sets white
    Tarvik::PutGLPointLight(GL_LIGHT0, 0, 3, 4, 5, 1); // in eye space: above, right, in front
    glTranslatef(0, 0, -6);
    glRotatef(20, 1, 0, 0);
    glRotatef(seconds * 40, 0, 1, 0);
    MoveApex(0.4f * std::sin(seconds * 2));
    DrawPyramid();
    Example::CloseWhenDue(closeAfter, CheckFrame);
}

} // namespace

int main()
{
    closeAfter = Example::CloseAfterFromCommandLine();
    Example::ApplyFrameLimitFromCommandLine();
    Tarvik::OGLWindowSetting(Tarvik::ARROW, "", Tarvik::GENERIC, "");
    Tarvik::CreateOGLWindow(TITLE, 640, 480, 32, false);
    Tarvik::SetGLTimer(Tarvik::FPS_TIMER, 1000);
    Tarvik::SetNewIntervalFPS(1000);

    Tarvik::OpenGL_Init(100, 1, 0.08, 0.08, 0.15);
    Tarvik::SetGLRefractive();                   // back faces culled
    Tarvik::AmbientLight[0] = Tarvik::AmbientLight[1] = Tarvik::AmbientLight[2] = 0.15f;
    Tarvik::SetGLLight(GL_LIGHT0, 0, 0, 1, 0); // lighting on; light 0 takes the colours above
    glEnable(GL_COLOR_MATERIAL);               // glColor sets the material
    glEnable(GL_NORMALIZE);                    // normals of any length

    Tarvik::GLBaseVertex3f.GLVert3fSetNum = VERTEX_COUNT; // capture this many vertices
    Tarvik::GLVert3fEnableEdit = true;

    do {
        Tarvik::SetGLMsgWithFPS(Tarvik::DCWindow, DrawFrame);
    } while (Tarvik::Active);
    Tarvik::DeleteOGLWindow();
    return Example::ExitCode();
}
