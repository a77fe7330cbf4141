// GLWndProc: decodes the window's messages and hands each to the function that acts on it (the
// input module for keys and the mouse), keeps Active in step with the window's life, forwards size
// changes and tells the frame loop when the window is minimised, shows the frame rate on its
// timer and takes the platform's side of each input event (mouse capture, the cursor in
// mouse-look mode).
#include "tarvik/tarvik.h"

#include "frame_rate.h"
#include "input.h"

#include <string>

namespace Tarvik {

namespace {

constexpr WPARAM ESCAPE_KEY = 27;

// Client coordinates in lParam are signed 16-bit values (negative outside, under capture).
std::int32_t MouseX(LPARAM lParam) { return static_cast<short>(LOWORD(lParam)); }
std::int32_t MouseY(LPARAM lParam) { return static_cast<short>(HIWORD(lParam)); }

// Mouse look only while this window has the focus: the cursor is pulled back to a fixed point
// and its offset from there turns the camera.
void LookWithMouse()
{
    POINT cursor = MPos; // kept as it was if the position cannot be read
    GetCursorPos(&cursor);
    const ScreenPoint centre = MouseLookCentre();
    SetCursorPos(centre.x, centre.y);
    InputMouseLook(cursor.x, cursor.y);
}

void MouseMoved(LPARAM lParam)
{
    InputMouseMove(MouseX(lParam), MouseY(lParam));
    if (MouseFree && GetForegroundWindow() == HWindow) LookWithMouse();
}

// Each press takes the mouse capture, so a drag goes on outside the window; each release of
// either button gives it up.
void CaptureMouse()
{
    ReleaseCapture();
    SetCapture(HWindow);
}

// The window title shows the rate figure once per rate tick.
void ShowFrameRate()
{
    std::string title;
    if (RunRateTick(title)) SetWindowTextA(HWindow, title.c_str());
}

void Paint(HWND window)
{
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    UpdateWindow(HStatus);
    EndPaint(window, &paint);
}

// Minimised, restored or maximised; the other kinds (another window maximised or restored)
// leave this window as it was.
void NoteSizeKind(WPARAM kind)
{
    if (kind == SIZE_MINIMIZED || kind == SIZE_RESTORED || kind == SIZE_MAXIMIZED)
        NoteWindowMinimised(kind == SIZE_MINIMIZED);
}

bool KeepsScreenAwake(WPARAM command)
{
    const WPARAM code = command & 0xFFF0; // the low four bits are the system's own
    return code == SC_SCREENSAVE || code == SC_MONITORPOWER;
}

} // namespace

LRESULT CALLBACK GLWndProc(HWND Window, UINT AMessage, WPARAM wParam, LPARAM lParam)
{
    switch (AMessage) {
    case WM_CREATE:
        Active = true;
        NoteWindowMinimised(false);
        return 0;
    case WM_DESTROY:
        Active = false;
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        NoteSizeKind(wParam);
        GLResizeWindow(LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_PAINT:
        Paint(Window);
        return 0;
    case WM_CONTEXTMENU:
        if (ShowMenuBar && CreateMouseMenu) CreateMouseMenu();
        break;
    case WM_KEYDOWN:
        if (wParam == ESCAPE_KEY) {
            SendMessageA(HWindow, WM_DESTROY, 0, 0);
            return 0;
        }
        InputKeyDown(wParam);
        break;
    case WM_KEYUP:
        InputKeyUp(wParam);
        break;
    case WM_COMMAND:
        if (ShowMenuBar && GetInputCommand) GetInputCommand(Window, AMessage, wParam, lParam);
        return 0;
    case WM_SYSCOMMAND:
        if (KeepsScreenAwake(wParam)) return 0;
        break;
    case WM_TIMER:
        if (ViewFPS && wParam == FPS_TIMER) ShowFrameRate();
        break;
    case WM_MOUSEMOVE:
        MouseMoved(lParam);
        break;
    case WM_LBUTTONDOWN:
        CaptureMouse();
        InputLeftButtonDown(MouseX(lParam), MouseY(lParam));
        break;
    case WM_LBUTTONUP:
        ReleaseCapture();
        InputLeftButtonUp();
        break;
    case WM_RBUTTONDOWN:
        CaptureMouse();
        InputRightButtonDown(MouseY(lParam));
        break;
    case WM_RBUTTONUP:
        ReleaseCapture();
        InputRightButtonUp();
        break;
    default:
        break;
    }
    if (wParam == 0) UpdateWindow(HStatus);
    return DefWindowProcA(Window, AMessage, wParam, lParam);
}

} // namespace Tarvik
