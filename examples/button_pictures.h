// Pictures for the image-button examples, drawn at start-up: a shape lit from the top left,
// lighter when hovered, darker and nudged when pressed, and everything outside the shape in the
// magenta (255, 0, 255) that the button cuts away. Written as the three 24-bit files a button
// loads: <prefix>N.BMP, <prefix>H.BMP and <prefix>P.BMP.
#pragma once

#include "example_support.h"

#include <cmath>
#include <string>

namespace ButtonPictures {

// How far inside the shape a point is (negative outside), in pixels.
using ShapeDepth = double (*)(double x, double y, double size);

inline double Circle(double x, double y, double size)
{
    return (size / 2 - 1) - std::hypot(x - size / 2, y - size / 2);
}

inline double Diamond(double x, double y, double size)
{
    return (size / 2 - 1) - (std::fabs(x - size / 2) + std::fabs(y - size / 2));
}

inline double Star(double x, double y, double size)
{
    const double dx = x - size / 2, dy = y - size / 2;
    const double reach = (size / 2 - 1) * (0.62 + 0.38 * std::cos(5 * std::atan2(dy, dx)));
    return reach - std::hypot(dx, dy);
}

struct Look {
    const char* prefix;
    ShapeDepth depth;
    Example::Pixel colour;
    int id; // the button's control ID, sent with its click
};

constexpr Example::Pixel CUT_AWAY = {255, 0, 255};

inline int Channel(double value) { return value < 0 ? 0 : value > 254 ? 254 : int(value); }

// The colour of pixel (x, y) of a picture for `state` 'N', 'H' or 'P'.
inline Example::Pixel Colour(const Look& look, int size, char state, int x, int y)
{
    const double light = state == 'H' ? 1.25 : state == 'P' ? 0.7 : 1.0;
    const double shift = state == 'P' ? 1.5 : 0.0;
    const double px = x + 0.5 - shift, py = y + 0.5 - shift;
    const double depth = look.depth(px, py, size);
    if (depth < 0) return CUT_AWAY;
    const double edge = depth < 3 ? 0.6 : 1.0;
    const double shade = light * edge * (1.15 - 0.5 * (px + py) / (2.0 * size));
    return {Channel(look.colour.r * shade), Channel(look.colour.g * shade),
            Channel(look.colour.b * shade)};
}

inline bool Write(const std::string& folder, const Look& look, int size)
{
    for (char state : {'N', 'H', 'P'}) {
        const std::string file = folder + look.prefix + state + ".BMP";
        auto colourAt = [&](int x, int y) { return Colour(look, size, state, x, y); };
        if (!Example::WriteBitmap(file, size, size, colourAt)) return false;
    }
    return true;
}

// Prints where a button's centre is on the screen and the colour its normal picture has there,
// for a test that looks at a screenshot.
inline void PrintCentre(HWND button, const Look& look, int size)
{
    POINT centre = {size / 2, size / 2};
    MapWindowPoints(button, HWND_DESKTOP, &centre, 1);
    const Example::Pixel p = Colour(look, size, 'N', size / 2, size / 2);
    std::printf("button %d centre on screen: %ld %ld expect %d %d %d\n", look.id, centre.x,
                centre.y, p.r, p.g, p.b);
    std::fflush(stdout);
}

} // namespace ButtonPictures
