// A terrain from one's own data, in memory: the example paints a 64 x 64 heightmap for the mesh,
// the same landscape at 256 x 256 as the lookup of the composite texture, and four 64 x 64 tiles
// (water, sand, grass, snow), and builds the scene from those pixels with GenTexTerrainFromPixels,
// VBOGenTerrainFromPixels (with surface normals, so slopes shade under the light) and SetVBO; no
// file is written. The composite texture is stored transposed, so it is drawn with a texture
// matrix that exchanges s and t. A left drag turns the terrain, a right drag moves it nearer or
// farther (SetGLMouseMove). Before the window goes, Release deletes the mesh's buffer objects.
// Usage: terrain [--close-after MS] [--fps N]
#include "tarvik/tarvik.h"
#include "tarvik/tvk_optimize.h"

#include "example_support.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char TITLE[] = "Tarvik - terrain";
unsigned closeAfter = 0;

TVK_Optimize::GenVBO mesh;
GLuint composite = 0;

// The mesh: one unit of x and z a heightmap pixel times SCALE, heights red / 10 x SCALE x LIFT.
constexpr int MAP_SIZE = 64;
constexpr float SCALE = 0.25f, LIFT = 1.2f;

// The landscape, 0 (deep water) to 1 (snow), over the picture: u across, v down from the top.
// A peak stands in the upper right, a lake lies in the lower left.
double Landscape(double u, double v)
{
    auto bump = [](double du, double dv, double width) {
        return std::exp(-(du * du + dv * dv) / (width * width));
    };
    const double ripples = 0.05 * std::sin(u * 19) * std::cos(v * 17);
    const double h = 0.42 + 0.58 * bump(u - 0.72, v - 0.28, 0.2) -
                     0.45 * bump(u - 0.28, v - 0.72, 0.18) + ripples;
    return h < 0 ? 0 : h > 1 ? 1 : h;
}

Example::Pixel Grey(double h)
{
    const int level = static_cast<int>(h * 255);
    return {level, level, level};
}

// A tile: a base colour with a little texture of its own.
Example::Pixel Tile(Example::Pixel base, int x, int y, int grain)
{
    const int shade = static_cast<int>(grain * std::sin(x * 0.9 + std::sin(y * 0.7) * 2));
    auto clamp = [](int c) { return c < 0 ? 0 : c > 255 ? 255 : c; };
    return {clamp(base.r + shade), clamp(base.g + shade), clamp(base.b + shade)};
}

// Height classes by the lookup's red value: water below 60, sand, grass from 110, snow from 180.
const Example::Pixel WATER = {30, 80, 190}, SAND = {200, 180, 120}, GRASS = {60, 140, 50},
                     SNOW = {245, 245, 250};

// A square picture in memory as the library reads it: packed red, green, blue rows, row 0 the
// bottom row of the picture.
struct Picture {
    int size = 0;
    std::vector<std::uint8_t> rgb;
    Tarvik::TGLPixelBuffer View() const { return {rgb.data(), size, size}; }
};

// Paints a picture; colourAt(x, y) gives the pixel in column x of row y, y = 0 the top row.
template <typename ColourAt>
Picture Paint(int size, ColourAt colourAt)
{
    Picture picture{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 3)};
    for (int row = 0; row < size; ++row)
        for (int x = 0; x < size; ++x) {
            const Example::Pixel p = colourAt(x, size - 1 - row);
            std::uint8_t* out = &picture.rgb[(static_cast<std::size_t>(row) * size + x) * 3];
            out[0] = static_cast<std::uint8_t>(p.r);
            out[1] = static_cast<std::uint8_t>(p.g);
            out[2] = static_cast<std::uint8_t>(p.b);
        }
    return picture;
}

// Builds the texture and the mesh from pictures that live only for this call; false, with the
// library's reason for GetLastFailure, when either is refused.
bool BuildScene()
{
    const int big = 256, tile = 64;
    auto landscapeAt = [](int size) {
        return [size](int x, int y) {
            return Grey(Landscape((x + 0.5) / size, (y + 0.5) / size));
        };
    };
    auto tileOf = [](Example::Pixel base, int grain) {
        return [base, grain](int x, int y) { return Tile(base, x, y, grain); };
    };
    const Picture heightmap = Paint(MAP_SIZE, landscapeAt(MAP_SIZE));
    const Picture lookup = Paint(big, landscapeAt(big));
    const Picture water = Paint(tile, tileOf(WATER, 25)), sand = Paint(tile, tileOf(SAND, 12)),
                  grass = Paint(tile, tileOf(GRASS, 20)), snow = Paint(tile, tileOf(SNOW, 5));
    if (!Tarvik::GenTexTerrainFromPixels(0, 60, 110, 180, 2, lookup.View(), water.View(),
                                         sand.View(), grass.View(), snow.View(), composite))
        return false;
    if (!TVK_Optimize::VBOGenTerrainFromPixels(mesh, SCALE, LIFT, 1, 1, heightmap.View(),
                                               TVK_Optimize::TERRAIN_NORMALS_SURFACE))
        return false;
    mesh.SetVBO();
    return mesh.VBOVertices != 0;
}

