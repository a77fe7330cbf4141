// Every function that reads a bitmap file, given the table of hostile files: each refuses what
// it cannot use with a reason and leaves its outputs alone, and loads what it can use exactly
// as it loads the same picture stored plainly. Files the reader accepts also load as the
// platform's own loader loads them.
#include "support/bmp_writer.h"
#include "support/hostile_bitmaps.h"
#include "support/window_fixture.h"
#include "tarvik/tarvik.h"
#include "tarvik/tvk_optimize.h"

#include "bmp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace Tarvik;
using TestSupport::HostileBitmap;
using TestSupport::SolidBmp;
using TestSupport::WriteBmp;
using TestSupport::WriteFileBytes;

namespace {

// Passed as the colour argument of every BitmapToRegion call, so case and twin regions come from
// the same arguments.
constexpr COLORREF MAGENTA = RGB(255, 0, 255);
// Every case overwrites both files; the twin holds the same picture stored plainly, or the case's
// own bytes when it has no twin.
constexpr char CASE_FILE[] = "case.bmp";
constexpr char TWIN_FILE[] = "twin.bmp";
constexpr char PARENT_CLASS[] = "HostileBitmapParent";
// An arbitrary value put in the texture out-parameter first, so a call that never assigns it is
// detected.
constexpr GLuint NO_TEXTURE_YET = 987654;
// Written once in SetUpTestSuite; TILES[1] to TILES[3] always fill the three tile slots the cases
// never replace.
const char* const TILES[] = {"tile1.bmp", "tile2.bmp", "tile3.bmp", "tile4.bmp"};
constexpr char LOOKUP[] = "lookup.bmp";

// The reason recorded by the call, which must exist; `part` (if any) must be in it.
void ExpectReason(const std::string& part)
{
    const std::string reason = GetLastFailure();
    EXPECT_FALSE(reason.empty());
    EXPECT_NE(reason.find(part), std::string::npos) << reason;
}

// The picture as 0xRRGGBB words, top row first, read by the platform.
std::vector<std::uint32_t> PixelsOf(HBITMAP bitmap)
{
    BITMAP info = {};
    GetObjectA(bitmap, sizeof info, &info);
    BITMAPINFO header = {};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = info.bmWidth;
    // A negative height asks GetDIBits for rows top row first.
    header.bmiHeader.biHeight = -info.bmHeight;
    header.bmiHeader.biPlanes = 1;
    // 32 bits per pixel gives one word per pixel whatever the bitmap's own depth.
    header.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> pixels(std::size_t(info.bmWidth) * std::size_t(info.bmHeight));
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, UINT(info.bmHeight), pixels.data(), &header,
                               DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(rows, info.bmHeight);
    // The top byte is not part of the colour and is cleared so only colour is compared.
    for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

// Owns whatever a load returns and deletes it at scope end, on the early returns of the checks
// too.
struct Loaded {
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    ~Loaded()
    {
        if (bitmap) DeleteObject(bitmap);
        if (palette) DeleteObject(palette);
    }
};

void ExpectSameBitmap(HBITMAP a, HBITMAP b)
{
    BITMAP infoA = {}, infoB = {};
    ASSERT_TRUE(GetObjectA(a, sizeof infoA, &infoA));
    ASSERT_TRUE(GetObjectA(b, sizeof infoB, &infoB));
    EXPECT_EQ(infoA.bmWidth, infoB.bmWidth);
    EXPECT_EQ(infoA.bmHeight, infoB.bmHeight);
    EXPECT_EQ(infoA.bmBitsPixel, infoB.bmBitsPixel);
    const std::vector<std::uint32_t> pa = PixelsOf(a), pb = PixelsOf(b);
    const auto differ = std::mismatch(pa.begin(), pa.end(), pb.begin(), pb.end());
    EXPECT_TRUE(differ.first == pa.end())
        << "first difference at pixel " << (differ.first - pa.begin()) << ": " << std::hex
        << *differ.first << " against " << *differ.second;
}

void CheckLoadBMPFromFile(const HostileBitmap& c)
{
    SCOPED_TRACE("LoadBMPFromFile");
    ClearLastFailure();
    // A real palette handle serves as the marker: a refused load must leave it in the
    // out-parameter.
    HPALETTE sentinel = CreateHalftonePalette(nullptr);
    Loaded got;
    got.palette = sentinel;
    got.bitmap = LoadBMPFromFile(CASE_FILE, got.palette);
    if (!c.palettePathLoads) {
        EXPECT_EQ(got.bitmap, nullptr);
        EXPECT_EQ(got.palette, sentinel);
        ExpectReason(c.reason);
        return;
    }
    ASSERT_NE(got.bitmap, nullptr) << GetLastFailure();
    EXPECT_NE(got.palette, sentinel);
    // A successful load replaced the handle, so got no longer owns the marker and it is deleted
    // here; on refusal got's destructor deletes it.
    DeleteObject(sentinel);
    Loaded twin;
    twin.bitmap = LoadBMPFromFile(TWIN_FILE, twin.palette);
    ASSERT_NE(twin.bitmap, nullptr);
    ExpectSameBitmap(got.bitmap, twin.bitmap);
}

void CheckBitmapToRegion(const HostileBitmap& c)
{
    SCOPED_TRACE("BitmapToRegion");
    ClearLastFailure();
    HRGN region = BitmapToRegion(CASE_FILE, MAGENTA, 1);
    if (!c.palettePathLoads) {
        EXPECT_EQ(region, nullptr);
        ExpectReason(c.reason);
        return;
    }
    ASSERT_NE(region, nullptr) << GetLastFailure();
    // The region must equal the twin's by EqualRgn; both handles are freed afterwards.
    HRGN twin = BitmapToRegion(TWIN_FILE, MAGENTA, 1);
    EXPECT_TRUE(EqualRgn(region, twin));
    DeleteObject(twin);
    DeleteObject(region);
}

TVK_Optimize::GenVBO MeshOf(const char* file)
{
    TVK_Optimize::GenVBO vbo;
    // Builds a fresh mesh with the same arguments CheckTerrainMesh uses, for comparison.
    TVK_Optimize::VBOGenTerrain(vbo, 1, 1, 1, 1, file);
    return vbo;
}

bool SameMesh(const TVK_Optimize::GenVBO& a, const TVK_Optimize::GenVBO& b)
{
    // Elements are compared byte for byte with memcmp, so floats must match in every bit, not just
    // by value.
    const auto same = [](const auto& x, const auto& y) {
        return x.size() == y.size() &&
               std::equal(x.begin(), x.end(), y.begin(), [](const auto& p, const auto& q) {
                   return std::memcmp(&p, &q, sizeof p) == 0;
               });
    };
    return a.VertCount == b.VertCount && same(a.Vert, b.Vert) && same(a.Norm, b.Norm) &&
           same(a.TexCoord, b.TexCoord);
}

void CheckTerrainMesh(const HostileBitmap& c)
{
    SCOPED_TRACE("VBOGenTerrain");
    ClearLastFailure();
    TVK_Optimize::GenVBO vbo;
    // Recognisable contents, with Norm left empty, so a refused load that clears, resizes or
    // partly fills the mesh is caught.
    vbo.VertCount = 2;
    vbo.Vert.assign(2, TGLVector{5, 5, 5});
    vbo.TexCoord.assign(1, TGLTexCoord{1, 1});
    TVK_Optimize::VBOGenTerrain(vbo, 1, 1, 1, 1, CASE_FILE);
    if (!c.terrainLoads) {
        EXPECT_EQ(vbo.VertCount, 2);
        EXPECT_EQ(vbo.Vert.size(), 2u);
        EXPECT_EQ(vbo.Vert[1].Y, 5.0f);
        EXPECT_TRUE(vbo.Norm.empty());
        EXPECT_EQ(vbo.TexCoord.size(), 1u);
        ExpectReason(c.reason);
        return;
    }
    EXPECT_GT(vbo.VertCount, 0);
    EXPECT_TRUE(SameMesh(vbo, MeshOf(TWIN_FILE)));
}

std::vector<std::uint8_t> TextureImage(GLuint texture)
{
    // Binds the texture so ReadTextureLevel reads its level 0.
    glBindTexture(GL_TEXTURE_2D, texture);
    return TestSupport::ReadTextureLevel(0);
}

GLuint Composite(const char* lookup, const char* tile1)
{
    GLuint texture = NO_TEXTURE_YET;
    GenTexTerrain(0, 60, 120, 180, 1, lookup, tile1, TILES[1], TILES[2], TILES[3], texture);
    return texture;
}

void CheckTerrainTexture(const HostileBitmap& c)
{
    {
        SCOPED_TRACE("GenTexTerrain, lookup");
        ClearLastFailure();
        const GLuint texture = Composite(CASE_FILE, TILES[0]);
        if (!c.terrainLoads) {
            EXPECT_EQ(texture, NO_TEXTURE_YET);
            ExpectReason(c.reason);
        } else {
            ASSERT_NE(texture, NO_TEXTURE_YET) << GetLastFailure();
            const GLuint twin = Composite(TWIN_FILE, TILES[0]);
            ASSERT_NE(twin, NO_TEXTURE_YET);
            EXPECT_TRUE(TextureImage(texture) == TextureImage(twin));
        }
    }
    {
        // A tile that cannot be used leaves its class unpainted; the texture is still made.
        SCOPED_TRACE("GenTexTerrain, tile");
        ClearLastFailure();
        // The lookup is the known good 16 x 16 picture, and the case takes the first tile slot.
        const GLuint texture = Composite(LOOKUP, CASE_FILE);
        ASSERT_NE(texture, NO_TEXTURE_YET) << GetLastFailure();
        EXPECT_TRUE(glIsTexture(texture));
        if (!c.terrainLoads) {
            ExpectReason(c.reason);
        } else {
            EXPECT_TRUE(TextureImage(texture) == TextureImage(Composite(LOOKUP, TWIN_FILE)));
        }
    }
}

HWND Parent()
{
    // The window class and parent window are made once, on first call, and kept for all cases.
    static HWND parent = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = PARENT_CLASS;
        RegisterClassA(&wc);
        return CreateWindowExA(0, PARENT_CLASS, "parent", WS_OVERLAPPEDWINDOW, 100, 100, 300,
                               200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }();
    return parent;
}

// The button's three pictures are all the case's file.
void CheckImageButton(const HostileBitmap& c)
{
    SCOPED_TRACE("image button");
    // The three names differ only in the letter before .BMP, and each holds the same bytes.
    for (const char* state : {"HOSTILEN.BMP", "HOSTILEH.BMP", "HOSTILEP.BMP"}) {
        ASSERT_TRUE(WriteFileBytes(state, c.bytes));
    }
    // BmpType is set only around the button's creation and reset straight after, so later code
    // does not see HOSTILE.
    BmpType = "HOSTILE";
    ClearLastFailure();
    HWND button = CreateWindowExA(0, "IMAGEBUTTON", "", WS_CHILD, 5, 5, 37, 23, Parent(),
                                  reinterpret_cast<HMENU>(INT_PTR(7)), GetModuleHandleA(nullptr),
                                  nullptr);
    BmpType = "";
    ASSERT_NE(button, nullptr);
    // Read straight after creation: a refusal leaves no region and a normal-state context holding
    // no loaded picture.
    auto region = static_cast<HRGN>(GetPropA(button, "HOVERBUTTONREGION"));
    auto normal = static_cast<HDC>(GetPropA(button, "NORMALBITMAP"));
    ASSERT_NE(normal, nullptr);
    BITMAP shown = {};
    GetObjectA(GetCurrentObject(normal, OBJ_BITMAP), sizeof shown, &shown);
    if (!c.palettePathLoads) {
        EXPECT_EQ(region, nullptr);
        EXPECT_EQ(shown.bmWidth, 1); // the memory context's own one-pixel bitmap
        ExpectReason(c.reason);
    } else {
        ASSERT_NE(region, nullptr);
        HRGN twin = BitmapToRegion(TWIN_FILE, MAGENTA, 1);
        EXPECT_TRUE(EqualRgn(region, twin));
        DeleteObject(twin);
        // Bytes 18 and 19 are the low half of the little-endian width in the info header that
        // follows the 14-byte file header.
        EXPECT_EQ(shown.bmWidth, LONG(c.twin[18] | c.twin[19] << 8)); // the twin's width
    }
    DestroyWindow(button);
}

class HostileBitmapTest : public TestSupport::WindowFixture {
protected:
    // Tiles are four 4 x 4 solid colours; the lookup's pixel i has red i, so its 256 pixels cover
    // every red value once.
    static void SetUpTestSuite()
    {
        WindowFixture::SetUpTestSuite();
        const std::uint32_t colours[] = {0x2040A0, 0x30A040, 0xC0C060, 0xF0F0F0};
        for (int k = 0; k < 4; ++k) ASSERT_TRUE(WriteBmp(TILES[k], SolidBmp(4, 4, colours[k])));
        TestSupport::BmpImage lookup = SolidBmp(16, 16, 0);
        for (int i = 0; i < 256; ++i) lookup.pixels[std::size_t(i)] = std::uint32_t(i) << 16;
        ASSERT_TRUE(WriteBmp(LOOKUP, lookup));
    }
};

TEST_F(HostileBitmapTest, EveryReaderRefusesWithAReasonOrLoadsLikeThePlainTwin)
{
    for (const HostileBitmap& c : TestSupport::HostileBitmaps()) {
        SCOPED_TRACE(c.name);
        // Each case goes through all five readers in turn, against the same two files.
        ASSERT_TRUE(WriteFileBytes(CASE_FILE, c.bytes));
        ASSERT_TRUE(WriteFileBytes(TWIN_FILE, c.twin.empty() ? c.bytes : c.twin));
        CheckLoadBMPFromFile(c);
        CheckBitmapToRegion(c);
        CheckTerrainMesh(c);
        CheckTerrainTexture(c);
        CheckImageButton(c);
    }
}

// ---------------------------------------------------------------- agreement with the platform

std::vector<std::string> SuiteFiles()
{
    std::vector<std::string> names;
    // A folder with no matches is skipped, so a partial suite still runs.
    for (const char* folder : {"g", "q", "b"}) {
        WIN32_FIND_DATAA found;
        const std::string pattern = TestSupport::SuiteFile(std::string(folder) + "/*.bmp");
        HANDLE search = FindFirstFileA(pattern.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        do names.push_back(TestSupport::SuiteFile(std::string(folder) + "/" + found.cFileName));
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return names;
}

// Only files the reader accepts reach the platform's loader: it would crash on some others.
TEST_F(HostileBitmapTest, FilesBothLoadersAcceptGiveTheSameBitmap)
{
    if (!TestSupport::SuitePresent()) GTEST_SKIP() << "the BMP suite is not present";
    int compared = 0;
    for (const std::string& file : SuiteFiles()) {
        SCOPED_TRACE(file);
        Loaded ours;
        ours.bitmap = LoadBMPFromFile(file.c_str(), ours.palette);
        if (!ours.bitmap) {
            // A file the reader refuses still has to leave a reason.
            EXPECT_STRNE(GetLastFailure(), "");
            continue;
        }
        const std::vector<std::uint8_t> bytes = TestSupport::ReadFileBytes(file);
        BmpLayout layout;
        ASSERT_TRUE(ReadBmpLayout("suite", bytes.data(), bytes.size(), bytes.size(), layout));
        // Wine's loader gives top-down files blank, takes the old 12-byte header's 3-byte
        // colours for 4-byte ones and turns alpha colour masks black; the reader's pictures of
        // those files are checked against the plain files of the same picture instead.
        const bool oldHeader = bytes[14] == 12;
        const bool alphaMasks = bytes.size() > 30 && bytes[30] == 6;
        if (layout.TopDown || oldHeader || alphaMasks) continue;
        Loaded platform;
        platform.bitmap = static_cast<HBITMAP>(LoadImageA(
            nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE));
        // A file the platform refuses is skipped, not failed.
        if (!platform.bitmap) continue;
        ExpectSameBitmap(ours.bitmap, platform.bitmap);
        ++compared;
    }
    // More than 20 comparisons are required, so the test cannot pass by skipping almost every
    // file.
    EXPECT_GT(compared, 20);
}

} // namespace
