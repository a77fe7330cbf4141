// Mipmap levels of packed 24-bit pictures made on the CPU with a 2 x 2 box filter, in place,
// and uploaded one level at a time: as lean in memory as the picture itself.
#pragma once

#include "tarvik/platform.h"

#include <cstdint>

namespace Tarvik {

// Shrinks a packed picture of Width x Height pixels of Channels bytes each, from From to To (which
// may be the same buffer), to the next mipmap level; the rules are HalvePicture24's below.
void HalvePicture(const std::uint8_t* From, std::uint8_t* To, int Channels, std::int32_t& Width,
                  std::int32_t& Height);

// Shrinks a packed picture of Width x Height pixels (3 bytes each) in place to the next mipmap
// level: each side halves (rounding down, never below 1), and each new pixel is the rounded mean
// (sum + 2) / 4 of the 2 x 2 block at twice its position, a side of 1 repeating its pixel. The
// last column or row of an odd side is dropped. Width and Height receive the new size.
void HalvePicture24(std::uint8_t* Pixels, std::int32_t& Width, std::int32_t& Height);

// Uploads levels 1 to the last (1 x 1) of the bound GL_TEXTURE_2D from its level-0 picture,
// halving Pixels in place between uploads: the buffer is used up. The caller sets the unpack
// state for packed rows.
void UploadMipmapLevels24(std::uint8_t* Pixels, std::int32_t Width, std::int32_t Height);

} // namespace Tarvik
