// The colour-ramp texture of a height field: colours by height, optionally hill-shaded by the
// full-resolution surface's slope, averaged over each texel's part of the field, then uploaded
// with its mipmaps. The painting works on plain values; only GenRampTexture calls OpenGL.
#include "terrain_ramp.h"

#include "failure_report.h"
#include "gl_extensions.h"
#include "mipmaps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace TVK_Terrain {

using Tarvik::ReportFailure;
using Tarvik::TryAllocating;

namespace {

constexpr int HEIGHT_VALUES = 65536;
constexpr float SIN_45 = 0.70710678f;

// The weights that spread a line of Samples point values over Texels texels: texel t covers
// [t·k, (t + 1)·k] in sample units (k = (Samples − 1) / Texels), and its weight on sample j is
// the mean over that interval of the hat function around j (linear reconstruction).
struct AxisTaps {
    std::vector<std::int32_t> First;  // first sample of each texel
    std::vector<std::int32_t> Offset; // where its weights start in Weights; one more at the end
    std::vector<float> Weights;
    std::int32_t MostTaps = 0;
};

// The integral of the hat function max(0, 1 − |x|) from −∞ to X.
double HatIntegral(double X)
{
    if (X <= -1) return 0;
    if (X <= 0) return (X + 1) * (X + 1) / 2;
    if (X <= 1) return 1 - (1 - X) * (1 - X) / 2;
    return 1;
}

AxisTaps TapsFor(std::int32_t Samples, std::int32_t Texels)
{
    AxisTaps taps;
    taps.First.reserve(std::size_t(Texels));
    taps.Offset.reserve(std::size_t(Texels) + 1);
    const double k = double(Samples - 1) / Texels;
    for (std::int32_t t = 0; t < Texels; ++t) {
        const double a = t * k, b = (t + 1) * k;
        const std::int32_t first = std::max(0, std::int32_t(std::floor(a)));
        const std::int32_t last = std::min(Samples - 1, std::int32_t(std::ceil(b)));
        taps.First.push_back(first);
        taps.Offset.push_back(std::int32_t(taps.Weights.size()));
        const std::size_t start = taps.Weights.size();
        double sum = 0;
        for (std::int32_t j = first; j <= last; ++j) {
            const double w = HatIntegral(b - j) - HatIntegral(a - j);
            taps.Weights.push_back(float(w));
            sum += w;
        }
        for (std::size_t q = start; q < taps.Weights.size(); ++q)
            taps.Weights[q] = float(taps.Weights[q] / sum);
        taps.MostTaps = std::max(taps.MostTaps, last - first + 1);
    }
    taps.Offset.push_back(std::int32_t(taps.Weights.size()));
    return taps;
}

// The (shaded) colours of one row of samples, 3 floats a sample.
struct RowShader {
    const THeightField& Field;
    const std::vector<float>& Colours;
    float SlopeScale; // world height per sample step over world distance per sample step
    bool HillShade;

    void Shade(std::int32_t Row, float* Out) const
    {
        const std::int32_t w = Field.Width;
        const std::uint16_t* here = &Field.Samples[std::size_t(Row) * std::size_t(w)];
        if (!HillShade) {
            for (std::int32_t c = 0; c < w; ++c) {
                const float* colour = &Colours[std::size_t(here[c]) * 3];
                Out[c * 3] = colour[0];
                Out[c * 3 + 1] = colour[1];
                Out[c * 3 + 2] = colour[2];
            }
            return;
        }
        // Central differences inside, one-sided at the borders.
        const std::int32_t below = std::max(Row - 1, 0), above = std::min(Row + 1, Field.Height - 1);
        const std::uint16_t* down = &Field.Samples[std::size_t(below) * std::size_t(w)];
        const std::uint16_t* up = &Field.Samples[std::size_t(above) * std::size_t(w)];
        // Rows grow toward −z, so the slope along z is minus the slope along the rows.
        const float scaleZ = -SlopeScale / float(above - below);
        for (std::int32_t c = 0; c < w; ++c) {
            const std::int32_t left = std::max(c - 1, 0), right = std::min(c + 1, w - 1);
            const float gx = float(int(here[right]) - int(here[left])) * SlopeScale /
                             float(right - left);
            const float gz = float(int(up[c]) - int(down[c])) * scaleZ;
            // n = (−gx, 1, −gz) / |n|, L = (−½, sin 45°, −½); n·L / sin 45°.
            const float lit = (SIN_45 * (gx + gz) + 1) / std::sqrt(1 + gx * gx + gz * gz);
            const float factor = std::max(lit, 0.0f);
            const float* colour = &Colours[std::size_t(here[c]) * 3];
            Out[c * 3] = colour[0] * factor;
            Out[c * 3 + 1] = colour[1] * factor;
            Out[c * 3 + 2] = colour[2] * factor;
        }
    }
};

// Spreads a row of sample colours over a row of texels.
void ResampleRow(const AxisTaps& Across, const float* Samples, float* Texels, std::int32_t Count)
{
    for (std::int32_t t = 0; t < Count; ++t) {
        const float* in = Samples + std::size_t(Across.First[std::size_t(t)]) * 3;
        const std::int32_t from = Across.Offset[std::size_t(t)],
                           to = Across.Offset[std::size_t(t) + 1];
        float r = 0, g = 0, b = 0;
        for (std::int32_t q = from; q < to; ++q, in += 3) {
            const float w = Across.Weights[std::size_t(q)];
            r += w * in[0];
            g += w * in[1];
            b += w * in[2];
        }
        Texels[t * 3] = r;
        Texels[t * 3 + 1] = g;
        Texels[t * 3 + 2] = b;
    }
}

int GLVersionNumber() // 10 × major + minor; 0 without a context
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr) return 0;
    char* end = nullptr;
    const long major = std::strtol(version, &end, 10);
    const long minor = (end != nullptr && *end == '.') ? std::strtol(end + 1, nullptr, 10) : 0;
    return int(major * 10 + std::min(minor, 9L));
}

