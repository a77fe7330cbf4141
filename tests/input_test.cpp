// The window procedure's input state and input events, driven through real messages and the real
// frame loop; the mouse camera, the fly camera's view and pixel rays, checked through OpenGL.
#include "support/window_fixture.h"

#include "input.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Tarvik;

namespace {

// Packs x into the low word and y into the high word of lParam, so a negative coordinate travels
// as its 16-bit two's complement. SendMessageA runs the window procedure before returning, so the
// globals can be checked right after the call.
LRESULT Send(UINT message, WPARAM wParam, int x, int y)
{
    return SendMessageA(HWindow, message, wParam, MAKELPARAM(x, y));
}

// Overload for messages that carry no position. Calls with two or three arguments resolve here,
// because the other overload needs four.
LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendMessageA(HWindow, message, wParam, lParam);
}

// Every test starts from zero angles and depth in both sets of globals, with mouse look off and a
// factor of 2.
class InputTest : public TestSupport::WindowFixture {
protected:
    void SetUp() override
    {
        XRot = YRot = Depth = 0;
        XRot2 = YRot2 = Depth2 = 0;
        MouseFree = false;
        MSpeed = 2;
        // Called before any message is sent, so a position left over from an earlier test takes no
        // part in this test's moves.
        ForgetPointerHistory();
    }
    // Releasing both buttons here clears the pressed flags and the mouse capture even when a test
    // stopped halfway. Otherwise the next test would start with a button held.
    void TearDown() override
    {
        Send(WM_LBUTTONUP);
        Send(WM_RBUTTONUP);
        MouseFree = false;
    }
};

// With the factor 2 set in SetUp, half a degree per pixel gives one degree per pixel. A horizontal
// move goes into YRot and a vertical move into XRot.
TEST_F(InputTest, LeftDragTurnsHalfADegreePerPixelTimesTheFactor)
{
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
    EXPECT_TRUE(LeftMouseDown);
    EXPECT_TRUE(LeftMouseDown2);
    EXPECT_EQ(GetCapture(), HWindow);
    EXPECT_EQ(SetMX, 100);
    EXPECT_EQ(SetMY, 100);
    // (110 - 100) * 0.5 * 2 = 10 for YRot and (104 - 100) * 0.5 * 2 = 4 for XRot.
    Send(WM_MOUSEMOVE, MK_LBUTTON, 110, 104); // 10 right, 4 down
    EXPECT_FLOAT_EQ(YRot, 10);
    EXPECT_FLOAT_EQ(XRot, 4);
    EXPECT_FLOAT_EQ(YRot2, 10);
    EXPECT_FLOAT_EQ(XRot2, 4);
    EXPECT_EQ(XCoord, 110);
    EXPECT_EQ(YCoord, 104);
    EXPECT_EQ(SetOMX, 110);
    EXPECT_EQ(SetOMY, 104);
    // The delta is taken from the last move, not from the press: (105 - 110) = -5 and (103 - 104)
    // = -1, so the angles go from 10 and 4 to 5 and 3.
    Send(WM_MOUSEMOVE, MK_LBUTTON, 105, 103); // back 5 left and 1 up
    EXPECT_FLOAT_EQ(YRot, 5);
    EXPECT_FLOAT_EQ(XRot, 3);
    Send(WM_LBUTTONUP, 0, 105, 103);
    EXPECT_FALSE(LeftMouseDown);
    EXPECT_FALSE(LeftMouseDown2);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(SetMX, 0); // the press position reads 0 whenever the button is up
    EXPECT_EQ(SetMY, 0);
    EXPECT_EQ(XCoord, 0);
    Send(WM_MOUSEMOVE, 0, 300, 300); // no button held: nothing turns
    EXPECT_FLOAT_EQ(YRot, 5);
    EXPECT_FLOAT_EQ(XRot, 3);
}

// With the factor 2, 30 pixels down gives -6, which is -0.2 per pixel here. ZCoord keeps the last
// vertical position as the base for the next move.
TEST_F(InputTest, RightDragChangesTheDistanceUnlessMouseLookIsOn)
{
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 50, 50);
    EXPECT_TRUE(RightMouseDown);
    EXPECT_EQ(GetCapture(), HWindow);
    EXPECT_EQ(ZCoord, 50);
    Send(WM_MOUSEMOVE, MK_RBUTTON, 50, 80); // 30 down
    EXPECT_FLOAT_EQ(Depth, -6);
    EXPECT_FLOAT_EQ(Depth2, -6);
    EXPECT_EQ(ZCoord, 80);
    Send(WM_RBUTTONUP, 0, 50, 80);
    EXPECT_FALSE(RightMouseDown);
    EXPECT_EQ(GetCapture(), nullptr);

    MouseFree = true;
    SetCursorPos(Width / 2, Height / 2); // so mouse look, if it runs, has nothing to add
    // The same drag that gave -6 above would bring Depth to -12 if it still applied. Depth staying
    // at -6 shows that mouse look takes the right drag away from the distance.
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 50, 50);
    Send(WM_MOUSEMOVE, MK_RBUTTON, 50, 80);
    EXPECT_FLOAT_EQ(Depth, -6);
}

TEST_F(InputTest, MouseCoordinatesAreSigned)
{
    // Read as unsigned, the low word of -5 would give 65531. The check shows that the coordinates
    // are read as signed 16-bit values.
    Send(WM_MOUSEMOVE, MK_RBUTTON, -5, -7); // left of and above the window, under capture
    EXPECT_EQ(SetOMX, -5);
    EXPECT_EQ(SetOMY, -7);
}

