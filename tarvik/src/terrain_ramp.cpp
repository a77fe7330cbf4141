// The colour-ramp texture of a height field: colours by height, optionally hill-shaded by the
// full-resolution surface's slope, averaged over each texel's part of the field, then uploaded
// with its mipmaps. The painting works on plain values; only GenRampTexture calls OpenGL.
#include "terrain_ramp.h"

#include "failure_report.h"
#include "gl_extensions.h"
#include "mipmaps.h"
#include "pixel_unpack.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace TVK_Terrain {

using Tarvik::ReportFailure;
using Tarvik::TryAllocating;

namespace {

constexpr int HEIGHT_VALUES = 65536;
constexpr float SIN_45 = 0.70710678f;

// The integral of the hat function max(0, 1 − |x|) from −∞ to X.
double HatIntegral(double X)
{
    if (X <= -1) return 0;
    if (X <= 0) return (X + 1) * (X + 1) / 2;
    if (X <= 1) return 1 - (1 - X) * (1 - X) / 2;
    return 1;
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

// Spreads a row of sample colours over a row of texels, Taps weights a texel (a constant for
// the common counts, so the compiler unrolls the inner loop).
template <int FixedTaps>
void ResampleRowWith(const RampTaps& Across, const float* Samples, float* Texels,
                     std::int32_t Count)
{
    const std::int32_t taps = FixedTaps > 0 ? FixedTaps : Across.Count;
    const float* weights = Across.Weights.data();
    for (std::int32_t t = 0; t < Count; ++t, weights += taps) {
        const float* in = Samples + std::size_t(Across.First[std::size_t(t)]) * 3;
        float r = 0, g = 0, b = 0;
        for (std::int32_t q = 0; q < taps; ++q, in += 3) {
            r += weights[q] * in[0];
            g += weights[q] * in[1];
            b += weights[q] * in[2];
        }
        Texels[t * 3] = r;
        Texels[t * 3 + 1] = g;
        Texels[t * 3 + 2] = b;
    }
}

void ResampleRow(const RampTaps& Across, const float* Samples, float* Texels, std::int32_t Count)
{
    switch (Across.Count) {
    case 2: ResampleRowWith<2>(Across, Samples, Texels, Count); break;
    case 3: ResampleRowWith<3>(Across, Samples, Texels, Count); break;
    case 4: ResampleRowWith<4>(Across, Samples, Texels, Count); break;
    default: ResampleRowWith<0>(Across, Samples, Texels, Count); break;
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

constexpr std::int32_t STRIP_ROWS = 64; // texel rows painted and uploaded at a time; even

// Paints level 0 a strip at a time straight into the texture, halving each strip into level 1
// as it goes (the same 2 x 2 blocks as halving the whole picture), then makes the smaller
// levels from level 1: only a strip and level 1 (a quarter of level 0) are ever held.
bool PaintLevels(RampPainter& Painter, RampSize Size, std::vector<std::uint8_t>& Strip,
                 std::vector<std::uint8_t>& Half)
{
    const std::size_t rowBytes = std::size_t(Size.Width) * 3;
    const RampSize half = {std::max(1, Size.Width / 2), std::max(1, Size.Height / 2)};
    const bool chain = Size.Width > 1 || Size.Height > 1;
    if (!TryAllocating("Ramp texture: texels", rowBytes * STRIP_ROWS + rowBytes * std::size_t(half.Height), [&] {
            Strip.resize(rowBytes * STRIP_ROWS);
            if (chain) Half.resize(std::size_t(half.Width) * std::size_t(half.Height) * 3);
        }))
        return false;
    glTexImage2D(GL_TEXTURE_2D, 0, 3, Size.Width, Size.Height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 nullptr);
    for (std::int32_t top = 0; top < Size.Height; top += STRIP_ROWS) {
        const std::int32_t rows = std::min(STRIP_ROWS, Size.Height - top);
        for (std::int32_t r = 0; r < rows; ++r)
            Painter.PaintRow(top + r, &Strip[std::size_t(r) * rowBytes]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, Size.Width, rows, GL_RGB, GL_UNSIGNED_BYTE,
                        Strip.data());
        // A last odd row is left out of level 1, as halving the whole picture leaves it out;
        // a picture one row high pairs that row with itself.
        std::int32_t width = Size.Width, pairRows = Size.Height == 1 ? 1 : rows / 2 * 2;
        if (!chain || pairRows == 0) continue;
        Tarvik::HalvePicture24(Strip.data(), width, pairRows);
        std::copy(Strip.begin(), Strip.begin() + std::ptrdiff_t(std::size_t(width) * std::size_t(pairRows) * 3),
                  Half.begin() + std::ptrdiff_t(std::size_t(top / 2) * std::size_t(half.Width) * 3));
    }
    if (!chain) return true;
    std::int32_t width = half.Width, height = half.Height;
    glTexImage2D(GL_TEXTURE_2D, 1, 3, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, Half.data());
    for (GLint level = 2; width > 1 || height > 1; ++level) {
        Tarvik::HalvePicture24(Half.data(), width, height);
        glTexImage2D(GL_TEXTURE_2D, level, 3, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     Half.data());
    }
    return true;
}

// Makes the texture and its levels; 0, with a reason, when memory runs out or OpenGL refuses.
GLuint MakeRampTexture(RampPainter& Painter, RampSize Size, int Version)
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
    std::vector<std::uint8_t> strip, half;
    bool painted = false;
    {
        const Tarvik::PackedUnpack packed(1);
        painted = PaintLevels(Painter, Size, strip, half);
    }
    const GLenum error = glGetError();
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    if (!painted || error != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        if (painted)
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

// Every texel gets the same number of weights (the most any needs, zeros after its own), so
// that the loops over them have a fixed length.
RampTaps RampTapsFor(std::int32_t Samples, std::int32_t Texels)
{
    RampTaps taps;
    const double k = double(Samples - 1) / Texels;
    const auto firstOf = [&](std::int32_t t) { return std::max(0, std::int32_t(std::floor(t * k))); };
    const auto lastOf = [&](std::int32_t t) {
        return std::min(Samples - 1, std::int32_t(std::ceil((t + 1) * k)));
    };
    for (std::int32_t t = 0; t < Texels; ++t) taps.Count = std::max(taps.Count, lastOf(t) - firstOf(t) + 1);
    taps.First.resize(std::size_t(Texels));
    taps.Weights.assign(std::size_t(Texels) * std::size_t(taps.Count), 0.0f);
    for (std::int32_t t = 0; t < Texels; ++t) {
        const double a = t * k, b = (t + 1) * k;
        // Near the far border, the window moves back so it stays within the samples.
        const std::int32_t first = std::min(firstOf(t), Samples - taps.Count);
        taps.First[std::size_t(t)] = first;
        float* weights = &taps.Weights[std::size_t(t) * std::size_t(taps.Count)];
        double sum = 0;
        for (std::int32_t q = 0; q < taps.Count; ++q) {
            const std::int32_t j = first + q;
            const double w = HatIntegral(b - j) - HatIntegral(a - j);
            weights[q] = float(w);
            sum += w;
        }
        for (std::int32_t q = 0; q < taps.Count; ++q) weights[q] = float(weights[q] / sum);
    }
    return taps;
}

bool RampPainter::Prepare(const THeightField& Field, const std::vector<TRampStop>& Stops,
                          float Spacing, float HeightScale, bool HillShade, RampSize Size)
{
    Source = &Field;
    Texels = Size;
    Shaded = HillShade;
    SlopeScale = HeightScale / Spacing;
    const std::size_t bytes = std::size_t(HEIGHT_VALUES) * 12 + std::size_t(Field.Width) * 12 +
                              std::size_t(Size.Width) * 48 +
                              std::size_t(Field.Width + Field.Height) * 16;
    return TryAllocating("Ramp texture: working rows", bytes, [&] {
        Colours = RampColourTable(Stops);
        Across = RampTapsFor(Field.Width, Size.Width);
        Deep = RampTapsFor(Field.Height, Size.Height);
        SampleRow.resize(std::size_t(Field.Width) * 3);
        // A ring of resampled sample rows, enough for the most rows one texel row needs.
        Ring.resize(std::size_t(Deep.Count) * std::size_t(Size.Width) * 3);
        RowInSlot.assign(std::size_t(Deep.Count), -1);
        Sum.resize(std::size_t(Size.Width) * 3);
    });
}

const float* RampPainter::ResampledRow(std::int32_t Row)
{
    const std::size_t slot = std::size_t(Row % Deep.Count);
    float* resampled = &Ring[slot * std::size_t(Texels.Width) * 3];
    if (RowInSlot[slot] != Row) {
        const RowShader shader{*Source, Colours, SlopeScale, Shaded};
        shader.Shade(Row, SampleRow.data());
        ResampleRow(Across, SampleRow.data(), resampled, Texels.Width);
        RowInSlot[slot] = Row;
    }
    return resampled;
}

void RampPainter::PaintRow(std::int32_t TexelRow, std::uint8_t* Out)
{
    const std::size_t floats = std::size_t(Texels.Width) * 3;
    const std::int32_t first = Deep.First[std::size_t(TexelRow)];
    const float* weights = &Deep.Weights[std::size_t(TexelRow) * std::size_t(Deep.Count)];
    float* sum = Sum.data();
    const float* row = ResampledRow(first);
    for (std::size_t i = 0; i < floats; ++i) sum[i] = weights[0] * row[i];
    for (std::int32_t q = 1; q < Deep.Count; ++q) {
        if (weights[q] == 0) continue;
        row = ResampledRow(first + q);
        const float w = weights[q];
        for (std::size_t i = 0; i < floats; ++i) sum[i] += w * row[i];
    }
    for (std::size_t i = 0; i < floats; ++i)
        Out[i] = std::uint8_t(std::min(sum[i], 255.0f) + 0.5f);
}

bool PaintRampTexels(const THeightField& Field, const std::vector<TRampStop>& Stops,
                     float Spacing, float HeightScale, bool HillShade, RampSize Size,
                     std::uint8_t* Texels)
{
    RampPainter painter;
    if (!painter.Prepare(Field, Stops, Spacing, HeightScale, HillShade, Size)) return false;
    for (std::int32_t t = 0; t < Size.Height; ++t)
        painter.PaintRow(t, Texels + std::size_t(t) * std::size_t(Size.Width) * 3);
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
    RampPainter painter;
    if (!painter.Prepare(Field, Stops, Spacing, HeightScale, HillShade, size)) return 0;
    return MakeRampTexture(painter, size, version);
}

} // namespace TVK_Terrain