bool TakesAnySize(int Version)
{
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return Version >= 20 || (extensions != nullptr &&
                             Tarvik::ExtensionListed(extensions, "GL_ARB_texture_non_power_of_two"));
}

bool RampInputUsable(const THeightField& Field, const std::vector<TRampStop>& Stops,
                     float Spacing, float HeightScale, std::int32_t MaxSide)
{
    if (Field.Width < 2 || Field.Height < 2)
        return ReportFailure("Ramp texture: a field of %d x %d samples; at least 2 x 2 are needed",
                             int(Field.Width), int(Field.Height));
    if (Field.Samples.size() != std::size_t(Field.Width) * std::size_t(Field.Height))
        return ReportFailure("Ramp texture: %llu samples for a field of %d x %d",
                             static_cast<unsigned long long>(Field.Samples.size()),
                             int(Field.Width), int(Field.Height));
    if (!(std::isfinite(Spacing) && Spacing > 0))
        return ReportFailure("Ramp texture: the spacing must be finite and positive");
    if (!(std::isfinite(HeightScale) && HeightScale > 0))
        return ReportFailure("Ramp texture: the height scale must be finite and positive");
    if (MaxSide < 1)
        return ReportFailure("Ramp texture: a largest side of %d texels; at least 1 is needed",
                             int(MaxSide));
    return RampStopsUsable(Stops);
}

// Makes the texture from its painted texels; the texel buffer is used up by the mipmaps.
GLuint UploadRamp(std::uint8_t* Texels, RampSize Size, int Version)
{
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    while (glGetError() != GL_NO_ERROR) {} // only this upload's errors count below
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLint wrap = Version >= 12 ? GL_CLAMP_TO_EDGE : GL_CLAMP;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, Size.Width, Size.Height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 Texels);
    Tarvik::UploadMipmapLevels24(Texels, Size.Width, Size.Height);
    glPopClientAttrib();
    const GLenum error = glGetError();
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    if (error != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        ReportFailure("Ramp texture: OpenGL refused a %d x %d texture (error 0x%04X)",
                      int(Size.Width), int(Size.Height), unsigned(error));
        return 0;
    }
    return texture;
}

} // namespace

RampSize RampTextureSize(std::int32_t FieldWidth, std::int32_t FieldHeight, std::int32_t MaxSide)
{
    const bool wide = FieldWidth >= FieldHeight;
    const std::int32_t longSamples = wide ? FieldWidth : FieldHeight;
    const std::int32_t shortSamples = wide ? FieldHeight : FieldWidth;
    const std::int32_t longTexels = std::min(MaxSide, longSamples);
    const double ratio = double(shortSamples - 1) / double(longSamples - 1);
    const std::int32_t shortTexels =
        std::max<std::int32_t>(1, std::int32_t(std::lround(longTexels * ratio)));
    return wide ? RampSize{longTexels, shortTexels} : RampSize{shortTexels, longTexels};
}

RampSize PowerOfTwoBelow(RampSize Size)
{
    const auto below = [](std::int32_t Side) {
        std::int32_t power = 1;
        while (power <= Side / 2) power *= 2;
        return power;
    };
    return {below(Size.Width), below(Size.Height)};
}

bool RampStopsUsable(const std::vector<TRampStop>& Stops)
{
    if (Stops.empty()) return ReportFailure("Ramp texture: no colour stops");
    for (std::size_t i = 0; i < Stops.size(); ++i) {
        if (!std::isfinite(Stops[i].Height))
            return ReportFailure("Ramp texture: stop %u has a height that is not finite",
                                 unsigned(i));
        if (i > 0 && Stops[i].Height < Stops[i - 1].Height)
            return ReportFailure("Ramp texture: stop %u is lower than the stop before it; stops "
                                 "must be in order of height",
                                 unsigned(i));
    }
    return true;
}