TEST_F(InputTest, NothingMovesBeforeAFactorIsSet)
{
    // The factor multiplies every delta, so a factor of 0 turns an 80-pixel drag into no turn at
    // all.
    MSpeed = 0;
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 10, 10);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 90, 90);
    EXPECT_FLOAT_EQ(XRot, 0);
    EXPECT_FLOAT_EQ(YRot, 0);
}

// SetKey is indexed by the virtual-key code in wParam. Any key release turns mouse look off, even
// the release of a key that was never down.
TEST_F(InputTest, KeyTableFollowsKeyMessagesAndAnyReleaseEndsMouseLook)
{
    Send(WM_KEYDOWN, 'A');
    Send(WM_KEYDOWN, VK_LEFT);
    EXPECT_TRUE(SetKey['A']);
    EXPECT_TRUE(SetKey[VK_LEFT]);
    MouseFree = true;
    Send(WM_KEYUP, 'A');
    EXPECT_FALSE(SetKey['A']);
    EXPECT_TRUE(SetKey[VK_LEFT]);
    EXPECT_FALSE(MouseFree);
    MouseFree = true;
    Send(WM_KEYUP, 'Z'); // a key that was never down
    EXPECT_FALSE(MouseFree);
    Send(WM_KEYUP, VK_LEFT);
    EXPECT_FALSE(SetKey[VK_LEFT]);
    // Codes beyond the table are ignored rather than written past it.
    Send(WM_KEYDOWN, 600);
    // 600 and 70000 both lie beyond any virtual-key code. Sending them only checks that the window
    // procedure survives them.
    Send(WM_KEYUP, 70000);
}

// Where mouse look pulls the cursor in a window: the client area's centre, on the screen.
POINT ClientCentreOnScreen()
{
    // GetClientRect always has its origin at 0, 0, so half of right and bottom is the centre in
    // client coordinates. ClientToScreen then converts it, because SetCursorPos and GetCursorPos
    // work in screen coordinates.
    RECT client;
    GetClientRect(HWindow, &client);
    POINT centre = {client.right / 2, client.bottom / 2};
    ClientToScreen(HWindow, &centre);
    return centre;
}

TEST_F(InputTest, MouseLookTurnsClampsAndRecentresTheCursor)
{
    SetForegroundWindow(HWindow);
    // The checks below need the window in the foreground. When the system refuses that, the test
    // is skipped rather than failed.
    if (GetForegroundWindow() != HWindow) GTEST_SKIP() << "the window cannot take the foreground";
    MouseFree = true;
    const POINT centre = ClientCentreOnScreen();
    const int cx = centre.x;
    const int cy = centre.y;
    SetCursorPos(cx + 50, cy + 20);
    // In mouse look the lParam position (10, 10) plays no part; the turn comes from the cursor's
    // offset from the centre. 50 * 0.01 * 2 = 1.0 goes to XRot and 20 * 0.01 * 2 = 0.4 goes to
    // YRot. That is the opposite pairing to the left drag.
    Send(WM_MOUSEMOVE, 0, 10, 10);
    EXPECT_FLOAT_EQ(XRot, 1.0f);
    EXPECT_FLOAT_EQ(YRot, 0.4f);
    EXPECT_FLOAT_EQ(XRot2, 1.0f);
    EXPECT_FLOAT_EQ(YRot2, 0.4f);
    // MPos holds the cursor as it was before being pulled back to the centre.
    EXPECT_EQ(MPos.x, cx + 50);
    EXPECT_EQ(MPos.y, cy + 20);
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, cx);
    EXPECT_EQ(cursor.y, cy);
    Send(WM_MOUSEMOVE, 0, 10, 10); // the move re-centring makes: nothing more turns
    EXPECT_FLOAT_EQ(XRot, 1.0f);
    EXPECT_FLOAT_EQ(YRot, 0.4f);

    struct Case {
        float start;
        int below; // cursor offset below the centre point
        float expected;
    } const cases[] = {{59.9f, 50, 60.0f}, {-59.5f, -100, -60.0f}, {0.0f, 100, 2.0f}};
    for (const Case& c : cases) {
        InputFrameBegin(); // each case in a frame of its own: the cursor is re-centred once a frame
        YRot = YRot2 = c.start;
        SetCursorPos(cx, cy + c.below);
        Send(WM_MOUSEMOVE, 0, 10, 10);
        EXPECT_FLOAT_EQ(YRot, c.expected) << c.start;
        EXPECT_FLOAT_EQ(YRot2, c.expected) << c.start;
        GetCursorPos(&cursor);
        EXPECT_EQ(cursor.y, cy) << c.start;
    }
    // A left drag is not held to the mouse-look range.
    MouseFree = false;
    YRot = 59;
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 0, 0);
    // 100 pixels right at one degree each takes YRot from 59 to 159, beyond the 60 that mouse look
    // allows.
    Send(WM_MOUSEMOVE, MK_LBUTTON, 100, 0);
    EXPECT_FLOAT_EQ(YRot, 159);
}

