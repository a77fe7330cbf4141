// The input state's changes, one function per decoded event. The window procedure turns each
// message into plain numbers and calls these; they call nothing of the platform, so the drag and
// mouse-look arithmetic can be tested without a window or messages.
#pragma once

#include <cstdint>

namespace Tarvik {

// A key went down or up, by virtual-key code; codes outside the key table change no entry.
// `repeat` marks an auto-repeat of a held key (no new press event). Every key release ends
// mouse-look mode, whatever the key.
void InputKeyDown(std::uint64_t key, bool repeat = false);
void InputKeyUp(std::uint64_t key);

// The left button went down at client position (x, y), anchoring a drag there; or it went up,
// which puts the anchor and the press position back to 0.
void InputLeftButtonDown(std::int32_t x, std::int32_t y);
void InputLeftButtonUp();

// The right button went down at client position (x, y), anchoring a distance drag at height y
// and the fly camera's turning drag at (x, y); or it went up.
void InputRightButtonDown(std::int32_t x, std::int32_t y);
void InputRightButtonUp();

// The mouse moved to client position (x, y): a held left button turns the camera by half a degree
// per pixel times MSpeed; a held right button (outside mouse-look mode) changes its distance by a
// tenth of a unit per pixel times MSpeed, and adds the move to the fly camera's drag. Outside
// mouse-look mode it also forgets where mouse look last saw the cursor.
void InputMouseMove(std::int32_t x, std::int32_t y);

struct ScreenPoint {
    std::int32_t x, y;
};
inline bool operator==(ScreenPoint a, ScreenPoint b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(ScreenPoint a, ScreenPoint b) { return !(a == b); }

// The screen point mouse look pulls the cursor back to: in full screen half the window's
// `width` and `height`; in a window the centre of its client area, whose top-left corner is at
// screen point `clientOrigin` and whose size is `width` × `height`.
ScreenPoint MouseLookCentre(bool fullScreen, std::int32_t width, std::int32_t height,
                            ScreenPoint clientOrigin);

// Mouse look, with the cursor read at a screen position: its move from where mouse look last
// saw or put it (from `centre` when mouse look has just begun) turns the camera by a hundredth of
// a degree per pixel times MSpeed, the vertical angle held to [-60, 60] degrees.
void InputMouseLook(std::int32_t cursorX, std::int32_t cursorY, ScreenPoint centre);

// Whether to pull a cursor seen at `cursor` back to `centre`: not when it is there already, and
// at most once a frame, so that the moves that re-centring makes can never keep frames from
// being drawn.
bool MouseLookWantsRecentre(ScreenPoint cursor, ScreenPoint centre);

// The cursor was pulled back and is now at `landed` (where the platform put it, which may
// differ from the centre): the next look measures from there.
void InputMouseLookRecentred(ScreenPoint landed);

// A frame begins: latches the input events (input_events.h) and the fly camera's drag, and
// allows mouse look to re-centre the cursor again.
void InputFrameBegin();

// Pixels of right-button drag latched when the current frame began, right and down positive.
// The first call in a frame takes them; later calls give 0.
struct DragPixels {
    std::int64_t x, y;
};
DragPixels TakeFrameDrag();

// Forgets where mouse look and the right drag last saw the pointer and drops the drag gathered
// or latched so far.
void ForgetPointerHistory();

} // namespace Tarvik