std::vector<float> RampColourTable(const std::vector<TRampStop>& Stops)
{
    std::vector<float> table(std::size_t(HEIGHT_VALUES) * 3);
    std::size_t next = 0; // the first stop above the height
    for (int h = 0; h < HEIGHT_VALUES; ++h) {
        while (next < Stops.size() && Stops[next].Height <= float(h)) ++next;
        const TRampStop& upper = Stops[std::min(next, Stops.size() - 1)];
        const TRampStop& lower = Stops[next == 0 ? 0 : next - 1];
        const float span = upper.Height - lower.Height;
        // Below the first stop, above the last and at a stop's own height, one colour holds.
        const float f = (next == 0 || next == Stops.size() || !(span > 0))
                            ? 0.0f
                            : (float(h) - lower.Height) / span;
        float* out = &table[std::size_t(h) * 3];
        out[0] = float(lower.R) + f * (float(upper.R) - float(lower.R));
        out[1] = float(lower.G) + f * (float(upper.G) - float(lower.G));
        out[2] = float(lower.B) + f * (float(upper.B) - float(lower.B));
    }
    return table;
}

bool PaintRampTexels(const THeightField& Field, const std::vector<TRampStop>& Stops,
                     float Spacing, float HeightScale, bool HillShade, RampSize Size,
                     std::uint8_t* Texels)
{
    std::vector<float> colours, samples, rows, sum;
    AxisTaps across, deep;
    std::vector<std::int32_t> rowInSlot;
    const std::size_t bytes = std::size_t(HEIGHT_VALUES) * 12 + std::size_t(Field.Width) * 12 +
                              std::size_t(Size.Width) * 48 + std::size_t(Field.Width + Field.Height) * 8;
    if (!TryAllocating("Ramp texture: working rows", bytes, [&] {
            colours = RampColourTable(Stops);
            across = TapsFor(Field.Width, Size.Width);
            deep = TapsFor(Field.Height, Size.Height);
            samples.resize(std::size_t(Field.Width) * 3);
            // A ring of resampled sample rows, enough for the most rows one texel row needs.
            rows.resize(std::size_t(deep.MostTaps) * std::size_t(Size.Width) * 3);
            rowInSlot.assign(std::size_t(deep.MostTaps), -1);
            sum.resize(std::size_t(Size.Width) * 3);
        }))
        return false;
    const RowShader shader{Field, colours, HeightScale / Spacing, HillShade};
    const std::size_t rowFloats = std::size_t(Size.Width) * 3;
    for (std::int32_t t = 0; t < Size.Height; ++t) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const std::int32_t first = deep.First[std::size_t(t)];
        const std::int32_t from = deep.Offset[std::size_t(t)], to = deep.Offset[std::size_t(t) + 1];
        for (std::int32_t q = from; q < to; ++q) {
            const std::int32_t row = first + (q - from);
            const std::size_t slot = std::size_t(row % deep.MostTaps);
            float* resampled = &rows[slot * rowFloats];
            if (rowInSlot[slot] != row) {
                shader.Shade(row, samples.data());
                ResampleRow(across, samples.data(), resampled, Size.Width);
                rowInSlot[slot] = row;
            }
            const float w = deep.Weights[std::size_t(q)];
            for (std::size_t i = 0; i < rowFloats; ++i) sum[i] += w * resampled[i];
        }
        std::uint8_t* out = Texels + std::size_t(t) * rowFloats;
        for (std::size_t i = 0; i < rowFloats; ++i)
            out[i] = std::uint8_t(std::min(sum[i], 255.0f) + 0.5f);
    }
    return true;
}

GLuint GenRampTexture(const THeightField& Field, const std::vector<TRampStop>& Stops,
                      float Spacing, float HeightScale, std::int32_t MaxSide, bool HillShade)
{
    const int version = GLVersionNumber();
    if (version == 0) {
        ReportFailure("Ramp texture: no rendering context is current");
        return 0;
    }
    if (!RampInputUsable(Field, Stops, Spacing, HeightScale, MaxSide)) return 0;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    RampSize size = RampTextureSize(Field.Width, Field.Height, std::min(MaxSide, std::max<GLint>(largest, 1)));
    if (!TakesAnySize(version)) size = PowerOfTwoBelow(size);
    const std::size_t bytes = std::size_t(size.Width) * std::size_t(size.Height) * 3;
    std::unique_ptr<std::uint8_t[]> texels;
    if (!TryAllocating("Ramp texture: texels", bytes,
                       [&] { texels.reset(new std::uint8_t[bytes]); }))
        return 0;
    if (!PaintRampTexels(Field, Stops, Spacing, HeightScale, HillShade, size, texels.get()))
        return 0;
    return UploadRamp(texels.get(), size, version);
}

} // namespace TVK_Terrain