// Ends the loop of this thread after `milliseconds` unless dismissed first. It posts from another
// thread: a posted message is taken before input messages, so even a queue flooded with mouse
// moves cannot hold it back (a timer could not get through).
class LoopWatchdog {
public:
    // The event is manual-reset and starts unsignalled. dismissed_ is declared before watcher_, so
    // the handle exists before the thread starts waiting on it. The thread id is captured here, in
    // the constructing thread, because the lambda itself runs on the watcher thread.
    explicit LoopWatchdog(DWORD milliseconds)
        : dismissed_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          watcher_([this, milliseconds, thread = GetCurrentThreadId()] {
              if (WaitForSingleObject(dismissed_, milliseconds) == WAIT_TIMEOUT)
                  PostThreadMessageA(thread, WM_QUIT, 0, 0);
          })
    {
    }
    // Signalling wakes the watcher at once instead of letting it wait out the time. Joining before
    // CloseHandle ensures the handle is never closed while the thread may still be waiting on it.
    ~LoopWatchdog()
    {
        SetEvent(dismissed_);
        watcher_.join();
        CloseHandle(dismissed_);
    }

private:
    HANDLE dismissed_;
    std::thread watcher_;
};

// With mouse look on in a window, the loop keeps drawing: re-centring the cursor never floods the
// queue, and a single move turns the camera once, however many frames follow.
TEST_F(InputTest, MouseLookInAWindowLeavesTheFramesRunning)
{
    SetForegroundWindow(HWindow);
    if (GetForegroundWindow() != HWindow) GTEST_SKIP() << "the window cannot take the foreground";
    // Static so that the capture-less frame callback can reach it.
    static int frames;
    // Runs once without a frame limit and once limited to 60. SetFrameLimit(0) after the loop
    // leaves later tests unlimited.
    for (std::int32_t limit : {0, 60}) {
        SCOPED_TRACE(limit);
        SetFrameLimit(limit);
        MSpeed = 1;
        XRot = YRot = 0;
        MouseFree = true;
        const POINT centre = ClientCentreOnScreen();
        SetCursorPos(centre.x + 30, centre.y);
        // Posted rather than sent, so the move is handled inside the frame loop below, together
        // with any moves that re-centring might cause.
        PostMessageA(HWindow, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
        frames = 0;
        {
            // Scoped to the loop alone. If frames stall, the watchdog quits the loop after five
            // seconds and frames stays below 20, so the test fails instead of hanging. The
            // destructor joins the watcher before the checks run.
            LoopWatchdog watchdog(5000);
            SetGLMsgWithFPS(DCWindow, [] {
                if (++frames == 20) PostQuitMessage(0);
            });
        }
        EXPECT_EQ(frames, 20) << "frames went on while mouse look re-centred the cursor";
        POINT cursor;
        GetCursorPos(&cursor);
        EXPECT_EQ(cursor.x, centre.x);
        EXPECT_EQ(cursor.y, centre.y);
        // 30 pixels at the factor 1 and 0.01 degrees per pixel give 0.3. A second turn would show
        // as 0.6 or more.
        EXPECT_FLOAT_EQ(XRot, 0.3f) << "one move of 30 pixels, turned once";
        EXPECT_FLOAT_EQ(YRot, 0);
        MouseFree = false;
    }
    SetFrameLimit(0);
}

TEST_F(InputTest, EscapeEndsTheLoopButLeavesTheWindow)
{
    // Escape is not recorded in the key table. It clears Active and posts WM_QUIT with exit code
    // 0, while the window stays.
    Send(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_FALSE(SetKey[VK_ESCAPE]);
    EXPECT_FALSE(Active);
    EXPECT_TRUE(IsWindow(HWindow));
    MSG quit;
    // PeekMessageA with PM_REMOVE also takes the quit message off the queue, so it cannot end a
    // later test's loop.
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);
    // Sending WM_CREATE again sets Active, and the return value 0 is what lets window creation go
    // on.
    EXPECT_EQ(Send(WM_CREATE), 0); // the creation message makes it active again
    EXPECT_TRUE(Active);
}

TEST_F(InputTest, ScreenSaverAndMonitorPowerAreRefused)
{
    // The system may use the low four bits of a system command, so a refused command with one of
    // those bits set must be refused too. Each command is expected to return 0.
    for (WPARAM command : {WPARAM(SC_SCREENSAVE), WPARAM(SC_MONITORPOWER), WPARAM(SC_SCREENSAVE | 2)})
        EXPECT_EQ(Send(WM_SYSCOMMAND, command), 0) << command;
}

// Record how often the hook ran and the wParam of its last WM_COMMAND, so the test can see exactly
// what reached it.
int hookCalls = 0;
WPARAM hookParam = 0;

LRESULT CALLBACK CommandHook(HWND, UINT message, WPARAM wParam, LPARAM)
{
    ++hookCalls;
    hookParam = message == WM_COMMAND ? wParam : 0;
    // A non-zero value that the window procedure could pass on. The test checks that it is not.
    return 55;
}

// Commands go to the hook, and right clicks to the menu callback, only while ShowMenuBar is set.
// WM_COMMAND returns 0 either way.
TEST_F(InputTest, CommandsReturnZeroAndReachTheHookOnlyWithTheMenuOn)
{
    hookCalls = 0;
    EXPECT_EQ(Send(WM_COMMAND, 1234), 0); // no hook at all
    GetInputCommand = CommandHook;
    EXPECT_EQ(Send(WM_COMMAND, 1234), 0);
    EXPECT_EQ(hookCalls, 0);
    ShowMenuBar = true;
    EXPECT_EQ(Send(WM_COMMAND, 4321), 0); // the hook's result is not passed on
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(hookParam, 4321u);

    // Static so the capture-less lambda can reach it.
    static int menuCalls;
    menuCalls = 0;
    CreateMouseMenu = [] { ++menuCalls; };
    Send(WM_CONTEXTMENU, WPARAM(HWindow), MAKELPARAM(400, 300)); // client area, not the caption (system menu)
    EXPECT_EQ(menuCalls, 1);
    ShowMenuBar = false;
    Send(WM_CONTEXTMENU, WPARAM(HWindow), MAKELPARAM(400, 300)); // in the client area
    EXPECT_EQ(menuCalls, 1);
    // Both callbacks are cleared so that no later test calls into this test's functions.
    GetInputCommand = nullptr;
    CreateMouseMenu = nullptr;
}

// GetUpdateRect returns non-zero when the window has a pending update region. FALSE asks it not to
// erase the background.
bool NeedsPaint(HWND window)
{
    RECT update;
    return GetUpdateRect(window, &update, FALSE) != 0;
}

TEST_F(InputTest, MessagesWithoutParameterRepaintTheStatusBar)
{
    HStatus = CreateStatusBar(HWindow);
    ASSERT_NE(HStatus, nullptr);
    // Handles the paints that follow the bar's creation first, so the invalidation below is the
    // paint being checked.
    TestSupport::PumpMessages();
    InvalidateRect(HStatus, nullptr, TRUE);
    ASSERT_TRUE(NeedsPaint(HStatus));
    // Only a move with wParam 0 repaints the status bar. MK_SHIFT leaves the bar still in need of
    // paint.
    Send(WM_MOUSEMOVE, MK_SHIFT, 3, 3); // a parameter: no repaint
    EXPECT_TRUE(NeedsPaint(HStatus));
    Send(WM_MOUSEMOVE, 0, 3, 3);
    EXPECT_FALSE(NeedsPaint(HStatus));

    InvalidateRect(HStatus, nullptr, TRUE);
    InvalidateRect(HWindow, nullptr, FALSE);
    UpdateWindow(HWindow); // the paint message validates the window and repaints the bar
    EXPECT_FALSE(NeedsPaint(HWindow));
    EXPECT_FALSE(NeedsPaint(HStatus));
    DestroyWindow(HStatus);
    HStatus = nullptr;
    // With HStatus null, the same message must skip the repaint without failing.
    Send(WM_MOUSEMOVE, 0, 3, 3); // no status bar: nothing to repaint, nothing breaks
}

TEST_F(InputTest, SizeMessagesStoreTheClientSize)
{
    const int width = Width, height = Height;
    Send(WM_SIZE, SIZE_RESTORED, 640, 480);
    EXPECT_EQ(Width, 640);
    EXPECT_EQ(Height, 480);
    // LOWORD and HIWORD are unsigned. Read as signed shorts, 65535 and 40000 would come out as -1
    // and -25536.
    Send(WM_SIZE, SIZE_RESTORED, 65535, 40000); // unsigned 16-bit sizes
    EXPECT_EQ(Width, 65535);
    EXPECT_EQ(Height, 40000);
    // Puts the real client size back before the window is minimised and restored.
    Send(WM_SIZE, SIZE_RESTORED, width, height);

    ShowWindow(HWindow, SW_MINIMIZE);
    TestSupport::PumpMessages();
    // While minimised, the stored size reads 0 by 0, which is the case the next test's frames must
    // survive.
    EXPECT_EQ(Width, 0);
    EXPECT_EQ(Height, 0);
    ShowWindow(HWindow, SW_RESTORE);
    TestSupport::PumpMessages();
    RECT client;
    GetClientRect(HWindow, &client);
    EXPECT_EQ(Width, client.right);
    EXPECT_EQ(Height, client.bottom);
    EXPECT_EQ(Width, width);
}

// The demo's per-frame set-up while minimised: nothing to divide by, so the previous viewport
// and projection stay and OpenGL reports no error; restored, they follow the window again.
TEST_F(InputTest, MinimisedWindowKeepsFramesHarmless)
{
    auto frame = [] {
        OpenGL_I2D(0, 0, 0, 0);
        OpenGL_Init(100, 0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBegin(GL_TRIANGLES);
        glVertex3f(-1, -1, -5);
        glVertex3f(1, -1, -5);
        glVertex3f(0, 1, -5);
        glEnd();
    };
    // Clears earlier OpenGL errors so that glGetError below reports only what these frames caused.
    DiscardGLErrors();
    frame();
    ShowWindow(HWindow, SW_MINIMIZE);
    TestSupport::PumpMessages();
    ASSERT_EQ(Width, 0);
    // Five frames with a zero size. The checks below need no error and no infinite or NaN value in
    // the projection.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    for (GLfloat value : projection) EXPECT_TRUE(std::isfinite(value));

    ShowWindow(HWindow, SW_RESTORE);
    TestSupport::PumpMessages();
    // After restoring, one frame is enough for the viewport to match the stored client size again.
    frame();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], Width);
    EXPECT_EQ(viewport[3], Height);
    EXPECT_GT(Width, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---- the camera

using Matrix = std::array<double, 16>; // column-major, as OpenGL keeps it

// Column-major product a * b: element (row, column) sits at column * 4 + row. Multiply(Multiply(T,
// R1), R2) is therefore what glTranslate followed by two glRotate calls leaves, since OpenGL
// multiplies each new matrix on the right.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k) r[c * 4 + row] += a[k * 4 + row] * b[c * 4 + k];
    return r;
}

Matrix Translation(double x, double y, double z)
{
    // Column-major, so the translation sits in elements 12 to 14.
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// Right-handed turn by `degrees` about a unit axis.
Matrix Rotation(double degrees, double x, double y, double z)
{
    // Degrees are converted to radians. The caller must pass a unit axis, as every call here does.
    const double a = degrees * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
    const double t = 1 - c;
    return {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0,
            t * x * y - s * z, t * y * y + c,     t * y * z + s * x, 0,
            t * x * z + s * y, t * y * z - s * x, t * z * z + c,     0,
            0,                 0,                 0,                 1};
}

// Copies the current modelview into a std::array, so that whole matrices can be compared with ==
// or element by element.
Matrix ModelView()
{
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    Matrix r;
    for (int i = 0; i < 16; ++i) r[i] = m[i];
    return r;
}

class CameraTest : public TestSupport::WindowFixture {
protected:
    // Three different values, so a swapped angle, a swapped axis or a wrong sign shows up in the
    // matrix. The identity modelview leaves only what SetGLMouseMove applies.
    void SetUp() override
    {
        Depth = 5;
        XRot = 30;
        YRot = 45;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

// Each arrangement translates by -Depth along one axis and then turns by XRot and by YRot about
// its own pair of axes, as the expected products spell out. MY keeps the translation that was
// used.
TEST_F(CameraTest, EachArrangementTranslatesThenTurnsTwice)
{
    struct Case {
        std::int32_t choice;
        Matrix expected;
        TGLVertex translation;
    } const cases[] = {
        {GL_M0,
         Multiply(Multiply(Translation(0, 0, -5), Rotation(30, 1, 0, 0)), Rotation(45, 0, 1, 0)),
         {0, 0, -5}},
        {GL_MX,
         Multiply(Multiply(Translation(0, -5, 0), Rotation(30, 1, 0, 0)), Rotation(45, 0, 0, 1)),
         {0, -5, 0}},
        {GL_MY,
         Multiply(Multiply(Translation(-5, 0, 0), Rotation(30, 0, 0, -1)), Rotation(45, 0, 1, 0)),
         {-5, 0, 0}},
        {GL_MZ,
         Multiply(Multiply(Translation(0, 0, -5), Rotation(30, 0, 1, 0)), Rotation(45, 1, 0, 0)),
         {0, 0, -5}},
    };
    for (const Case& c : cases) {
        // Reset for each case, because the call below multiplies into the current matrix.
        glLoadIdentity();
        SetGLMouseMove(c.choice, 3);
        EXPECT_EQ(MSpeed, 3);
        EXPECT_FLOAT_EQ(MY.X, c.translation.X);
        EXPECT_FLOAT_EQ(MY.Y, c.translation.Y);
        EXPECT_FLOAT_EQ(MY.Z, c.translation.Z);
        const Matrix actual = ModelView();
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(actual[i], c.expected[i], 1e-5) << "arrangement " << c.choice << " [" << i << "]";
    }
}

// An arrangement code of 7 matches none of the four, so only the factor changes. The matrix and MY
// stay as they were. The GL_M0 call first gives MY a known value to compare against.
TEST_F(CameraTest, UnknownArrangementOnlySetsTheFactor)
{
    SetGLMouseMove(GL_M0, 2);
    const TGLVertex before = MY;
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    const Matrix start = ModelView();
    SetGLMouseMove(7, 9);
    EXPECT_EQ(MSpeed, 9);
    EXPECT_EQ(ModelView(), start);
    EXPECT_FLOAT_EQ(MY.Z, before.Z);
}

TEST_F(CameraTest, StillMouseLeavesTheMatrixAlone)
{
    Depth = XRot = YRot = 0;
    SetGLMouseMove(GL_M0, 2);
    // A translation by zero is the identity matrix.
    const Matrix identity = Translation(0, 0, 0);
    const Matrix actual = ModelView();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], identity[i], 1e-7);
    EXPECT_EQ(MSpeed, 2);
}

// ---- input events through the real loop

// Runs the real loop for `count` frames, calling `frame` with each frame's number from 0.
void RunFrames(int count, void (*frame)(int))
{
    // Static because the frame callback handed to the loop is capture-less. count must be at least
    // 1: with 0, ++drawn never equals wanted and the loop would not be quit from here.
    static int drawn, wanted;
    static void (*each)(int);
    drawn = 0;
    wanted = count;
    each = frame;
    SetGLMsgWithFPS(DCWindow, [] {
        each(drawn);
        if (++drawn == wanted) PostQuitMessage(0);
    });
}

void DropCharacters()
{
    std::uint32_t c;
    // Takes queued characters until none are left, throwing them away.
    while (NextChar(c)) {}
}

class InputEventsTest : public TestSupport::WindowFixture {
protected:
    void SetUp() override
    {
        // Pending messages are handled first, and the clicks and characters they queued are
        // drained. Each test then sees only its own events.
        TestSupport::PumpMessages();
        TMouseClick click;
        while (NextMouseClick(click)) {}
        DropCharacters();
    }
};

TEST_F(InputEventsTest, KeyPressesAndReleasesAreSeenForOneFrame)
{
    // Bit 30 of a key message's lParam is the key's previous state and bit 31 is its transition
    // state.
    constexpr LPARAM WAS_DOWN = LPARAM(1) << 30, GOING_UP = LPARAM(1) << 31;
    PostMessageA(HWindow, WM_KEYDOWN, 'K', 1);            // a tap before the frame
    PostMessageA(HWindow, WM_KEYUP, 'K', 1 | WAS_DOWN | GOING_UP);
    PostMessageA(HWindow, WM_KEYDOWN, 'H', 1);            // held
    PostMessageA(HWindow, WM_KEYDOWN, 'H', 1 | WAS_DOWN); // and repeated
    // With the previous-state bit set and no earlier press, the key counts as held in SetKey but
    // never as pressed.
    PostMessageA(HWindow, WM_KEYDOWN, 'R', 1 | WAS_DOWN); // a repeat alone is no press
    static bool seen[2][5];
    RunFrames(2, [](int frame) {
        seen[frame][0] = KeyPressed('K');
        seen[frame][1] = KeyReleased('K');
        seen[frame][2] = KeyPressed('H');
        seen[frame][3] = KeyPressed('R');
        seen[frame][4] = KeyReleased('H');
        // A release posted while frame 0 runs is handled after that frame, so it shows in frame 1
        // only.
        if (frame == 0) PostMessageA(HWindow, WM_KEYUP, 'H', 1 | WAS_DOWN | GOING_UP);
    });
    EXPECT_TRUE(seen[0][0]);
    EXPECT_TRUE(seen[0][1]);
    EXPECT_TRUE(seen[0][2]);
    EXPECT_FALSE(seen[0][3]);
    EXPECT_TRUE(SetKey['R']);
    EXPECT_FALSE(seen[1][0]) << "a press is seen in one frame only";
    EXPECT_FALSE(seen[1][1]);
    EXPECT_FALSE(seen[1][2]);
    EXPECT_FALSE(seen[0][4]);
    EXPECT_TRUE(seen[1][4]) << "the release posted during a frame is seen in the next";
    EXPECT_FALSE(SetKey['H']);
    // R was left down by the repeat alone, so it is released here for later tests.
    Send(WM_KEYUP, 'R');
}

TEST_F(InputEventsTest, ClicksQueueWithTheirButtonAndClientPosition)
{
    const struct {
        UINT down, up;
        int x, y, button;
    } presses[] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, 10, 20, 0},
                   {WM_RBUTTONDOWN, WM_RBUTTONUP, 30, 40, 1},
                   {WM_MBUTTONDOWN, WM_MBUTTONUP, 50, 60, 2},
                   {WM_LBUTTONDOWN, WM_LBUTTONUP, -3, -4, 0}}; // under capture, outside
    // Each press is posted together with its release. Button numbers are 0 for left, 1 for right
    // and 2 for middle.
    for (const auto& p : presses) {
        PostMessageA(HWindow, p.down, 0, MAKELPARAM(p.x, p.y));
        PostMessageA(HWindow, p.up, 0, MAKELPARAM(p.x, p.y));
    }
    static std::vector<TMouseClick> taken;
    taken.clear();
    RunFrames(2, [](int) {
        TMouseClick click;
        while (NextMouseClick(click)) taken.push_back(click);
    });
    // Clicks come back in the order they were posted, with their client coordinates, negative ones
    // included.
    ASSERT_EQ(taken.size(), std::size(presses));
    for (std::size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].Button, presses[i].button) << i;
        EXPECT_EQ(taken[i].X, presses[i].x) << i;
        EXPECT_EQ(taken[i].Y, presses[i].y) << i;
    }
}

