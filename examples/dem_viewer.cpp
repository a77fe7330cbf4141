// A viewer for signed elevation data in a few dozen lines of library calls: a 16-bit relief
// (stored value = metres + 32768, sea floor below zero) loaded with LoadHeightField and built with
// that height origin, coloured by a ramp with hill shading, flown with the fly camera held above
// the ground, a click picks the point under the cursor (PixelRay + RayHit), the picked point and
// the frame time are written on screen, F12 saves a screenshot.
// Usage: dem_viewer [--close-after MS] [--fps N]   (with --close-after, the camera flies on by
// itself, picks the point under the window's centre, and the last frame is checked)
#include "tarvik/tarvik.h"
#include "tarvik/tvk_terrain.h"
#include "tarvik/tvk_text.h"

#include "example_support.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char TITLE[] = "Tarvik - dem viewer";
unsigned closeAfter = 0;

// The relief: a whole made-up globe, twice as wide as deep, as global relief grids are.
constexpr std::int32_t FIELD_WIDTH = 2160, FIELD_DEPTH = 1081;
constexpr float SEA_LEVEL = 32768;       // the stored value of 0 m
constexpr float SPACING = 1.0f;          // world units between samples
constexpr float HEIGHT_SCALE = 0.01f;    // world units a metre: relief exaggerated for the eye
constexpr float MAX_PIXEL_ERROR = 2.0f;
constexpr float EYE_CLEARANCE = 2.0f;
constexpr double NEAR_PLANE = 0.5, FAR_PLANE = 4000.0, FIELD_OF_VIEW = 60.0;
const Example::Pixel SKY = {20, 24, 40};
const Example::Pixel MARK = {255, 0, 255};
const Example::Pixel TEXT = {255, 230, 0};

TVK_Terrain::TerrainLOD terrain;
GLuint ramp = 0;
TVK_Text::TGLFont font;
Tarvik::TFlyCamera camera;

bool marked = false;
Tarvik::TGLVector markAt = {};
std::string shotMessage;

// ------------------------------------------------------------------------ the generated relief

std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Value noise from -1 to 1 that wraps every `period` lattice cells across, as a globe does.
double ValueNoise(double x, double y, std::uint32_t seed, std::int32_t period)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = std::int32_t(fx), iy = std::int32_t(fy);
    auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double u = smooth(x - fx), v = smooth(y - fy);
    auto at = [&](std::int32_t dx, std::int32_t dy) {
        return Hash(((ix + dx) % period + period) % period, iy + dy, seed) / 2147483647.5 - 1.0;
    };
    const double bottom = at(0, 0) + (at(1, 0) - at(0, 0)) * u;
    const double top = at(0, 1) + (at(1, 1) - at(0, 1)) * u;
    return bottom + (top - bottom) * v;
}

// Metres at sample (c, r): continents and ocean basins, rough at every scale.
double Metres(std::int32_t c, std::int32_t r)
{
    double sum = 0, amplitude = 1, cells = 6;
    for (std::uint32_t octave = 0; octave < 9; ++octave) {
        const double scale = cells / FIELD_WIDTH;
        sum += amplitude * ValueNoise(c * scale, r * scale, octave, std::int32_t(cells));
        amplitude *= 0.55;
        cells *= 2;
    }
    return sum > 0 ? 5200 * sum * sum : 6500 * std::max(-1.0, sum * 1.6);
}

TVK_Terrain::THeightField GenerateRelief()
{
    TVK_Terrain::THeightField field;
    field.Width = FIELD_WIDTH;
    field.Height = FIELD_DEPTH;
    field.Samples.resize(std::size_t(FIELD_WIDTH) * FIELD_DEPTH);
    for (std::int32_t r = 0; r < FIELD_DEPTH; ++r)
        for (std::int32_t c = 0; c < FIELD_WIDTH; ++c)
            field.Samples[std::size_t(r) * FIELD_WIDTH + std::size_t(c)] =
                std::uint16_t(std::clamp(Metres(c, r) + SEA_LEVEL, 0.0, 65535.0));
    return field;
}

// The relief from its 16-bit PNG file, written first when it is not there yet.
bool LoadRelief(TVK_Terrain::THeightField& field)
{
    const std::string path = Example::TempFolder("tarvik_dem_viewer") + "relief.png";
    if (TVK_Terrain::LoadHeightField(path.c_str(), field) && field.Width == FIELD_WIDTH &&
        field.Height == FIELD_DEPTH)
        return true;
    return TVK_Terrain::SaveHeightField(path.c_str(), GenerateRelief()) &&
           TVK_Terrain::LoadHeightField(path.c_str(), field);
}

