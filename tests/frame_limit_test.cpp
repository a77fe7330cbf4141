// The frame limit, the loop's high-resolution clock and the swap interval: the pacing arithmetic
// alone, then the loop in the window (waiting, the minimised window, messages while waiting).
#include "support/window_fixture.h"

#include "frame_pacing.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

using namespace Tarvik;

namespace {

// ---- the arithmetic alone

constexpr std::int64_t TEN_MHZ = 10000000; // the counter frequency of Wine and of Windows 10

TEST(FramePacing, AcceptsNoLimitAndOneToAThousand)
{
    const struct {
        std::int32_t limit;
        bool accepted;
    } cases[] = {{0, true}, {1, true}, {60, true}, {1000, true},
                 {-1, false}, {1001, false}, {INT_MIN, false}, {INT_MAX, false}};
    for (const auto& c : cases) EXPECT_EQ(FrameLimitAccepted(c.limit), c.accepted) << c.limit;
}

TEST(FramePacing, FramesAreDueOnAnExactRhythm)
{
    const struct {
        std::int64_t frequency;
        std::int32_t fps;
        std::int64_t origin, frames;
        std::int64_t due;
    } cases[] = {
        {TEN_MHZ, 60, 1000, 1, 1000 + 166666},        // a sixtieth of a second, rounded down
        {TEN_MHZ, 60, 1000, 3, 1000 + 500000},        // three frames: exact, no drift
        {TEN_MHZ, 60, 0, 60 * 3600, 3600 * TEN_MHZ},  // an hour on: still exact
        {TEN_MHZ, 1, 5, 1, 5 + TEN_MHZ},
        {TEN_MHZ, 1000, 0, 7, 70000},
        {3579545, 60, 0, 60, 3579545},                // an odd frequency: one second
        {3000000000LL, 7, 0, 7LL * 86400 * 365 * 40, 3000000000LL * 86400 * 365 * 40}, // 40 years
    };
    for (const auto& c : cases) {
        const FrameSchedule schedule{true, c.origin, c.frames};
        EXPECT_EQ(FrameDue(schedule, 0, c.frequency, c.fps), c.due) << c.fps << " " << c.frames;
    }
}

TEST(FramePacing, NotStartedOrNotPacedMeansNow)
{
    const FrameSchedule fresh;
    EXPECT_EQ(FrameDue(fresh, 1234, TEN_MHZ, 60), 1234);
    const FrameSchedule running{true, 0, 10};
    EXPECT_EQ(FrameDue(running, 42, TEN_MHZ, 0), 42);
    EXPECT_EQ(FrameDue(running, 42, 0, 60), 42);
    EXPECT_EQ(FrameWaitHundredNs(running, 42, TEN_MHZ, 0), 0);
    EXPECT_EQ(FrameWaitHundredNs(running, 42, -1, 60), 0);
    EXPECT_TRUE(FrameIsDue(fresh, 0, TEN_MHZ, 60));
}

TEST(FramePacing, AfterAFrameKeepsTheRhythmOrStartsAgain)
{
    const std::int64_t period = TEN_MHZ / 100; // 100 frames a second
    const struct {
        const char* what;
        FrameSchedule before;
        std::int64_t start;
        FrameSchedule after;
    } cases[] = {
        {"first frame", {}, 777, {true, 777, 1}},
        {"on time", {true, 0, 4}, 4 * period, {true, 0, 5}},
        {"a little early", {true, 0, 4}, 4 * period - 100, {true, 0, 5}},
        {"late by less than a period", {true, 0, 4}, 5 * period - 1, {true, 0, 5}},
        {"late by a whole period", {true, 0, 4}, 5 * period, {true, 5 * period, 1}},
        {"long after (minimised)", {true, 0, 4}, 900 * period, {true, 900 * period, 1}},
    };
    for (const auto& c : cases) {
        const FrameSchedule after = AfterFrame(c.before, c.start, TEN_MHZ, 100);
        EXPECT_EQ(after.started, c.after.started) << c.what;
        EXPECT_EQ(after.origin, c.after.origin) << c.what;
        EXPECT_EQ(after.frames, c.after.frames) << c.what;
    }
}

TEST(FramePacing, WaitsUntilHalfAMillisecondBeforeTheFrameRoundedUp)
{
    const FrameSchedule schedule{true, 0, 1}; // due at 166666 ticks of 10 MHz at 60 fps
    const std::int64_t early = TEN_MHZ * FRAME_EARLY_MICROSECONDS / 1000000;
    const struct {
        std::int64_t frequency, now, wait;
    } cases[] = {
        {TEN_MHZ, 0, 166666 - early},       // 100 ns ticks: the same numbers
        {TEN_MHZ, 166666 - early - 1, 1},
        {TEN_MHZ, 166666 - early, 0},       // within the early margin: draw now
        {TEN_MHZ, 166666, 0},
        {TEN_MHZ, 999999, 0},               // late
        {3, 0, 0},                          // three ticks a second: 1/60 s rounds to tick 0
        {1000, 0, 160000},                  // millisecond ticks: due at 16, no whole tick early
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FrameWaitHundredNs(schedule, c.now, c.frequency, 60), c.wait)
            << c.frequency << " " << c.now;
        EXPECT_EQ(FrameIsDue(schedule, c.now, c.frequency, 60), c.wait == 0);
    }
}

