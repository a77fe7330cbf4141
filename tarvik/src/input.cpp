// Input state: the key table, mouse positions and buttons, the camera angles and distance the
// mouse drives, mouse look's cursor anchor and the fly camera's drag. Only the functions here
// change it, apart from MouseFree and MSpeed, which the application and the camera set.
#include "input.h"

#include "input_events.h"
#include "tarvik/tarvik.h"

#include <algorithm>
#include <limits>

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
// Far beyond any real drag: keeps the sums of pixels bounded.
constexpr std::int64_t DRAG_PIXELS_HELD = std::int64_t(1) << 40;

struct LookState {
    bool anchored = false;         // `anchor` holds where the cursor was last seen or put
    ScreenPoint anchor{0, 0};
    bool recentredThisFrame = false;
};

struct DragState {
    std::int32_t lastX = 0, lastY = 0; // where the right drag last was
    DragPixels gathered{0, 0};         // since the current frame began
    DragPixels latched{0, 0};          // for the current frame, until taken
};

LookState Look;
DragState Drag;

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

void AddDrag(std::int32_t x, std::int32_t y)
{
    auto add = [](std::int64_t sum, std::int32_t to, std::int32_t from) {
        return std::clamp(sum + (std::int64_t(to) - from), -DRAG_PIXELS_HELD, DRAG_PIXELS_HELD);
    };
    Drag.gathered.x = add(Drag.gathered.x, x, Drag.lastX);
    Drag.gathered.y = add(Drag.gathered.y, y, Drag.lastY);
    Drag.lastX = x;
    Drag.lastY = y;
}

} // namespace

void InputKeyDown(std::uint64_t key, bool repeat)
{
    SetKeyEntry(key, true);
    InputKeyPressEvent(key, repeat);
}

void InputKeyUp(std::uint64_t key)
{
    SetKeyEntry(key, false);
    InputKeyReleaseEvent(key);
    MouseFree = false;
    Look.anchored = false;
}

void ForgetPointerHistory()
{
    Look = LookState{};
    Drag = DragState{};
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

void InputRightButtonDown(std::int32_t x, std::int32_t y)
{
    RightMouseDown = RightMouseDown2 = true;
    ZCoord = y;
    Drag.lastX = x;
    Drag.lastY = y;
}

void InputRightButtonUp() { RightMouseDown = RightMouseDown2 = false; }

void InputMouseMove(std::int32_t x, std::int32_t y)
{
    SetOMX = x;
    SetOMY = y;
    if (LeftMouseDown) TurnByLeftDrag(x, y);
    if (RightMouseDown) AddDrag(x, y);
    if (RightMouseDown && !MouseFree) MoveByRightDrag(y);
    if (!MouseFree) Look.anchored = false;
}

ScreenPoint MouseLookCentre(bool fullScreen, std::int32_t width, std::int32_t height,
                            ScreenPoint clientOrigin)
{
    if (fullScreen) return {width / 2, height / 2};
    // In 64 bits, then held to the screen's 32-bit range.
    auto add = [](std::int32_t origin, std::int32_t half) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(
            std::int64_t(origin) + half, std::numeric_limits<std::int32_t>::min(),
            std::numeric_limits<std::int32_t>::max()));
    };
    return {add(clientOrigin.x, width / 2), add(clientOrigin.y, height / 2)};
}

void InputMouseLook(std::int32_t cursorX, std::int32_t cursorY, ScreenPoint centre)
{
    MPos.x = cursorX;
    MPos.y = cursorY;
    const ScreenPoint from = Look.anchored ? Look.anchor : centre;
    const float turn = Scaled(cursorX, from.x, MOUSE_LOOK_PIXELS_PER_STEP);
    const float tilt = Scaled(from.y, cursorY, MOUSE_LOOK_PIXELS_PER_STEP);
    XRot += turn;
    YRot = ClampPitch(YRot - tilt);
    XRot2 += turn;
    YRot2 = ClampPitch(YRot2 - tilt);
    Look.anchor = {cursorX, cursorY};
    Look.anchored = true;
}

bool MouseLookWantsRecentre(ScreenPoint cursor, ScreenPoint centre)
{
    return cursor != centre && !Look.recentredThisFrame;
}

void InputMouseLookRecentred(ScreenPoint landed)
{
    Look.anchor = landed;
    Look.anchored = true;
    Look.recentredThisFrame = true;
}

void InputFrameBegin()
{
    LatchInputEvents();
    Drag.latched = Drag.gathered;
    Drag.gathered = {0, 0};
    Look.recentredThisFrame = false;
}

DragPixels TakeFrameDrag()
{
    const DragPixels taken = Drag.latched;
    Drag.latched = {0, 0};
    return taken;
}

} // namespace Tarvik
