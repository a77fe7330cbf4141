// The zlib checking pass. Deflate's codes are canonical Huffman codes: a 9-bit lookup table
// decodes the short ones at once and a walk over the code lengths the rest. Output is only
// counted, kept in the window that back-references read and summed into the Adler-32.
#include "zlib_check.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace Tarvik {

namespace {

constexpr int MAX_CODE_BITS = 15;
constexpr int FAST_BITS = 9;
constexpr std::size_t WINDOW = 32768;
constexpr std::size_t INPUT_PIECE = 64 * 1024;
constexpr std::uint32_t ADLER_MODULUS = 65521;
// Bytes that can be summed before the Adler-32 sums must be reduced to stay within 32 bits.
constexpr std::size_t ADLER_RUN = 5552;

// Lengths and distances: the base of each code and its extra bits.
constexpr std::uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                           15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t DISTANCE_BASE[30] = {1,    2,    3,    4,    5,    7,     9,     13,
                                             17,   25,   33,   49,   65,   97,    129,   193,
                                             257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                             4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t DISTANCE_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the lengths of its code-length code.
constexpr std::uint8_t LENGTH_ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A canonical Huffman code of up to 288 symbols.
struct HuffmanCode {
    std::uint16_t Count[MAX_CODE_BITS + 1] = {}; // codes of each length
    std::uint16_t Symbol[288] = {};              // symbols by code, shortest codes first
    std::uint16_t Fast[1 << FAST_BITS] = {};     // symbol << 4 | length, 0 for a longer code

    // False when the lengths over-subscribe the code. An incomplete code is kept: its unused
    // codes are refused when they are met.
    bool Build(const std::uint8_t* lengths, int symbols)
    {
        // Build fills every table from scratch, so the caller decides how many symbols count. Only
        // codes of up to FAST_BITS bits reach Fast; the walk in Decode reads longer ones from
        // Count and Symbol.
        std::memset(Count, 0, sizeof Count);
        std::memset(Fast, 0, sizeof Fast);
        // A symbol with length 0 has no code. Clearing Count[0] after the tally keeps those
        // symbols out of the subscription check below.
        for (int s = 0; s < symbols; ++s) ++Count[lengths[s]];
        Count[0] = 0;
        // left counts the codes still free at each length: it doubles with each extra bit and
        // loses the codes used at that length. Lengths 1, 1, 1 give 2 - 3 = -1 at the first step
        // and are refused. Lengths 1, 2 leave one 2-bit code free, which is accepted as an
        // incomplete code.
        int left = 1;
        for (int bits = 1; bits <= MAX_CODE_BITS; ++bits) {
            left = 2 * left - Count[bits];
            if (left < 0) return false;
        }
        std::uint16_t offset[MAX_CODE_BITS + 2] = {};
        // offset[bits] is where the codes of that length begin in Symbol. With two codes of length
        // 2 and three of length 3, the length-3 symbols start at index 2.
        for (int bits = 1; bits <= MAX_CODE_BITS; ++bits) offset[bits + 1] = std::uint16_t(offset[bits] + Count[bits]);
        for (int s = 0; s < symbols; ++s) {
            // Symbols of the same length land in ascending symbol order, which is the order of
            // their canonical codes.
            if (lengths[s] != 0) Symbol[offset[lengths[s]]++] = std::uint16_t(s);
        }
        // Codes are sent most significant bit first, into a stream read from its low bits.
        std::uint32_t code = 0;
        int index = 0;
        for (int bits = 1; bits <= FAST_BITS; ++bits) {
            for (int k = 0; k < Count[bits]; ++k, ++index, ++code) {
                std::uint32_t reversed = 0;
                // The code is bit-reversed, so 110 of length 3 becomes 011, matching the order in
                // which its bits sit in the stream buffer.
                for (int b = 0; b < bits; ++b) reversed |= ((code >> b) & 1u) << (bits - 1 - b);
                // The bits above a short code belong to whatever follows, so every index with
                // matching low bits gets the entry. Reversed 3 of length 3 fills 3, 11, 19 and so
                // on up to 507, which is 64 entries.
                for (std::uint32_t fill = reversed; fill < (1u << FAST_BITS); fill += 1u << bits) {
                    Fast[fill] = std::uint16_t(Symbol[index] << 4 | bits);
                }
            }
            // code has already advanced past every code of this length, so shifting it gives the
            // first code of the next length, as canonical codes require.
            code <<= 1;
        }
        return true;
    }
};

class Inflater {
public:
    Inflater(ZlibInput& input, std::uint64_t limit) : input_(input), limit_(limit) {}

    // Header, blocks and checksum are read in that order, and each step stops at the first failure
    // once it has recorded that failure. Outcome becomes Whole only when all three succeed, while
    // Inflated reports the bytes produced up to the stop either way.
    ZlibCheck Run()
    {
        if (ReadHeader() && ReadBlocks() && ReadChecksum()) result_.Outcome = ZlibOutcome::Whole;
        result_.Inflated = produced_;
        return result_;
    }

private:
    // Every failure returns through here and the callers pass false straight up, so the outcome
    // and text reported are those of the first failure.
    bool Fail(ZlibOutcome outcome, const char* what)
    {
        result_.Outcome = outcome;
        result_.What = what;
        return false;
    }
    bool Corrupt(const char* what) { return Fail(ZlibOutcome::Corrupt, what); }

    // Tops the bit buffer up with whole bytes while there are any.
    void Refill()
    {
        // Stopping at 56 keeps a whole byte within the 64-bit buffer: at count_ 56, one more byte
        // brings it to exactly 64.
        while (count_ <= 56) {
            if (at_ == length_) {
                // Once Next has returned 0 it is not asked again.
                if (ended_) return;
                length_ = input_.Next(piece_, sizeof piece_);
                at_ = 0;
                if (length_ == 0) {
                    ended_ = true;
                    return;
                }
            }
            // New bytes go above the bits already held, so the stream is read from its lowest bit
            // upwards.
            bits_ |= std::uint64_t(piece_[at_++]) << count_;
            count_ += 8;
        }
    }

    bool Take(int n, std::uint32_t& value)
    {
        // A request fails as Truncated only when a refill still cannot supply n bits. With n 0,
        // the mask below is 0 and value becomes 0 without consuming anything.
        if (count_ < n) Refill();
        if (count_ < n) return Fail(ZlibOutcome::Truncated, "ends early");
        value = std::uint32_t(bits_ & ((std::uint64_t(1) << n) - 1));
        bits_ >>= n;
        count_ -= n;
        return true;
    }

    bool Decode(const HuffmanCode& code, int& symbol)
    {
        // Refilling at fewer than 15 bits lets the longest code fit while input remains. Near the
        // end of input fewer bits may be held, hence the length checks below.
        if (count_ < MAX_CODE_BITS) Refill();
        const std::uint16_t fast = code.Fast[bits_ & ((1u << FAST_BITS) - 1)];
        // When a fast entry's length exceeds the bits held at the end of input, decoding falls
        // through to the walk, which reports the truncation.
        if (fast != 0 && (fast & 15) <= count_) {
            symbol = fast >> 4;
            bits_ >>= (fast & 15);
            count_ -= (fast & 15);
            return true;
        }
        // Longer codes: walk the lengths, one bit at a time.
        int first = 0, index = 0, value = 0;
        // first is the first code of the current length, index is where its symbols start in
        // Symbol, and value holds the bits read so far, first bit most significant.
        for (int bits = 1; bits <= MAX_CODE_BITS; ++bits) {
            if (bits > count_) return Fail(ZlibOutcome::Truncated, "ends early");
            value |= int((bits_ >> (bits - 1)) & 1u);
            const int count = code.Count[bits];
            if (value - first < count) {
                symbol = code.Symbol[index + value - first];
                bits_ >>= bits;
                count_ -= bits;
                return true;
            }
            index += count;
            first = (first + count) << 1;
            value <<= 1;
        }
        // Reached only after 15 bits match no code, which can happen only in an incomplete code.
        return Corrupt("a code that is not in its table");
    }

    bool Put(std::uint8_t byte)
    {
        // The limit is checked before storing, so exactly limit_ bytes can be produced and the
        // next one fails. A limit of 0 refuses the very first byte.
        if (produced_ == limit_) return Fail(ZlibOutcome::TooLong, "inflates past the limit");
        window_[produced_ & (WINDOW - 1)] = byte;
        ++produced_;
        adlerA_ += byte;
        adlerB_ += adlerA_;
        // The sums are reduced every ADLER_RUN bytes so that adlerB_ cannot wrap before the
        // modulus is taken.
        if (++sinceReduced_ == ADLER_RUN) ReduceAdler();
        return true;
    }

    void ReduceAdler()
    {
        adlerA_ %= ADLER_MODULUS;
        adlerB_ %= ADLER_MODULUS;
        sinceReduced_ = 0;
    }

    bool ReadHeader()
    {
        std::uint32_t cmf = 0, flg = 0;
        if (!Take(8, cmf) || !Take(8, flg)) return false;
        // A low nibble of 8 marks deflate. A high nibble above 7 would declare a window larger
        // than the 32 KiB kept here.
        if ((cmf & 15) != 8 || (cmf >> 4) > 7) return Corrupt("not deflate data");
        // The two header bytes, read as one big-endian number, must be a multiple of 31.
        if ((cmf * 256 + flg) % 31 != 0) return Corrupt("a header that fails its check");
        if (flg & 0x20) return Corrupt("a preset dictionary");
        return true;
    }

    bool ReadBlocks()
    {
        std::uint32_t last = 0, type = 0;
        do {
            // The first bit marks the last block and the next two give its type. The loop ends
            // after the block marked last.
            if (!Take(1, last) || !Take(2, type)) return false;
            bool ok = false;
            if (type == 0) ok = StoredBlock();
            else if (type == 1) ok = FixedBlock();
            else if (type == 2) ok = DynamicBlock();
            else return Corrupt("a block of unknown type");
            if (!ok) return false;
        } while (!last);
        return true;
    }

    bool StoredBlock()
    {
        // Refill adds whole bytes, so the count_ % 8 bits held are the rest of a partly read byte.
        // A stored block starts at the next byte boundary, so they are dropped: with count_ 61, 5
        // bits go and 56 remain.
        bits_ >>= count_ % 8;
        count_ -= count_ % 8;
        std::uint32_t length = 0, complement = 0;
        if (!Take(16, length) || !Take(16, complement)) return false;
        // The second field must be the ones' complement of the first: a length of 5 needs 0xFFFA.
        if (length != (~complement & 0xFFFFu)) return Corrupt("a stored block whose length fails its check");
        for (std::uint32_t i = 0; i < length; ++i) {
            std::uint32_t byte = 0;
            if (!Take(8, byte) || !Put(std::uint8_t(byte))) return false;
        }
        return true;
    }

    bool FixedBlock()
    {
        // A function-local static is built once, on first use, and then shared by every fixed
        // block.
        static const struct Fixed {
            HuffmanCode Literals, Distances;
            Fixed()
            {
                std::uint8_t lengths[288];
                // The fixed literal code gives 8 bits to 0–143, 9 bits to 144–255, 7 bits to
                // 256–279 and 8 bits to 280–287. All 30 distance codes get 5 bits.
                std::fill(lengths, lengths + 144, 8);
                std::fill(lengths + 144, lengths + 256, 9);
                std::fill(lengths + 256, lengths + 280, 7);
                std::fill(lengths + 280, lengths + 288, 8);
                Literals.Build(lengths, 288);
                std::fill(lengths, lengths + 30, 5);
                Distances.Build(lengths, 30);
            }
        } fixed;
        return Codes(fixed.Literals, fixed.Distances);
    }

    bool DynamicBlock()
    {
        std::uint32_t literals = 0, distances = 0, lengthCodes = 0;
        if (!Take(5, literals) || !Take(5, distances) || !Take(4, lengthCodes)) return false;
        // The fields store their counts less 257, 1 and 4: a 5-bit literal field of 29 means 286
        // literal codes.
        literals += 257;
        distances += 1;
        lengthCodes += 4;
        // The 5-bit fields could claim up to 288 literal and 32 distance codes.
        if (literals > 286 || distances > 30) return Corrupt("too many codes in a block");
        // One array first holds the 19 code-length lengths, then the literal and distance lengths
        // back to back, since a repeat may run from the literal lengths into the distance lengths.
        std::uint8_t lengths[286 + 30] = {};
        for (std::uint32_t i = 0; i < lengthCodes; ++i) {
            std::uint32_t length = 0;
            if (!Take(3, length)) return false;
            // Entries the block does not list stay 0 from the initializer, so those symbols get no
            // code.
            lengths[LENGTH_ORDER[i]] = std::uint8_t(length);
        }
        HuffmanCode lengthCode;
        if (!lengthCode.Build(lengths, 19)) return Corrupt("an over-subscribed code");
        if (!ReadCodeLengths(lengthCode, lengths, int(literals + distances))) return false;
        // Without a code for symbol 256 the block could never end.
        if (lengths[256] == 0) return Corrupt("a block without an end code");
        HuffmanCode literalCode, distanceCode;
        if (!literalCode.Build(lengths, int(literals)) ||
            !distanceCode.Build(lengths + literals, int(distances))) {
            return Corrupt("an over-subscribed code");
        }
        return Codes(literalCode, distanceCode);
    }

    bool ReadCodeLengths(const HuffmanCode& lengthCode, std::uint8_t* lengths, int total)
    {
        // Clearing also wipes the code-length lengths left at the front, which are no longer
        // needed once lengthCode is built.
        std::memset(lengths, 0, std::size_t(total));
        for (int i = 0; i < total;) {
            int symbol = 0;
            if (!Decode(lengthCode, symbol)) return false;
            if (symbol < 16) {
                lengths[i++] = std::uint8_t(symbol);
                continue;
            }
            std::uint32_t repeat = 0;
            std::uint8_t value = 0;
            if (symbol == 16) {
                // Symbol 16 repeats the previous length 3–6 times (2 extra bits), 17 writes 3–10
                // zeros (3 bits) and 18 writes 11–138 zeros (7 bits). For example, 18 with extra
                // bits 127 writes 138 zeros.
                if (i == 0) return Corrupt("a repeated length with none before it");
                value = lengths[i - 1];
                if (!Take(2, repeat)) return false;
                repeat += 3;
            } else if (symbol == 17) {
                if (!Take(3, repeat)) return false;
                repeat += 3;
            } else {
                if (!Take(7, repeat)) return false;
                repeat += 11;
            }
            // A repeat may not run past the total the block declared.
            if (i + int(repeat) > total) return Corrupt("code lengths past the codes");
            std::memset(lengths + i, value, repeat);
            i += int(repeat);
        }
        return true;
    }

    bool Codes(const HuffmanCode& literals, const HuffmanCode& distances)
    {
        for (;;) {
            int symbol = 0;
            if (!Decode(literals, symbol)) return false;
            if (symbol < 256) {
                if (!Put(std::uint8_t(symbol))) return false;
                continue;
            }
            if (symbol == 256) return true;
            symbol -= 257;
            // Symbols 286 and 287 have codes in the fixed table but no length.
            if (symbol >= 29) return Corrupt("a length code that does not exist");
            std::uint32_t extra = 0;
            if (!Take(LENGTH_EXTRA[symbol], extra)) return false;
            const std::uint32_t length = LENGTH_BASE[symbol] + extra;
            int code = 0;
            if (!Decode(distances, code)) return false;
            if (code >= 30) return Corrupt("a distance code that does not exist");
            if (!Take(DISTANCE_EXTRA[code], extra)) return false;
            const std::uint32_t distance = DISTANCE_BASE[code] + extra;
            // A distance is checked against all output so far. No distance can exceed 32768, so
            // any accepted distance still lies within the window.
            if (distance > produced_) return Corrupt("a distance before the start");
            // Copying one byte at a time lets a copy overlap its own output: after "a", distance 1
            // and length 4 writes "aaaa". Each Put advances produced_, so the source position
            // moves with it.
            for (std::uint32_t i = 0; i < length; ++i) {
                if (!Put(window_[(produced_ - distance) & (WINDOW - 1)])) return false;
            }
        }
    }

    bool ReadChecksum()
    {
        // The Adler-32 follows the last block from the next byte boundary, most significant byte
        // first.
        bits_ >>= count_ % 8;
        count_ -= count_ % 8;
        std::uint32_t stored = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint32_t byte = 0;
            if (!Take(8, byte)) return false;
            stored = stored << 8 | byte;
        }
        // Up to ADLER_RUN - 1 bytes may still be unreduced, so the sums are reduced before the
        // comparison.
        ReduceAdler();
        if (stored != (adlerB_ << 16 | adlerA_)) return Fail(ZlibOutcome::BadChecksum, "a wrong checksum");
        return true;
    }

    ZlibInput& input_;
    const std::uint64_t limit_;
    ZlibCheck result_;
    // The current piece of compressed input: at_ is the next unread byte and length_ the count of
    // valid bytes.
    std::uint8_t piece_[INPUT_PIECE];
    std::size_t at_ = 0, length_ = 0;
    bool ended_ = false;
    // Unconsumed stream bits sit in the low count_ bits of bits_.
    std::uint64_t bits_ = 0;
    int count_ = 0;
    // Holds the last 32768 output bytes, each at produced_ modulo WINDOW.
    std::uint8_t window_[WINDOW];
    std::uint64_t produced_ = 0;
    // Adler-32 starts with a = 1 and b = 0.
    std::uint32_t adlerA_ = 1, adlerB_ = 0;
    std::size_t sinceReduced_ = 0;
};

} // namespace