TEST_F(InputEventsTest, WheelStepsArePerFrame)
{
    // The wheel delta sits in the high word of wParam, where 120 is one notch. Frame 0 sees 240 +
    // 60 = 300, which is 2 steps with 60 over.
    PostMessageA(HWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0);
    PostMessageA(HWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 0);
    static std::int32_t steps[3];
    RunFrames(3, [](int frame) {
        steps[frame] = MouseWheelSteps();
        if (frame == 0) {
            // short(-120) keeps the negative delta within the 16-bit word. With the 60 carried
            // over, frame 1 sees 60 - 240 = -180, which gives -1 step.
            PostMessageA(HWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, short(-120)), 0);
            PostMessageA(HWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, short(-120)), 0);
        }
    });
    EXPECT_EQ(steps[0], 2) << "two notches and half of one";
    EXPECT_EQ(steps[1], -1) << "the half and two notches back";
    EXPECT_EQ(steps[2], 0);
}

std::vector<std::uint32_t> CharactersOfOneFrame()
{
    // Static for the capture-less callback. One frame takes every queued character, and the caller
    // gets a copy.
    static std::vector<std::uint32_t> taken;
    taken.clear();
    RunFrames(1, [](int) {
        std::uint32_t c;
        while (NextChar(c)) taken.push_back(c);
    });
    return taken;
}

