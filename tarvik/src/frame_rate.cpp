// Frame-rate state, and the once-a-tick rate figure and the title text that shows it.
#include "frame_rate.h"

#include "failure_report.h"
#include "tarvik/tarvik.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace Tarvik {

std::int32_t FPSCount = 0;
std::string FPSCountStr;
std::int32_t ElapsedTime = 0;
std::int32_t GetFramesRate = 0;
// The scale factor for the rate figure, moved one step per tick by RunRateTick's steering.
std::int32_t ForceFPS = 1;
std::int32_t AddForceFPS = 0;
// The counting interval in milliseconds; a value that is not positive stops the figure from being
// computed.
std::int32_t AddIntervalFPS = FPS_INTERVAL;
bool ViewFPS = false;

namespace {

std::int32_t ClampToInt32(std::int64_t value)
{
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    // Clamping in 64 bits first turns overflow into saturation at the int32 limits.
    return static_cast<std::int32_t>(std::clamp(value, lo, hi));
}

// The decimal digits of a 32-bit value, made without allocating.
class DecimalText {
public:
    explicit DecimalText(std::int32_t value)
        : length_(std::size_t(std::to_chars(digits_, digits_ + sizeof digits_, value).ptr - digits_))
    {
    }
    std::string_view View() const { return {digits_, length_}; }

private:
    char digits_[12] = {}; // "-2147483648" is the longest
    std::size_t length_;
};

} // namespace

FrameClock NextFrameClock(std::int32_t elapsedTime, std::uint32_t programStart,
                          std::uint32_t firstTick, std::uint32_t secondTick)
{
    // Unsigned subtraction wraps: a programStart of 4294967000 and a tick of 200 give 496 ms.
    // Widening after the cast keeps the value non-negative.
    const std::int64_t sinceStart1 = static_cast<std::uint32_t>(firstTick - programStart);
    const std::int64_t sinceStart2 = static_cast<std::uint32_t>(secondTick - programStart);
    FrameClock clock;
    clock.GetFramesRate = ClampToInt32(sinceStart1 - elapsedTime);
    // The sum is taken in 64 bits, so it cannot overflow: an elapsed time of 1000 and a reading of
    // 1020 smooth to 1010.
    clock.ElapsedTime = ClampToInt32((elapsedTime + sinceStart2) / 2);
    return clock;
}

RateFigure ComputeRateFigure(std::int32_t frames, std::int32_t forceFPS,
                             std::int32_t addForceFPS, std::int32_t intervalMs)
{
    // When no figure is computed, the raw frame count is returned and ForceFPS is left unchanged.
    RateFigure figure{false, frames, forceFPS};
    if (intervalMs <= 0) return figure;
    figure.computed = true;
    // The product is formed in 64 bits and clamped, so a very large count saturates instead of
    // wrapping.
    const std::int32_t product =
        ClampToInt32(std::int64_t{forceFPS} * FPS_ONE_SECOND * std::int64_t{frames});
    // nearbyint uses the current rounding mode, to nearest with ties to even.
    figure.shown = static_cast<std::int32_t>(std::nearbyint(double(product) / intervalMs));
    // Steering moves forceFPS one step towards the target and leaves it alone at equality; a
    // target of 1 or less turns steering off.
    if (addForceFPS > 1) {
        if (figure.shown < addForceFPS) ++figure.forceFPS;
        if (figure.shown > addForceFPS) --figure.forceFPS;
    }
    // The floor of 1 is applied after steering, so a figure of 0 still steers as 0 but shows as 1.
    figure.shown = std::max(figure.shown, 1);
    return figure;
}

bool BuildRateTitle(const char* appTitle, std::int32_t figure, std::string& title)
{
    static constexpr std::string_view OPENING = " - FPS [";
    static constexpr std::string_view CLOSING = "]";
    // A null application title is treated as no text.
    const std::string_view name = appTitle ? appTitle : "";
    const DecimalText number(figure);
    const std::size_t length = name.size() + OPENING.size() + number.View().size() + CLOSING.size();
    // Reserving the exact length first keeps assign and append from reallocating; on an allocation
    // failure the reason is reported and false is returned.
    return TryAllocating("window title", length + 1, [&] {
        title.reserve(length);
        title.assign(name).append(OPENING).append(number.View()).append(CLOSING);
    });
}

bool RunRateTick(std::string& title)
{
    const RateFigure figure = ComputeRateFigure(FPSCount, ForceFPS, AddForceFPS, AddIntervalFPS);
    // The count restarts even when no figure is computed, so each tick counts only its own frames.
    FPSCount = 0;
    if (!figure.computed) return false; // no usable interval: keep the title as it is
    ForceFPS = figure.forceFPS;
    const DecimalText number(figure.shown);
    // A failure here is reported, but the title is still built; FPSCountStr keeps its old text.
    TryAllocating("frame-rate text", number.View().size() + 1,
                  [&] { FPSCountStr.assign(number.View()); });
    return BuildRateTitle(SetTitleName, figure.shown, title);
}

} // namespace Tarvik
