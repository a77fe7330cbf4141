// A large terrain: a generated 4096 x 4096 field of 16-bit heights, written once as a PNG file
// and loaded with LoadHeightField, drawn by TerrainLOD within 2 pixels of on-screen error. Its
// composite texture comes from an 8-bit lookup made from the field at a quarter of its size
// (GenTexTerrainFromPixels), with a detail texture over it. Fly with the arrow keys or W A S D,
// rise and sink with Page Up / Page Down or E / Q, look around with a right drag; the camera
// never goes below the ground (HeightAt). A left click marks the point under the cursor
// (RayHit).
// Usage: large_terrain [--close-after MS] [--fps N]   (with --close-after, the camera flies on
// by itself, keeps picking the point under the window's centre, and the last frame is checked)
#include "tarvik/tarvik.h"
#include "tarvik/tvk_terrain.h"

#include "example_support.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const char TITLE[] = "Tarvik - large terrain";
unsigned closeAfter = 0;

constexpr std::int32_t FIELD_SIDE = 4096;
constexpr std::int32_t LOOKUP_SIDE = FIELD_SIDE / 4;
constexpr std::int32_t TILE_SIDE = 64;
constexpr float SPACING = 1.0f;            // world units between samples
constexpr float HEIGHT_SCALE = 0.005f;     // world units a height step: 0 to about 328
constexpr float MAX_PIXEL_ERROR = 2.0f;
constexpr float DETAIL_REPEATS = 512.0f;   // along the field's side: every 8 units
constexpr float EYE_CLEARANCE = 3.0f;      // the camera's least height over the ground
constexpr float FLY_SPEED = 120.0f;        // world units a second
constexpr float AUTO_ALTITUDE = 60.0f;     // the unattended flight's height over the ground
constexpr double NEAR_PLANE = 1.0, FAR_PLANE = 5000.0, FIELD_OF_VIEW = 60.0;
const Example::Pixel SKY = {150, 185, 225};
const Example::Pixel MARK = {255, 0, 255};

TVK_Terrain::TerrainLOD terrain;
GLuint composite = 0, detail = 0;

// The camera: where it stands, where it looks (degrees; pitch below 0 looks down).
struct Camera {
    float X = 0, Y = 0, Z = 1600;
    float Yaw = 0, Pitch = -12;
} camera;
int belowGround = 0; // frames in which the camera stood below the surface (never, we hope)

bool marked = false;
Tarvik::TGLVector markAt = {};
bool leftWasDown = false;
POINT dragFrom = {};
bool dragging = false;

// ------------------------------------------------------------------------ the generated field

std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Smooth value noise from -1 to 1, one lattice cell a unit; with a `period`, the lattice (and
// so the noise) repeats every `period` cells.
double ValueNoise(double x, double y, std::uint32_t seed, std::int32_t period = 0)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = std::int32_t(fx), iy = std::int32_t(fy);
    auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double u = smooth(x - fx), v = smooth(y - fy);
    auto wrap = [period](std::int32_t i) { return period ? ((i % period) + period) % period : i; };
    auto at = [&](std::int32_t dx, std::int32_t dy) {
        return Hash(wrap(ix + dx), wrap(iy + dy), seed) / 2147483647.5 - 1.0;
    };
    const double bottom = at(0, 0) + (at(1, 0) - at(0, 0)) * u;
    const double top = at(0, 1) + (at(1, 1) - at(0, 1)) * u;
    return bottom + (top - bottom) * v;
}

// Rolling hills with ridged mountains toward the far side and a lake basin near the start.
double Landscape(double c, double r)
{
    double hills = 0, amplitude = 0.5, frequency = 1.0 / 512;
    for (std::uint32_t octave = 0; octave < 7; ++octave) {
        hills += amplitude * ValueNoise(c * frequency, r * frequency, octave);
        amplitude *= 0.5;
        frequency *= 2;
    }
    const double ridge = 1 - std::fabs(ValueNoise(c / 700.0, r / 700.0, 99));
    const double mountains = ridge * ridge * (r / FIELD_SIDE);
    return 0.35 + 0.35 * hills + 0.45 * mountains;
}

TVK_Terrain::THeightField GenerateField()
{
    TVK_Terrain::THeightField field;
    field.Width = field.Height = FIELD_SIDE;
    field.Samples.resize(std::size_t(FIELD_SIDE) * FIELD_SIDE);
    for (std::int32_t r = 0; r < FIELD_SIDE; ++r) {
        for (std::int32_t c = 0; c < FIELD_SIDE; ++c) {
            const double h = Landscape(c, r);
            field.Samples[std::size_t(r) * FIELD_SIDE + std::size_t(c)] =
                std::uint16_t(h <= 0 ? 0 : h >= 1 ? 65535 : h * 65535);
        }
    }
    return field;
}

