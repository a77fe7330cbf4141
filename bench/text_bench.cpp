// TGLFont: an 80 × 25 console of 16-pixel text (2,000 glyphs, one Draw call) against its
// floor F_fill, one full-window textured quad, both drawn into the 800 × 600 window and timed
// to glFinish in the same run (the machine is shared and noisy: the ratio holds, the absolute
// times do not). Also timed: Create; the hard cases of a console with no spaces (every glyph
// inked) and of 32-pixel text; the console drawn a line a call, and the cost of 25 calls alone
// (each call sets and restores the state, which the software renderer validates again at
// every draw). Uses the public headers only.
#include "processor_time.h"
#include "tarvik/tarvik.h"
#include "tarvik/tvk_text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace Tarvik;
using namespace TVK_Text;

namespace {

const int REPEATS = 40, ROUNDS = 3;
const char* const FACES[] = {"Tahoma", "Arial", "DejaVu Sans", "Liberation Sans"};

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

struct DrawCost {
    double Wall = 0; // median wall time of one drawing to glFinish
    double Cpu = 0;  // the process's CPU time per drawing, over a batch
};

// Each drawing, followed by glFinish, REPEATS times in a batch, in turn, over ROUNDS rounds
// (a busy moment of the machine then costs each alike): the median wall time of one drawing,
// and the least CPU time per drawing of a batch. CPU time counts the work, not the waits for
// a core the other users of the machine hold.
std::vector<DrawCost> MeasureDraws(const std::vector<std::function<void()>>& Drawings)
{
    std::vector<std::vector<double>> wall(Drawings.size());
    std::vector<DrawCost> costs(Drawings.size());
    for (auto& cost : costs) cost.Cpu = 1e30;
    for (int round = 0; round < ROUNDS; ++round)
        for (std::size_t d = 0; d < Drawings.size(); ++d) {
            glClear(GL_COLOR_BUFFER_BIT);
            Drawings[d](); // warm-up
            glFinish();
            const double cpuStart = Bench::ProcessMs();
            for (int i = 0; i < REPEATS; ++i) {
                glClear(GL_COLOR_BUFFER_BIT);
                glFinish();
                const double start = Now();
                Drawings[d]();
                glFinish();
                wall[d].push_back(Now() - start);
            }
            costs[d].Cpu = std::min(costs[d].Cpu, (Bench::ProcessMs() - cpuStart) / REPEATS);
        }
    SwapBuffers(DCWindow);
    for (std::size_t d = 0; d < Drawings.size(); ++d) costs[d].Wall = Median(wall[d]);
    return costs;
}

// F_fill: one textured quad over the whole window, blended as text is.
GLuint FillTexture()
{
    std::vector<std::uint8_t> texels(256 * 256 * 3);
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = std::uint8_t(i * 7);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 256, 256, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    return texture;
}

void FillQuad(GLuint Texture)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

// 25 lines of 80 characters: console-like text with spaces, or every glyph inked.
std::vector<std::string> Console(bool Dense)
{
    const std::string words = "C:\\> dir /w  Tarvik text 0123456789 ABCDEFGHIJ klmnopqrst, .;:!? ";
    std::vector<std::string> lines;
    for (int row = 0; row < 25; ++row) {
        std::string line;
        for (int c = 0; c < 80; ++c) {
            const char ch = words[std::size_t(row * 7 + c) % words.size()];
            line += Dense && ch == ' ' ? 'W' : ch;
        }
        lines.push_back(line);
    }
    return lines;
}

void Report(const char* What, const DrawCost& Cost, const DrawCost& Floor)
{
    std::printf("  %-41s %8.3f ms wall | %8.3f ms CPU | ratio to F_fill %5.2f wall, %5.2f CPU  "
                "(goal <= 1)\n",
                What, Cost.Wall, Cost.Cpu, Cost.Wall / Floor.Wall, Cost.Cpu / Floor.Cpu);
}

} // namespace

int main()
{
    CreateOGLWindow("Tarvik text benchmark", 800, 600, 32, false);
    RECT client;
    GetClientRect(HWindow, &client);
    glViewport(0, 0, client.right, client.bottom);
    glClearColor(0, 0, 0.2f, 1);
    glColor4f(0.9f, 0.9f, 0.9f, 1);

    const char* face = nullptr;
    TGLFont font, large;
    double created = 0;
    for (const char* candidate : FACES) {
        const double start = Now();
        if (font.Create(candidate, 16)) {
            created = Now() - start;
            face = candidate;
            break;
        }
    }
    if (face == nullptr || !large.Create(face, 32)) {
        std::printf("no font: %s\n", GetLastFailure());
        return 1;
    }
    const GLuint fillTexture = FillTexture();
    // The console as one text of 25 lines: one Draw call, one vertex array draw.
    const auto consoleOf = [](const TGLFont& Font, std::vector<std::string> Lines) {
        std::string text;
        for (const std::string& line : Lines) text += line + "\n";
        return [&Font, text] { Font.Draw(0, 0, text.c_str()); };
    };
    const auto linesOf = [](const TGLFont& Font, std::vector<std::string> Lines) {
        return [&Font, Lines] {
            for (std::size_t row = 0; row < Lines.size(); ++row)
                Font.Draw(0, float(row) * float(Font.LineHeight()), Lines[row].c_str());
        };
    };
    const std::vector<DrawCost> t = MeasureDraws({
        [&] { FillQuad(fillTexture); },
        consoleOf(font, Console(false)),
        consoleOf(font, Console(true)),
        consoleOf(large, Console(true)),
        linesOf(font, Console(false)),
        [&] {
            for (int row = 0; row < 25; ++row) font.Draw(0, float(row) * 16, ".");
        },
    });
    const DrawCost floor = t[0];
    std::printf("TGLFont \"%s\", 800 x 600 window; each drawing timed to glFinish: median wall time "
                "of %d x %d, and the least process CPU time (all threads) per drawing of %d "
                "batches\n",
                face, ROUNDS, REPEATS, ROUNDS);
    std::printf("  Create(16 px)                             %8.3f ms wall (once)\n", created);
    std::printf("  F_fill: one full-window textured quad     %8.3f ms wall | %8.3f ms CPU\n",
                floor.Wall, floor.Cpu);
    Report("80 x 25 console, 16 px (2,000 glyphs)", t[1], floor);
    Report("same, no spaces (every glyph inked)", t[2], floor);
    Report("2,000 glyphs at 32 px (partly off-window)", t[3], floor);
    Report("the console as 25 calls, one a line", t[4], floor);
    std::printf("  25 Draw calls of one glyph each           %8.3f ms wall | %8.3f ms CPU (what "
                "the calls cost)\n",
                t[5].Wall, t[5].Cpu);
    font.Release();
    large.Release();
    glDeleteTextures(1, &fillTexture);
    return 0;
}