TEST_F(InputEventsTest, TypedCharactersArriveAsCodePoints)
{
    // These cases rely on an ANSI window.
    ASSERT_FALSE(IsWindowUnicode(HWindow)) << "the library's window is an ANSI window";
    // Sent as they are: a surrogate pair, and WM_UNICHAR's whole code points.
    Send(WM_CHAR, 0xD83D);
    Send(WM_CHAR, 0xDE00);
    // wParam 0xFFFF asks whether WM_UNICHAR is supported; the answer TRUE says it is. A real code
    // point sent with WM_UNICHAR then returns 0.
    EXPECT_EQ(Send(WM_UNICHAR, 0xFFFF), TRUE) << "WM_UNICHAR is taken";
    EXPECT_EQ(Send(WM_UNICHAR, 0x1F30D), 0);
    Send(WM_CHAR, 0xDE00); // a lone low surrogate
    PostMessageA(HWindow, WM_CHAR, 'h', 0);
    PostMessageA(HWindow, WM_CHAR, 8, 0); // Backspace
    // The sent characters are queued at once and the posted ones during the frame, so they arrive
    // in that order. The pair D83D, DE00 joins into 0x1F600. The lone low surrogate becomes the
    // replacement character 0xFFFD. Backspace passes through as 8.
    EXPECT_EQ(CharactersOfOneFrame(), (std::vector<std::uint32_t>{0x1F600, 0x1F30D, 0xFFFD, 'h', 8}));

    // Through the ANSI code page: the platform turns a Unicode character posted to the window
    // into its code page's bytes, and the window procedure turns them back.
    if (GetACP() != 1252) GTEST_SKIP() << "code page " << GetACP() << ", not 1252";
    PostMessageW(HWindow, WM_CHAR, 0x20AC, 0); // the euro sign, byte 0x80 in code page 1252
    PostMessageA(HWindow, WM_CHAR, 0xE9, 0);   // e acute as its byte
    EXPECT_EQ(CharactersOfOneFrame(), (std::vector<std::uint32_t>{0x20AC, 0xE9}));
}

