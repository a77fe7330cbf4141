// The fly camera: held keys move it, the frame's right-button drag turns it, and its view is
// loaded into the modelview matrix.
#include "tarvik/tarvik.h"

#include "input.h"

#include <algorithm>
#include <cmath>

namespace Tarvik {

namespace {

// Pitch is held within ±89 degrees, so the forward direction never points straight up or down.
constexpr float PITCH_LIMIT = 89.0f;
constexpr float FULL_TURN = 360.0f;
constexpr double FAST_FACTOR = 4.0;
constexpr double RADIANS_PER_DEGREE = 3.14159265358979323846 / 180.0;

struct Direction {
    double x, y, z;
};

// -1, 0 or +1 from a pair of key sets pulling opposite ways.
int KeyAxis(std::initializer_list<int> plus, std::initializer_list<int> minus)
{
    auto held = [](std::initializer_list<int> keys) {
        // A key set counts as held when any one of its keys is set in SetKey.
        return std::any_of(keys.begin(), keys.end(), [](int key) { return SetKey[key]; });
    };
    // Holding both W and S gives 1 - 1 = 0, so the two pulls cancel.
    return int(held(plus)) - int(held(minus));
}

Direction Forward(float heading, float pitch)
{
    const double h = heading * RADIANS_PER_DEGREE, p = pitch * RADIANS_PER_DEGREE;
    // Heading 0 and pitch 0 give (0, 0, -1), looking down -Z; heading 90 gives (-1, 0, 0).
    return {-std::sin(h) * std::cos(p), std::sin(p), -std::cos(h) * std::cos(p)};
}

Direction Right(float heading)
{
    const double h = heading * RADIANS_PER_DEGREE;
    // Right stays horizontal whatever the pitch, so sideways moves never change height; heading 0
    // gives (1, 0, 0).
    return {std::cos(h), 0, -std::sin(h)};
}

float WrappedHeading(float heading)
{
    const float wrapped = std::fmod(heading, FULL_TURN);
    // fmod keeps the sign of its input, so -30 becomes 330. A tiny negative value such as -1e-8
    // would round to exactly 360 in float, so 0 is returned instead, keeping the heading in [0,
    // 360).
    if (wrapped < 0) return wrapped + FULL_TURN < FULL_TURN ? wrapped + FULL_TURN : 0.0f;
    return wrapped;
}

void Turn(TFlyCamera& camera)
{
    const DragPixels drag = TakeFrameDrag();
    // A drag to the right lowers the heading and a downward drag lowers the pitch; TurnSpeed
    // converts pixels to degrees.
    camera.Heading = WrappedHeading(float(camera.Heading - double(drag.x) * camera.TurnSpeed));
    camera.Pitch = std::clamp(float(camera.Pitch - double(drag.y) * camera.TurnSpeed),
                              -PITCH_LIMIT, PITCH_LIMIT);
}

void Move(TFlyCamera& camera, double seconds)
{
    const int ahead = KeyAxis({'W', VK_UP}, {'S', VK_DOWN});
    const int aside = KeyAxis({'D', VK_RIGHT}, {'A', VK_LEFT});
    const int above = KeyAxis({'E', VK_PRIOR}, {'Q', VK_NEXT});
    const Direction f = Forward(camera.Heading, camera.Pitch), r = Right(camera.Heading);
    // Up and down add straight world Y, not the camera's up vector.
    const Direction sum{ahead * f.x + aside * r.x, ahead * f.y + above, ahead * f.z + aside * r.z};
    // Dividing by the length normalises the sum, so diagonal keys are no faster: W+D at pitch 0
    // sums to length √2, and the distance is divided by √2.
    const double length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    if (length < 1e-9) return; // no key, or keys that cancel
    const double distance =
        seconds * camera.Speed * (SetKey[VK_SHIFT] ? FAST_FACTOR : 1.0) / length;
    camera.Position.X = float(camera.Position.X + sum.x * distance);
    camera.Position.Y = float(camera.Position.Y + sum.y * distance);
    camera.Position.Z = float(camera.Position.Z + sum.z * distance);
}

} // namespace

void TFlyCamera::Update(double Seconds)
{
    Turn(*this);
    // The camera turns on every call, but moves only for a positive, finite step, so a NaN or
    // negative Seconds cannot corrupt Position.
    if (std::isfinite(Seconds) && Seconds > 0) Move(*this, Seconds);
}

void TFlyCamera::Apply() const
{
    // The rows of gluLookAt's matrix: side, up and back, from a forward that is never vertical.
    const float pitch = std::clamp(Pitch, -PITCH_LIMIT, PITCH_LIMIT);
    const Direction f = Forward(Heading, pitch), s = Right(Heading);
    // u = s × f, the camera's up vector.
    const Direction u{s.y * f.z - s.z * f.y, s.z * f.x - s.x * f.z, s.x * f.y - s.y * f.x};
    const Direction eye{Position.X, Position.Y, Position.Z};
    auto dot = [](Direction a, Direction b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    // glLoadMatrixd reads columns, so this array lays out s, u and -f as the matrix rows, with the
    // eye's translation in the last column.
    const GLdouble view[16] = {s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0,
                               -dot(s, eye), -dot(u, eye), dot(f, eye), 1};
    GLint mode = GL_MODELVIEW;
    // Saving and restoring the matrix mode leaves a caller's current mode, such as projection, as
    // it was.
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(view);
    glMatrixMode(static_cast<GLenum>(mode));
}

} // namespace Tarvik
