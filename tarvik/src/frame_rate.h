// Frame timing and frame-rate arithmetic, and the rate tick's figure and title text. Nothing here
// calls the platform: the window procedure sets the title this computes.
#pragma once

#include <cstdint>
#include <string>

namespace Tarvik {

struct FrameClock {
    std::int32_t ElapsedTime;   // smoothed milliseconds since the loop began
    std::int32_t GetFramesRate; // first reading less the previous smoothed time
};

// One frame's timing update from two tick readings. Differences are taken modulo 2^32 so that a
// wrap of the millisecond counter still gives the right elapsed time.
FrameClock NextFrameClock(std::int32_t elapsedTime, std::uint32_t programStart,
                          std::uint32_t firstTick, std::uint32_t secondTick);

struct RateFigure {
    bool computed;          // false when the counting interval is not positive
    std::int32_t shown;     // the figure for the title (at least 1)
    std::int32_t forceFPS;  // ForceFPS after the steering step
};

// The rate tick's arithmetic: frames scaled by forceFPS per second of the counting interval,
// rounded to nearest (ties to even), steered towards addForceFPS when that is above 1.
RateFigure ComputeRateFigure(std::int32_t frames, std::int32_t forceFPS,
                             std::int32_t addForceFPS, std::int32_t intervalMs);

// The window title for a rate figure: the application's title (none when null) followed by
// " - FPS [", the figure and "]". False, with the reason reported, when the text cannot be made.
bool BuildRateTitle(const char* appTitle, std::int32_t figure, std::string& title);

// The rate tick, run by the window procedure on each FPS_TIMER message while ViewFPS is on: turns
// the frames counted since the last tick into the figure, keeps it in FPSCountStr, steers ForceFPS
// and starts a new count. True with the new window title in `title`; false when there is no
// figure (a counting interval that is not positive) or its title cannot be made.
bool RunRateTick(std::string& title);

// Told by the window procedure, from its size messages, when the window is minimised (true) and
// shown again (false): a loop with a frame limit draws nothing while it is minimised. Defined
// with the loop.
void NoteWindowMinimised(bool minimised);

} // namespace Tarvik
