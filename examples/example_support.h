// What the examples share, kept out of their way: the "--close-after MS" option that lets a test
// run one unattended, the "--fps N" option that limits the frame rate, and a look at the last
// frame (the back buffer, read with glReadPixels before the swap) that tells the test the
// expected picture is there. Printed lines start with
// "check:"; the exit code is 0 only when every check held.
#pragma once

#include "tarvik/tarvik.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace Example {

struct Pixel {
    int r, g, b;
};

// The text after "NAME " on the command line, or null when the option is absent.
inline const char* OptionValue(const char* name)
{
    const std::string spaced = std::string(name) + " ";
    const char* option = std::strstr(GetCommandLineA(), spaced.c_str());
    return option ? option + spaced.size() : nullptr;
}

// Milliseconds after which the example closes itself, from "--close-after MS"; 0 when absent.
inline unsigned CloseAfterFromCommandLine()
{
    const char* value = OptionValue("--close-after");
    return value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : 0;
}

// Applies "--fps N" with Tarvik::SetFrameLimit: at most N frames a second, 0 for no limit. Absent,
// the loop stays the busy loop; a value that is not a number, or one the library refuses, is
// reported on standard error and leaves it so.
inline void ApplyFrameLimitFromCommandLine()
{
    const char* value = OptionValue("--fps");
    if (!value) return;
    char* end = nullptr;
    const long framesPerSecond = std::strtol(value, &end, 10);
    if (end == value) {
        std::fprintf(stderr, "--fps wants a number of frames a second\n");
        return;
    }
    Tarvik::ClearLastFailure();
    Tarvik::SetFrameLimit(static_cast<std::int32_t>(
        std::clamp<long>(framesPerSecond, INT32_MIN, INT32_MAX)));
    if (*Tarvik::GetLastFailure()) std::fprintf(stderr, "--fps: %s\n", Tarvik::GetLastFailure());
}

// One pixel of the frame being drawn; (0, 0) is the bottom-left corner of the client area.
inline Pixel ReadPixel(int x, int y)
{
    unsigned char rgb[3] = {};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

inline bool Near(Pixel a, Pixel b, int tolerance = 8)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline int Brightness(Pixel p) { return p.r + p.g + p.b; }

inline int& Failures()
{
    static int failures = 0;
    return failures;
}

// Prints one check of the picture with the pixel it looked at.
inline void Check(bool holds, const char* what, Pixel seen)
{
    std::printf("check: %s - %s (pixel %d %d %d)\n", holds ? "ok" : "FAIL", what, seen.r, seen.g,
                seen.b);
    std::fflush(stdout);
    if (!holds) ++Failures();
}

// Call at the end of the frame procedure. Once `closeAfter` milliseconds have passed since the
// first call, runs `checkFrame` on the frame just drawn and closes the window, which ends the
// frame loop as the close box does. With `closeAfter` 0 it does nothing.
inline void CloseWhenDue(unsigned closeAfter, void (*checkFrame)())
{
    static DWORD firstFrame = GetTickCount();
    static bool closing = false;
    if (closeAfter == 0 || closing || GetTickCount() - firstFrame < closeAfter) return;
    closing = true;
    checkFrame();
    PostMessageA(Tarvik::HWindow, WM_CLOSE, 0, 0);
}

inline int ExitCode() { return Failures() == 0 ? 0 : 1; }

// A folder of the user's temporary folder for the files an example makes, with a trailing
// backslash.
inline std::string TempFolder(const char* name)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    std::string folder = std::string(temp) + name + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// Writes a 24-bit bitmap file, rows bottom-up as the format has them. colourAt(x, y) gives the
// pixel in column x of row y, y = 0 being the top row of the picture.
template <typename ColourAt>
bool WriteBitmap(const std::string& path, int width, int height, ColourAt colourAt)
{
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    std::vector<std::uint8_t> out;
    auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i, value >>= 8) out.push_back(value & 0xFF);
    };
    put('B' | 'M' << 8, 2);
    put(54 + rowBytes * height, 4); // file size
    put(0, 4);
    put(54, 4); // pixels start after the two headers
    put(40, 4);
    put(width, 4);
    put(height, 4); // positive: bottom-up rows
    put(1, 2);
    put(24, 2);
    for (int field = 0; field < 6; ++field) put(0, 4); // no compression; sizes, colours unset
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Pixel p = colourAt(x, y);
            put(static_cast<std::uint32_t>(p.b | p.g << 8 | p.r << 16), 3);
        }
        put(0, static_cast<int>(rowBytes) - width * 3);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

} // namespace Example
