// GenRampTexture for a 4320 × 2161 field (the size of a global elevation grid at 5 arc
// minutes) at 4096 texels a side, hill-shaded and not, against its floors measured in the same
// run (the machine is shared and noisy: the ratios hold, the absolute times do not):
// F_copy copies the texture's texels (4096 × 2048 × 3 bytes) into fresh memory; F_upload hands
// the same texels to OpenGL as level 0 (glTexImage2D). The field is rough (hills at several
// scales and noise on every sample). Uses the public headers only.
#include "processor_time.h"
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

const int FIELD_W = 4320, FIELD_H = 2161, MAX_SIDE = 4096, RUNS = 7;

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

struct Cost {
    std::vector<double> Wall, Cpu;
};

// Runs Work once, timing wall and process CPU time to glFinish.
template <typename Work>
void Time(Cost& Into, const Work& Run)
{
    glFinish();
    const double cpu = Bench::ProcessMs(), start = Now();
    Run();
    glFinish();
    Into.Wall.push_back(Now() - start);
    Into.Cpu.push_back(Bench::ProcessMs() - cpu);
}

GLuint Ramp(const THeightField& Field, const std::vector<TRampStop>& Stops, bool Shade)
{
    const GLuint texture = GenRampTexture(Field, Stops, 90.0f, 0.15f, MAX_SIDE, Shade);
    if (texture == 0) std::printf("GenRampTexture failed: %s\n", GetLastFailure());
    return texture;
}

// F_copy: the texels copied into memory allocated for them.
void CopyTexels(const std::vector<std::uint8_t>& Texels)
{
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[Texels.size()]);
    std::memcpy(copy.get(), Texels.data(), Texels.size());
    volatile std::uint8_t keep = copy[Texels.size() / 2];
    (void)keep;
}

// F_upload: the same texels given to OpenGL as one level.
void UploadTexels(const std::vector<std::uint8_t>& Texels, int TexWidth, int TexHeight)
{
    GLuint texture = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, TexWidth, TexHeight, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 Texels.data());
    glFinish();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

} // namespace

int main()
{
    CreateOGLWindow("Tarvik ramp texture benchmark", 320, 240, 32, false);
    const THeightField field = RoughField();
    const std::vector<TRampStop> stops = {{0, 20, 40, 120},      {29000, 60, 120, 200},
                                          {30000, 220, 210, 150}, {34000, 60, 140, 60},
                                          {45000, 130, 110, 80},  {56000, 240, 240, 240}};
    GLuint probe = Ramp(field, stops, true);
    if (probe == 0) return 1;
    int texWidth = 0, texHeight = 0;
    glBindTexture(GL_TEXTURE_2D, probe);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &texWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &texHeight);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &probe);
    std::vector<std::uint8_t> texels(std::size_t(texWidth) * std::size_t(texHeight) * 3);
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = std::uint8_t(i * 31 >> 3);

    // Each round times every figure once, so a busy moment of the machine costs each alike.
    Cost shaded, plain, copy, upload;
    for (int round = 0; round < RUNS; ++round) {
        GLuint made[2] = {0, 0};
        Time(shaded, [&] { made[0] = Ramp(field, stops, true); });
        Time(plain, [&] { made[1] = Ramp(field, stops, false); });
        Time(copy, [&] { CopyTexels(texels); });
        Time(upload, [&] { UploadTexels(texels, texWidth, texHeight); });
        glDeleteTextures(2, made);
    }
    std::printf("GenRampTexture, %d x %d field at %d a side -> %d x %d texels (%.1f MiB); medians "
                "of %d rounds, wall and process CPU time\n",
                FIELD_W, FIELD_H, MAX_SIDE, texWidth, texHeight, double(texels.size()) / 1048576,
                RUNS);
    const double copyWall = Median(copy.Wall), copyCpu = Median(copy.Cpu);
    const double uploadWall = Median(upload.Wall), uploadCpu = Median(upload.Cpu);
    std::printf("  F_copy (memcpy of the texels into new memory) %8.1f ms wall | %8.1f ms CPU\n",
                copyWall, copyCpu);
    std::printf("  F_upload (glTexImage2D of them, level 0)      %8.1f ms wall | %8.1f ms CPU\n",
                uploadWall, uploadCpu);
    const struct {
        const char* What;
        const Cost& Times;
    } rows[] = {{"hill-shaded", shaded}, {"colours only", plain}};
    for (const auto& row : rows) {
        const double wall = Median(row.Times.Wall), cpu = Median(row.Times.Cpu);
        std::printf("  %-13s %8.1f ms wall | %8.1f ms CPU | to F_copy %5.2f wall, %5.2f CPU | to "
                    "F_upload %5.2f wall, %5.2f CPU  (goal <= 4 x F_copy)\n",
                    row.What, wall, cpu, wall / copyWall, cpu / copyCpu, wall / uploadWall,
                    cpu / uploadCpu);
    }
    return 0;
}
