// libFuzzer target for image decoding: any bytes, taken as a whole file, are either refused
// with a printable reason and the picture left as it was, or decoded to a picture within the
// caps. The height-field decoder reads the same bytes as a cross-check (up to a size): both
// accept the same files, and the picture's red is the field's sample rounded to 8 bits. Small pictures are
// also written as RGB PNG files and read back. Built natively with AddressSanitizer and
// UndefinedBehaviorSanitizer by scripts/fuzz.
#include "failure_report.h"
#include "height_field_file.h"
#include "image_file.h"
#include "png_encode.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Decoded pictures up to this many pixels are also written as PNG and read back.
constexpr std::size_t ROUND_TRIP_PIXELS = 1 << 14;
// Pictures up to this many pixels (and every refused file) are also read as height fields. A
// few bytes of run-length bitmap can declare tens of millions of pixels, and decoding those
// twice under the sanitizers would pass the time limit of a run.
constexpr std::int64_t CROSS_CHECK_PIXELS = std::int64_t(1) << 20;

const std::vector<std::uint8_t> SENTINEL = {7, 8, 9};

void CheckReason()
{
    const char* reason = Tarvik::GetLastFailure();
    if (reason[0] == '\0') std::abort(); // a refusal without a reason
    for (const char* c = reason; *c; ++c) {
        if (static_cast<unsigned char>(*c) < 0x20 || static_cast<unsigned char>(*c) >= 0x7F) std::abort();
    }
}

void CheckAgainstHeightField(const std::uint8_t* data, std::size_t size, bool decoded,
                             const Tarvik::RgbaPicture& picture)
{
    TVK_Terrain::HeightGrid grid;
    const bool field = TVK_Terrain::DecodeHeightField(data, size, "fuzz.png", grid);
    if (field != decoded) std::abort();
    if (!decoded) return;
    if (grid.Width != picture.Width || grid.Height != picture.Height) std::abort();
    for (std::size_t i = 0; i < grid.Samples.size(); ++i) {
        if (picture.Pixels[4 * i] != (grid.Samples[i] * 255u + 32767u) / 65535u) std::abort();
    }
}

void CheckRoundTrip(const Tarvik::RgbaPicture& picture)
{
    const std::size_t count = std::size_t(picture.Width) * std::size_t(picture.Height);
    std::vector<std::uint8_t> rgb(count * 3), png;
    for (std::size_t i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) rgb[3 * i + std::size_t(k)] = picture.Pixels[4 * i + std::size_t(k)];
    }
    if (!Tarvik::EncodeRgb8Png("fuzz.png", picture.Width, picture.Height, rgb.data(),
                               Tarvik::IMAGE_MAX_SIDE, Tarvik::IMAGE_MAX_PIXELS, png)) {
        std::abort(); // a decoded picture is always writable
    }
    Tarvik::RgbaPicture back;
    if (!Tarvik::DecodeImageFile(png.data(), png.size(), "fuzz.png", back)) std::abort();
    if (back.Width != picture.Width || back.Height != picture.Height) std::abort();
    for (std::size_t i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) {
            if (back.Pixels[4 * i + std::size_t(k)] != rgb[3 * i + std::size_t(k)]) std::abort();
        }
        if (back.Pixels[4 * i + 3] != 255) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Tarvik::ClearLastFailure();
    Tarvik::RgbaPicture picture;
    picture.Width = 3;
    picture.Height = 1;
    picture.Pixels = SENTINEL;
    const bool decoded = Tarvik::DecodeImageFile(data, size, "fuzz.png", picture);
    if (!decoded) {
        CheckReason();
        if (picture.Width != 3 || picture.Height != 1 || picture.Pixels != SENTINEL) std::abort();
    } else {
        const std::int64_t pixels = std::int64_t(picture.Width) * picture.Height;
        if (picture.Width < 1 || picture.Height < 1 || picture.Width > Tarvik::IMAGE_MAX_SIDE ||
            picture.Height > Tarvik::IMAGE_MAX_SIDE || pixels > Tarvik::IMAGE_MAX_PIXELS ||
            picture.Pixels.size() != std::size_t(pixels) * 4) {
            std::abort();
        }
        if (std::size_t(pixels) <= ROUND_TRIP_PIXELS) CheckRoundTrip(picture);
    }
    if (!decoded || std::int64_t(picture.Width) * picture.Height <= CROSS_CHECK_PIXELS) {
        CheckAgainstHeightField(data, size, decoded, picture);
    }
    return 0;
}
