// libFuzzer target for height-field decoding: any bytes, taken as a whole file, are either
// refused with a reason and the field left as it was, or decoded to a field within the caps
// that a 16-bit PNG carries back exactly. The last byte picks the name, so the RAW rule by name
// is fuzzed too. Built natively with AddressSanitizer and UndefinedBehaviorSanitizer by
// scripts/fuzz.
#include "failure_report.h"
#include "height_field_file.h"
#include "png_encode.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Decoded fields up to this many samples are also written as PNG and read back.
constexpr std::size_t ROUND_TRIP_SAMPLES = 1 << 14;

const std::vector<std::uint16_t> SENTINEL = {7, 8, 9};

void CheckRoundTrip(const TVK_Terrain::HeightGrid& grid)
{
    std::vector<std::uint8_t> png;
    if (!Tarvik::EncodeGrey16Png("fuzz.png", grid.Width, grid.Height, grid.Samples.data(),
                                 TVK_Terrain::HEIGHT_GRID_MAX_SIDE,
                                 TVK_Terrain::HEIGHT_GRID_MAX_SAMPLES, png)) {
        std::abort(); // a decoded field is always writable
    }
    TVK_Terrain::HeightGrid back;
    if (!TVK_Terrain::DecodeHeightField(png.data(), png.size(), "fuzz.png", back)) std::abort();
    if (back.Width != grid.Width || back.Height != grid.Height || back.Samples != grid.Samples) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* name = (size > 0 && (data[size - 1] & 1)) ? "fuzz.r16" : "fuzz.png";
    Tarvik::ClearLastFailure();
    TVK_Terrain::HeightGrid grid;
    grid.Width = 3;
    grid.Height = 1;
    grid.Samples = SENTINEL;
    if (!TVK_Terrain::DecodeHeightField(data, size, name, grid)) {
        if (Tarvik::GetLastFailure()[0] == '\0') std::abort(); // a refusal without a reason
        if (grid.Width != 3 || grid.Height != 1 || grid.Samples != SENTINEL) std::abort();
        return 0;
    }
    const std::int64_t samples = std::int64_t(grid.Width) * grid.Height;
    if (grid.Width < 1 || grid.Height < 1 || grid.Width > TVK_Terrain::HEIGHT_GRID_MAX_SIDE ||
        grid.Height > TVK_Terrain::HEIGHT_GRID_MAX_SIDE ||
        samples > TVK_Terrain::HEIGHT_GRID_MAX_SAMPLES || grid.Samples.size() != std::size_t(samples)) {
        std::abort();
    }
    if (grid.Samples.size() <= ROUND_TRIP_SAMPLES) CheckRoundTrip(grid);
    return 0;
}
