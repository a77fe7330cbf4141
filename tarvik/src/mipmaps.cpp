// Box-filtered mipmap levels made in place and uploaded level by level.
#include "mipmaps.h"

#include <algorithm>

namespace Tarvik {

void HalvePicture(const std::uint8_t* From, std::uint8_t* To, int Channels, std::int32_t& Width,
                  std::int32_t& Height)
{
    const std::int32_t width = std::max(1, Width / 2);
    const std::int32_t height = std::max(1, Height / 2);
    const std::size_t rowBytes = std::size_t(Width) * std::size_t(Channels);
    // A side of 1 pairs each pixel with itself.
    const std::size_t nextColumn = Width > 1 ? std::size_t(Channels) : 0;
    const std::size_t nextRow = Height > 1 ? rowBytes : 0;
    // Each new pixel lies at or before the first byte it reads, so the pass can run in place.
    std::uint8_t* out = To;
    for (std::int32_t r = 0; r < height; ++r) {
        const std::uint8_t* top = From + std::size_t(2 * r) * rowBytes;
        for (std::int32_t c = 0; c < width; ++c, top += 2 * nextColumn) {
            const std::uint8_t* below = top + nextRow;
            for (int b = 0; b < Channels; ++b)
                *out++ = std::uint8_t((top[b] + top[b + nextColumn] + below[b] +
                                       below[b + nextColumn] + 2) >> 2);
        }
    }
    Width = width;
    Height = height;
}

void HalvePicture24(std::uint8_t* Pixels, std::int32_t& Width, std::int32_t& Height)
{
    HalvePicture(Pixels, Pixels, 3, Width, Height);
}

void UploadMipmapLevels24(std::uint8_t* Pixels, std::int32_t Width, std::int32_t Height)
{
    for (GLint level = 1; Width > 1 || Height > 1; ++level) {
        HalvePicture24(Pixels, Width, Height);
        glTexImage2D(GL_TEXTURE_2D, level, 3, Width, Height, 0, GL_RGB, GL_UNSIGNED_BYTE, Pixels);
    }
}

} // namespace Tarvik
