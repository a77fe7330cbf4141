// Renders the terrain demo's scene twice, once with the mesh's default normals and once with
// true surface normals, and writes each frame as a 24-bit BMP file (for the README's pair of
// screenshots). Run from the folder that holds the demo's data:
//   terrain_normals_shots DEFAULT.bmp SURFACE.bmp
#include "tarvik/tarvik.h"
#include "tarvik/tvk_optimize.h"

#include <cstdint>
#include <cstdio>
#include <vector>

using namespace Tarvik;
using namespace TVK_Optimize;

namespace {

// The demo's frame: camera, light, the terrain turned, its texture with s and t exchanged.
void DrawDemoFrame(GenVBO& Mesh, GLuint Texture)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    OpenGL_I2D(0, 0, 0, 0);
    OpenGL_Init(100, 0, 0, 0, 0);
    glTranslatef(0, 0, -30);
    glRotatef(30, 1, 0, 0);
    SetGLMouseMove(GL_M0, 2);
    PutGLPointLight(GL_LIGHT0, 0, 0, 20, 0, 0.1f);
    glRotatef(120, 0, -1, 0);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glRotatef(-180, 0, 1, 0);
    glRotatef(90, 0, 0, 1);
    Mesh.Draw(GL_TRIANGLES);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glFinish();
}

void Put32(std::vector<std::uint8_t>& Out, std::size_t At, std::uint32_t Value)
{
    for (int i = 0; i < 4; ++i) Out[At + std::size_t(i)] = std::uint8_t(Value >> (8 * i));
}

// Writes the back buffer as an uncompressed, bottom-up 24-bit bitmap.
bool SaveBackBuffer(const char* Name)
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2], height = viewport[3];
    std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());

    const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    std::vector<std::uint8_t> file(54 + stride * std::size_t(height), 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, std::uint32_t(file.size()));
    Put32(file, 10, 54);
    Put32(file, 14, 40);
    Put32(file, 18, std::uint32_t(width));
    Put32(file, 22, std::uint32_t(height));
    file[26] = 1;
    file[28] = 24;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const std::uint8_t* s = &rgb[(std::size_t(r) * width + c) * 3];
            std::uint8_t* d = &file[54 + std::size_t(r) * stride + std::size_t(c) * 3];
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    FILE* f = std::fopen(Name, "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::printf("usage: terrain_normals_shots DEFAULT.bmp SURFACE.bmp\n");
        return 2;
    }
    OGLWindowSetting(ARROW, "", GENERIC, "");
    CreateOGLWindow("Generazione di texture composita per un terreno", 800, 600, 32, false);
    OpenGL_Init(100, 0, 0, 0, 0);
    SetGLRefractive();
    SetGLLight(GL_LIGHT0, 0, 0, 0, 0.1f);
    GLuint texture = 0;
    GenTexTerrain(0, 35, 45, 120, 3, "terreno-test00-big.bmp", "water4.bmp", "Floor04.bmp",
                  "Floor09.bmp", "WP25.bmp", texture);

    GenVBO radial, surface;
    VBOGenTerrain(radial, 0.15f, 2.25f, 4, 1, "terreno-test00.bmp");
    const bool smooth = VBOGenTerrainSmooth(surface, 0.15f, 2.25f, 4, 1, "terreno-test00.bmp");
    radial.SetVBO();
    surface.SetVBO();
    if (texture == 0 || radial.VertCount == 0 || !smooth) {
        std::printf("the demo's data did not load: %s\n", GetLastFailure());
        return 1;
    }
    DrawDemoFrame(radial, texture);
    const bool first = SaveBackBuffer(argv[1]);
    DrawDemoFrame(surface, texture);
    const bool second = SaveBackBuffer(argv[2]);
    DeleteOGLWindow();
    return first && second ? 0 : 1;
}
