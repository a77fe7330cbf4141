// Input events: per-frame latches of key presses, releases and wheel steps, and the click and
// character queues; see input_events.h.
#include "input_events.h"

#include "tarvik/tarvik.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

namespace Tarvik {

namespace {

constexpr std::size_t KEY_EVENT_CODES = 256; // KeyPressed takes one byte
constexpr std::uint32_t REPLACEMENT_CHARACTER = 0xFFFD;
constexpr std::uint32_t LAST_CODE_POINT = 0x10FFFF;
// Far beyond any real wheel: keeps the waiting units, and so the steps, well inside 32 bits.
constexpr std::int64_t WHEEL_UNITS_HELD = std::numeric_limits<std::int32_t>::max();

// A queue of fixed capacity that drops its oldest entry to make room.
template <typename Entry, std::size_t Capacity>
class DroppingQueue {
public:
    void Push(const Entry& entry)
    {
        if (count_ == Capacity) Pop();
        entries_[(first_ + count_) % Capacity] = entry;
        ++count_;
    }
    bool Take(Entry& entry)
    {
        if (count_ == 0) return false;
        entry = entries_[first_];
        Pop();
        return true;
    }
    void Clear() { first_ = count_ = 0; }

private:
    void Pop()
    {
        first_ = (first_ + 1) % Capacity;
        --count_;
    }
    std::array<Entry, Capacity> entries_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

struct KeyEdges {
    std::array<bool, KEY_EVENT_CODES> pressed{};
    std::array<bool, KEY_EVENT_CODES> released{};
};

struct EventState {
    KeyEdges gathered;            // since the current frame began
    KeyEdges latched;             // what the current frame reads
    std::int64_t wheelUnits = 0;  // not yet a whole step
    std::int32_t wheelSteps = 0;  // what the current frame reads
    std::uint32_t highSurrogate = 0; // waiting for its low surrogate; 0 when none
    DroppingQueue<TMouseClick, MOUSE_CLICK_QUEUE_SIZE> clicks;
    DroppingQueue<std::uint32_t, CHAR_QUEUE_SIZE> chars;
};

EventState Events;

bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// A high surrogate left without its partner counts as a character of its own.
void FlushLoneSurrogate()
{
    if (Events.highSurrogate == 0) return;
    Events.chars.Push(REPLACEMENT_CHARACTER);
    Events.highSurrogate = 0;
}

} // namespace

void InputKeyPressEvent(std::uint64_t key, bool repeat)
{
    if (key < KEY_EVENT_CODES && !repeat) Events.gathered.pressed[key] = true;
}

void InputKeyReleaseEvent(std::uint64_t key)
{
    if (key < KEY_EVENT_CODES) Events.gathered.released[key] = true;
}

void InputMouseClick(std::int32_t button, std::int32_t x, std::int32_t y)
{
    Events.clicks.Push(TMouseClick{button, x, y});
}

void InputCharUnit(std::uint32_t unit)
{
    if (IsLowSurrogate(unit) && Events.highSurrogate != 0) {
        const std::uint32_t high = Events.highSurrogate;
        Events.highSurrogate = 0;
        Events.chars.Push(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
        return;
    }
    FlushLoneSurrogate();
    if (IsHighSurrogate(unit)) {
        Events.highSurrogate = unit;
        return;
    }
    Events.chars.Push(IsLowSurrogate(unit) || unit > 0xFFFF ? REPLACEMENT_CHARACTER : unit);
}

void InputCodePoint(std::uint32_t codePoint)
{
    FlushLoneSurrogate();
    const bool valid = codePoint <= LAST_CODE_POINT && !IsHighSurrogate(codePoint) &&
                       !IsLowSurrogate(codePoint);
    Events.chars.Push(valid ? codePoint : REPLACEMENT_CHARACTER);
}

void InputWheel(std::int32_t units)
{
    Events.wheelUnits = std::clamp(Events.wheelUnits + units, -WHEEL_UNITS_HELD, WHEEL_UNITS_HELD);
}

void LatchInputEvents()
{
    Events.latched = Events.gathered;
    Events.gathered = KeyEdges{};
    // Whole steps only, rounded toward zero; the rest waits for the next frame.
    const std::int64_t steps = Events.wheelUnits / WHEEL_UNITS_PER_STEP;
    Events.wheelUnits -= steps * WHEEL_UNITS_PER_STEP;
    Events.wheelSteps = static_cast<std::int32_t>(steps);
}

void ClearInputEvents()
{
    Events.gathered = Events.latched = KeyEdges{};
    Events.wheelUnits = 0;
    Events.wheelSteps = 0;
    Events.highSurrogate = 0;
    Events.clicks.Clear();
    Events.chars.Clear();
}

bool KeyPressed(std::uint8_t Key) { return Events.latched.pressed[Key]; }

bool KeyReleased(std::uint8_t Key) { return Events.latched.released[Key]; }

bool NextMouseClick(TMouseClick& Click) { return Events.clicks.Take(Click); }

bool NextChar(std::uint32_t& Char) { return Events.chars.Take(Char); }

std::int32_t MouseWheelSteps() { return Events.wheelSteps; }

} // namespace Tarvik
