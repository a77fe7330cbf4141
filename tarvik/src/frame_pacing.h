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
// up: until `earlyMicroseconds` before it is due; 0 when it may start now. A loop that finishes
// its waits with precise brief sleeps needs no early start and gives 0.
std::int64_t FrameWaitHundredNs(const FrameSchedule& schedule, std::int64_t now,
                                std::int64_t frequency, std::int32_t framesPerSecond,
                                std::int64_t earlyMicroseconds = FRAME_EARLY_MICROSECONDS);

// A timer wakes the loop late by an amount that varies with the machine's load (under Wine on a
// busy machine, by a few milliseconds). So the loop aims its timer this margin before the wake
// time and waits out the rest in short precise sleeps, each ended early by nothing but a message
// check between them. The margin follows the lateness seen: it grows at once to the latest
// lateness plus a spare, and eases back a little on every prompt wake.
constexpr std::int64_t WAKE_MARGIN_START_MICROSECONDS = 1000;
constexpr std::int64_t WAKE_MARGIN_MIN_MICROSECONDS = 300;
constexpr std::int64_t WAKE_MARGIN_MAX_MICROSECONDS = 4000;
constexpr std::int64_t WAKE_MARGIN_SPARE_MICROSECONDS = 300;
constexpr std::int64_t WAKE_MARGIN_EASE_MICROSECONDS = 20;
// The longest precise sleep: messages that arrive meanwhile wait at most this long.
constexpr std::int64_t BRIEF_SLEEP_MICROSECONDS = 250;

// The margin after a timer wake that came `lateMicroseconds` after its aim (negative: early).
std::int64_t NextWakeMargin(std::int64_t marginMicroseconds, std::int64_t lateMicroseconds);

// A wait of `waitHundredNs` split into what the timer waits (up to the margin before its end)
// and, once within the margin, one brief sleep of at most BRIEF_SLEEP_MICROSECONDS; 100 ns units.
// Exactly one of the two is positive for a positive wait.
struct SplitWait {
    std::int64_t timerHundredNs;
    std::int64_t briefHundredNs;
};
SplitWait SplitFrameWait(std::int64_t waitHundredNs, std::int64_t marginMicroseconds);

// Brief sleeps are worth taking where they are precise: false once at least 32 have been taken
// and more than half of them overslept by a millisecond or more (a system whose sleeps keep to a
// coarse clock), and the loop then waits by its timer alone.
bool BriefSleepsPrecise(std::int64_t taken, std::int64_t overslept);

// Counter ticks as seconds; 0 for a frequency that is not positive.
double CounterSeconds(std::int64_t ticks, std::int64_t frequency);

} // namespace Tarvik
