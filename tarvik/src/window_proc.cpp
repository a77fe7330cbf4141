// GLWndProc: decodes the window's messages and hands each to the function that acts on it (the
// input module for keys, the mouse, the wheel and typed characters), keeps Active in step with
// the window's life, forwards size changes and tells the frame loop when the window is
// minimised, shows the frame rate on its timer and takes the platform's side of each input event
// (mouse capture, the cursor in mouse-look mode, characters in the ANSI code page).
#include "tarvik/tarvik.h"

#include "frame_rate.h"
#include "input.h"
#include "input_events.h"

#include <algorithm>
#include <string>

namespace Tarvik {

namespace {

constexpr WPARAM ESCAPE_KEY = 27;
constexpr LPARAM KEY_WAS_DOWN = LPARAM(1) << 30; // set on WM_KEYDOWN's auto-repeats
constexpr WPARAM NO_CHARACTER = 0xFFFF;          // WM_UNICHAR's question: are you taking them?
constexpr std::uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

// The first byte of a double-byte character of the ANSI code page, waiting for its second.
struct CharBytes {
    bool leading = false;
    char lead = 0;
};
CharBytes PendingChar;

// Client coordinates in lParam are signed 16-bit values (negative outside, under capture).
std::int32_t MouseX(LPARAM lParam) { return static_cast<short>(LOWORD(lParam)); }
std::int32_t MouseY(LPARAM lParam) { return static_cast<short>(HIWORD(lParam)); }

// Full screen: half the screen-sized window; in a window, the client area's centre on the screen.
ScreenPoint LookCentre()
{
    if (FullScreen) return MouseLookCentre(true, Width, Height, {0, 0});
    RECT client = {0, 0, 0, 0};
    POINT origin = {0, 0};
    GetClientRect(HWindow, &client);
    ClientToScreen(HWindow, &origin);
    return MouseLookCentre(false, client.right, client.bottom, {origin.x, origin.y});
}

// Mouse look only while this window has the focus: the cursor's move turns the camera, and the
// cursor is pulled back to the centre, unless it is there already. Where it lands is read back,
// so the move that re-centring itself makes turns nothing.
void LookWithMouse()
{
    POINT cursor = MPos; // kept as it was if the position cannot be read
    GetCursorPos(&cursor);
    const ScreenPoint seen{cursor.x, cursor.y};
    const ScreenPoint centre = LookCentre();
    InputMouseLook(seen.x, seen.y, centre);
    if (!MouseLookWantsRecentre(seen, centre)) return;
    SetCursorPos(centre.x, centre.y);
    POINT landed = {centre.x, centre.y};
    GetCursorPos(&landed);
    InputMouseLookRecentred({landed.x, landed.y});
}

// The library's window is an ANSI window: WM_CHAR brings bytes of the ANSI code page, a
// double-byte character in two messages. A Unicode window, or a sender passing more than a
// byte, brings UTF-16 units.
void CharReceived(HWND window, WPARAM wParam)
{
    if (IsWindowUnicode(window) || wParam > 0xFF) {
        InputCharUnit(static_cast<std::uint32_t>(std::min<WPARAM>(wParam, 0xFFFFFFFFu)));
        return;
    }
    const char byte = static_cast<char>(wParam);
    char bytes[2] = {byte, 0};
    int count = 1;
    if (PendingChar.leading) {
        bytes[0] = PendingChar.lead;
        bytes[1] = byte;
        count = 2;
        PendingChar.leading = false;
    } else if (IsDBCSLeadByte(static_cast<BYTE>(byte))) {
        PendingChar = {true, byte};
        return;
    }
    wchar_t units[2];
    const int made = MultiByteToWideChar(CP_ACP, 0, bytes, count, units, 2);
    if (made <= 0) InputCodePoint(REPLACEMENT_CHARACTER);
    for (int i = 0; i < made; ++i) InputCharUnit(static_cast<std::uint16_t>(units[i]));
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
// leave this window as it was. The window itself says whether it is minimised: a size message
// anyone may post is not proof of it.
void NoteSizeKind(HWND window, WPARAM kind)
{
    if (kind == SIZE_MINIMIZED || kind == SIZE_RESTORED || kind == SIZE_MAXIMIZED)
        NoteWindowMinimised(IsIconic(window) != FALSE);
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
        NoteSizeKind(Window, wParam);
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
        InputKeyDown(wParam, (lParam & KEY_WAS_DOWN) != 0);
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
    case WM_CHAR:
        CharReceived(Window, wParam);
        break;
    case WM_UNICHAR:
        if (wParam == NO_CHARACTER) return TRUE;
        InputCodePoint(static_cast<std::uint32_t>(std::min<WPARAM>(wParam, 0xFFFFFFFFu)));
        return 0;
    case WM_MOUSEWHEEL:
        InputWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        break;
    case WM_MOUSEMOVE:
        MouseMoved(lParam);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        CaptureMouse();
        InputLeftButtonDown(MouseX(lParam), MouseY(lParam));
        InputMouseClick(0, MouseX(lParam), MouseY(lParam));
        break;
    case WM_LBUTTONUP:
        ReleaseCapture();
        InputLeftButtonUp();
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        CaptureMouse();
        InputRightButtonDown(MouseX(lParam), MouseY(lParam));
        InputMouseClick(1, MouseX(lParam), MouseY(lParam));
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        InputMouseClick(2, MouseX(lParam), MouseY(lParam));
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
