// Screenshots: the client area read back from OpenGL and written as an 8-bit RGB PNG file.
#include "tarvik/tarvik.h"

#include "failure_report.h"
#include "image_file.h"
#include "png_encode.h"

namespace Tarvik {

namespace {

// Reads the picture on screen, bottom row first, 3 bytes a pixel packed. It comes from the front
// buffer: after SwapBuffers the back buffer's contents are undefined (a swap may exchange or
// copy the buffers, and the program may already be drawing the next frame there), while the
// front buffer holds what was last shown. The read buffer and pack state are restored.
bool ReadFrontBuffer(const char* name, std::int32_t width, std::int32_t height,
                     std::vector<std::uint8_t>& pixels)
{
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 3;
    if (!TryAllocating(name, bytes, [&] { pixels.resize(bytes); })) return false;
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
    return ReadFrontBuffer(path, width, height, pixels) &&
           EncodeRgb8Png(path, width, height, pixels.data(), IMAGE_MAX_SIDE, IMAGE_MAX_PIXELS,
                         file) &&
           WriteWholeFile(path, file);
}

} // namespace Tarvik
