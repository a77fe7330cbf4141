// Timings of reading 24-bit bitmap files into packed pixel buffers (the terrain's loader),
// each beside its floor measured in the same run: reading the same file whole into fresh
// memory of the same size. The platform's own loader of the same file is printed for scale.
#include "bitmap_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace Tarvik;

namespace {

constexpr int RUNS = 15;

// The fastest of RUNS runs, in milliseconds.
double Fastest(const std::function<void()>& work)
{
    // Starts far above any real time so the first run always replaces it; only the fastest run is
    // kept, so runs slowed by other work on the machine drop out of the figure.
    double best = 1e30;
    for (int i = 0; i < RUNS; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

void Put32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value)
{
    // Writes the value least significant byte first, the order the bitmap header uses; bytes must
    // already hold at + 4 entries.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

bool WriteTestFile(const std::string& name, int width, int height)
{
    // Rows are padded to a multiple of 4 bytes. A width of 1023 gives 3069 pixel bytes and a
    // stride of 3072, so that size tests the padding that 256, 1024 and 2048 never need.
    const std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
    // 54 bytes of headers (the 14-byte file header and the 40-byte info header), then height
    // padded rows.
    std::vector<unsigned char> bytes(54 + stride * std::size_t(height));
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 2, std::uint32_t(bytes.size()));
    Put32(bytes, 10, 54);
    Put32(bytes, 14, 40);
    Put32(bytes, 18, std::uint32_t(width));
    Put32(bytes, 22, std::uint32_t(height));
    // One plane and 24 bits a pixel; the compression field stays zero, meaning uncompressed rows.
    bytes[26] = 1;
    bytes[28] = 24;
    for (std::size_t i = 54; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Reports failure when the open, the write or the close fails, so a short file is never timed.
    return std::fclose(file) == 0 && written;
}

void Measure(int width, int height)
{
    const std::string name = "bitmap_load_bench.bmp";
    if (!WriteTestFile(name, width, height)) {
        std::printf("cannot write %s\n", name.c_str());
        return;
    }
    // Cleared by any failed load in any run, or by an empty read in the floor; a cleared flag adds
    // FAILED to the printed line.
    bool loaded = true;
    const double ours = Fastest([&] {
        PackedImage image;
        loaded = loaded && LoadPackedBitmap24(name.c_str(), image);
    });
    const double floor = Fastest([&] {
        // The floor reads width * height * 3 bytes, the packed size, into memory allocated anew
        // each run; the seek skips the 54 header bytes.
        std::vector<unsigned char> fresh(std::size_t(width) * std::size_t(height) * 3);
        if (std::FILE* file = std::fopen(name.c_str(), "rb")) {
            std::fseek(file, 54, SEEK_SET);
            if (std::fread(fresh.data(), 1, fresh.size(), file) == 0) loaded = false;
            std::fclose(file);
        }
    });
    const double platform = Fastest([&] {
        // The handle is deleted inside the timed work, so each run frees what it made before the
        // next.
        HANDLE bitmap = LoadImageA(nullptr, name.c_str(), IMAGE_BITMAP, 0, 0,
                                   LR_LOADFROMFILE | LR_CREATEDIBSECTION);
        if (bitmap) DeleteObject(bitmap);
    });
    std::printf("%5d x %-5d  LoadPackedBitmap24 %7.2f ms   floor %7.2f ms   ratio %.2f   "
                "platform loader alone %7.2f ms%s\n",
                width, height, ours, floor, ours / floor, platform,
                loaded ? "" : "   (a load FAILED)");
    // The next size writes its own file under the same name.
    std::remove(name.c_str());
}

} // namespace

int main()
{
    std::printf("24-bit files into packed buffers, fastest of %d runs; floor: the same bytes "
                "read whole from the file into fresh memory\n", RUNS);
    for (const auto& size : {std::pair{256, 256}, std::pair{1024, 1024}, std::pair{1023, 1023},
                             std::pair{2048, 2048}}) {
        Measure(size.first, size.second);
    }
    return 0;
}
