// Recording failure reasons, and the library's one rule for memory whose size comes from a
// file or a caller: bound it first where a limit is known, and always allocate it through
// TryAllocating, so that running out of memory is an ordinary, reported failure and never an
// exception escaping the C-style interface. Free of platform headers.
#pragma once

#include "tarvik/tvk_failure.h"

#include <cstddef>
#include <new>
#include <stdexcept>

namespace Tarvik {

// Longest reason kept, terminator included; longer texts are cut.
constexpr std::size_t FAILURE_TEXT_CAPACITY = 256;

// Formats a reason as printf does, keeps it as the last failure, passes it to the hook and
// returns false, so a refusing function can end with `return ReportFailure(...)`. Never
// allocates and never throws.
bool ReportFailure(const char* format, ...);

// Runs `allocate` (which resizes or creates what needs `bytes` bytes). When it runs out of
// memory, reports "<purpose>: cannot allocate <bytes> bytes" and returns false; whatever
// `allocate` had changed is left as its container's exception guarantee leaves it.
template <typename Allocate>
bool TryAllocating(const char* purpose, std::size_t bytes, Allocate&& allocate) noexcept
{
    try {
        allocate();
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return ReportFailure("%s: cannot allocate %llu bytes", purpose,
                         static_cast<unsigned long long>(bytes));
}

} // namespace Tarvik