// Colours by metres above or below the sea, as stored values.
std::vector<TVK_Terrain::TRampStop> ReliefRamp()
{
    auto stop = [](float metres, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return TVK_Terrain::TRampStop{SEA_LEVEL + metres, r, g, b};
    };
    return {stop(-6500, 10, 20, 90),   stop(-200, 40, 110, 200), stop(0, 215, 200, 150),
            stop(200, 60, 140, 60),    stop(1500, 120, 110, 70), stop(3000, 150, 140, 135),
            stop(4500, 250, 250, 250)};
}

// ------------------------------------------------------------------------------ each frame

float WorldWidth() { return SPACING * (FIELD_WIDTH - 1); }

void MoveCamera()
{
    const double seconds = std::min(0.25, Tarvik::GetFrameTime());
    if (closeAfter) {
        camera.Position.X += float(40 * seconds); // the unattended flight: steadily east
    } else {
        camera.Update(seconds);
    }
    const float half = WorldWidth() / 2;
    camera.Position.X = std::clamp(camera.Position.X, -half, half);
    camera.Position.Z = std::clamp(camera.Position.Z, -SPACING * FIELD_DEPTH / 2, SPACING * FIELD_DEPTH / 2);
    const float ground = terrain.HeightAt(camera.Position.X, camera.Position.Z);
    if (camera.Position.Y < ground + EYE_CLEARANCE) camera.Position.Y = ground + EYE_CLEARANCE;
}

void Pick(std::int32_t x, std::int32_t y)
{
    Tarvik::TGLVector origin, direction, hit;
    marked = Tarvik::PixelRay(x, y, origin, direction) && terrain.RayHit(origin, direction, hit);
    if (marked) markAt = hit;
}

void TakeInput()
{
    Tarvik::TMouseClick click;
    while (Tarvik::NextMouseClick(click))
        if (click.Button == 0) Pick(click.X, click.Y);
    if (closeAfter) Pick(Tarvik::Width / 2, Tarvik::Height / 2);
    if (Tarvik::KeyPressed(VK_F12)) {
        shotMessage = Tarvik::SaveScreenshot("dem_viewer.png")
                          ? "saved dem_viewer.png"
                          : std::string("no screenshot: ") + Tarvik::GetLastFailure();
    }
}

void DrawTerrain()
{
    glViewport(0, 0, Tarvik::Width, Tarvik::Height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FIELD_OF_VIEW, double(Tarvik::Width) / std::max(1, Tarvik::Height), NEAR_PLANE,
                   FAR_PLANE);
    glMatrixMode(GL_MODELVIEW);
    camera.Apply();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, ramp);
    terrain.Draw(MAX_PIXEL_ERROR);
    glDisable(GL_TEXTURE_2D);
}

// A pole at the picked point, over everything.
void DrawMark()
{
    if (!marked) return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glDisable(GL_DEPTH_TEST);
    glColor3ub(GLubyte(MARK.r), GLubyte(MARK.g), GLubyte(MARK.b));
    glLineWidth(3);
    glBegin(GL_LINES);
    glVertex3f(markAt.X, markAt.Y, markAt.Z);
    glVertex3f(markAt.X, markAt.Y + 15, markAt.Z);
    glEnd();
    glPopAttrib();
}

void DrawText()
{
    char line[160];
    glColor3ub(GLubyte(TEXT.r), GLubyte(TEXT.g), GLubyte(TEXT.b));
    std::snprintf(line, sizeof line, "%.1f ms a frame, %lld triangles",
                  Tarvik::GetFrameTime() * 1000, static_cast<long long>(terrain.LastStats().Triangles));
    font.Draw(8, 8, line);
    if (marked) {
        std::snprintf(line, sizeof line, "picked x %.1f z %.1f: %.0f m", markAt.X, markAt.Z,
                      markAt.Y / HEIGHT_SCALE);
        font.Draw(8, 8.0f + font.LineHeight(), line);
    }
    if (!shotMessage.empty()) font.Draw(8, 8.0f + 2 * font.LineHeight(), shotMessage.c_str());
    glColor3ub(255, 255, 255);
}

