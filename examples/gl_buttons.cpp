// Image buttons over the OpenGL window: a turning square drawn with OpenGL, and three 64 x 64
// shaped buttons above it that choose its colour.
//
// The buttons sit in a small panel: an owned pop-up window without a frame, shaped to the
// buttons' outlines and kept over the top-left corner of the OpenGL window's client area. They
// are not made children of the OpenGL window itself: under Wine, a child window inside a window
// that OpenGL draws to keeps its shape but not what it paints (it shows as a plain disc), because
// Wine's OpenGL surface covers GDI drawing in that client area. The panel works under Wine and on
// Windows alike. It receives the buttons' WM_COMMAND, so the OpenGL window's procedure needs no
// hook (its own WM_COMMAND reaches GetInputCommand only while ShowMenuBar is true).
// Usage: gl_buttons [--close-after MS] [--fps N]
#include "tarvik/tarvik.h"

#include "button_pictures.h"
#include "example_support.h"

#include <string>

namespace {

const char TITLE[] = "Tarvik - buttons over OpenGL";
const char PANEL_CLASS[] = "TarvikButtonPanel";
constexpr int BUTTON_SIZE = 64, GAP = 8, MARGIN = 12;
unsigned closeAfter = 0;

const ButtonPictures::Look BUTTONS[] = {
    {"gl_circle_", ButtonPictures::Circle, {220, 60, 40}, 201},
    {"gl_diamond_", ButtonPictures::Diamond, {240, 200, 40}, 202},
    {"gl_star_", ButtonPictures::Star, {60, 190, 90}, 203},
};

HWND panel = nullptr;
std::string title = TITLE; // SetTitleName points here after a click
Example::Pixel squareColour = {200, 200, 210};
constexpr Example::Pixel BACKGROUND = {25, 30, 60};

LRESULT CALLBACK PanelProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_COMMAND) return DefWindowProcA(wnd, msg, wParam, lParam);
    for (const ButtonPictures::Look& look : BUTTONS) {
        if (look.id != LOWORD(wParam)) continue;
        squareColour = look.colour;
        title = std::string(TITLE) + " - clicked " + std::to_string(look.id);
        Tarvik::SetTitleName = title.c_str(); // the rate tick builds the title from it
        SetWindowTextA(Tarvik::HWindow, title.c_str());
    }
    return 0;
}

// The panel: a frameless pop-up owned by the OpenGL window (so it stays above it), holding the
// buttons side by side, its shape the union of theirs.
bool CreateButtonPanel(const std::string& folder)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PanelProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = PANEL_CLASS;
    if (!RegisterClassA(&wc)) return false;
    const int count = sizeof BUTTONS / sizeof BUTTONS[0];
    panel = CreateWindowExA(WS_EX_TOOLWINDOW, PANEL_CLASS, "", WS_POPUP, 0, 0,
                            count * (BUTTON_SIZE + GAP), BUTTON_SIZE, Tarvik::HWindow, nullptr,
                            instance, nullptr);
    if (!panel) return false;

    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; i < count; ++i) {
        const ButtonPictures::Look& look = BUTTONS[i];
        if (!ButtonPictures::Write(folder, look, BUTTON_SIZE)) return false;
        Tarvik::BmpType = folder + look.prefix; // read while the button is created
        HWND button = CreateWindowExA(0, "IMAGEBUTTON", "", WS_CHILD | WS_VISIBLE,
                                      i * (BUTTON_SIZE + GAP), 0, 0, 0, panel,
                                      reinterpret_cast<HMENU>(INT_PTR(look.id)), instance, nullptr);
        HRGN outline = CreateRectRgn(0, 0, 0, 0);
        if (button && GetWindowRgn(button, outline) != ERROR) {
            OffsetRgn(outline, i * (BUTTON_SIZE + GAP), 0);
            CombineRgn(shape, shape, outline, RGN_OR);
        }
        DeleteObject(outline);
    }
    SetWindowRgn(panel, shape, FALSE); // the panel owns the region from here on
    return true;
}

// Keeps the panel over the client area's top-left corner, also when the window is moved.
void PlacePanel()
{
    POINT corner = {MARGIN, MARGIN};
    ClientToScreen(Tarvik::HWindow, &corner);
    RECT now;
    GetWindowRect(panel, &now);
    if (now.left != corner.x || now.top != corner.y || !IsWindowVisible(panel)) {
        SetWindowPos(panel, nullptr, corner.x, corner.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

void PrintButtonCentres()
{
    HWND button = GetWindow(panel, GW_CHILD);
    for (const ButtonPictures::Look& look : BUTTONS) {
        if (!button) break;
        ButtonPictures::PrintCentre(button, look, BUTTON_SIZE);
        button = GetWindow(button, GW_HWNDNEXT);
    }
}

void CheckFrame()
{
    const Example::Pixel corner = Example::ReadPixel(Tarvik::Width - 3, 2);
    const Example::Pixel centre = Example::ReadPixel(Tarvik::Width / 2, Tarvik::Height / 2);
    Example::Check(Example::Near(corner, BACKGROUND), "background at the corner", corner);
    Example::Check(Example::Near(centre, squareColour, 12), "the square in the middle", centre);
}

void DrawFrame()
{
    glClearColor(BACKGROUND.r / 255.0f, BACKGROUND.g / 255.0f, BACKGROUND.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, Tarvik::Width, Tarvik::Height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-Tarvik::Width / 2.0, Tarvik::Width / 2.0, -Tarvik::Height / 2.0,
            Tarvik::Height / 2.0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(GetTickCount() / 20.0f, 0, 0, 1);
    glColor3ub(GLubyte(squareColour.r), GLubyte(squareColour.g), GLubyte(squareColour.b));
    glRectf(-100, -100, 100, 100);
    PlacePanel();
    Example::CloseWhenDue(closeAfter, CheckFrame);
}

} // namespace

int main()
{
    closeAfter = Example::CloseAfterFromCommandLine();
    Example::ApplyFrameLimitFromCommandLine();
    const std::string folder = Example::TempFolder("tarvik_gl_buttons");
    Tarvik::OGLWindowSetting(Tarvik::ARROW, "", Tarvik::GENERIC, "");
    Tarvik::CreateOGLWindow(TITLE, 640, 480, 32, false); // also registers "IMAGEBUTTON"
    if (!CreateButtonPanel(folder)) {
        MessageBoxA(nullptr, ("Cannot make the buttons (pictures in " + folder + ")").c_str(),
                    TITLE, MB_ICONERROR);
        return 1;
    }
    PlacePanel();
    PrintButtonCentres();
    Tarvik::SetGLTimer(Tarvik::FPS_TIMER, 1000);
    Tarvik::SetNewIntervalFPS(1000);
    do {
        Tarvik::SetGLMsgWithFPS(Tarvik::DCWindow, DrawFrame);
    } while (Tarvik::Active);
    Tarvik::DeleteOGLWindow();
    return Example::ExitCode();
}
