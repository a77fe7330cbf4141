// The limited frame loop's arithmetic on counter ticks; see frame_pacing.h.
#include "frame_pacing.h"

#include <algorithm>

namespace Tarvik {

namespace {

constexpr std::int64_t MICROSECONDS_PER_SECOND = 1000000;
constexpr std::int64_t HUNDRED_NS_PER_SECOND = 10000000;

// value × numerator / denominator for a non-negative value, rounded down or up, without forming
// the full product: the quotient and the remainder are scaled apart, so that large counter
// readings cannot overflow.
std::int64_t ScaleTicks(std::int64_t value, std::int64_t numerator, std::int64_t denominator)
{
    return value / denominator * numerator + value % denominator * numerator / denominator;
}

std::int64_t ScaleTicksUp(std::int64_t value, std::int64_t numerator, std::int64_t denominator)
{
    return value / denominator * numerator +
           (value % denominator * numerator + denominator - 1) / denominator;
}

std::int64_t EarlyTicks(std::int64_t frequency, std::int64_t earlyMicroseconds)
{
    return ScaleTicks(frequency, std::max<std::int64_t>(earlyMicroseconds, 0),
                      MICROSECONDS_PER_SECOND);
}

bool Paced(std::int64_t frequency, std::int32_t framesPerSecond)
{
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
    return schedule.origin + ScaleTicks(schedule.frames, frequency, framesPerSecond);
}

bool FrameIsDue(const FrameSchedule& schedule, std::int64_t now, std::int64_t frequency,
                std::int32_t framesPerSecond)
{
    return FrameWaitHundredNs(schedule, now, frequency, framesPerSecond) == 0;
}

FrameSchedule AfterFrame(FrameSchedule schedule, std::int64_t start, std::int64_t frequency,
                         std::int32_t framesPerSecond)
{
    const FrameSchedule restarted{true, start, 1};
    if (!schedule.started) return restarted;
    ++schedule.frames;
    if (FrameDue(schedule, start, frequency, framesPerSecond) <= start) return restarted;
    return schedule;
}

std::int64_t FrameWaitHundredNs(const FrameSchedule& schedule, std::int64_t now,
                                std::int64_t frequency, std::int32_t framesPerSecond,
                                std::int64_t earlyMicroseconds)
{
    if (!Paced(frequency, framesPerSecond)) return 0;
    const std::int64_t wake = FrameDue(schedule, now, frequency, framesPerSecond) -
                              EarlyTicks(frequency, earlyMicroseconds);
    if (wake <= now) return 0;
    return ScaleTicksUp(wake - now, HUNDRED_NS_PER_SECOND, frequency);
}

std::int64_t NextWakeMargin(std::int64_t marginMicroseconds, std::int64_t lateMicroseconds)
{
    const std::int64_t wanted =
        std::min(lateMicroseconds, WAKE_MARGIN_MAX_MICROSECONDS) + WAKE_MARGIN_SPARE_MICROSECONDS;
    const std::int64_t eased = marginMicroseconds - WAKE_MARGIN_EASE_MICROSECONDS;
    return std::clamp(std::max(wanted, eased), WAKE_MARGIN_MIN_MICROSECONDS,
                      WAKE_MARGIN_MAX_MICROSECONDS);
}

SplitWait SplitFrameWait(std::int64_t waitHundredNs, std::int64_t marginMicroseconds)
{
    if (waitHundredNs <= 0) return {0, 0};
    const std::int64_t margin = std::max<std::int64_t>(marginMicroseconds, 0) * 10;
    if (waitHundredNs > margin) return {waitHundredNs - margin, 0};
    return {0, std::min(waitHundredNs, BRIEF_SLEEP_MICROSECONDS * 10)};
}

bool BriefSleepsPrecise(std::int64_t taken, std::int64_t overslept)
{
    return taken < 32 || overslept * 2 <= taken;
}

double CounterSeconds(std::int64_t ticks, std::int64_t frequency)
{
    return frequency > 0 ? double(ticks) / double(frequency) : 0.0;
}

} // namespace Tarvik
