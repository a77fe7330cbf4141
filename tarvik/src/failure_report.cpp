// The last failure reason and the failure hook.
#include "failure_report.h"

#include <cstdarg>
#include <cstdio>

namespace Tarvik {

namespace {

// The buffer is static and fixed in size, so recording a reason never allocates, and every report
// overwrites the one before it.
char LastFailureText[FAILURE_TEXT_CAPACITY] = "";
TVKFailureHook FailureHook = nullptr;

} // namespace

bool ReportFailure(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts a longer reason to FAILURE_TEXT_CAPACITY - 1 characters and still ends it
    // with a terminator.
    std::vsnprintf(LastFailureText, sizeof LastFailureText, format, arguments);
    va_end(arguments);
    // The hook receives the shared buffer itself, so its text holds only until the next report or
    // clear.
    if (FailureHook) FailureHook(LastFailureText);
    return false;
}

const char* GetLastFailure() { return LastFailureText; }

// Writing only the terminator is enough for GetLastFailure to read as no failure.
void ClearLastFailure() { LastFailureText[0] = '\0'; }

TVKFailureHook SetFailureHook(TVKFailureHook Hook)
{
    const TVKFailureHook previous = FailureHook;
    FailureHook = Hook;
    return previous;
}

} // namespace Tarvik