// Where a point of the landscape (u across, v down the picture) lands in the window.
bool OnScreen(double u, double v, int& x, int& y)
{
    // Mesh x follows the picture's columns; mesh z runs from the bottom row (front, +z) to the
    // top row (back, -z).
    const double half = MAP_SIZE / 2.0;
    const double meshX = (u * MAP_SIZE - half) * SCALE;
    const double meshZ = -((1 - v) * MAP_SIZE - half) * SCALE;
    const double meshY = Landscape(u, v) * 255 / 10 * SCALE * LIFT;
    GLdouble model[16], projection[16], wx, wy, wz;
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (!gluProject(meshX, meshY, meshZ, model, projection, viewport, &wx, &wy, &wz)) return false;
    x = static_cast<int>(wx), y = static_cast<int>(wy);
    return true;
}

// The texture must lie the right way round: snow on the peak, water in the lake.
void CheckFrame()
{
    int x = 0, y = 0;
    OnScreen(0.72, 0.34, x, y); // on the slope facing the camera, still above the snow line
    const Example::Pixel peak = Example::ReadPixel(x, y);
    Example::Check(peak.r > 150 && peak.g > 150 && peak.b > 150, "snow on the peak", peak);
    OnScreen(0.28, 0.72, x, y);
    const Example::Pixel lake = Example::ReadPixel(x, y);
    Example::Check(lake.b > lake.r + 40 && lake.b > lake.g, "water in the lake", lake);
    const Example::Pixel corner = Example::ReadPixel(2, Tarvik::Height - 3);
    Example::Check(Example::Near(corner, {25, 30, 45}), "sky at the top corner", corner);
}

void DrawFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Tarvik::OpenGL_Init(100, 1, 0.1, 0.12, 0.18); // follows the window size
    glTranslatef(0, -1, -20);
    glRotatef(40, 1, 0, 0);
    Tarvik::SetGLMouseMove(Tarvik::GL_M0, 2);         // the drags' distance and angles
    Tarvik::PutGLPointLight(GL_LIGHT0, 0, 0, 20, 10, 0.1f); // above the terrain, turning with it
    glBindTexture(GL_TEXTURE_2D, composite);
    glMatrixMode(GL_TEXTURE); // exchange s and t: the composite texture is stored transposed
    glPushMatrix();
    glRotatef(-180, 0, 1, 0);
    glRotatef(90, 0, 0, 1);
    mesh.Draw(GL_TRIANGLES);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    Example::CloseWhenDue(closeAfter, CheckFrame);
}

} // namespace

int main()
{
    closeAfter = Example::CloseAfterFromCommandLine();
    Example::ApplyFrameLimitFromCommandLine();
    Tarvik::OGLWindowSetting(Tarvik::ARROW, "", Tarvik::GENERIC, "");
    Tarvik::CreateOGLWindow(TITLE, 800, 600, 32, false);
    Tarvik::SetGLTimer(Tarvik::FPS_TIMER, 1000);
    Tarvik::SetNewIntervalFPS(1000);
    Tarvik::OpenGL_Init(100, 1, 0.1, 0.12, 0.18);
    Tarvik::SetGLRefractive();
    Tarvik::SetGLLight(GL_LIGHT0, 0, 0, 0, 0.1f);
    if (!BuildScene()) {
        const std::string reason = std::string("Cannot build the terrain: ") + Tarvik::GetLastFailure();
        std::printf("%s\n", reason.c_str());
        if (closeAfter == 0) MessageBoxA(Tarvik::HWindow, reason.c_str(), TITLE, MB_ICONERROR);
        Tarvik::DeleteOGLWindow();
        return 1;
    }
    do {
        Tarvik::SetGLMsgWithFPS(Tarvik::DCWindow, DrawFrame);
    } while (Tarvik::Active);
    mesh.Release();
    glDeleteTextures(1, &composite);
    Tarvik::DeleteOGLWindow();
    return Example::ExitCode();
}