// ---- the fly camera and pixel rays through OpenGL

class ViewTest : public TestSupport::WindowFixture {
protected:
    void SetUp() override
    {
        // Full-window viewport, a 60-degree perspective with its near plane at 0.5 and far plane
        // at 100, and an eye at (3, 4, 5) looking at the origin. Clearing the last failure leaves
        // only failure text this test causes.
        glViewport(0, 0, Width, Height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60, double(Width) / Height, 0.5, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(3, 4, 5, 0, 0, 0, 0, 1, 0);
        ClearLastFailure();
    }
    // Restored because the pixel-ray cases change the viewport.
    void TearDown() override { glViewport(0, 0, Width, Height); }
};

// Each case aims gluLookAt at a point one unit from the position along the heading and pitch.
// Heading 0 looks down -Z, 90 looks toward -X, 270 toward +X and 180 toward +Z, and a positive
// pitch looks up. For heading 45 and pitch -30, the point is -cos30 * sin45 along X and Z and
// -sin30 = -0.5 along Y.
TEST_F(ViewTest, FlyCameraAppliesTheViewGluLookAtWouldMake)
{
    const double s = std::sqrt(0.5);
    const struct {
        TGLVector position;
        float heading, pitch;
        double centre[3]; // a point the camera looks at
    } cases[] = {
        {{0, 0, 0}, 0, 0, {0, 0, -1}},
        {{1, 2, 3}, 90, 0, {0, 2, 3}},
        {{1, 2, 3}, 270, 0, {2, 2, 3}},
        {{-4, 0.5f, 7}, 180, 0, {-4, 0.5, 8}},
        {{0, 0, 0}, 0, 45, {0, s, -s}},
        {{0, 10, 0}, 45, -30, {-0.5 * std::sqrt(0.75) * 2 * s, 10 - 0.5, -0.5 * std::sqrt(0.75) * 2 * s}},
        {{5, 5, 5}, 0, 89, {5, 5 + std::sin(89 * 3.14159265358979 / 180), 5 - std::cos(89 * 3.14159265358979 / 180)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heading << " " << c.pitch);
        glLoadIdentity();
        gluLookAt(c.position.X, c.position.Y, c.position.Z, c.centre[0], c.centre[1],
                  c.centre[2], 0, 1, 0);
        const Matrix expected = ModelView();
        glTranslatef(7, 7, 7); // Apply loads, it does not multiply
        // Apply is called in projection mode, which shows that it sets the modelview itself and
        // puts the previous matrix mode back.
        glMatrixMode(GL_PROJECTION);
        TFlyCamera camera;
        camera.Position = c.position;
        camera.Heading = c.heading;
        camera.Pitch = c.pitch;
        camera.Apply();
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_PROJECTION) << "the matrix mode is left as it was";
        glMatrixMode(GL_MODELVIEW);
        const Matrix actual = ModelView();
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], 2e-5) << i;
    }
}

