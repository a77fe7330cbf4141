// The colour-ramp texture's platform-free pieces: its size, the check of its stops and the
// painting of its texels, testable without a window.
#pragma once

#include "tarvik/tvk_terrain.h"

#include <cstdint>
#include <vector>

namespace TVK_Terrain {

struct RampSize {
    std::int32_t Width = 0, Height = 0;
};

// The texture size for a field of FieldWidth x FieldHeight samples (2 x 2 at least): the
// longer side gets min(MaxSide, its samples) texels, the other the field's extent ratio
// ((W − 1) : (H − 1)), rounded, at least 1. MaxSide must be 1 or more.
RampSize RampTextureSize(std::int32_t FieldWidth, std::int32_t FieldHeight, std::int32_t MaxSide);

// Each side rounded down to a power of two, for contexts that take no other sizes.
RampSize PowerOfTwoBelow(RampSize Size);

// True when the stops are usable (one at least, finite, heights not decreasing); otherwise
// reports why and gives false.
bool RampStopsUsable(const std::vector<TRampStop>& Stops);

// The ramp's colour at every height 0..65535 as red, green, blue floats (0-255), 3 x 65536
// values.
std::vector<float> RampColourTable(const std::vector<TRampStop>& Stops);

// The weights that spread a line of Samples point values over Texels texels: texel t covers
// [t·k, (t + 1)·k] in sample units (k = (Samples − 1) / Texels) and its weight on sample j is
// the mean over that interval of the hat function around j (linear reconstruction). Every
// texel has Count weights, for samples First[t] to First[t] + Count − 1, zero where the hat
// does not reach, summing to 1.
struct RampTaps {
    std::vector<std::int32_t> First;
    std::vector<float> Weights;
    std::int32_t Count = 0;
};
RampTaps RampTapsFor(std::int32_t Samples, std::int32_t Texels);

// Paints the texture a row at a time, rows in increasing order, keeping only the few rows of
// samples the next texel row needs: Prepare once (false, with a reason reported, when its
// working memory cannot be allocated), then PaintRow for each texel row. The field, checked
// as for PaintRampTexels, must outlive it.
class RampPainter {
public:
    bool Prepare(const THeightField& Field, const std::vector<TRampStop>& Stops, float Spacing,
                 float HeightScale, bool HillShade, RampSize Size);
    // Writes texel row TexelRow (Size.Width x 3 bytes) to Out.
    void PaintRow(std::int32_t TexelRow, std::uint8_t* Out);

private:
    const float* ResampledRow(std::int32_t Row);

    const THeightField* Source = nullptr;
    RampSize Texels;
    bool Shaded = false;
    float SlopeScale = 0;
    std::vector<float> Colours, SampleRow, Ring, Sum;
    std::vector<std::int32_t> RowInSlot;
    RampTaps Across, Deep;
};

// Paints Size.Width x Size.Height packed RGB texels, row 0 first (row 0 along the field's row 0):
// each is the mean over the part of the field it covers of the (hill-shaded) colour,
// reconstructed linearly between samples. The field must be checked (2 x 2 at least, samples
// matching its size), the stops usable, Spacing and HeightScale finite and positive. False,
// with a reason reported, when working memory cannot be allocated.
bool PaintRampTexels(const THeightField& Field, const std::vector<TRampStop>& Stops,
                     float Spacing, float HeightScale, bool HillShade, RampSize Size,
                     std::uint8_t* Texels);

} // namespace TVK_Terrain
