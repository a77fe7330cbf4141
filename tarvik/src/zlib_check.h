// A checking pass over a zlib stream: inflates it through a 32 KiB window, without keeping
// what it inflates, to learn whether it is whole and correct (its blocks, its Adler-32) and how
// many bytes it inflates to, reading the compressed bytes a piece at a time and stopping as
// soon as the output passes a limit. Memory stays small whatever the stream holds. Free of
// platform headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tarvik {

// Where the compressed bytes come from, a piece at a time.
class ZlibInput {
public:
    virtual ~ZlibInput() = default;
    // Copies up to `capacity` bytes to `to`; the count copied, 0 when there are no more.
    virtual std::size_t Next(std::uint8_t* to, std::size_t capacity) = 0;
};

enum class ZlibOutcome {
    Whole,       // a correct stream, its checksum matching
    Corrupt,     // a malformed header or block; What says which
    TooLong,     // it inflates to more than the limit (stopped there)
    Truncated,   // the input ends before the stream does
    BadChecksum, // the stream is whole but its Adler-32 does not match what it inflates to
    NoMemory,    // the check's own buffers (about 100 KiB) cannot be had
};

struct ZlibCheck {
    ZlibOutcome Outcome = ZlibOutcome::Corrupt;
    std::uint64_t Inflated = 0; // bytes inflated, up to where it stopped
    const char* What = "";      // a short English description of a failure (a literal)
};

// Inflates the stream from `input`, keeping at most `limit` bytes of output count.
ZlibCheck CheckZlibStream(ZlibInput& input, std::uint64_t limit);

// The Adler-32 of `length` bytes, continuing from `adler` (1 to start).
std::uint32_t Adler32(const std::uint8_t* bytes, std::size_t length, std::uint32_t adler = 1);

} // namespace Tarvik
