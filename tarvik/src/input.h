// The input state's changes, one function per decoded event. The window procedure turns each
// message into plain numbers and calls these; they call nothing of the platform, so the drag and
// mouse-look arithmetic can be tested without a window or messages.
#pragma once

#include <cstdint>

namespace Tarvik {

// A key went down or up, by virtual-key code; codes outside the key table change no entry.
// Every key release ends mouse-look mode, whatever the key.
void InputKeyDown(std::uint64_t key);
void InputKeyUp(std::uint64_t key);

// The left button went down at client position (x, y), anchoring a drag there; or it went up,
// which puts the anchor and the press position back to 0.
void InputLeftButtonDown(std::int32_t x, std::int32_t y);
void InputLeftButtonUp();

// The right button went down at client height y, anchoring a distance drag there; or it went up.
void InputRightButtonDown(std::int32_t y);
void InputRightButtonUp();

// The mouse moved to client position (x, y): a held left button turns the camera by half a degree
// per pixel times MSpeed; a held right button (outside mouse-look mode) changes its distance by a
// tenth of a unit per pixel times MSpeed.
void InputMouseMove(std::int32_t x, std::int32_t y);

// The screen point mouse look pulls the cursor back to: half the window's width and height.
struct ScreenPoint {
    std::int32_t x, y;
};
ScreenPoint MouseLookCentre();

// Mouse look, with the cursor read at screen position (x, y) before it was pulled back to
// MouseLookCentre(): the offset turns the camera by a hundredth of a degree per pixel times
// MSpeed, the vertical angle held to [-60, 60] degrees.
void InputMouseLook(std::int32_t cursorX, std::int32_t cursorY);

} // namespace Tarvik
