// Textures from pixel buffers: one 64 x 64 checkerboard, written pixel by pixel with
// PutPixelTexture and read back with GetRGBBits, uploaded twice under different filters.
// Left: GL_NEAREST, magnified four times, so every texel shows as a sharp block. Right: mipmaps
// (GL_LINEAR_MIPMAP_LINEAR, AddMipmapsTexture), repeated eight times in a square of the same
// size (half a pixel a texel), where the one-texel checks blend into their average colour
// instead of flickering.
// Usage: textures [--close-after MS] [--fps N]
#include "tarvik/tarvik.h"

#include "example_support.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

const char TITLE[] = "Tarvik - textures";
unsigned closeAfter = 0;

constexpr int TEXELS = 64; // texels each way; 64 x 3 bytes a row needs no padding
constexpr Example::Pixel LIGHT = {240, 230, 200};
constexpr Example::Pixel DARK = {30, 60, 140};
constexpr Example::Pixel AVERAGE = {(LIGHT.r + DARK.r) / 2, (LIGHT.g + DARK.g) / 2,
                                    (LIGHT.b + DARK.b) / 2};

GLuint sharpTexture = 0;
GLuint mipmappedTexture = 0;

// A packed red-green-blue buffer. PutPixelTexture takes the row first, then the column.
std::vector<std::uint8_t> MakeCheckerboard()
{
    std::vector<std::uint8_t> pixels(TEXELS * TEXELS * 3);
    for (int row = 0; row < TEXELS; ++row) {
        for (int column = 0; column < TEXELS; ++column) {
            const Example::Pixel p = ((row + column) % 2) ? DARK : LIGHT;
            Tarvik::PutPixelTexture(pixels.data(), row, column, TEXELS, std::uint8_t(p.r),
                                    std::uint8_t(p.g), std::uint8_t(p.b));
        }
    }
    return pixels;
}

void MakeTextures()
{
    const std::vector<std::uint8_t> pixels = MakeCheckerboard();
    const Tarvik::TGLRGB2 first = Tarvik::GetRGBBits(0, 0, TEXELS, TEXELS, pixels.data());
    std::printf("texel (0, 0) reads back as %.0f %.0f %.0f\n", first.R, first.G, first.B);

    // The filters apply to the next texture made.
    Tarvik::SetQualityTexture2(GL_NEAREST, GL_NEAREST);
    Tarvik::GenNewTexture(TEXELS, TEXELS, GL_REPEAT, 3, GL_RGB, pixels.data(), sharpTexture);

    Tarvik::SetQualityTexture2(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    Tarvik::GenNewTexture(TEXELS, TEXELS, GL_REPEAT, 3, GL_RGB, pixels.data(), mipmappedTexture);
    Tarvik::AddMipmapsTexture(24, TEXELS, TEXELS, pixels.data()); // 24 = bits a pixel, RGB order

    Tarvik::SetQualityTexture2(GL_LINEAR, GL_LINEAR); // the defaults again
}

// A textured square with its bottom-left corner at (x, y) pixels and a side of `side` pixels,
// showing the texture `repeats` times each way (GL_REPEAT).
void DrawSquare(GLuint texture, int x, int y, int side, float repeats)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2i(x, y);
    glTexCoord2f(repeats, 0), glVertex2i(x + side, y);
    glTexCoord2f(repeats, repeats), glVertex2i(x + side, y + side);
    glTexCoord2f(0, repeats), glVertex2i(x, y + side);
    glEnd();
}

// Where the two squares go, in pixels from the bottom-left corner.
constexpr int SHARP_X = 40, SHARP_Y = 80, SHARP_SIDE = TEXELS * 4;
constexpr int SOFT_X = 360, SOFT_Y = 80, SOFT_SIDE = TEXELS * 4, SOFT_REPEATS = 8;

void CheckFrame()
{
    // Texel (column 0, row 0) is light and its right neighbour dark, each 4 x 4 pixels.
    const int cell = 4;
    const Example::Pixel light = Example::ReadPixel(SHARP_X + cell / 2, SHARP_Y + cell / 2);
    const Example::Pixel dark = Example::ReadPixel(SHARP_X + cell + cell / 2, SHARP_Y + cell / 2);
    Example::Check(Example::Near(light, LIGHT, 2), "GL_NEAREST: a light check, exact", light);
    Example::Check(Example::Near(dark, DARK, 2), "GL_NEAREST: its dark neighbour, exact", dark);
    const Example::Pixel soft = Example::ReadPixel(SOFT_X + SOFT_SIDE / 2, SOFT_Y + SOFT_SIDE / 2);
    Example::Check(Example::Near(soft, AVERAGE, 12), "mipmaps: checks blend to their average",
                   soft);
}

void DrawFrame()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, Tarvik::Width, Tarvik::Height);
    glMatrixMode(GL_PROJECTION); // one unit a pixel, origin at the bottom-left corner
    glLoadIdentity();
    glOrtho(0, Tarvik::Width, 0, Tarvik::Height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 1, 1); // textures are modulated by the current colour
    DrawSquare(sharpTexture, SHARP_X, SHARP_Y, SHARP_SIDE, 1);
    DrawSquare(mipmappedTexture, SOFT_X, SOFT_Y, SOFT_SIDE, SOFT_REPEATS);
    Example::CloseWhenDue(closeAfter, CheckFrame);
}

} // namespace

int main()
{
    closeAfter = Example::CloseAfterFromCommandLine();
    Example::ApplyFrameLimitFromCommandLine();
    Tarvik::OGLWindowSetting(Tarvik::ARROW, "", Tarvik::GENERIC, "");
    Tarvik::CreateOGLWindow(TITLE, 640, 480, 32, false);
    Tarvik::SetGLTimer(Tarvik::FPS_TIMER, 1000);
    Tarvik::SetNewIntervalFPS(1000);
    glClearColor(0.12f, 0.12f, 0.12f, 1);
    MakeTextures(); // GenNewTexture also enables GL_TEXTURE_2D
    do {
        Tarvik::SetGLMsgWithFPS(Tarvik::DCWindow, DrawFrame);
    } while (Tarvik::Active);
    Tarvik::DeleteOGLWindow();
    return Example::ExitCode();
}
