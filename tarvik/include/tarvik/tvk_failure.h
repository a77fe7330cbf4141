/// \file
/// \brief Why the last call failed: the last failure reason and the failure hook.
///
/// The library stays silent by default: a function that refuses its input or cannot finish
/// returns its documented failure value (false, a null handle, an unchanged output) and records
/// a short English reason here. A program may read the reason afterwards with GetLastFailure()
/// or set a hook with SetFailureHook() that receives every reason as it happens, like GLFW's
/// error callback. Typical use: ClearLastFailure() before a call, GetLastFailure() after it.
/// Included by tarvik.h; free of platform headers, so it can be included alone.
#pragma once

#include "tarvik/tvk_export.h"

namespace Tarvik {

/// A function that receives each failure reason as it is recorded. `Reason` is a zero-terminated
/// English text, valid only during the call; copy it to keep it. Set it with SetFailureHook().
using TVKFailureHook = void (*)(const char* Reason);

/// The reason for the most recent failure, for example
/// "terrain.bmp: pixel data ends at byte 822, 768000 needed", or an empty string when nothing
/// has failed since the start or since ClearLastFailure(). Successful calls do not clear it.
/// \return the reason, never null. The text belongs to the library and stays valid until the
///         next failure or ClearLastFailure(); copy it to keep it.
TARVIK_API const char* GetLastFailure();

/// Forgets the last failure reason: GetLastFailure returns an empty string until the next one.
TARVIK_API void ClearLastFailure();

/// Sets the hook that receives every failure reason as it is recorded (including the text of a
/// fatal start-up failure, just before its message box); nullptr removes it. Returns the hook
/// set before. The hook runs on the thread that failed and must not throw.
/// \param Hook the new hook, or nullptr for none.
/// \return the previous hook (nullptr at start).
TARVIK_API TVKFailureHook SetFailureHook(TVKFailureHook Hook);

} // namespace Tarvik
