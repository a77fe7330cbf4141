// The ray under a pixel from plain matrices and a viewport: the arithmetic of PixelRay, callable
// without a window or an OpenGL context.
#pragma once

#include "tarvik/tarvik.h"

namespace Tarvik {

// What OpenGL's state gives PixelRay: both matrices column-major as glGetDoublev returns them,
// the viewport as glGetIntegerv does, and the drawable's height in pixels.
struct RayInputs {
    double projection[16];
    double modelview[16];
    std::int32_t viewport[4]; // x, y, width, height, from the drawable's bottom-left corner
    std::int32_t drawableHeight;
};

enum class RayOutcome { Made, EmptyViewport, Singular };

// The ray through the centre of client pixel (x, y) (origin top-left): `origin` on the near
// plane and unit `direction` toward the far one, in object coordinates. Outputs are written only
// when the outcome is Made.
RayOutcome RayUnderPixel(const RayInputs& inputs, std::int32_t x, std::int32_t y,
                         TGLVector& origin, TGLVector& direction);

} // namespace Tarvik
