// The limited frame loop's arithmetic on counter ticks; see frame_pacing.h.
#include "frame_pacing.h"

namespace Tarvik {

namespace {

constexpr std::int64_t MICROSECONDS_PER_SECOND = 1000000;
constexpr std::int64_t HUNDRED_NS_PER_SECOND = 10000000;

// value × numerator / denominator for a non-negative value, rounded down or up, without forming
// the full product: the quotient and the remainder are scaled apart, so that large counter
// readings cannot overflow.
std::int64_t ScaleTicks(std::int64_t value, std::int64_t numerator, std::int64_t denominator)
{
    // With 7, 10 and 3: 7/3·10 = 20 and 7%3·10/3 = 3, giving 23 = ⌊70/3⌋. Only remainder·numerator
    // must fit in 64 bits.
    return value / denominator * numerator + value % denominator * numerator / denominator;
}

std::int64_t ScaleTicksUp(std::int64_t value, std::int64_t numerator, std::int64_t denominator)
{
    // With 7, 10 and 3: 20 + (10 + 2)/3 = 24 = ⌈70/3⌉.
    return value / denominator * numerator +
           (value % denominator * numerator + denominator - 1) / denominator;
}

std::int64_t EarlyTicks(std::int64_t frequency)
{
    // At 10,000,000 ticks a second the margin is 5,000 ticks.
    return ScaleTicks(frequency, FRAME_EARLY_MICROSECONDS, MICROSECONDS_PER_SECOND);
}

bool Paced(std::int64_t frequency, std::int32_t framesPerSecond)
{
    // When unpaced, FrameDue returns now and the wait is 0, so frames run freely.
    return frequency > 0 && framesPerSecond > 0;
}

} // namespace

bool FrameLimitAccepted(std::int32_t framesPerSecond)
{
    return framesPerSecond >= 0 && framesPerSecond <= FRAME_LIMIT_MAX;
}

std::int64_t FrameDue(const FrameSchedule& schedule, std::int64_t now, std::int64_t frequency,
                      std::int32_t framesPerSecond)
{
    if (!schedule.started || !Paced(frequency, framesPerSecond)) return now;
    // Each due time is computed from the origin rather than by summing rounded periods, so no
    // error builds up: frame 3 at 60 fps and 10,000,000 ticks a second is due at origin + 500,000.
    return schedule.origin + ScaleTicks(schedule.frames, frequency, framesPerSecond);
}

bool FrameIsDue(const FrameSchedule& schedule, std::int64_t now, std::int64_t frequency,
                std::int32_t framesPerSecond)
{
    // Defined through the wait, so the early margin applies here too.
    return FrameWaitHundredNs(schedule, now, frequency, framesPerSecond) == 0;
}

FrameSchedule AfterFrame(FrameSchedule schedule, std::int64_t start, std::int64_t frequency,
                         std::int32_t framesPerSecond)
{
    // frames is 1 because the frame at start is the new rhythm's first, so the next one is due one
    // period later.
    const FrameSchedule restarted{true, start, 1};
    if (!schedule.started) return restarted;
    ++schedule.frames;
    // At a period of 10 ticks with {origin 0, frames 1}: a frame starting at 25 gives a next due
    // of 20 ≤ 25, so the rhythm restarts at {25, 1}; a frame starting at 12 gives 20 > 12, so the
    // rhythm is kept.
    if (FrameDue(schedule, start, frequency, framesPerSecond) <= start) return restarted;
    return schedule;
}

std::int64_t FrameWaitHundredNs(const FrameSchedule& schedule, std::int64_t now,
                                std::int64_t frequency, std::int32_t framesPerSecond)
{
    if (!Paced(frequency, framesPerSecond)) return 0;
    const std::int64_t wake =
        FrameDue(schedule, now, frequency, framesPerSecond) - EarlyTicks(frequency);
    if (wake <= now) return 0;
    // Rounding up means the timer never fires before the wake time: 1 tick at frequency 3 gives
    // ⌈10^7/3⌉ = 3,333,334.
    return ScaleTicksUp(wake - now, HUNDRED_NS_PER_SECOND, frequency);
}

double CounterSeconds(std::int64_t ticks, std::int64_t frequency)
{
    // Negative ticks give negative seconds.
    return frequency > 0 ? double(ticks) / double(frequency) : 0.0;
}

} // namespace Tarvik
