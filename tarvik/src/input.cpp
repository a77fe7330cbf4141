// Input state: the key table, mouse positions and buttons, and the camera angles and distance
// the mouse drives. Only the functions here change it, apart from MouseFree and MSpeed, which
// the application and the camera set.
#include "input.h"

#include "tarvik/tarvik.h"

#include <algorithm>

namespace Tarvik {

bool SetKey[KEY_TABLE_SIZE] = {};
std::int32_t SetMX = 0, SetMY = 0;
std::int32_t SetOMX = 0, SetOMY = 0;
bool LeftMouseDown = false, RightMouseDown = false;
bool LeftMouseDown2 = false, RightMouseDown2 = false;
bool MouseFree = false;
std::int32_t XCoord = 0, YCoord = 0, ZCoord = 0;
float XRot = 0, YRot = 0, Depth = 0;
float XRot2 = 0, YRot2 = 0, Depth2 = 0;
std::int32_t MSpeed = 0;
POINT MPos = {0, 0};

namespace {

constexpr double LEFT_DRAG_PIXELS_PER_STEP = 2.0;
constexpr double RIGHT_DRAG_PIXELS_PER_STEP = 10.0;
constexpr double MOUSE_LOOK_PIXELS_PER_STEP = 100.0;
constexpr float MOUSE_LOOK_PITCH_LIMIT = 60.0f;

void SetKeyEntry(std::uint64_t key, bool down)
{
    if (key < std::uint64_t(KEY_TABLE_SIZE)) SetKey[key] = down;
}

// A pointer movement scaled to a camera change. The difference is taken in double so that no
// pair of coordinates can overflow; for the 16-bit coordinates of messages it is exact.
float Scaled(std::int32_t to, std::int32_t from, double pixelsPerStep)
{
    return float((double(to) - double(from)) / pixelsPerStep * MSpeed);
}

void TurnByLeftDrag(std::int32_t x, std::int32_t y)
{
    const float aboutX = Scaled(y, YCoord, LEFT_DRAG_PIXELS_PER_STEP);
    const float aboutY = Scaled(x, XCoord, LEFT_DRAG_PIXELS_PER_STEP);
    XRot += aboutX;
    YRot += aboutY;
    XRot2 += aboutX;
    YRot2 += aboutY;
    XCoord = x;
    YCoord = y;
}

void MoveByRightDrag(std::int32_t y)
{
    const float closer = Scaled(y, ZCoord, RIGHT_DRAG_PIXELS_PER_STEP);
    Depth -= closer;
    Depth2 -= closer;
    ZCoord = y;
}

float ClampPitch(float angle)
{
    return std::clamp(angle, -MOUSE_LOOK_PITCH_LIMIT, MOUSE_LOOK_PITCH_LIMIT);
}

} // namespace

void InputKeyDown(std::uint64_t key) { SetKeyEntry(key, true); }

void InputKeyUp(std::uint64_t key)
{
    SetKeyEntry(key, false);
    MouseFree = false;
}

void InputLeftButtonDown(std::int32_t x, std::int32_t y)
{
    LeftMouseDown = LeftMouseDown2 = true;
    XCoord = SetMX = x;
    YCoord = SetMY = y;
}

void InputLeftButtonUp()
{
    LeftMouseDown = LeftMouseDown2 = false;
    XCoord = YCoord = SetMX = SetMY = 0;
}

void InputRightButtonDown(std::int32_t y)
{
    RightMouseDown = RightMouseDown2 = true;
    ZCoord = y;
}

void InputRightButtonUp() { RightMouseDown = RightMouseDown2 = false; }

void InputMouseMove(std::int32_t x, std::int32_t y)
{
    SetOMX = x;
    SetOMY = y;
    if (LeftMouseDown) TurnByLeftDrag(x, y);
    if (RightMouseDown && !MouseFree) MoveByRightDrag(y);
}

ScreenPoint MouseLookCentre() { return {Width / 2, Height / 2}; }

void InputMouseLook(std::int32_t cursorX, std::int32_t cursorY)
{
    MPos.x = cursorX;
    MPos.y = cursorY;
    const ScreenPoint centre = MouseLookCentre();
    const float turn = Scaled(cursorX, centre.x, MOUSE_LOOK_PIXELS_PER_STEP);
    const float tilt = Scaled(centre.y, cursorY, MOUSE_LOOK_PIXELS_PER_STEP);
    XRot += turn;
    YRot = ClampPitch(YRot - tilt);
    XRot2 += turn;
    YRot2 = ClampPitch(YRot2 - tilt);
}

} // namespace Tarvik
