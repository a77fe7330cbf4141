// Loading PNG files: the time of LoadImageFile / LoadHeightField beside two figures measured in
// the same run, the checking pass alone (the zlib stream inflated once, unkept, with its
// Adler-32) and the floor, a memcpy of as many bytes as the inflated rows; and the peak working
// set each load adds, in a fresh process, per pixel. Hard inputs too: noise that deflate cannot
// shrink, and stored (uncompressed) data. Sees the library's sources for the checking pass and
// the PNG pieces it writes.
#include "bench_child_process.h"

#include "png_decode.h"
#include "png_encode.h"
#include "zlib_check.h"

#include "tarvik/tarvik.h"
#include "tarvik/tvk_terrain.h"

#define PSAPI_VERSION 2 // GetProcessMemoryInfo from kernel32
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Fewer runs than the bitmap benchmark: each load here handles tens of MiB.
constexpr int RUNS = 5;
using Bytes = std::vector<std::uint8_t>;

double Fastest(const std::function<void()>& work)
{
    double best = 1e30;
    for (int i = 0; i < RUNS; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// PeakWorkingSetSize is a high-water mark for the whole life of the process. A per-load peak is
// therefore only meaningful in a fresh process, which is why each case runs in its own child.
double WorkingSetMiB(bool peak)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    // When the call fails the counters stay zero, giving 0 MiB.
    return double(peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize) / 1048576.0;
}

void PutBe32(Bytes& out, std::uint32_t v)
{
    // Big-endian, the order PNG uses for lengths, sizes and checksums.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

void PutChunk(Bytes& out, const char* type, const Bytes& data)
{
    PutBe32(out, std::uint32_t(data.size()));
    const std::size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the chunk type and data but not the length, so at is taken after the length
    // is written.
    PutBe32(out, Tarvik::PngCrc32(out.data() + at, 4 + data.size()));
}

// A file whose image data is `rows` in stored deflate blocks: the decoder's hardest case for
// reading (nothing shrinks) and its easiest for inflating.
Bytes StoredPng(int width, int height, int depth, int colour, const Bytes& rows)
{
    Bytes zlib = {0x78, 0x01};
    // A stored block holds at most 65535 bytes. The RGBA16 case has 2048 rows of 16385 bytes,
    // 33,556,480 bytes in all, so it needs 513 blocks, the last holding 2560.
    for (std::size_t at = 0; at < rows.size(); at += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, rows.size() - at);
        // 1 marks the final block and 0 every other; the block-type bits stay zero, which means
        // stored.
        zlib.push_back(at + n == rows.size() ? 1 : 0);
        zlib.push_back(std::uint8_t(n));
        zlib.push_back(std::uint8_t(n >> 8));
        // LEN little-endian, then NLEN, its ones' complement, as the deflate format requires of a
        // stored block.
        zlib.push_back(std::uint8_t(~n));
        zlib.push_back(std::uint8_t(~n >> 8));
        zlib.insert(zlib.end(), rows.begin() + std::ptrdiff_t(at), rows.begin() + std::ptrdiff_t(at + n));
    }
    // The zlib stream ends with the Adler-32 of the uncompressed rows, big-endian.
    PutBe32(zlib, Tarvik::Adler32(rows.data(), rows.size()));
    Bytes file(Tarvik::PNG_SIGNATURE, Tarvik::PNG_SIGNATURE + 8), ihdr;
    PutBe32(ihdr, std::uint32_t(width));
    PutBe32(ihdr, std::uint32_t(height));
    // Bit depth and colour type, then zero compression, filter and interlace methods.
    ihdr.insert(ihdr.end(), {std::uint8_t(depth), std::uint8_t(colour), 0, 0, 0});
    PutChunk(file, "IHDR", ihdr);
    // The stream is split into IDAT chunks of at most 1 MiB, so a reader must join them. The
    // roughly 32 MiB RGBA16 stream becomes 33 chunks.
    for (std::size_t at = 0; at < zlib.size(); at += 1 << 20) {
        PutChunk(file, "IDAT", Bytes(zlib.begin() + std::ptrdiff_t(at),
                                     zlib.begin() + std::ptrdiff_t(std::min(zlib.size(), at + (1 << 20)))));
    }
    PutChunk(file, "IEND", {});
    return file;
}

std::uint32_t Noise(std::uint32_t& state)
{
    // A 32-bit linear congruential step; the low 8 bits are dropped because their period is short.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

struct Case {
    const char* name;
    const char* file;
    int width, height;
    bool heightField; // loaded with LoadHeightField instead of LoadImageFile
};

// Two cases share one file: the first reads it as heights, the second as an ordinary image, so
// both entry points are timed on the same bytes.
const Case CASES[] = {
    {"smooth heights, 16-bit grey 4096^2 (SaveHeightField)", "bench-heights.png", 4096, 4096, true},
    {"smooth heights as an image", "bench-heights.png", 4096, 4096, false},
    {"noise, 8-bit RGB 2048^2 (compressed)", "bench-noise-rgb8.png", 2048, 2048, false},
    {"noise, 16-bit RGBA 2048^2 (stored)", "bench-noise-rgba16.png", 2048, 2048, false},
};

bool WriteFiles()
{
    TVK_Terrain::THeightField field;
    field.Width = field.Height = 4096;
    for (int y = 0; y < 4096; ++y) {
        // Heights rise steadily with x and y plus a slow product term, at most 45,044 at the far
        // corner, so deflate shrinks them well.
        for (int x = 0; x < 4096; ++x) field.Samples.push_back(std::uint16_t(x * 7 + y * 3 + (x * y) / 4096));
    }
    if (!TVK_Terrain::SaveHeightField("bench-heights.png", field)) return false;
    std::uint32_t state = 12345;
    Bytes rgb(std::size_t(2048) * 2048 * 3), png;
    for (auto& b : rgb) b = std::uint8_t(Noise(state));
    // Either step failing makes WriteFiles report failure; noise bytes leave deflate little to
    // remove.
    if (!Tarvik::EncodeRgb8Png("bench-noise-rgb8.png", 2048, 2048, rgb.data(), 16384, 1 << 28, png) ||
        !Tarvik::WriteWholeFile("bench-noise-rgb8.png", png)) {
        return false;
    }
    Bytes rows;
    for (int y = 0; y < 2048; ++y) {
        // Each row begins with filter byte 0 (none), then 2048 pixels of four 16-bit samples,
        // 16384 bytes.
        rows.push_back(0);
        for (int i = 0; i < 2048 * 8; ++i) rows.push_back(std::uint8_t(Noise(state)));
    }
    return Tarvik::WriteWholeFile("bench-noise-rgba16.png", StoredPng(2048, 2048, 16, 6, rows));
}

// The image data of a file, gathered from its IDAT chunks, for the checking pass alone.
Bytes ImageData(const Bytes& file)
{
    Bytes data;
    // Walks the chunks after the 8-byte signature. Each chunk is 12 bytes of length, type and CRC
    // around its data, and the walk stops when fewer than 12 bytes remain. It is meant for the
    // files this program writes.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = std::uint32_t(file[at]) << 24 | std::uint32_t(file[at + 1]) << 16 |
                                     std::uint32_t(file[at + 2]) << 8 | file[at + 3];
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) {
            data.insert(data.end(), file.begin() + std::ptrdiff_t(at + 8),
                        file.begin() + std::ptrdiff_t(at + 8 + length));
        }
        at += 12 + length;
    }
    return data;
}

