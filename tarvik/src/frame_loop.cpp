// The frame loop: one message at a time, a frame whenever the queue is empty, until WM_QUIT. With
// a frame limit it waits between frames for the next message or the next frame's time, and while
// the window is minimised for messages only. Also the loop's high-resolution clock.
#include "tarvik/tarvik.h"

#include "failure_report.h"
#include "frame_pacing.h"
#include "frame_rate.h"
#include "gl_extensions.h"
#include "input.h"

namespace Tarvik {

namespace {

// Not in every SDK's headers: a waitable timer that keeps to its time to well under a
// millisecond (Windows 10 1803 and later; elsewhere creating one fails).
constexpr DWORD HIGH_RESOLUTION_TIMER = 0x00000002;

// Wait without a time limit: only a message ends it.
constexpr std::int64_t UNTIL_A_MESSAGE = -1;

struct LoopState {
    std::int32_t frameLimit = 0;  // frames a second; 0 keeps the busy loop
    FrameSchedule schedule;       // when a limited loop's next frame is due
    bool windowMinimised = false; // kept by the window procedure from its size messages
    std::int64_t frequency = 0;   // counter ticks a second; 0 until the loop first runs
    std::int64_t clockOrigin = 0; // counter reading at the loop's first call
    bool framed = false;          // a frame has been drawn, so lastFrameStart holds
    std::int64_t lastFrameStart = 0;
    double frameTime = 0;         // seconds between the starts of the last two frames
    HANDLE waitTimer = nullptr;   // made on the first wait of a loop, closed when it returns
};

LoopState Loop;

std::int64_t CounterNow()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

// The clock starts at the loop's first call and is never reset.
void StartClock()
{
    LARGE_INTEGER frequency;
    if (Loop.frequency > 0 || !QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0)
        return;
    Loop.frequency = frequency.QuadPart;
    Loop.clockOrigin = CounterNow();
}

void NoteFrameStart(std::int64_t frameStart)
{
    if (Loop.framed) Loop.frameTime = CounterSeconds(frameStart - Loop.lastFrameStart, Loop.frequency);
    Loop.lastFrameStart = frameStart;
    Loop.framed = true;
}

void DrawOneFrame(HDC dc, TVKProcedure drawScene, DWORD programStart, std::int64_t frameStart)
{
    ++FPSCount;
    const DWORD firstTick = GetTickCount();
    const DWORD secondTick = GetTickCount();
    const FrameClock clock = NextFrameClock(ElapsedTime, programStart, firstTick, secondTick);
    GetFramesRate = clock.GetFramesRate;
    ElapsedTime = clock.ElapsedTime;
    NoteFrameStart(frameStart);
    InputFrameBegin();
    if (drawScene) drawScene();
    SwapBuffers(dc);
}

HANDLE CreateWaitTimer()
{
    const HANDLE precise =
        CreateWaitableTimerExW(nullptr, nullptr, HIGH_RESOLUTION_TIMER, TIMER_ALL_ACCESS);
    return precise ? precise : CreateWaitableTimerW(nullptr, FALSE, nullptr);
}

// Sleeps until a message arrives (one already waiting included) or, unless `hundredNs` is
// UNTIL_A_MESSAGE, that many 100 ns units have passed. Without a timer object the wait falls back
// to whole milliseconds, rounded up.
void WaitForMessages(std::int64_t hundredNs)
{
    if (hundredNs != UNTIL_A_MESSAGE) {
        if (Loop.waitTimer == nullptr) Loop.waitTimer = CreateWaitTimer();
        LARGE_INTEGER due;
        due.QuadPart = -hundredNs; // negative: relative to now
        if (Loop.waitTimer != nullptr &&
            SetWaitableTimer(Loop.waitTimer, &due, 0, nullptr, nullptr, FALSE)) {
            MsgWaitForMultipleObjectsEx(1, &Loop.waitTimer, INFINITE, QS_ALLINPUT,
                                        MWMO_INPUTAVAILABLE);
            return;
        }
    }
    const DWORD milliseconds =
        hundredNs == UNTIL_A_MESSAGE ? INFINITE : static_cast<DWORD>((hundredNs + 9999) / 10000);
    MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

// One pass of a limited loop with an empty queue: a frame when one is due, a wait otherwise.
void PaceFrame(HDC dc, TVKProcedure drawScene, DWORD programStart)
{
    // Asked of the window too: only a window that really is minimised may stop the frames.
    if (Loop.windowMinimised && IsIconic(HWindow)) {
        WaitForMessages(UNTIL_A_MESSAGE);
        return;
    }
    const std::int64_t now = CounterNow();
    const std::int64_t wait = FrameWaitHundredNs(Loop.schedule, now, Loop.frequency, Loop.frameLimit);
    if (wait > 0) {
        WaitForMessages(wait);
        return;
    }
    Loop.schedule = AfterFrame(Loop.schedule, now, Loop.frequency, Loop.frameLimit);
    DrawOneFrame(dc, drawScene, programStart, now);
}

void ReleaseWaitTimer()
{
    if (Loop.waitTimer != nullptr) CloseHandle(Loop.waitTimer);
    Loop.waitTimer = nullptr;
}

} // namespace

void SetGLMsgWithFPS(HDC DCWnd, TVKProcedure DrawScene)
{
    bool stopped = false;
    ViewFPS = true;
    const DWORD programStart = GetTickCount();
    StartClock();
    MSG message;
    while (!stopped) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                stopped = true;
            } else {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        } else if (Loop.frameLimit == 0) {
            DrawOneFrame(DCWnd, DrawScene, programStart, CounterNow());
        } else {
            PaceFrame(DCWnd, DrawScene, programStart);
        }
    }
    ReleaseWaitTimer();
}

void SetNewIntervalFPS(std::int32_t Val) { AddIntervalFPS = Val; }

void SetGLTimer(UINT_PTR Timer, UINT Interval) { SetTimer(HWindow, Timer, Interval, nullptr); }

void SetFrameLimit(std::int32_t FramesPerSecond)
{
    if (!FrameLimitAccepted(FramesPerSecond)) {
        ReportFailure("frame limit %d refused: give 0 for no limit or 1 to %d frames a second",
                      FramesPerSecond, FRAME_LIMIT_MAX);
        return;
    }
    if (FramesPerSecond == Loop.frameLimit) return; // called every frame, it must keep the rhythm
    Loop.frameLimit = FramesPerSecond;
    Loop.schedule = FrameSchedule{}; // a new rhythm from the next frame
}

bool SetSwapInterval(std::int32_t Interval)
{
    if (wglGetCurrentContext() == nullptr)
        return ReportFailure("swap interval %d: no OpenGL context is current", Interval);
    const SwapIntervalFunction control = SwapIntervalControl();
    if (control == nullptr)
        return ReportFailure("swap interval %d: the driver does not offer WGL_EXT_swap_control",
                             Interval);
    if (!control(Interval))
        return ReportFailure("swap interval %d: the driver refused it", Interval);
    return true;
}

double GetTime()
{
    if (Loop.frequency <= 0) return 0.0;
    return CounterSeconds(CounterNow() - Loop.clockOrigin, Loop.frequency);
}

double GetFrameTime() { return Loop.frameTime; }

void NoteWindowMinimised(bool minimised) { Loop.windowMinimised = minimised; }

} // namespace Tarvik