ZlibCheck CheckZlibStream(ZlibInput& input, std::uint64_t limit)
{
    // About 100 KiB of buffers: on the heap, not on a thread's stack.
    std::unique_ptr<Inflater> inflater(new (std::nothrow) Inflater(input, limit));
    // The nothrow form yields null instead of throwing, so a failed allocation becomes the
    // NoMemory outcome.
    if (!inflater) {
        ZlibCheck check;
        check.Outcome = ZlibOutcome::NoMemory;
        check.What = "no memory for the check";
        return check;
    }
    return inflater->Run();
}

std::uint32_t Adler32(const std::uint8_t* bytes, std::size_t length, std::uint32_t adler)
{
    // a is the low 16 bits and b the high 16 bits, so the default of 1 starts at a = 1, b = 0.
    std::uint32_t a = adler & 0xFFFF, b = adler >> 16;
    while (length > 0) {
        // 12000 bytes are summed as runs of 5552, 5552 and 896, with both sums reduced after each
        // run.
        const std::size_t run = std::min(length, ADLER_RUN);
        for (std::size_t i = 0; i < run; ++i) {
            a += bytes[i];
            b += a;
        }
        a %= ADLER_MODULUS;
        b %= ADLER_MODULUS;
        bytes += run;
        length -= run;
    }
    return b << 16 | a;
}

} // namespace Tarvik