TEST(FramePacing, CounterTicksAsSeconds)
{
    EXPECT_DOUBLE_EQ(CounterSeconds(TEN_MHZ / 4, TEN_MHZ), 0.25);
    EXPECT_DOUBLE_EQ(CounterSeconds(-TEN_MHZ, TEN_MHZ), -1.0);
    EXPECT_EQ(CounterSeconds(123, 0), 0.0);
}

// ---- the loop in the window

class FrameLimitTest : public TestSupport::WindowFixture {
protected:
    void SetUp() override
    {
        frames = 0;
        framesToDraw = 0;
        frameStarts[0] = frameStarts[1] = previousStart = 0;
        ClearLastFailure();
    }
    void TearDown() override { SetFrameLimit(0); }

    // Runs the loop until `count` frames are drawn; the frame procedure keeps the clock of the
    // first, the last and the one before it.
    static void DrawFrames(int count)
    {
        frames = 0;
        framesToDraw = count;
        SetGLMsgWithFPS(DCWindow, CountFrame);
    }
    static void CountFrame()
    {
        previousStart = frameStarts[1];
        frameStarts[frames == 0 ? 0 : 1] = GetTime();
        if (++frames == framesToDraw) PostQuitMessage(0);
    }

    static int frames;
    static int framesToDraw;
    static double frameStarts[2]; // GetTime() in the first and the last frame
    static double previousStart;  // GetTime() in the frame before the last
};
int FrameLimitTest::frames = 0;
int FrameLimitTest::framesToDraw = 0;
double FrameLimitTest::frameStarts[2] = {};
double FrameLimitTest::previousStart = 0;

// Runs first: nothing has called the loop yet in this program.
TEST_F(FrameLimitTest, ClockReadsZeroBeforeTheLoopAndRunsAfter)
{
    EXPECT_EQ(GetTime(), 0.0);
    EXPECT_EQ(GetFrameTime(), 0.0);

    static double frameTimeInFirstFrame;
    static double frameTimeInSecondFrame;
    static DWORD startTick;
    frameTimeInFirstFrame = frameTimeInSecondFrame = -1;
    startTick = GetTickCount();
    SetGLMsgWithFPS(DCWindow, [] {
        ++frames;
        if (frames == 1) frameTimeInFirstFrame = GetFrameTime();
        if (frames == 2) frameTimeInSecondFrame = GetFrameTime();
        if (GetTickCount() - startTick >= 300) PostQuitMessage(0);
    });
    const double ranTicks = (GetTickCount() - startTick) / 1000.0;
    const double ranClock = GetTime();
    EXPECT_EQ(frameTimeInFirstFrame, 0.0) << "no frame before the first";
    EXPECT_GT(frameTimeInSecondFrame, 0.0);
    ASSERT_GE(frames, 2);
    // The clock counts seconds: it agrees with the millisecond tick within its 16 ms steps.
    EXPECT_NEAR(ranClock, ranTicks, 0.05);
    EXPECT_GT(GetFrameTime(), 0.0);
    EXPECT_LT(GetFrameTime(), ranClock);
    const double later = GetTime();
    EXPECT_GE(later, ranClock) << "the clock goes on between calls of the loop";
}