TEST_F(ViewTest, FlyCameraTurnsByARealRightDrag)
{
    // 40 pixels right and 8 pixels up in all. The drag is finished before any frame runs, so
    // Update has to pick it up from the queued input state.
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 100, 100);
    Send(WM_MOUSEMOVE, MK_RBUTTON, 120, 96);
    Send(WM_MOUSEMOVE, MK_RBUTTON, 140, 92);
    Send(WM_RBUTTONUP, 0, 140, 92);
    // Static for the capture-less callback, and reset to default values before the frames.
    static TFlyCamera camera;
    camera = TFlyCamera{};
    RunFrames(2, [](int) { camera.Update(0); });
    // 40 * 0.25 = 10 degrees to the right, taken off the heading and wrapped from 0 to 350.
    EXPECT_FLOAT_EQ(camera.Heading, 350) << "40 pixels right at a quarter degree each";
    EXPECT_FLOAT_EQ(camera.Pitch, 2) << "8 pixels up";
}

// Where a point lands in window coordinates, by GLU's own projection of the current state.
std::array<double, 3> Projected(double x, double y, double z)
{
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::array<double, 3> window{};
    // gluProject gives window coordinates with y counted up from the bottom and depth from 0 at
    // the near plane to 1 at the far plane.
    gluProject(x, y, z, modelview, projection, viewport, &window[0], &window[1], &window[2]);
    return window;
}

