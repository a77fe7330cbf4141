// The one library window of a test program, created on first use and shared by its tests.
#pragma once

#include "support/gl_readback.h" // ReadBackBuffer, for the files that include only this one
#include "tarvik/tarvik.h"

namespace TestSupport {

inline constexpr char TEST_WINDOW_TITLE[] = "Tarvik test window";

// Creates the 800 x 600 windowed library window with its context current (once per process).
void EnsureTestWindow();

// Dispatches every waiting message of this thread (quit messages are dropped).
void PumpMessages();

} // namespace TestSupport
