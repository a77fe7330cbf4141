// The frame loop's own cost per frame: an empty frame procedure, so each frame is the message
// check, the clock readings, the call and the buffer swap. Its floor is the same loop written
// with the platform's calls alone (a message check and a buffer swap), timed in the same run.
#include "tarvik/tarvik.h"

#include <cstdio>

using namespace Tarvik;

namespace {

constexpr int WARM_UP_FRAMES = 200;
constexpr int MEASURED_FRAMES = 5000;
int framesLeft = 0;

void EmptyFrame()
{
    if (--framesLeft == 0) PostQuitMessage(0);
}

double RunFrames(int frames)
{
    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    framesLeft = frames;
    QueryPerformanceCounter(&begin);
    SetGLMsgWithFPS(DCWindow, EmptyFrame);
    QueryPerformanceCounter(&end);
    return double(end.QuadPart - begin.QuadPart) / double(frequency.QuadPart);
}

// The floor: the platform's message check and buffer swap, nothing else.
double RunBareFrames(int frames)
{
    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    MSG message;
    QueryPerformanceCounter(&begin);
    for (int drawn = 0; drawn < frames;) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else {
            SwapBuffers(DCWindow);
            ++drawn;
        }
    }
    QueryPerformanceCounter(&end);
    return double(end.QuadPart - begin.QuadPart) / double(frequency.QuadPart);
}

} // namespace

int main()
{
    OGLWindowSetting(ARROW, "", GENERIC, "");
    CreateOGLWindow("frame loop benchmark", 800, 600, 32, false);
    RunFrames(WARM_UP_FRAMES);
    RunBareFrames(WARM_UP_FRAMES);
    const double seconds = RunFrames(MEASURED_FRAMES);
    const double floor = RunBareFrames(MEASURED_FRAMES);
    std::printf("frame loop, empty frame, %dx%d client: %d frames in %.3f s, %.1f us per frame"
                " (%.0f frames per second)\n",
                Width, Height, MEASURED_FRAMES, seconds, seconds * 1e6 / MEASURED_FRAMES,
                MEASURED_FRAMES / seconds);
    std::printf("floor, message check and swap alone: %.1f us per frame; loop/floor %.3f\n",
                floor * 1e6 / MEASURED_FRAMES, seconds / floor);
    DeleteOGLWindow();
    return 0;
}
