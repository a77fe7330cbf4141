// Image buttons in a plain window: three shaped hover buttons whose pictures are drawn at
// start-up and written to a temporary folder. Clicking one shows its ID in the title.
// A button is a child window of class "IMAGEBUTTON" (registered by WindowRegister); it loads its
// three pictures from BmpType + "N.BMP", "H.BMP" and "P.BMP" when it is created, takes the
// normal picture's shape and size, and posts WM_COMMAND with its ID to its parent on a click.
// Usage: image_buttons [--close-after MS]
#include "tarvik/tarvik.h"

#include "button_pictures.h"
#include "example_support.h"

#include <string>

namespace {

const char WINDOW_CLASS[] = "TarvikImageButtonsExample";
const char START_TITLE[] = "Tarvik - image buttons - click one";
constexpr UINT_PTR CLOSE_TIMER = 1;
constexpr int BUTTON_SIZE = 96;

const ButtonPictures::Look BUTTONS[] = {
    {"circle_", ButtonPictures::Circle, {40, 110, 220}, 101},
    {"diamond_", ButtonPictures::Diamond, {220, 120, 30}, 102},
    {"star_", ButtonPictures::Star, {60, 170, 70}, 103},
};

LRESULT CALLBACK ExampleProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND: { // a button's click: its ID is in the low word
        const std::string title =
            "Tarvik - image buttons - clicked button " + std::to_string(LOWORD(wParam));
        SetWindowTextA(wnd, title.c_str());
        return 0;
    }
    case WM_TIMER:
        if (wParam == CLOSE_TIMER) DestroyWindow(wnd);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(wnd, msg, wParam, lParam);
    }
}

HWND CreateMainWindow(HINSTANCE instance)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ExampleProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = WINDOW_CLASS;
    if (!RegisterClassA(&wc)) return nullptr;
    return CreateWindowExA(0, WINDOW_CLASS, START_TITLE, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, 420, 220, nullptr, nullptr, instance, nullptr);
}

} // namespace

int main()
{
    const std::string folder = Example::TempFolder("tarvik_image_buttons");
    for (const ButtonPictures::Look& look : BUTTONS) {
        if (!ButtonPictures::Write(folder, look, BUTTON_SIZE)) {
            MessageBoxA(nullptr, ("Cannot write the button pictures to " + folder).c_str(),
                        START_TITLE, MB_ICONERROR);
            return 1;
        }
    }
    Tarvik::WindowRegister(); // registers the library's classes, "IMAGEBUTTON" among them

    HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND window = CreateMainWindow(instance);
    if (!window) return 1;
    ShowWindow(window, SW_SHOWDEFAULT);
    for (int i = 0; i < 3; ++i) {
        const ButtonPictures::Look& look = BUTTONS[i];
        Tarvik::BmpType = folder + look.prefix; // read while the button is created
        HWND button = CreateWindowExA(0, "IMAGEBUTTON", "", WS_CHILD | WS_VISIBLE, 24 + i * 124,
                                      40, 0, 0, window, reinterpret_cast<HMENU>(INT_PTR(look.id)),
                                      instance, nullptr);
        ButtonPictures::PrintCentre(button, look, BUTTON_SIZE);
    }
    UpdateWindow(window);

    if (const unsigned closeAfter = Example::CloseAfterFromCommandLine()) {
        SetTimer(window, CLOSE_TIMER, closeAfter, nullptr);
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