// The field from its PNG file, written first when it is not there yet.
bool LoadField(const std::string& folder, TVK_Terrain::THeightField& field)
{
    const std::string path = folder + "field4096.png";
    if (TVK_Terrain::LoadHeightField(path.c_str(), field) && field.Width == FIELD_SIDE &&
        field.Height == FIELD_SIDE) {
        return true;
    }
    if (!TVK_Terrain::SaveHeightField(path.c_str(), GenerateField())) return false;
    return TVK_Terrain::LoadHeightField(path.c_str(), field);
}

// ------------------------------------------------------------------------------- the textures

std::vector<std::uint8_t> Tile(Example::Pixel base, int grain, std::uint32_t seed)
{
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < TILE_SIDE; ++y) {
        for (int x = 0; x < TILE_SIDE; ++x) {
            const int shade = int(grain * ValueNoise(x / 4.0, y / 4.0, seed));
            for (int channel : {base.r, base.g, base.b}) {
                rgb.push_back(std::uint8_t(std::min(255, std::max(0, channel + shade))));
            }
        }
    }
    return rgb;
}

// The composite from the field's heights at a quarter of its size, 8 bits a sample.
bool MakeComposite(const TVK_Terrain::THeightField& field)
{
    std::vector<std::uint8_t> lookup(std::size_t(LOOKUP_SIDE) * LOOKUP_SIDE * 3);
    const std::int32_t step = field.Width / LOOKUP_SIDE;
    for (std::int32_t y = 0; y < LOOKUP_SIDE; ++y) {
        for (std::int32_t x = 0; x < LOOKUP_SIDE; ++x) {
            const std::uint16_t h = field.Samples[std::size_t(y * step) * std::size_t(field.Width) +
                                                  std::size_t(x * step)];
            std::uint8_t* p = &lookup[(std::size_t(y) * LOOKUP_SIDE + std::size_t(x)) * 3];
            p[0] = p[1] = p[2] = std::uint8_t(h >> 8);
        }
    }
    const auto water = Tile({40, 90, 170}, 20, 1), sand = Tile({195, 180, 130}, 14, 2),
               grass = Tile({70, 130, 55}, 24, 3), rock = Tile({130, 120, 110}, 30, 4);
    auto buffer = [](const std::vector<std::uint8_t>& rgb, std::int32_t side) {
        return Tarvik::TGLPixelBuffer{rgb.data(), side, side};
    };
    return Tarvik::GenTexTerrainFromPixels(0, 80, 96, 150, 1, buffer(lookup, LOOKUP_SIDE),
                                           buffer(water, TILE_SIDE), buffer(sand, TILE_SIDE),
                                           buffer(grass, TILE_SIDE), buffer(rock, TILE_SIDE),
                                           composite);
}

void MakeDetail()
{
    constexpr int SIDE = 128;
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            // Repeats seamlessly: both noises' periods span the texture exactly.
            const double n = 0.6 * ValueNoise(x / 8.0, y / 8.0, 7, SIDE / 8) +
                             0.4 * ValueNoise(x / 2.0, y / 2.0, 8, SIDE / 2);
            const auto v = std::uint8_t(215 + 40 * n);
            rgb.insert(rgb.end(), {v, v, v});
        }
    }
    glGenTextures(1, &detail);
    glBindTexture(GL_TEXTURE_2D, detail);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, SIDE, SIDE, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
}

// --------------------------------------------------------------------------------- the camera

float Radians(float degrees) { return degrees * 3.14159265f / 180.0f; }

bool KeyDown(int a, int b) { return Tarvik::SetKey[a] || Tarvik::SetKey[b]; }

// Half the field's side, less a margin: the camera stays over the field.
float FieldReach() { return (FIELD_SIDE - 1) * SPACING / 2 - 1; }

void MoveCamera(float seconds)
{
    float forward = 0, sideways = 0, rise = 0;
    if (closeAfter) {
        // Fly on at about AUTO_ALTITUDE, sinking faster than the ground falls away at times:
        // the ground rule below has to hold the camera up.
        forward = 1;
        rise = camera.Y > terrain.HeightAt(camera.X, camera.Z) + AUTO_ALTITUDE ? -2.0f : 0.5f;
    } else {
        forward = float(KeyDown(VK_UP, 'W')) - float(KeyDown(VK_DOWN, 'S'));
        sideways = float(KeyDown(VK_RIGHT, 'D')) - float(KeyDown(VK_LEFT, 'A'));
        rise = float(KeyDown(VK_PRIOR, 'E')) - float(KeyDown(VK_NEXT, 'Q'));
    }
    const float step = FLY_SPEED * seconds, yaw = Radians(camera.Yaw);
    camera.X += step * (forward * -std::sin(yaw) + sideways * std::cos(yaw));
    camera.Z += step * (forward * -std::cos(yaw) - sideways * std::sin(yaw));
    camera.Y += step * rise;
    const float reach = FieldReach();
    camera.X = std::max(-reach, std::min(reach, camera.X));
    camera.Z = std::max(-reach, std::min(reach, camera.Z));
    const float ground = terrain.HeightAt(camera.X, camera.Z);
    if (camera.Y < ground + EYE_CLEARANCE) camera.Y = ground + EYE_CLEARANCE;
    if (!(camera.Y >= terrain.HeightAt(camera.X, camera.Z))) ++belowGround;
}

