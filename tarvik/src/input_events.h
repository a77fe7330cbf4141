// Input as events: key presses and releases and wheel steps latched when each frame begins, and
// the queues of mouse clicks and typed characters. The window procedure decodes each message
// into plain numbers and calls these; nothing here calls the platform, so the latching, the
// queues and the surrogate pairing can be tested without a window.
#pragma once

#include <cstdint>

namespace Tarvik {

// A key went down (`repeat`: an auto-repeat of a held key, which is no press) or up, by
// virtual-key code; codes of 256 and more are not events.
void InputKeyPressEvent(std::uint64_t key, bool repeat);
void InputKeyReleaseEvent(std::uint64_t key);

// A button went down at client position (x, y): 0 left, 1 right, 2 middle.
void InputMouseClick(std::int32_t button, std::int32_t x, std::int32_t y);

// One UTF-16 unit of WM_CHAR: a high surrogate waits for its low one; a surrogate without its
// partner is queued as U+FFFD.
void InputCharUnit(std::uint32_t unit);
// A whole code point (WM_UNICHAR); a surrogate or a value past U+10FFFF is queued as U+FFFD.
void InputCodePoint(std::uint32_t codePoint);

// The wheel turned by `units` (120 a notch, forward positive).
void InputWheel(std::int32_t units);

// A frame begins: the presses, releases and whole wheel steps gathered since the previous one
// become what KeyPressed, KeyReleased and MouseWheelSteps answer during this frame.
void LatchInputEvents();

// Drops every event, latched or waiting (for tests and a fresh start).
void ClearInputEvents();

} // namespace Tarvik
