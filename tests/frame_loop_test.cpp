// The frame loop, its timing variables and the once-a-tick frame-rate figure in the title.
#include "support/window_fixture.h"

#include "frame_rate.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <regex>
#include <string>

using namespace Tarvik;

namespace {

// ---- the arithmetic alone

TEST(RateFigure, RoundsScalesAndSteers)
{
    // Each row gives the frames counted in one interval, the multiplier before the tick, the
    // target and the interval in milliseconds, then the figure expected in the title and the
    // multiplier expected after it. For example, 7 frames over 5000 ms is 1.4 a second, shown as
    // 1.
    struct Case {
        int frames, force, target, interval;
        int shown, forceAfter;
    } const cases[] = {
        {60, 1, 0, 1000, 60, 1},          // frames of the last second
        {0, 1, 0, 1000, 1, 1},            // no frame still shows 1
        {7, 1, 0, 5000, 1, 1},            // one fifth of 7 is 1.4
        {8, 1, 0, 5000, 2, 1},            // one fifth of 8 is 1.6
        {3, 1, 0, 2000, 2, 1},            // 1.5: ties go to the even neighbour
        {5, 1, 0, 2000, 2, 1},            // 2.5 as well
        {30, 1, 60, 1000, 30, 2},         // below the target: the multiplier rises
        {30, 2, 60, 1000, 60, 2},         // on target: unchanged
        {100, 1, 60, 1000, 100, 0},       // above the target: it falls
        {100, 0, 60, 1000, 1, 1},         // computes 0, rises again, shows 1
        {30, 1, 1, 1000, 30, 1},          // a target of 1 switches steering off
        {10, -1, 0, 1000, 1, -1},         // a negative figure still shows 1
        {INT_MAX, 1000, 0, 1000, 2147484, 1000}, // the product is held to 32 bits
    };
    for (const Case& c : cases) {
        const RateFigure figure = ComputeRateFigure(c.frames, c.force, c.target, c.interval);
        SCOPED_TRACE(testing::Message() << c.frames << " frames, force " << c.force
                                        << ", target " << c.target << ", interval " << c.interval);
        // With a positive interval, every row must report that a figure was computed, including
        // rows where the count is 0 or the multiplier is negative.
        EXPECT_TRUE(figure.computed);
        EXPECT_EQ(figure.shown, c.shown);
        EXPECT_EQ(figure.forceFPS, c.forceAfter);
    }
}

// With a zero or negative interval, no rate can be formed. The multiplier of 3 must come back
// untouched.
TEST(RateFigure, IntervalThatIsNotPositiveComputesNothing)
{
    for (int interval : {0, -1000}) {
        const RateFigure figure = ComputeRateFigure(50, 3, 60, interval);
        EXPECT_FALSE(figure.computed);
        EXPECT_EQ(figure.forceFPS, 3);
    }
}

// Traced from the table above: 100 frames against a target of 60 drop the multiplier from 1 to 0.
// A multiplier of 0 computes 0, is shown as 1 and rises back to 1, so the shown figures alternate
// 100, 1, 100, 1.
TEST(RateFigure, SteeringAboveTheTargetAlternates)
{
    int force = 1;
    const int expected[] = {100, 1, 100, 1};
    for (int shown : expected) {
        const RateFigure figure = ComputeRateFigure(100, force, 60, 1000);
        EXPECT_EQ(figure.shown, shown);
        force = figure.forceFPS;
    }
}

// The rows fit this rule. The new elapsed time is the midpoint of the previous value and second
// minus start, truncated toward zero. The rate is first minus start less the previous elapsed. For
// example, (5 + 21) / 2 = 13 and 20 − 5 = 15.
TEST(FrameClock, SmoothsTheElapsedTime)
{
    struct Case {
        int elapsed;
        unsigned start, first, second;
        int elapsedAfter, rate;
    } const cases[] = {
        {0, 1000, 1010, 1010, 5, 10},
        {5, 1000, 1020, 1021, 13, 15},
        {-3, 0, 0, 0, -1, 3},                     // truncation toward zero
        {10, 0xFFFFFFF0u, 0x10, 0x12, 22, 22},    // the tick counter wrapped
        {INT_MAX, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, INT_MAX, INT_MAX}, // held to 32 bits
    };
    // Ticks are unsigned, so in the wrapped row 0x10 − 0xFFFFFFF0 still gives 32 elapsed
    // milliseconds.
    for (const Case& c : cases) {
        const FrameClock clock = NextFrameClock(c.elapsed, c.start, c.first, c.second);
        EXPECT_EQ(clock.ElapsedTime, c.elapsedAfter) << c.elapsed << " " << c.first;
        EXPECT_EQ(clock.GetFramesRate, c.rate) << c.elapsed << " " << c.first;
    }
}

// Fifty steady frames of 16 ms feed the smoothed value back in each time. It should end about one
// frame behind the true 800 ms, and the rate should be about two frames.
TEST(FrameClock, SettlesOneFrameBehindAndMeasuresTwoFrames)
{
    const unsigned start = 5000;
    const int frameTime = 16;
    FrameClock clock{0, 0};
    unsigned now = start;
    for (int i = 0; i < 50; ++i) {
        now += frameTime;
        clock = NextFrameClock(clock.ElapsedTime, start, now, now);
    }
    const int trueElapsed = int(now - start);
    EXPECT_NEAR(clock.ElapsedTime, trueElapsed - frameTime, 1);
    EXPECT_NEAR(clock.GetFramesRate, 2 * frameTime, 2);
}

// The 100000-character name checks that the title has no length limit of its own.
TEST(RateTitle, AppendsTheFigureToTheApplicationTitle)
{
    const std::string longName(100000, 'x');
    const struct {
        const char* name;
        int figure;
        std::string expected;
    } cases[] = {
        {"Generazione di texture composita per un terreno", 60,
         "Generazione di texture composita per un terreno - FPS [60]"},
        {nullptr, 1, " - FPS [1]"},
        {"", 7, " - FPS [7]"},
        {"Perch\xE8", INT_MAX, "Perch\xE8 - FPS [2147483647]"},
        {"t", INT_MIN, "t - FPS [-2147483648]"},
        {longName.c_str(), 12, longName + " - FPS [12]"},
    };
    for (const auto& c : cases) {
        // The title starts non-empty, so the expectations show it is replaced rather than appended
        // to.
        std::string title = "left over from before";
        ASSERT_TRUE(BuildRateTitle(c.name, c.figure, title));
        EXPECT_EQ(title, c.expected) << c.figure;
    }
}

// Keeps the frame-rate state of the program as it was around a test that drives it directly.
class RateTickTest : public testing::Test {
protected:
    // RunRateTick writes program-wide frame-rate variables and reads the title name. They are
    // saved here and put back afterwards so later tests see the program's own values.
    void SetUp() override
    {
        saved_ = {FPSCount, ForceFPS, AddForceFPS, AddIntervalFPS};
        savedText_ = FPSCountStr;
        savedTitle_ = SetTitleName;
    }
    void TearDown() override
    {
        FPSCount = saved_[0];
        ForceFPS = saved_[1];
        AddForceFPS = saved_[2];
        AddIntervalFPS = saved_[3];
        FPSCountStr = savedText_;
        SetTitleName = savedTitle_;
    }

private:
    std::array<std::int32_t, 4> saved_{};
    std::string savedText_;
    const char* savedTitle_ = nullptr;
};

// The first tick follows the table's "below the target" row: 30 is shown and the multiplier rises
// to 2. The count is reset to 0, so the second tick sees no frames and shows 1.
TEST_F(RateTickTest, ShowsTheFigureKeepsItsTextSteersAndStartsANewCount)
{
    SetTitleName = "Demo";
    FPSCount = 30;
    ForceFPS = 1;
    AddForceFPS = 60;
    AddIntervalFPS = 1000;
    std::string title;
    ASSERT_TRUE(RunRateTick(title));
    EXPECT_EQ(title, "Demo - FPS [30]");
    EXPECT_EQ(FPSCountStr, "30");
    EXPECT_EQ(FPSCount, 0);
    EXPECT_EQ(ForceFPS, 2);
    ASSERT_TRUE(RunRateTick(title)); // no frame since: the figure shows 1
    EXPECT_EQ(title, "Demo - FPS [1]");
    EXPECT_EQ(FPSCountStr, "1");
}

// Even when the interval rules out a figure, the tick still empties the frame count.
TEST_F(RateTickTest, AnIntervalThatIsNotPositiveLeavesTitleTextAndMultiplier)
{
    FPSCountStr = "42";
    ForceFPS = 3;
    AddForceFPS = 60;
    for (std::int32_t interval : {0, -1000}) {
        FPSCount = 50;
        AddIntervalFPS = interval;
        std::string title = "unchanged";
        EXPECT_FALSE(RunRateTick(title)) << interval;
        EXPECT_EQ(title, "unchanged");
        EXPECT_EQ(FPSCountStr, "42");
        EXPECT_EQ(ForceFPS, 3);
        EXPECT_EQ(FPSCount, 0) << "the count starts again all the same";
    }
}

// ---- the loop in the window

std::string WindowTitle()
{
    // GetWindowTextA cuts titles longer than 255 characters. The titles checked here are short.
    char title[256] = {};
    GetWindowTextA(HWindow, title, sizeof title);
    return title;
}

class FrameLoopTest : public TestSupport::WindowFixture {
protected:
    // The window title is reset before each test, so a figure appended by an earlier test cannot
    // match by chance.
    void SetUp() override
    {
        frames = 0;
        SetWindowTextA(HWindow, TestSupport::TEST_WINDOW_TITLE);
    }
    static int frames;
};
int FrameLoopTest::frames = 0;

// This relies on no earlier test having run the loop, so ViewFPS is still false. It also puts the
// count back to 0 for the tests that follow.
TEST_F(FrameLoopTest, RateTicksAreIgnoredBeforeTheLoopStarts)
{
    ASSERT_FALSE(ViewFPS);
    FPSCount = 42;
    SendMessageA(HWindow, WM_TIMER, FPS_TIMER, 0);
    EXPECT_EQ(FPSCount, 42);
    EXPECT_EQ(WindowTitle(), TestSupport::TEST_WINDOW_TITLE);
    FPSCount = 0;
}

// The waiting quit message ends the loop before any frame, yet ViewFPS is set afterwards, so
// entering the loop alone marks it as started.
TEST_F(FrameLoopTest, QuitWaitingBeforeTheLoopMeansNoFrame)
{
    PostQuitMessage(0);
    const int before = FPSCount;
    SetGLMsgWithFPS(DCWindow, [] { ++frames; });
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(FPSCount, before);
    EXPECT_TRUE(ViewFPS);
}

// If SetOMX is 20 and the posted queue is empty at the first frame, then all twenty moves were
// dispatched, in order, before drawing began.
TEST_F(FrameLoopTest, HandlesEveryWaitingMessageBeforeTheFirstFrame)
{
    static int mouseXAtFirstFrame;
    static DWORD postedAtFirstFrame;
    mouseXAtFirstFrame = -1;
    for (int x = 1; x <= 20; ++x) PostMessageA(HWindow, WM_MOUSEMOVE, 0, MAKELPARAM(x, 7));
    SetGLMsgWithFPS(DCWindow, [] {
        if (frames++ == 0) {
            mouseXAtFirstFrame = SetOMX;
            postedAtFirstFrame = HIWORD(GetQueueStatus(QS_POSTMESSAGE));
        }
        if (frames == 3) PostQuitMessage(0);
    });
    EXPECT_EQ(mouseXAtFirstFrame, 20); // all twenty, in order
    EXPECT_EQ(postedAtFirstFrame, 0u);
    EXPECT_EQ(frames, 3);
}

// The PeekMessage check shows the loop removed the quit message that ended it, so the next call of
// the loop is not ended at once.
TEST_F(FrameLoopTest, CountsOneFramePerCallAndReturnsOnQuit)
{
    FPSCount = 0;
    SetGLMsgWithFPS(DCWindow, [] {
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (++frames == 10) PostQuitMessage(0);
    });
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(FPSCount, 10);
    MSG left;
    EXPECT_FALSE(PeekMessageA(&left, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

// The lower bound of 150 ms leaves room for the smoothing, which lags the real 300 ms by about a
// frame.
TEST_F(FrameLoopTest, ElapsedTimeFollowsTheClock)
{
    static DWORD started;
    ElapsedTime = 0;
    started = GetTickCount();
    SetGLMsgWithFPS(DCWindow, [] {
        if (GetTickCount() - started >= 300) PostQuitMessage(0);
    });
    const int ran = int(GetTickCount() - started);
    EXPECT_GE(ElapsedTime, 150);
    EXPECT_LE(ElapsedTime, ran);
    EXPECT_GE(GetFramesRate, 0);
}

TEST_F(FrameLoopTest, RateTickShowsTheFigureInTheTitle)
{
    // This test depends on the loop having run in an earlier test, because rate ticks are ignored
    // until then.
    ASSERT_TRUE(ViewFPS); // the loop has run
    ForceFPS = 1;
    AddForceFPS = 0;
    // An interval of 5000 ms with 8 frames gives 1.6 a second, which rounds to 2, matching the
    // table row above.
    SetNewIntervalFPS(5000);
    EXPECT_EQ(AddIntervalFPS, 5000);
    FPSCount = 8;
    SendMessageA(HWindow, WM_TIMER, FPS_TIMER, 0);
    EXPECT_EQ(WindowTitle(), std::string(TestSupport::TEST_WINDOW_TITLE) + " - FPS [2]");
    EXPECT_EQ(FPSCountStr, "2");
    EXPECT_EQ(FPSCount, 0);

    FPSCount = 9; // another timer's tick is not the rate tick
    SendMessageA(HWindow, WM_TIMER, FPS_TIMER + 1, 0);
    EXPECT_EQ(FPSCount, 9);

    SetNewIntervalFPS(0); // no usable interval: the title stays
    SendMessageA(HWindow, WM_TIMER, FPS_TIMER, 0);
    EXPECT_EQ(WindowTitle(), std::string(TestSupport::TEST_WINDOW_TITLE) + " - FPS [2]");
    EXPECT_EQ(FPSCount, 0);
    SetNewIntervalFPS(FPS_INTERVAL);
}

// A real timer ticks every 200 ms, and each frame sleeps 5 ms so the loop does not spin. The loop
// ends once the title shows a figure, or after 5 seconds so a missing tick cannot hang the test.
TEST_F(FrameLoopTest, TimerTicksShowFramesPerSecond)
{
    static DWORD started;
    SetNewIntervalFPS(200);
    SetGLTimer(FPS_TIMER, 200);
    started = GetTickCount();
    SetGLMsgWithFPS(DCWindow, [] {
        Sleep(5);
        const bool shown = WindowTitle().find(" - FPS [") != std::string::npos;
        if (shown || GetTickCount() - started > 5000) PostQuitMessage(0);
    });
    // The timer is killed before the title is read, so no later tick can change it between the
    // check and the regex.
    KillTimer(HWindow, FPS_TIMER);
    std::smatch match;
    const std::string title = WindowTitle();
    ASSERT_TRUE(std::regex_match(title, match, std::regex("Tarvik test window - FPS \\[(\\d+)\\]")))
        << title;
    EXPECT_GE(std::stoi(match[1]), 1);
    EXPECT_EQ(FPSCountStr, match[1].str());
    SetNewIntervalFPS(FPS_INTERVAL);
}

// The documented program runs `while (Active) SetGLMsgWithFPS(...)`. Escape, or clearing Active
// together with posting the quit message, ends it; the quit message alone ends only one call, and
// the program calls the loop again.
TEST_F(FrameLoopTest, TheDocumentedWaysEndTheProgram)
{
    // This is static so the capture-free frame lambdas in the table can read it.
    static int calls;
    const struct {
        const char* what;
        TVKProcedure frame;
        int calls; // calls of the loop before the program ends
    } cases[] = {
        {"Escape", [] { PostMessageA(HWindow, WM_KEYDOWN, VK_ESCAPE, 1); }, 1},
        {"clearing Active and posting the quit message",
         [] {
             Active = false;
             PostQuitMessage(0);
         },
         1},
        {"the quit message alone, twice, then both",
         [] {
             if (calls == 3) Active = false;
             PostQuitMessage(0);
         },
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Active);
        calls = 0;
        // The cap of 10 calls stops a case that never clears Active from looping forever.
        while (Active && calls < 10) {
            ++calls;
            SetGLMsgWithFPS(DCWindow, c.frame);
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(Active);
        EXPECT_TRUE(IsWindow(HWindow)) << "the window stays until DeleteOGLWindow";
        SendMessageA(HWindow, WM_CREATE, 0, 0); // active again for the next case
    }
    // This handles whatever messages the cases left queued, before the next test uses the window.
    TestSupport::PumpMessages();
}

} // namespace
