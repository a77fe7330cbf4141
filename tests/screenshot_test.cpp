// SaveScreenshot: known rectangles cleared into the window and shown with SwapBuffers, then
// saved and read back twice, through LoadImageFile and through stb_image's own PNG decoder, and
// compared pixel for pixel; the refusals leave no file behind.
#include "support/bmp_writer.h"
#include "support/window_fixture.h"

#include "tarvik/tarvik.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// stb_image compiled into this test only, its functions private to this file: a decoder that
// shares nothing with the library's own PNG checks. Found through the -isystem folder the build
// gives this file (Debian: /usr/include/stb).
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_SIMD
#include <stb_image.h>

namespace {

struct Colour {
    std::uint8_t R, G, B;
};

// A rectangle of the client area, in pixels from its bottom-left corner.
struct Rect {
    int X, Y, Width, Height;
    Colour Fill;
};

// Paints `colour` into the rectangle of the draw buffer exactly, through a scissored clear.
void ClearRect(const Rect& rect)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect.X, rect.Y, rect.Width, rect.Height);
    glClearColor(rect.Fill.R / 255.0f, rect.Fill.G / 255.0f, rect.Fill.B / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

class Screenshot : public TestSupport::WindowFixture {
protected:
    void SetUp() override
    {
        RECT client = {};
        GetClientRect(Tarvik::HWindow, &client);
        width_ = client.right;
        height_ = client.bottom;
    }

    // The picture the rectangles make, later ones over earlier ones, bottom row first.
    std::vector<Colour> Expected(const std::vector<Rect>& rects) const
    {
        std::vector<Colour> pixels(std::size_t(width_) * std::size_t(height_), Colour{0, 0, 0});
        for (const Rect& r : rects) {
            for (int y = std::max(0, r.Y); y < std::min(height_, r.Y + r.Height); ++y) {
                for (int x = std::max(0, r.X); x < std::min(width_, r.X + r.Width); ++x) {
                    pixels[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = r.Fill;
                }
            }
        }
        return pixels;
    }

    int width_ = 0;
    int height_ = 0;
};

bool FileExists(const std::string& path) { return bool(std::ifstream(path)); }

TEST_F(Screenshot, SavesThePictureShownByTheLastSwap)
{
    ASSERT_GT(width_, 0);
    ASSERT_GT(height_, 0);
    glDrawBuffer(GL_BACK);
    const std::vector<Rect> shown = {
        {0, 0, width_, height_, {10, 200, 30}},
        {0, 0, 1, 1, {255, 0, 0}},                     // the bottom-left pixel
        {width_ - 1, height_ - 1, 1, 1, {0, 0, 255}},  // the top-right pixel
        {37, 11, 101, 53, {250, 251, 252}},
        {width_ / 2, height_ / 3, 7, 190, {1, 2, 3}},
    };
    for (const Rect& r : shown) ClearRect(r);
    ASSERT_TRUE(SwapBuffers(Tarvik::DCWindow));
    glFinish();
    // The next frame is being drawn: it must not be what is saved.
    ClearRect({0, 0, width_, height_, {255, 0, 255}});
    ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());

    const char* path = "shot.png";
    std::remove(path);
    ASSERT_TRUE(Tarvik::SaveScreenshot(path)) << Tarvik::GetLastFailure();
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    GLint readBuffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    EXPECT_EQ(GL_BACK, readBuffer); // the read buffer is put back
    const std::vector<Colour> expected = Expected(shown);

    // An 8-bit RGB file: the IHDR's depth and colour type.
    const std::vector<std::uint8_t> bytes = TestSupport::ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(8, bytes[24]);
    EXPECT_EQ(2, bytes[25]);

    // Through the library: row 0 the bottom row, alpha 255.
    Tarvik::TGLImage image;
    ASSERT_TRUE(Tarvik::LoadImageFile(path, image)) << Tarvik::GetLastFailure();
    ASSERT_EQ(width_, image.Width);
    ASSERT_EQ(height_, image.Height);
    int wrong = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::uint8_t* p = &image.RGBA[4 * i];
        const Colour& e = expected[i];
        if ((p[0] != e.R || p[1] != e.G || p[2] != e.B || p[3] != 255) && wrong++ < 5) {
            ADD_FAILURE() << "pixel (" << i % std::size_t(width_) << ", " << i / std::size_t(width_)
                          << "): " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " "
                          << int(p[3]);
        }
    }

    // Through stb_image: top row first, three channels.
    int w = 0, h = 0, channels = 0;
    unsigned char* decoded = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 0);
    ASSERT_NE(nullptr, decoded) << stbi_failure_reason();
    EXPECT_EQ(3, channels);
    ASSERT_EQ(width_, w);
    ASSERT_EQ(height_, h);
    wrong = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = decoded + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
            const Colour& e = expected[std::size_t(h - 1 - y) * std::size_t(w) + std::size_t(x)];
            if ((p[0] != e.R || p[1] != e.G || p[2] != e.B) && wrong++ < 5) {
                ADD_FAILURE() << "stb: file row " << y << " column " << x << ": " << int(p[0])
                              << " " << int(p[1]) << " " << int(p[2]);
            }
        }
    }
    stbi_image_free(decoded);
}

