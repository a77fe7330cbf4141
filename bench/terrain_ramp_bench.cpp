// GenRampTexture for a 4320 × 2161 field (the size of a global elevation grid at 5 arc
// minutes) at 4096 texels a side, hill-shaded and not, against its floors measured in the same
// run (the machine is shared and noisy: the ratios hold, the absolute times do not):
// F_copy copies the texture's texels (4096 × 2048 × 3 bytes) into fresh memory; F_upload hands
// the same texels to OpenGL as level 0 (glTexImage2D). The field is rough (hills at several
// scales and noise on every sample). Uses the public headers only.
#include "tarvik/tarvik.h"
#include "tarvik/tvk_terrain.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace Tarvik;
using namespace TVK_Terrain;

namespace {

const int FIELD_W = 4320, FIELD_H = 2161, MAX_SIDE = 4096, RUNS = 5;

double Now()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

THeightField RoughField()
{
    THeightField field;
    field.Width = FIELD_W;
    field.Height = FIELD_H;
    field.Samples.resize(std::size_t(FIELD_W) * FIELD_H);
    std::uint32_t hash = 12345;
    for (int r = 0; r < FIELD_H; ++r)
        for (int c = 0; c < FIELD_W; ++c) {
            hash = hash * 1664525u + 1013904223u;
            double h = 30000;
            for (int k = 1; k <= 5; ++k) {
                const double wave = 1500.0 / (k * k);
                h += 14000.0 / k * std::sin(c / wave * 2.1 + k) * std::cos(r / wave * 1.7 - k);
            }
            h += double(hash >> 24) * 8 - 1024;
            field.Samples[std::size_t(r) * FIELD_W + std::size_t(c)] =
                std::uint16_t(std::clamp(h, 0.0, 65535.0));
        }
    return field;
}

double TimeRamp(const THeightField& Field, const std::vector<TRampStop>& Stops, bool Shade,
                int& TexWidth, int& TexHeight)
{
    std::vector<double> times;
    for (int i = 0; i < RUNS; ++i) {
        glFinish();
        const double start = Now();
        GLuint texture = GenRampTexture(Field, Stops, 90.0f, 0.15f, MAX_SIDE, Shade);
        glFinish();
        times.push_back(Now() - start);
        if (texture == 0) {
            std::printf("GenRampTexture failed: %s\n", GetLastFailure());
            return 0;
        }
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &TexWidth);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &TexHeight);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &texture);
    }
    return Median(times);
}

// F_copy: the texels copied into memory allocated for them.
double CopyFloor(const std::vector<std::uint8_t>& Texels)
{
    std::vector<double> times;
    for (int i = 0; i < RUNS; ++i) {
        const double start = Now();
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[Texels.size()]);
        std::memcpy(copy.get(), Texels.data(), Texels.size());
        volatile std::uint8_t keep = copy[Texels.size() / 2];
        (void)keep;
        times.push_back(Now() - start);
    }
    return Median(times);
}

// F_upload: the same texels given to OpenGL as one level.
double UploadFloor(const std::vector<std::uint8_t>& Texels, int TexWidth, int TexHeight)
{
    std::vector<double> times;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < RUNS; ++i) {
        GLuint texture = 0;
        glFinish();
        const double start = Now();
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, 3, TexWidth, TexHeight, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     Texels.data());
        glFinish();
        times.push_back(Now() - start);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &texture);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return Median(times);
}

} // namespace

int main()
{
    CreateOGLWindow("Tarvik ramp texture benchmark", 320, 240, 32, false);
    const THeightField field = RoughField();
    const std::vector<TRampStop> stops = {{0, 20, 40, 120},      {29000, 60, 120, 200},
                                          {30000, 220, 210, 150}, {34000, 60, 140, 60},
                                          {45000, 130, 110, 80},  {56000, 240, 240, 240}};
    int texWidth = 0, texHeight = 0;
    const double shaded = TimeRamp(field, stops, true, texWidth, texHeight);
    const double plain = TimeRamp(field, stops, false, texWidth, texHeight);
    std::vector<std::uint8_t> texels(std::size_t(texWidth) * std::size_t(texHeight) * 3);
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = std::uint8_t(i * 31 >> 3);
    const double copy = CopyFloor(texels);
    const double upload = UploadFloor(texels, texWidth, texHeight);

    std::printf("GenRampTexture, %d x %d field at %d a side -> %d x %d texels (%.1f MiB), "
                "median of %d\n",
                FIELD_W, FIELD_H, MAX_SIDE, texWidth, texHeight, double(texels.size()) / 1048576,
                RUNS);
    std::printf("  F_copy (memcpy of the texels)     %9.2f ms\n", copy);
    std::printf("  F_upload (glTexImage2D, level 0)  %9.2f ms\n", upload);
    const struct {
        const char* What;
        double Ms;
    } rows[] = {{"hill-shaded", shaded}, {"colours only", plain}};
    for (const auto& row : rows)
        std::printf("  %-14s %9.2f ms | ratio to F_copy %5.2f | to F_upload %5.2f  (goal <= 4)\n",
                    row.What, row.Ms, row.Ms / copy, row.Ms / upload);
    return 0;
}
