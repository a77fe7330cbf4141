// The arrangement of the image-button report, with the library alone: a 64 x 64, 24-bit image
// button (a red disc, magenta cut away) made a child of the library's OpenGL window, which is
// cleared to green every frame. Prints the screen position of the disc's centre and runs until
// --close-after MS. Compare with gl_child_paint, which shows the same without the library.
// Usage: gl_child_button [--close-after MS]
#include "tarvik/tarvik.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int DISC_SIZE = 64;
unsigned closeAfter = 0;
DWORD started = 0;

// A red disc on magenta, 24 bits, bottom-up rows (64 x 3 bytes need no padding).
bool WriteDisc(const std::string& path)
{
    std::vector<std::uint8_t> file(54 + DISC_SIZE * DISC_SIZE * 3);
    auto put = [&file](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i, value >>= 8) file[at + i] = value & 0xFF;
    };
    put(0, 'B' | 'M' << 8, 2);
    put(2, static_cast<std::uint32_t>(file.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, DISC_SIZE, 4);
    put(22, DISC_SIZE, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < DISC_SIZE; ++y) {
        for (int x = 0; x < DISC_SIZE; ++x) {
            const int dx = 2 * x + 1 - DISC_SIZE, dy = 2 * y + 1 - DISC_SIZE;
            const bool inside = dx * dx + dy * dy < (DISC_SIZE - 2) * (DISC_SIZE - 2);
            put(54 + 3 * (y * DISC_SIZE + x), inside ? 0x1E1EDC : 0xFF00FF, 3); // blue, green, red
        }
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

void DrawFrame()
{
    glClearColor(30 / 255.0f, 160 / 255.0f, 60 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (closeAfter && GetTickCount() - started >= closeAfter) {
        PostMessageA(Tarvik::HWindow, WM_CLOSE, 0, 0);
        closeAfter = 0;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--close-after") == 0) closeAfter = std::atoi(argv[2]);
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    const std::string prefix = std::string(temp) + "gl_child_button_";
    for (const char* state : {"N", "H", "P"}) {
        if (!WriteDisc(prefix + state + ".BMP")) return 1;
    }
    Tarvik::OGLWindowSetting(Tarvik::ARROW, "", Tarvik::GENERIC, "");
    Tarvik::CreateOGLWindow("gl_child_button", 320, 240, 32, false);
    Tarvik::BmpType = prefix;
    HWND button = CreateWindowExA(0, "IMAGEBUTTON", "", WS_CHILD | WS_VISIBLE, 40, 40, 0, 0,
                                  Tarvik::HWindow, reinterpret_cast<HMENU>(INT_PTR(1)),
                                  GetModuleHandleA(nullptr), nullptr);
    POINT centre = {DISC_SIZE / 2, DISC_SIZE / 2};
    MapWindowPoints(button, HWND_DESKTOP, &centre, 1);
    std::printf("disc centre on screen: %ld %ld\n", centre.x, centre.y);
    std::fflush(stdout);
    started = GetTickCount();
    do {
        Tarvik::SetGLMsgWithFPS(Tarvik::DCWindow, DrawFrame);
    } while (Tarvik::Active);
    Tarvik::DeleteOGLWindow();
    return 0;
}