// A black picture on screen saves as black, whichever way it is read.
TEST_F(Screenshot, SavesABlackPictureAsBlack)
{
    glDrawBuffer(GL_BACK);
    ClearRect({0, 0, width_, height_, {0, 0, 0}});
    ASSERT_TRUE(SwapBuffers(Tarvik::DCWindow));
    glFinish();
    ASSERT_TRUE(Tarvik::SaveScreenshot("black.png")) << Tarvik::GetLastFailure();
    Tarvik::TGLImage image;
    ASSERT_TRUE(Tarvik::LoadImageFile("black.png", image)) << Tarvik::GetLastFailure();
    ASSERT_EQ(width_, image.Width);
    ASSERT_EQ(height_, image.Height);
    std::vector<std::uint8_t> black;
    for (std::size_t i = 0; i < std::size_t(width_) * std::size_t(height_); ++i) {
        black.insert(black.end(), {0, 0, 0, 255});
    }
    EXPECT_TRUE(image.RGBA == black);
}

TEST_F(Screenshot, RefusesWhatItCannotWriteAndLeavesNoFile)
{
    struct Case {
        const char* what;
        const char* path;
        const char* reason;
    };
    const Case cases[] = {
        {"a folder that does not exist", "no-such-folder/shot.png", "cannot be created"},
        {"an empty name", "", "no file named"},
        {"a folder's name", ".", "cannot be created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tarvik::ClearLastFailure();
        EXPECT_FALSE(Tarvik::SaveScreenshot(c.path));
        EXPECT_NE(std::string::npos, std::string(Tarvik::GetLastFailure()).find(c.reason))
            << Tarvik::GetLastFailure();
    }
    EXPECT_FALSE(FileExists("no-such-folder/shot.png"));
    EXPECT_FALSE(Tarvik::SaveScreenshot(nullptr));
}

TEST_F(Screenshot, RefusesAMinimisedWindowsEmptyClientArea)
{
    ShowWindow(Tarvik::HWindow, SW_MINIMIZE);
    TestSupport::PumpMessages();
    RECT client = {};
    GetClientRect(Tarvik::HWindow, &client);
    const bool empty = client.right <= 0 || client.bottom <= 0;
    std::remove("minimised.png");
    Tarvik::ClearLastFailure();
    const bool saved = Tarvik::SaveScreenshot("minimised.png");
    ShowWindow(Tarvik::HWindow, SW_RESTORE);
    TestSupport::PumpMessages();
    if (!empty) GTEST_SKIP() << "the platform keeps a minimised window's client area";
    EXPECT_FALSE(saved);
    EXPECT_NE(std::string::npos, std::string(Tarvik::GetLastFailure()).find("is empty"))
        << Tarvik::GetLastFailure();
    EXPECT_FALSE(FileExists("minimised.png"));
}

} // namespace
