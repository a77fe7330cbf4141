// The smallest Tarvik program: one OpenGL window, the frame loop, the frame rate in the title.
// Each frame clears to a slowly changing blue and draws an orange square in the middle, turning
// at the same pace whatever the frame rate: it moves by the time the last frame took.
// Quit with Escape or the close box; both end the frame loop, then the window is torn down.
// Usage: minimal_window [--close-after MS] [--fps N]
#include "tarvik/tarvik.h"

#include "example_support.h"

#include <cmath>
#include <cstring>

namespace {

const char TITLE[] = "Tarvik - minimal window";
constexpr double TURN_DEGREES_PER_SECOND = 45;
unsigned closeAfter = 0;
double squareAngle = 0; // degrees

// The square, in the identity projection: half the window's height across, turned by
// squareAngle and kept square in a window that is wider than tall.
void DrawSquare()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (Tarvik::Width > 0) glScalef(float(Tarvik::Height) / float(Tarvik::Width), 1, 1);
    glRotatef(float(squareAngle), 0, 0, 1);
    glColor3f(1.0f, 0.55f, 0.1f);
    Tarvik::GLBegin(GL_QUADS);
    Tarvik::GLVertex3f(-0.5f, -0.5f, 0);
    Tarvik::GLVertex3f(0.5f, -0.5f, 0);
    Tarvik::GLVertex3f(0.5f, 0.5f, 0);
    Tarvik::GLVertex3f(-0.5f, 0.5f, 0);
    Tarvik::GLEnd();
}

void CheckFrame()
{
    const Example::Pixel centre = Example::ReadPixel(Tarvik::Width / 2, Tarvik::Height / 2);
    const Example::Pixel corner = Example::ReadPixel(2, 2);
    Example::Check(Example::Near(centre, {255, 140, 25}), "orange square in the middle", centre);
    Example::Check(corner.b > 100 && corner.r < 60, "blue background at the corner", corner);
    char title[128] = {};
    GetWindowTextA(Tarvik::HWindow, title, sizeof title);
    Example::Check(std::strstr(title, " - FPS [") != nullptr, "frame rate shown in the title",
                   centre);
}

// Called by the frame loop whenever no message is waiting.
void DrawFrame()
{
    squareAngle = std::fmod(squareAngle + TURN_DEGREES_PER_SECOND * Tarvik::GetFrameTime(), 360.0);
    const float pulse = 0.5f + 0.5f * float(std::sin(Tarvik::GetTime()));
    glClearColor(0.05f, 0.1f, 0.5f + 0.3f * pulse, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, Tarvik::Width, Tarvik::Height); // follows the window's size
    DrawSquare();
    Example::CloseWhenDue(closeAfter, CheckFrame);
}

} // namespace

int main()
{
    closeAfter = Example::CloseAfterFromCommandLine();
    Example::ApplyFrameLimitFromCommandLine();
    Tarvik::OGLWindowSetting(Tarvik::ARROW, "", Tarvik::GENERIC, "");
    Tarvik::CreateOGLWindow(TITLE, 640, 480, 32, false); // ends the process if it cannot
    Tarvik::SetGLTimer(Tarvik::FPS_TIMER, 1000);         // one rate tick a second...
    Tarvik::SetNewIntervalFPS(1000);                     // ...so the title shows frames/second
    // The loop returns when the quit message arrives (Escape, the close box, WM_CLOSE).
    do {
        Tarvik::SetGLMsgWithFPS(Tarvik::DCWindow, DrawFrame);
    } while (Tarvik::Active);
    Tarvik::DeleteOGLWindow();
    return Example::ExitCode();
}
