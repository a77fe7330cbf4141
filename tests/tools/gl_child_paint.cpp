// Shows how the platform composes a GDI-painted child window over an OpenGL window, with no
// Tarvik code involved: a top-level window (WS_CLIPCHILDREN, as the library's) gets a child
// whose WM_PAINT fills a red disc (a window region cuts the disc shape), and the top-level is
// cleared to green, with OpenGL ("gl": pixel format, context, glClear, SwapBuffers) or with GDI
// ("gdi"). Prints the screen position of the disc's centre, then runs until --close-after MS.
// The "gdi" mode shows a red disc. Under Wine the "gl" mode shows the disc's shape but not what
// WM_PAINT drew into it: Wine's OpenGL surface covers GDI drawing in the window's client area. On
// Windows, WS_CLIPCHILDREN keeps OpenGL out of the child, which should show red in both modes.
// Usage: gl_child_paint gl|gdi [--close-after MS]
#include "tarvik/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int DISC = 64;
bool useGl = false;

LRESULT CALLBACK DiscProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_PAINT) return DefWindowProcA(wnd, msg, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(wnd, &paint);
    HBRUSH red = CreateSolidBrush(RGB(220, 30, 30));
    RECT all = {0, 0, DISC, DISC};
    FillRect(dc, &all, red);
    DeleteObject(red);
    EndPaint(wnd, &paint);
    return 0;
}

LRESULT CALLBACK FrameProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT:
        if (!useGl) {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(wnd, &paint);
            HBRUSH green = CreateSolidBrush(RGB(30, 160, 60));
            FillRect(dc, &paint.rcPaint, green);
            DeleteObject(green);
            EndPaint(wnd, &paint);
            return 0;
        }
        break;
    case WM_TIMER: DestroyWindow(wnd); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcA(wnd, msg, wParam, lParam);
}

HGLRC StartGl(HDC dc)
{
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.cColorBits = 24;
    SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
    HGLRC context = wglCreateContext(dc);
    wglMakeCurrent(dc, context);
    return context;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || (std::strcmp(argv[1], "gl") != 0 && std::strcmp(argv[1], "gdi") != 0)) {
        std::fprintf(stderr, "usage: gl_child_paint gl|gdi [--close-after MS]\n");
        return 2;
    }
    useGl = std::strcmp(argv[1], "gl") == 0;
    const unsigned closeAfter =
        argc >= 4 && std::strcmp(argv[2], "--close-after") == 0 ? std::atoi(argv[3]) : 0;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA frame = {};
    frame.lpfnWndProc = FrameProc;
    frame.hInstance = instance;
    frame.lpszClassName = "GlChildPaintFrame";
    WNDCLASSA disc = frame;
    disc.lpfnWndProc = DiscProc;
    disc.lpszClassName = "GlChildPaintDisc";
    RegisterClassA(&frame);
    RegisterClassA(&disc);

    HWND window = CreateWindowExA(0, frame.lpszClassName, "gl_child_paint",
                                  WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                                  0, 0, 320, 240, nullptr, nullptr, instance, nullptr);
    HDC dc = GetDC(window);
    HGLRC context = useGl ? StartGl(dc) : nullptr;
    HWND child = CreateWindowExA(0, disc.lpszClassName, "", WS_CHILD | WS_VISIBLE, 40, 40, DISC,
                                 DISC, window, nullptr, instance, nullptr);
    SetWindowRgn(child, CreateEllipticRgn(0, 0, DISC, DISC), TRUE);

    POINT centre = {DISC / 2, DISC / 2};
    MapWindowPoints(child, HWND_DESKTOP, &centre, 1);
    std::printf("disc centre on screen: %ld %ld\n", centre.x, centre.y);
    std::fflush(stdout);
    if (closeAfter) SetTimer(window, 1, closeAfter, nullptr);

    MSG msg;
    for (;;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (useGl) {
            glClearColor(30 / 255.0f, 160 / 255.0f, 60 / 255.0f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            SwapBuffers(dc);
        } else {
            WaitMessage();
        }
    }
    if (context) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
    }
    return 0;
}