TEST_F(FrameLimitTest, RefusedLimitsChangeNothingAndSayWhy)
{
    for (std::int32_t refused : {-1, 1001, INT_MIN, INT_MAX}) {
        SetFrameLimit(0); // a new rhythm each time: the first frame is drawn at once
        SetFrameLimit(20);
        ClearLastFailure();
        SetFrameLimit(refused);
        const std::string reason = GetLastFailure();
        EXPECT_NE(reason.find("frame limit " + std::to_string(refused) + " refused"),
                  std::string::npos)
            << reason;
        DrawFrames(3); // still 20 a second: two periods of 50 ms between the first and last
        EXPECT_GE(frameStarts[1] - frameStarts[0], 0.099) << refused;
    }
    SetFrameLimit(0);
    SetFrameLimit(-5);
    DrawFrames(3); // still no limit
    EXPECT_LT(frameStarts[1] - frameStarts[0], 0.099);
}

// With no limit the frames follow each other without waiting, as they always have; with one,
// they keep to its rhythm (never faster, whatever the machine's load).
TEST_F(FrameLimitTest, FramesKeepToTheLimitAndTheDefaultDoesNotWait)
{
    const struct {
        std::int32_t limit;
        int frames;
        double shortest, longest; // seconds between the first and last frame
    } cases[] = {
        {0, 30, 0.0, 0.25},   // the busy loop: far faster than 60 a second
        {60, 30, 29 / 60.0 - 0.001, 1.0},
        {200, 41, 0.2 - 0.001, 1.0},
        {0, 30, 0.0, 0.25},   // and back to no limit
    };
    for (const auto& c : cases) {
        SetFrameLimit(c.limit);
        DrawFrames(c.frames);
        const double span = frameStarts[1] - frameStarts[0];
        EXPECT_EQ(frames, c.frames);
        EXPECT_GE(span, c.shortest) << c.limit;
        EXPECT_LE(span, c.longest) << c.limit;
    }
}

TEST_F(FrameLimitTest, FrameTimeIsTheTimeBetweenTheLastTwoFrameStarts)
{
    SetFrameLimit(25);
    DrawFrames(6);
    // The frame procedure reads the clock a few microseconds after each frame's start.
    EXPECT_NEAR(GetFrameTime(), frameStarts[1] - previousStart, 0.001);
    // Never faster than the limit on average; a frame may begin half a millisecond early.
    EXPECT_GE((frameStarts[1] - frameStarts[0]) / 5, 0.040 - 0.0001);
    EXPECT_LT((frameStarts[1] - frameStarts[0]) / 5, 0.080);
}

// Calling SetFrameLimit with the limit in force, as a frame procedure may every frame, keeps the
// rhythm: it must not start a new one each time (which drew as fast as the busy loop).
TEST_F(FrameLimitTest, TheSameLimitAgainChangesNothing)
{
    for (std::int32_t limit : {20, 100}) {
        static std::int32_t everyFrame;
        everyFrame = limit;
        SetFrameLimit(limit);
        frames = 0;
        framesToDraw = 6;
        SetGLMsgWithFPS(DCWindow, [] {
            SetFrameLimit(everyFrame);
            CountFrame();
        });
        EXPECT_EQ(frames, 6);
        EXPECT_GE(frameStarts[1] - frameStarts[0], 5.0 / limit - 0.001) << limit;
    }
}

// A helper window on the loop's thread that notes when a message reaches it and ends the loop.
class MessageProbe {
public:
    MessageProbe()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Receive;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "frame limit test probe";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, windowClass.hInstance, nullptr);
    }
    ~MessageProbe() { DestroyWindow(window_); }
    HWND Window() const { return window_; }

    static constexpr UINT PROBE = WM_APP + 7;
    static double arrivedAt;

private:
    static LRESULT CALLBACK Receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message != PROBE) return DefWindowProcA(window, message, wParam, lParam);
        arrivedAt = GetTime();
        PostQuitMessage(0);
        return 0;
    }
    HWND window_ = nullptr;
};
double MessageProbe::arrivedAt = 0;

TEST_F(FrameLimitTest, AMessageEndsTheWaitAtOnceNotAtTheNextFrame)
{
    MessageProbe probe;
    ASSERT_NE(probe.Window(), nullptr);
    MessageProbe::arrivedAt = 0;
    SetFrameLimit(1); // the second frame would be due a second after the first
    static double postedAt;
    std::thread sender([window = probe.Window()] {
        Sleep(200);
        postedAt = GetTime();
        PostMessageA(window, MessageProbe::PROBE, 0, 0);
    });
    DrawFrames(2);
    sender.join();
    EXPECT_EQ(frames, 1) << "the loop ended on the message, before the second frame";
    EXPECT_GT(MessageProbe::arrivedAt, frameStarts[0]);
    EXPECT_LT(MessageProbe::arrivedAt - postedAt, 0.5) << "handled while waiting";
}

