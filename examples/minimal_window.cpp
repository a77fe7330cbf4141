// The smallest Tarvik program: one OpenGL window, the frame loop, the frame rate in the title.
// Each frame clears to a slowly changing blue and draws an orange square in the middle.
// Quit with Escape or the close box; both end the frame loop, then the window is torn down.
// Usage: minimal_window [--close-after MS]
#include "tarvik/tarvik.h"

#include "example_support.h"

#include <cmath>
#include <cstring>

namespace {

const char TITLE[] = "Tarvik - minimal window";
unsigned closeAfter = 0;

// The square, in the identity projection: the middle half of the window each way.
void DrawSquare()
{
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
    const float pulse = 0.5f + 0.5f * std::sin(GetTickCount() / 1000.0f);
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