POINT CursorInWindow()
{
    POINT p = {};
    GetCursorPos(&p);
    ScreenToClient(Tarvik::HWindow, &p);
    return p;
}

void TurnCamera()
{
    if (!Tarvik::RightMouseDown) {
        dragging = false;
        return;
    }
    const POINT now = CursorInWindow();
    if (dragging) {
        camera.Yaw -= 0.25f * float(now.x - dragFrom.x);
        camera.Pitch = std::max(-89.0f, std::min(89.0f, camera.Pitch - 0.25f * float(now.y - dragFrom.y)));
    }
    dragFrom = now;
    dragging = true;
}

void SetView()
{
    glViewport(0, 0, Tarvik::Width, Tarvik::Height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FIELD_OF_VIEW, double(Tarvik::Width) / std::max(1, Tarvik::Height), NEAR_PLANE,
                   FAR_PLANE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(-camera.Pitch, 1, 0, 0);
    glRotatef(-camera.Yaw, 0, 1, 0);
    glTranslatef(-camera.X, -camera.Y, -camera.Z);
}

// ----------------------------------------------------------------------------------- picking

// The ray under window pixel (x, y), y counted up from the bottom, with the current matrices.
bool PixelRay(double x, double y, Tarvik::TGLVector& origin, Tarvik::TGLVector& direction)
{
    GLdouble model[16], projection[16], nx, ny, nz, fx, fy, fz;
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (!gluUnProject(x, y, 0, model, projection, viewport, &nx, &ny, &nz) ||
        !gluUnProject(x, y, 1, model, projection, viewport, &fx, &fy, &fz)) {
        return false;
    }
    origin = {float(nx), float(ny), float(nz)};
    direction = {float(fx - nx), float(fy - ny), float(fz - nz)};
    return true;
}

void Pick(double x, double y)
{
    Tarvik::TGLVector origin, direction, hit;
    marked = PixelRay(x, y, origin, direction) && terrain.RayHit(origin, direction, hit);
    if (marked) markAt = hit;
}

void PickOnClick()
{
    if (closeAfter) {
        Pick(Tarvik::Width / 2 + 0.5, Tarvik::Height / 2 + 0.5);
        return;
    }
    const bool down = Tarvik::LeftMouseDown;
    if (down && !leftWasDown) {
        const POINT p = CursorInWindow();
        Pick(p.x + 0.5, Tarvik::Height - 1 - p.y + 0.5);
    }
    leftWasDown = down;
}

// A pole and a cross at the picked point, drawn over everything.
void DrawMark()
{
    if (!marked) return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glDisable(GL_DEPTH_TEST);
    glColor3ub(GLubyte(MARK.r), GLubyte(MARK.g), GLubyte(MARK.b));
    glLineWidth(3);
    glPointSize(9);
    glBegin(GL_LINES);
    glVertex3f(markAt.X, markAt.Y, markAt.Z);
    glVertex3f(markAt.X, markAt.Y + 25, markAt.Z);
    glEnd();
    glBegin(GL_POINTS);
    glVertex3f(markAt.X, markAt.Y, markAt.Z);
    glEnd();
    glPopAttrib();
}

// ------------------------------------------------------------------------------- the picture

void SetLightAndFog()
{
    const GLfloat sun[4] = {0.4f, 0.8f, 0.3f, 0}; // directional, set in world space
    const GLfloat white[4] = {1, 1, 1, 1}, ambient[4] = {0.35f, 0.35f, 0.4f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat fog[4] = {SKY.r / 255.0f, SKY.g / 255.0f, SKY.b / 255.0f, 1};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, fog);
    glFogf(GL_FOG_START, 600);
    glFogf(GL_FOG_END, float(FAR_PLANE));
    glEnable(GL_FOG);
}

void DrawTerrain()
{
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, composite);
    glMatrixMode(GL_TEXTURE); // exchange s and t: the composite texture is stored transposed
    glLoadIdentity();
    glRotatef(-180, 0, 1, 0);
    glRotatef(90, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    terrain.Draw(MAX_PIXEL_ERROR);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

bool IsSky(Example::Pixel p) { return Example::Near(p, SKY, 12); }

// The picture and the answers must agree: along the top row, wherever a pixel's ray meets no
// ground the sky shows; the picked point is marked at the centre; the ground under the camera
// stayed below it; and the level of detail drew far fewer triangles than the field has.
void CheckFrame()
{
    const int top = Tarvik::Height - 3;
    int misses = 0, skyWhereMissed = 0;
    Example::Pixel notSky = {0, 0, 0};
    for (int k = 0; k <= 8; ++k) {
        if (k == 4) continue; // the mark's pole crosses the top row at the centre
        const int x = 2 + k * (Tarvik::Width - 5) / 8;
        Tarvik::TGLVector origin, direction, hit;
        if (!PixelRay(x + 0.5, top + 0.5, origin, direction) || terrain.RayHit(origin, direction, hit)) {
            continue;
        }
        ++misses;
        const Example::Pixel seen = Example::ReadPixel(x, top);
        if (IsSky(seen)) ++skyWhereMissed;
        else notSky = seen;
    }
    Example::Check(misses > 0 && skyWhereMissed == misses,
                   "sky wherever a ray along the top row meets no ground", notSky);
    const Example::Pixel ground = Example::ReadPixel(Tarvik::Width / 2, 3);
    Example::Check(!IsSky(ground), "ground at the bottom of the window", ground);
    const Example::Pixel centre = Example::ReadPixel(Tarvik::Width / 2, Tarvik::Height / 2);
    Example::Check(marked && Example::Near(centre, MARK, 4), "the picked point marked at the centre",
                   centre);
    Example::Check(belowGround == 0, "the camera never went below the ground", centre);
    const TVK_Terrain::TTerrainStats stats = terrain.LastStats();
    const std::int64_t full = 2LL * (FIELD_SIDE - 1) * (FIELD_SIDE - 1);
    std::printf("stats: %lld triangles in %d patches, %lld bytes held\n",
                static_cast<long long>(stats.Triangles), int(stats.Patches),
                static_cast<long long>(stats.BytesHeld));
    Example::Check(stats.Triangles > 0 && stats.Triangles < full / 10,
                   "level of detail: far fewer triangles than the full field", centre);
}

void DrawFrame()
{
    // The loop's own high-resolution frame time, capped so a stall does not throw the camera.
    const float seconds = std::min(0.25f, float(Tarvik::GetFrameTime()));
    TurnCamera();
    MoveCamera(seconds);
    glClearColor(SKY.r / 255.0f, SKY.g / 255.0f, SKY.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetView();
    SetLightAndFog();
    DrawTerrain();
    PickOnClick();
    DrawMark();
    Example::CloseWhenDue(closeAfter, CheckFrame);
}

void Fail(const std::string& what)
{
    MessageBoxA(nullptr, (what + ": " + Tarvik::GetLastFailure()).c_str(), TITLE, MB_ICONERROR);
}

} // namespace

int main()
{
    closeAfter = Example::CloseAfterFromCommandLine();
    Example::ApplyFrameLimitFromCommandLine();
    const std::string folder = Example::TempFolder("tarvik_large_terrain");
    TVK_Terrain::THeightField field; // made and loaded before the window shows
    const bool loaded = LoadField(folder, field);
    Tarvik::OGLWindowSetting(Tarvik::ARROW, "", Tarvik::GENERIC, "");
    Tarvik::CreateOGLWindow(TITLE, 800, 600, 32, false);
    Tarvik::SetGLTimer(Tarvik::FPS_TIMER, 1000);
    Tarvik::SetNewIntervalFPS(1000);
    Tarvik::OpenGL_Init(FAR_PLANE, 1, SKY.r / 255.0, SKY.g / 255.0, SKY.b / 255.0);
    if (!loaded) {
        Fail("Cannot write or load the height field in " + folder);
        Tarvik::DeleteOGLWindow();
        return 1;
    }
    if (!MakeComposite(field)) {
        Fail("Cannot make the terrain's texture");
        Tarvik::DeleteOGLWindow();
        return 1;
    }
    MakeDetail();
    if (!terrain.Build(std::move(field), SPACING, HEIGHT_SCALE)) {
        Fail("Cannot build the terrain");
        Tarvik::DeleteOGLWindow();
        return 1;
    }
    terrain.SetDetailTexture(detail, DETAIL_REPEATS);
    camera.Y = terrain.HeightAt(camera.X, camera.Z) + 40;
    do {
        Tarvik::SetGLMsgWithFPS(Tarvik::DCWindow, DrawFrame);
    } while (Tarvik::Active);
    terrain.Release();
    glDeleteTextures(1, &detail);
    glDeleteTextures(1, &composite);
    Tarvik::DeleteOGLWindow();
    return Example::ExitCode();
}
