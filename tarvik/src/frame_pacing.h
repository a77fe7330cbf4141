// The arithmetic of the limited frame loop, on ticks of the high-resolution counter: which limits
// are accepted, when the next frame is due, how long to wait for it, and ticks as seconds.
// Nothing here calls the platform; the loop reads the counter and waits.
#pragma once

#include <cstdint>

namespace Tarvik {

// Highest frame limit accepted; 0 means no limit (the busy loop).
constexpr std::int32_t FRAME_LIMIT_MAX = 1000;

// A frame counts as due this many microseconds before its time. Timers wake late rather than
// early (about 0.2 to 1 ms under Wine), so the wait aims a little early and the frame is drawn
// on waking instead of waiting again or spinning; the rhythm itself stays exact.
constexpr std::int64_t FRAME_EARLY_MICROSECONDS = 500;

// True for 0 (no limit) and for 1 to FRAME_LIMIT_MAX frames a second.
bool FrameLimitAccepted(std::int32_t framesPerSecond);

// The rhythm of a limited loop: frame `frames` after `origin` is due at origin + frames periods,
// computed from the counter frequency without rounding drift.
struct FrameSchedule {
    bool started = false;    // false until the first frame of a rhythm has been drawn
    std::int64_t origin = 0; // counter reading at the start of the rhythm's first frame
    std::int64_t frames = 0; // frames drawn since the origin
};

// The counter reading at which the schedule's next frame is due; `now` when not started.
std::int64_t FrameDue(const FrameSchedule& schedule, std::int64_t now, std::int64_t frequency,
                      std::int32_t framesPerSecond);

// True when a frame may start at `now`: the schedule has not started, or its next frame is due
// within FRAME_EARLY_MICROSECONDS.
bool FrameIsDue(const FrameSchedule& schedule, std::int64_t now, std::int64_t frequency,
                std::int32_t framesPerSecond);

// The schedule after a frame that started at `start`. A frame started a whole period or more
// late starts the rhythm again from `start`, so a loop that fell behind (a slow frame, a
// minimised window) goes on at the limit instead of drawing a burst to catch up.
FrameSchedule AfterFrame(FrameSchedule schedule, std::int64_t start, std::int64_t frequency,
                         std::int32_t framesPerSecond);

// How long to wait at `now` for the next frame, in the waitable timer's 100 ns units, rounded
// up: until FRAME_EARLY_MICROSECONDS before it is due; 0 when it may start now.
std::int64_t FrameWaitHundredNs(const FrameSchedule& schedule, std::int64_t now,
                                std::int64_t frequency, std::int32_t framesPerSecond);

// Counter ticks as seconds; 0 for a frequency that is not positive.
double CounterSeconds(std::int64_t ticks, std::int64_t frequency);

} // namespace Tarvik