// PixelRay takes x and y counted from the top-left corner of the window, so the expected height is
// Height - y - 0.5. The 0.5 puts the ray through the pixel's centre. The flip uses the window's
// Height even for the smaller viewport.
TEST_F(ViewTest, PixelRayStartsOnTheNearPlaneUnderThePixelCentre)
{
    const struct {
        const char* what;
        bool orthographic;
        GLint viewport[4];
        int x, y;
    } cases[] = {
        {"the top-left pixel", false, {0, 0, Width, Height}, 0, 0},
        {"the bottom-right pixel", false, {0, 0, Width, Height}, Width - 1, Height - 1},
        {"inside", false, {0, 0, Width, Height}, Width / 3, Height / 4},
        {"outside the window", false, {0, 0, Width, Height}, -40, Height + 10},
        {"a smaller viewport", false, {100, 50, 200, 120}, 150, Height - 80},
        {"orthographic", true, {0, 0, Width, Height}, 17, 230},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
        if (c.orthographic) {
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(-4, 4, -3, 3, 1, 50);
            glMatrixMode(GL_MODELVIEW);
        }
        TGLVector origin{}, direction{};
        ASSERT_TRUE(PixelRay(c.x, c.y, origin, direction)) << GetLastFailure();
        EXPECT_NEAR(std::sqrt(direction.X * direction.X + direction.Y * direction.Y +
                              direction.Z * direction.Z), 1, 1e-5);
        const auto start = Projected(origin.X, origin.Y, origin.Z);
        EXPECT_NEAR(start[0], c.x + 0.5, 2e-3);
        EXPECT_NEAR(start[1], Height - c.y - 0.5, 2e-3);
        EXPECT_NEAR(start[2], 0, 1e-4) << "on the near plane";
        // A point 20 units along the ray must project to the same pixel and lie deeper, which
        // shows the direction points into the scene.
        const auto along = Projected(origin.X + 20 * direction.X, origin.Y + 20 * direction.Y,
                                     origin.Z + 20 * direction.Z);
        EXPECT_NEAR(along[0], c.x + 0.5, 2e-3) << "the whole ray stays under the pixel";
        EXPECT_NEAR(along[1], Height - c.y - 0.5, 2e-3);
        EXPECT_GT(along[2], start[2]) << "away from the eye";
        if (c.orthographic) {
            // The view looks from (3, 4, 5) at the origin: every ray runs that way.
            const double n = std::sqrt(50.0);
            EXPECT_NEAR(direction.X, -3 / n, 1e-5);
            EXPECT_NEAR(direction.Y, -4 / n, 1e-5);
            EXPECT_NEAR(direction.Z, -5 / n, 1e-5);
        }
    }
}

TEST_F(ViewTest, PixelRayRefusesWhatHasNoRayAndLeavesTheOutputs)
{
    const GLdouble zero[16] = {};
    // The third column is zero, so the matrix cannot be inverted.
    const GLdouble flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}; // z squashed
    const struct {
        const char* what;
        const GLdouble* projection; // null: keep the fixture's
        const GLdouble* modelview;
        GLint viewportWidth;
        const char* reason;
    } cases[] = {
        {"a zero projection", zero, nullptr, 1, "singular"},
        {"a flattening modelview", nullptr, flat, 1, "singular"},
        {"an empty viewport", nullptr, nullptr, 0, "viewport is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the fixture's matrices and viewport, because the previous case replaced one of
        // them.
        SetUp();
        if (c.projection) {
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixd(c.projection);
            glMatrixMode(GL_MODELVIEW);
        }
        if (c.modelview) glLoadMatrixd(c.modelview);
        // A width factor of 1 keeps the full window and 0 makes the viewport empty.
        glViewport(0, 0, c.viewportWidth * Width, Height);
        // Outputs that are not zero, so a refused call that still wrote to them would show.
        TGLVector origin{1, 2, 3}, direction{4, 5, 6};
        EXPECT_FALSE(PixelRay(10, 10, origin, direction));
        EXPECT_NE(std::strstr(GetLastFailure(), c.reason), nullptr) << GetLastFailure();
        EXPECT_EQ(origin.X, 1);
        EXPECT_EQ(origin.Z, 3);
        EXPECT_EQ(direction.Y, 5);
    }
    const HGLRC context = wglGetCurrentContext();
    // With no current context, PixelRay must refuse before reading any OpenGL state.
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    TGLVector origin{1, 2, 3}, direction{4, 5, 6};
    EXPECT_FALSE(PixelRay(0, 0, origin, direction));
    EXPECT_NE(std::strstr(GetLastFailure(), "no OpenGL context"), nullptr) << GetLastFailure();
    EXPECT_EQ(origin.Y, 2);
    // Makes the test's context current again for the tests that follow; ASSERT stops the test here
    // if that fails.
    ASSERT_TRUE(wglMakeCurrent(DCWindow, context));
}

} // namespace