// Looks at the finished frame: the picked point marked at the centre, text in the top-left
// corner, the ramp's sea or land below, and a screenshot saved and read back at the window's size.
void CheckFrame()
{
    const Example::Pixel centre = Example::ReadPixel(Tarvik::Width / 2, Tarvik::Height / 2);
    Example::Check(marked && Example::Near(centre, MARK, 4), "the picked point marked at the centre",
                   centre);
    int textPixels = 0;
    Example::Pixel seen = {0, 0, 0};
    for (int y = Tarvik::Height - 8 - font.LineHeight(); y < Tarvik::Height - 8; ++y)
        for (int x = 8; x < 8 + font.TextWidth("0.0 ms a frame"); ++x) {
            const Example::Pixel p = Example::ReadPixel(x, y);
            if (Example::Near(p, TEXT, 40)) ++textPixels, seen = p;
        }
    Example::Check(textPixels > 20, "the frame time written in the top-left corner", seen);
    const Example::Pixel ground = Example::ReadPixel(Tarvik::Width / 2, 3);
    Example::Check(!Example::Near(ground, SKY, 12), "ground at the bottom of the window", ground);
    Tarvik::TGLImage shot;
    const bool saved = Tarvik::SaveScreenshot("dem_viewer.png") &&
                       Tarvik::LoadImageFile("dem_viewer.png", shot);
    Example::Check(saved && shot.Width == Tarvik::Width && shot.Height == Tarvik::Height,
                   "a screenshot saved and read back at the window's size", centre);
}

void DrawFrame()
{
    MoveCamera();
    TakeInput();
    glClearColor(SKY.r / 255.0f, SKY.g / 255.0f, SKY.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawTerrain();
    DrawMark();
    DrawText();
    Example::CloseWhenDue(closeAfter, CheckFrame);
}

void Fail(const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", what.c_str(), Tarvik::GetLastFailure());
    MessageBoxA(nullptr, (what + ": " + Tarvik::GetLastFailure()).c_str(), TITLE, MB_ICONERROR);
}

bool MakeScene(TVK_Terrain::THeightField& field)
{
    ramp = TVK_Terrain::GenRampTexture(field, ReliefRamp(), SPACING, HEIGHT_SCALE, 2048, true);
    if (ramp == 0) return Fail("ramp texture"), false;
    if (!terrain.Build(std::move(field), SPACING, HEIGHT_SCALE, SEA_LEVEL))
        return Fail("terrain"), false;
    // The first of a few common faces that this system has.
    bool haveFont = false;
    for (const char* face : {"Tahoma", "Arial", "DejaVu Sans", "Liberation Sans"})
        if (!haveFont) haveFont = font.Create(face, 16);
    if (!haveFont) return Fail("font"), false;
    camera.Position = {-WorldWidth() / 3, 0, 0};
    camera.Position.Y = terrain.HeightAt(camera.Position.X, camera.Position.Z) + 40;
    camera.Heading = -90; // toward +x, the way the unattended flight goes
    camera.Pitch = -25;
    camera.Speed = 60;
    return true;
}

} // namespace

int main()
{
    closeAfter = Example::CloseAfterFromCommandLine();
    Example::ApplyFrameLimitFromCommandLine();
    TVK_Terrain::THeightField field; // made and loaded before the window shows
    const bool loaded = LoadRelief(field);
    Tarvik::OGLWindowSetting(Tarvik::ARROW, "", Tarvik::GENERIC, "");
    Tarvik::CreateOGLWindow(TITLE, 800, 600, 32, false);
    Tarvik::SetGLTimer(Tarvik::FPS_TIMER, 1000);
    Tarvik::SetNewIntervalFPS(1000);
    Tarvik::OpenGL_Init(FAR_PLANE, 1, SKY.r / 255.0, SKY.g / 255.0, SKY.b / 255.0);
    if (!loaded) Fail("relief");
    if (!loaded || !MakeScene(field)) {
        Tarvik::DeleteOGLWindow();
        return 1;
    }
    do {
        Tarvik::SetGLMsgWithFPS(Tarvik::DCWindow, DrawFrame);
    } while (Tarvik::Active);
    font.Release();
    terrain.Release();
    glDeleteTextures(1, &ramp);
    Tarvik::DeleteOGLWindow();
    return Example::ExitCode();
}