// Ends the loop from a thread timer's callback: it runs when the loop dispatches the timer
// message, so it also shows that messages are handled while the window is minimised.
void CALLBACK EndLoop(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    PostQuitMessage(0);
}

TEST_F(FrameLimitTest, NothingIsDrawnWhileTheWindowIsMinimised)
{
    const struct {
        std::int32_t limit;
        bool draws;
    } cases[] = {{30, false}, {1000, false}, {0, true}}; // no limit: the busy loop as ever
    for (const auto& c : cases) {
        ShowWindow(HWindow, SW_MINIMIZE);
        TestSupport::PumpMessages();
        ASSERT_TRUE(IsIconic(HWindow));
        SetFrameLimit(c.limit);
        frames = 0;
        SetTimer(nullptr, 0, 300, EndLoop);
        SetGLMsgWithFPS(DCWindow, [] { ++frames; });
        EXPECT_EQ(frames > 0, c.draws) << c.limit << ": " << frames << " frames";

        ShowWindow(HWindow, SW_RESTORE);
        DrawFrames(3); // shown again: it draws
        EXPECT_EQ(frames, 3) << c.limit;
    }
}

// Anyone may post a size message; only the window knows whether it is minimised. A visible window
// that receives a posted "minimised" goes on drawing under a limit.
TEST_F(FrameLimitTest, APostedMinimiseDoesNotStopAVisibleWindow)
{
    ShowWindow(HWindow, SW_RESTORE);
    TestSupport::PumpMessages();
    ASSERT_FALSE(IsIconic(HWindow));
    SetFrameLimit(30);
    PostMessageA(HWindow, WM_SIZE, SIZE_MINIMIZED, 0);
    frames = 0;
    SetTimer(nullptr, 0, 300, EndLoop);
    SetGLMsgWithFPS(DCWindow, [] { ++frames; });
    EXPECT_GE(frames, 3) << "the loop stopped drawing on a posted message alone";
    RECT client;
    GetClientRect(HWindow, &client); // put back the size the posted message claimed
    SendMessageA(HWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
}

// ---- the swap interval, as the driver answers

std::string WglExtensions()
{
    using ListFunction = const char*(WINAPI*)(HDC);
    const auto list = reinterpret_cast<ListFunction>(
        reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringARB")));
    const char* text = list ? list(DCWindow) : nullptr;
    return text ? std::string(" ") + text + " " : std::string();
}

int DriverSwapInterval()
{
    using GetFunction = int(WINAPI*)();
    const auto get = reinterpret_cast<GetFunction>(
        reinterpret_cast<void*>(wglGetProcAddress("wglGetSwapIntervalEXT")));
    return get ? get() : INT_MIN;
}

TEST_F(FrameLimitTest, SwapIntervalIsTakenWhereTheDriverOffersIt)
{
    const std::string extensions = WglExtensions();
    const bool offered = extensions.find(" WGL_EXT_swap_control ") != std::string::npos;
    const bool adaptive = extensions.find(" WGL_EXT_swap_control_tear ") != std::string::npos;
    std::printf("driver: WGL_EXT_swap_control %s, WGL_EXT_swap_control_tear %s\n",
                offered ? "offered" : "absent", adaptive ? "offered" : "absent");
    const struct {
        std::int32_t interval;
        bool accepted;
    } cases[] = {{1, offered}, {2, offered}, {0, offered}, {-1, offered && adaptive}};
    for (const auto& c : cases) {
        ClearLastFailure();
        EXPECT_EQ(SetSwapInterval(c.interval), c.accepted) << c.interval;
        if (c.accepted) {
            EXPECT_EQ(DriverSwapInterval(), c.interval);
            EXPECT_STREQ(GetLastFailure(), "");
        } else {
            EXPECT_NE(std::strstr(GetLastFailure(), "swap interval"), nullptr) << GetLastFailure();
        }
    }
    if (!offered) {
        EXPECT_NE(std::strstr(GetLastFailure(), "WGL_EXT_swap_control"), nullptr);
    }
    SetSwapInterval(0);
}

TEST_F(FrameLimitTest, SwapIntervalNeedsACurrentContext)
{
    const HGLRC context = wglGetCurrentContext();
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_FALSE(SetSwapInterval(0));
    EXPECT_NE(std::strstr(GetLastFailure(), "no OpenGL context is current"), nullptr);
    ASSERT_TRUE(wglMakeCurrent(DCWindow, context));
}

} // namespace
