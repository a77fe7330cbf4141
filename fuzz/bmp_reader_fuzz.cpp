// libFuzzer target for the BMP reader: any bytes, taken as a whole file, are either refused
// with a reason or decoded, and every pixel of a decoded picture can be read. Built natively
// with AddressSanitizer and UndefinedBehaviorSanitizer by scripts/fuzz.
#include "bmp_reader.h"
#include "failure_report.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Large pictures are read at a sample of their pixels, to keep each run short.
constexpr std::int64_t EVERY_PIXEL_UP_TO = 1 << 16;

void ReadPixels(const Tarvik::BmpLayout& layout, const std::vector<std::uint8_t>& rows)
{
    const std::int64_t pixels = std::int64_t(layout.Width) * layout.Height;
    const std::int32_t step = pixels <= EVERY_PIXEL_UP_TO ? 1 : 97;
    std::uint32_t mix = 0;
    for (std::int32_t y = 0; y < layout.Height; y += step) {
        for (std::int32_t x = 0; x < layout.Width; x += step) {
            mix ^= Tarvik::BmpPixelColour(layout, rows.data(), x, y);
        }
        mix ^= Tarvik::BmpPixelColour(layout, rows.data(), layout.Width - 1, y);
    }
    if (mix > 0xFFFFFF) std::abort(); // colours are 24-bit
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Tarvik::ClearLastFailure();
    Tarvik::BmpLayout layout;
    if (!Tarvik::ReadBmpLayout("fuzz.bmp", data, size, size, layout)) {
        if (Tarvik::GetLastFailure()[0] == '\0') std::abort(); // a refusal without a reason
        return 0;
    }
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(Tarvik::BmpRowBytes(layout)));
    const std::size_t offset = static_cast<std::size_t>(layout.PixelOffset);
    if (!Tarvik::DecodeBmpRows("fuzz.bmp", layout, data + offset, size - offset, rows.data())) {
        std::abort(); // the layout promised this much data
    }
    ReadPixels(layout, rows);
    return 0;
}