class MemoryInput : public Tarvik::ZlibInput {
public:
    explicit MemoryInput(const Bytes& data) : data_(data) {}
    // Hands out up to capacity bytes a call, in order, and returns 0 once all the data has been
    // given.
    std::size_t Next(std::uint8_t* to, std::size_t capacity) override
    {
        const std::size_t n = std::min(capacity, data_.size() - at_);
        std::memcpy(to, data_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    // A reference: the data must outlive the input, as it does inside the timed lambda.
    const Bytes& data_;
    std::size_t at_ = 0;
};

Bytes ReadAll(const char* path)
{
    Bytes bytes;
    if (std::FILE* f = std::fopen(path, "rb")) {
        std::uint8_t buffer[1 << 16];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

bool Load(const Case& c)
{
    if (c.heightField) {
        TVK_Terrain::THeightField field;
        return TVK_Terrain::LoadHeightField(c.file, field);
    }
    Tarvik::TGLImage image;
    return Tarvik::LoadImageFile(c.file, image);
}

// One case, in its own process: peak memory first (one load from a clean slate), then times.
int MeasureCase(int index)
{
    const Case& c = CASES[index];
    // The current working set before the first load is the baseline. Peak minus baseline is what
    // one load adds, as long as nothing earlier in this fresh process raised the peak.
    const double before = WorkingSetMiB(false);
    if (!Load(c)) {
        std::printf("%s: %s\n", c.name, Tarvik::GetLastFailure());
        return 1;
    }
    const double peak = WorkingSetMiB(true) - before;
    // The timed loads come after the peak is read, so their repeats do not change it.
    const double load = Fastest([&] { Load(c); });
    const Bytes data = ImageData(ReadAll(c.file));
    Tarvik::ZlibCheck check;
    const double checking = Fastest([&] {
        MemoryInput input(data);
        // The largest possible limit lets the whole stream be inflated, and check also supplies
        // the inflated size for the floor.
        check = Tarvik::CheckZlibStream(input, ~std::uint64_t(0));
    });
    // Both vectors are filled on construction, so the timed memcpy writes to pages that are
    // already resident.
    Bytes from(std::size_t(check.Inflated), 1), to(std::size_t(check.Inflated));
    const double floor = Fastest([&] { std::memcpy(to.data(), from.data(), from.size()); });
    const double pixels = double(c.width) * double(c.height);
    std::printf("%s\n  load %.0f ms = %.1f x floor (memcpy of the %.0f MiB of rows: %.1f ms); "
                "checking pass %.0f ms = %.0f %% of the load; peak working set +%.0f MiB = %.1f "
                "bytes a pixel\n",
                c.name, load, load / floor, double(check.Inflated) / 1048576.0, floor, checking,
                100.0 * checking / load, peak, peak * 1048576.0 / pixels);
    // A nonzero exit code when the checking pass did not see a whole stream; main counts these as
    // failures.
    return check.Outcome == Tarvik::ZlibOutcome::Whole ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Child mode: measure one case and exit with its status.
    if (argc == 3 && std::strcmp(argv[1], "--case") == 0) return MeasureCase(std::atoi(argv[2]));
    if (!WriteFiles()) {
        std::printf("cannot write the files: %s\n", Tarvik::GetLastFailure());
        return 1;
    }
    int failures = 0;
    for (int i = 0; i < int(sizeof CASES / sizeof CASES[0]); ++i) {
        // A child that returns nonzero, or that could not start (-1), counts as one failure.
        failures += Bench::RunSelf("--case " + std::to_string(i)) != 0;
    }
    for (const char* file : {"bench-heights.png", "bench-noise-rgb8.png", "bench-noise-rgba16.png"}) std::remove(file);
    return failures;
}
