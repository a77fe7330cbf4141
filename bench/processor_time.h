// Processor time as the platform counts it, for benchmarks that print it beside wall time.
#pragma once

#include "tarvik/tarvik.h"

#include <cstdint>

namespace Bench {

// A kernel + user pair of 100 ns counts in milliseconds.
inline double Milliseconds(const FILETIME& Kernel, const FILETIME& User)
{
    const auto ticks = [](const FILETIME& T) {
        return double((std::uint64_t(T.dwHighDateTime) << 32) | T.dwLowDateTime);
    };
    return (ticks(Kernel) + ticks(User)) / 1e4;
}

// Processor time the whole process has used (every thread, the driver's included), in ms; 0
// when the platform cannot tell.
inline double ProcessMs()
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    return Milliseconds(kernel, user);
}

// Processor time the calling thread has used, in ms; 0 when the platform cannot tell.
inline double ThreadMs()
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    return Milliseconds(kernel, user);
}

} // namespace Bench
