// Screenshots: the client area as shown, read back from OpenGL (or GDI where the front buffer
// cannot be read) and written as an 8-bit RGB PNG file.
#include "tarvik/tarvik.h"

#include "failure_report.h"
#include "image_file.h"
#include "png_encode.h"

#include <algorithm>

namespace Tarvik {

namespace {

// Reads the picture on screen, bottom row first, 3 bytes a pixel packed, from the front buffer:
// after SwapBuffers the back buffer's contents are undefined (a swap may exchange or copy the
// buffers, and the program may already be drawing the next frame there), while the front buffer
// holds what was last shown. The read buffer and pack state are restored.
bool ReadFrontBuffer(const char* name, std::int32_t width, std::int32_t height,
                     std::vector<std::uint8_t>& pixels)
{
    while (glGetError() != GL_NO_ERROR) {} // errors of earlier calls are not this read's
    GLint readBuffer = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glReadBuffer(GL_FRONT);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glReadBuffer(GLenum(readBuffer));
    glPopClientAttrib();
    const GLenum error = glGetError();
    return error == GL_NO_ERROR ||
           ReportFailure("%s: OpenGL error 0x%04X while reading %d x %d pixels", name,
                         unsigned(error), int(width), int(height));
}

// Reads the client area as GDI shows it, into the same layout as ReadFrontBuffer.
bool ReadWindowPixels(const char* name, std::int32_t width, std::int32_t height,
                      std::vector<std::uint8_t>& pixels)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // rows bottom first, as OpenGL gives them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    HDC window = GetDC(HWindow);
    HDC memory = window ? CreateCompatibleDC(window) : nullptr;
    void* bits = nullptr;
    HBITMAP picture = memory ? CreateDIBSection(window, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    HGDIOBJ previous = picture ? SelectObject(memory, picture) : nullptr;
    const bool copied = picture && bits && BitBlt(memory, 0, 0, width, height, window, 0, 0, SRCCOPY);
    GdiFlush();
    if (copied) {
        const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
        for (std::int32_t y = 0; y < height; ++y) {
            const auto* from = static_cast<const std::uint8_t*>(bits) + stride * std::size_t(y);
            std::uint8_t* to = pixels.data() + std::size_t(width) * 3 * std::size_t(y);
            for (std::int32_t x = 0; x < width; ++x, from += 3, to += 3) {
                to[0] = from[2]; // GDI keeps blue, green, red
                to[1] = from[1];
                to[2] = from[0];
            }
        }
    }
    if (previous) SelectObject(memory, previous);
    if (picture) DeleteObject(picture);
    if (memory) DeleteDC(memory);
    if (window) ReleaseDC(HWindow, window);
    return copied || ReportFailure("%s: the window's pixels cannot be copied", name);
}

// The picture on screen. The front buffer is asked first; a platform without a readable front
// buffer (Wine's OpenGL reads it as zeros, while the window shows the swapped picture) gives
// nothing but zeros, and then the window's own pixels are read through GDI. A picture that
// really is black reads black both ways.
bool ReadShownPicture(const char* name, std::int32_t width, std::int32_t height,
                      std::vector<std::uint8_t>& pixels)
{
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 3;
    if (!TryAllocating(name, bytes, [&] { pixels.resize(bytes); })) return false;
    if (!ReadFrontBuffer(name, width, height, pixels)) return false;
    const bool nothing = std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t b) { return b == 0; });
    return !nothing || ReadWindowPixels(name, width, height, pixels);
}

} // namespace

bool SaveScreenshot(const char* path)
{
    if (!path || !path[0]) return ReportFailure("SaveScreenshot: no file named");
    if (!HWindow || !IsWindow(HWindow) || !wglGetCurrentContext()) {
        return ReportFailure("%s: no window with a current OpenGL context to read", path);
    }
    RECT client = {};
    if (!GetClientRect(HWindow, &client)) return ReportFailure("%s: the window's size cannot be read", path);
    const std::int32_t width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0 || height <= 0) {
        return ReportFailure("%s: the client area of %d x %d pixels is empty", path, int(width),
                             int(height));
    }
    std::vector<std::uint8_t> pixels, file;
    return ReadShownPicture(path, width, height, pixels) &&
           EncodeRgb8Png(path, width, height, pixels.data(), IMAGE_MAX_SIDE, IMAGE_MAX_PIXELS,
                         file) &&
           WriteWholeFile(path, file);
}

} // namespace Tarvik
