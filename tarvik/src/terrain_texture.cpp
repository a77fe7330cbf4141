// The composite terrain texture: each pixel of a heightmap lookup is classed by its red byte and
// painted from the tile of its class, then uploaded with a full mipmap chain.
#include "terrain_texture.h"

#include "failure_report.h"
#include "gl_extensions.h"
#include "mipmaps.h"
#include "pixel_unpack.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

namespace Tarvik {

namespace {

// Class-table entry of a red value that no usable tile paints.
constexpr std::uint8_t UNPAINTED = 4;

// Every pixel offset must fit the 32-bit signed integers of the pixel functions.
constexpr std::int64_t MAX_TEXTURE_BYTES = std::numeric_limits<std::int32_t>::max();

bool TileUsable(const TGLPixelBuffer& Tile, std::int32_t SizeTile)
{
    return Tile.Bits != nullptr && SizeTile >= 1 && Tile.Width >= SizeTile &&
           Tile.Height >= SizeTile;
}

// Where the tiled read of one tile lands for each lookup column and row, as byte offsets.
struct TileReader {
    const std::uint8_t* Bits;
    const std::size_t* ColumnOffset; // indexed by lookup column
    const std::size_t* RowOffset;    // indexed by lookup row
};

// Offsets of the samples (i mod Period) x SizeTile for i = 0 .. Side - 1, by a wrapping counter.
void FillTileOffsets(std::size_t* Offsets, std::int32_t Side, std::int32_t Period,
                     std::int32_t SizeTile, std::size_t SampleBytes)
{
    std::int32_t sample = 0;
    for (std::int32_t i = 0; i < Side; ++i) {
        Offsets[i] = std::size_t(sample) * std::size_t(SizeTile) * SampleBytes;
        if (++sample == Period) sample = 0;
    }
}

void CopyPixel(std::uint8_t* To, const std::uint8_t* From)
{
    To[0] = From[0];
    To[1] = From[1];
    To[2] = From[2];
}

// Side of the square blocks the mirrored walk goes through: a block's rows and its mirror's
// columns stay in the cache while they are used.
constexpr std::int32_t BLOCK = 32;

// Output row r, column c is classed by lookup column r, row c, and the other way round: each
// step reads the two mirrored lookup pixels before writing either, so Output may be Lookup.
// The pairs above the diagonal are walked block by block, rows in order within a block.
void PaintMirroredPairs(const std::uint8_t* Lookup, std::uint8_t* Output, std::int32_t Side,
                        const std::uint8_t (&ClassOf)[256], const TileReader (&Tiles)[4])
{
    const std::size_t stride = std::size_t(Side) * 3;
    auto source = [&](const std::uint8_t* Own, std::uint8_t Red, std::int32_t Column,
                      std::int32_t Row) -> const std::uint8_t* {
        const std::uint8_t k = ClassOf[Red];
        if (k == UNPAINTED) return Own;
        const TileReader& tile = Tiles[k];
        return tile.Bits + tile.RowOffset[Row] + tile.ColumnOffset[Column];
    };
    for (std::int32_t r0 = 0; r0 < Side; r0 += BLOCK) {
        const std::int32_t r1 = std::min(Side, r0 + BLOCK);
        for (std::int32_t c0 = r0; c0 < Side; c0 += BLOCK) {
            const std::int32_t c1 = std::min(Side, c0 + BLOCK);
            for (std::int32_t r = r0; r < r1; ++r) {
                std::int32_t c = std::max(c0, r);
                if (c == r) { // on the diagonal the pixel is its own mirror
                    const std::size_t at = std::size_t(r) * stride + std::size_t(r) * 3;
                    const std::uint8_t own[3] = {Lookup[at], Lookup[at + 1], Lookup[at + 2]};
                    CopyPixel(Output + at, source(own, own[0], r, r));
                    ++c;
                }
                const std::size_t acrossAt = std::size_t(r) * stride + std::size_t(c) * 3;
                const std::size_t downAt = std::size_t(c) * stride + std::size_t(r) * 3;
                const std::uint8_t* across = Lookup + acrossAt; // row r, column c
                const std::uint8_t* down = Lookup + downAt;     // row c, column r
                std::uint8_t* outAcross = Output + acrossAt;
                std::uint8_t* outDown = Output + downAt;
                for (; c < c1; ++c, across += 3, down += stride, outAcross += 3, outDown += stride) {
                    const std::uint8_t a[3] = {across[0], across[1], across[2]};
                    const std::uint8_t d[3] = {down[0], down[1], down[2]};
                    const std::uint8_t* intoAcross = source(a, d[0], r, c);
                    const std::uint8_t* intoDown = source(d, a[0], c, r);
                    CopyPixel(outAcross, intoAcross);
                    CopyPixel(outDown, intoDown);
                }
            }
        }
    }
}

int GLMajorVersion()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version != nullptr ? std::atoi(version) : 0;
}

// Whether the driver takes a Side x Side texture and its levels as they are.
bool DriverTakesFullSize(std::int32_t Side)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (Side > maxSize) return false;
    if ((Side & (Side - 1)) == 0) return true;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return GLMajorVersion() >= 2 ||
           (extensions != nullptr && ExtensionListed(extensions, "GL_ARB_texture_non_power_of_two"));
}

// Uploads the composite as level 0 once, then its box-filtered levels, halving Pixels in place:
// the buffer is used up. A driver that cannot take the size as it is gets GLU's chain, which
// rescales the picture to a size it takes.
void UploadComposite(std::uint8_t* Pixels, std::int32_t Side, GLuint& Texture)
{
    // Packed rows of any width: the buffer has no row padding, so OpenGL must not expect any.
    const PackedUnpack packed(1);
    const bool fullSize = DriverTakesFullSize(Side);
    GenNewTexture(Side, Side, GL_REPEAT, 3, GL_RGB, Pixels, Texture);
    if (fullSize)
        UploadMipmapLevels24(Pixels, Side, Side);
    else
        AddMipmapsTexture(24, Side, Side, Pixels);
}

std::array<TGLPixelBuffer, 4> TileViews(const std::array<PackedImage, 4>& Tiles,
                                        const std::array<bool, 4>& Loaded)
{
    std::array<TGLPixelBuffer, 4> views = {};
    for (int k = 0; k < 4; ++k)
        if (Loaded[k]) views[k] = {Tiles[k].Pixels.data(), Tiles[k].Width, Tiles[k].Height};
    return views;
}

// The file-based build: the composite is painted into the lookup's own buffer, and the tiles
// are released before the upload, so no second picture is ever held.
bool ComposeFromFiles(const TerrainThresholds& Heights, std::int32_t SizeTile,
                      const char* LookupFile, const char* const (&TileFiles)[4], GLuint& Texture)
{
    PackedImage lookup;
    if (!LoadPackedBitmap24(LookupFile, lookup)) return false;
    if (lookup.Width != lookup.Height)
        return ReportFailure("%s: the terrain lookup is %d x %d pixels, not square", LookupFile,
                             lookup.Width, lookup.Height);
    {
        std::array<PackedImage, 4> tiles;
        std::array<bool, 4> loaded = {};
        for (int k = 0; k < 4; ++k) loaded[k] = LoadPackedBitmap24(TileFiles[k], tiles[k]);
        if (!ComposeTerrainTexture(lookup.Pixels.data(), lookup.Pixels.data(), lookup.Width,
                                   TileViews(tiles, loaded), Heights, SizeTile))
            return false;
    }
    UploadComposite(lookup.Pixels.data(), lookup.Width, Texture);
    return true;
}

bool ComposeFromPixels(const TerrainThresholds& Heights, std::int32_t SizeTile,
                       const TGLPixelBuffer& Lookup, const std::array<TGLPixelBuffer, 4>& Tiles,
                       GLuint& Texture)
{
    if (Lookup.Bits == nullptr || Lookup.Width <= 0 || Lookup.Height <= 0)
        return ReportFailure("terrain lookup: no pixels");
    if (Lookup.Width != Lookup.Height)
        return ReportFailure("terrain lookup: %d x %d pixels, not square", Lookup.Width,
                             Lookup.Height);
    const std::int64_t bytes = std::int64_t(Lookup.Width) * Lookup.Height * 3;
    if (bytes > MAX_TEXTURE_BYTES)
        return ReportFailure("terrain lookup: %d x %d pixels need more than 2^31 bytes",
                             Lookup.Width, Lookup.Height);
    // Every byte is written by the composite: no zero fill.
    std::unique_ptr<std::uint8_t[]> composite;
    if (!TryAllocating("terrain texture", std::size_t(bytes),
                       [&] { composite.reset(new std::uint8_t[std::size_t(bytes)]); }))
        return false;
    if (!ComposeTerrainTexture(Lookup.Bits, composite.get(), Lookup.Width, Tiles, Heights,
                               SizeTile))
        return false;
    UploadComposite(composite.get(), Lookup.Width, Texture);
    return true;
}

} // namespace

int TerrainClass(float Red, const TerrainThresholds& Heights)
{
    if (Heights.H0 <= Red && Red <= Heights.H1 - 1) return 0;
    if (Heights.H1 - 1 <= Red && Red <= Heights.H2 - 1) return 1;
    if (Heights.H2 - 1 <= Red && Red <= Heights.H3 - 1) return 2;
    if (Heights.H3 - 1 <= Red && Red <= 255) return 3;
    return NO_TERRAIN_CLASS;
}

bool ComposeTerrainTexture(const std::uint8_t* Lookup, std::uint8_t* Output, std::int32_t Side,
                           const std::array<TGLPixelBuffer, 4>& Tiles,
                           const TerrainThresholds& Heights, std::int32_t SizeTile)
{
    if (Side <= 0) return true;
    // Two offset tables a tile (columns, rows), each with one entry a lookup coordinate.
    std::unique_ptr<std::size_t[]> offsets;
    const std::size_t tableBytes = std::size_t(Side) * 8 * sizeof(std::size_t);
    if (!TryAllocating("terrain texture tables", tableBytes,
                       [&] { offsets.reset(new std::size_t[std::size_t(Side) * 8]); }))
        return false;

    bool usable[4] = {};
    TileReader readers[4] = {};
    for (int k = 0; k < 4; ++k) {
        usable[k] = TileUsable(Tiles[k], SizeTile);
        if (!usable[k]) continue;
        std::size_t* columns = offsets.get() + std::size_t(Side) * std::size_t(2 * k);
        std::size_t* rows = columns + Side;
        FillTileOffsets(columns, Side, Tiles[k].Width / SizeTile, SizeTile, 3);
        FillTileOffsets(rows, Side, Tiles[k].Height / SizeTile, SizeTile,
                        std::size_t(Tiles[k].Width) * 3);
        readers[k] = {Tiles[k].Bits, columns, rows};
    }
    std::uint8_t classOf[256];
    for (int red = 0; red < 256; ++red) {
        const int k = TerrainClass(float(red), Heights);
        classOf[red] = k != NO_TERRAIN_CLASS && usable[k] ? std::uint8_t(k) : UNPAINTED;
    }
    PaintMirroredPairs(Lookup, Output, Side, classOf, readers);
    return true;
}

void GenTexTerrain(float H0, float H1, float H2, float H3, std::int32_t SizeTile,
                   const char* Lookup, const char* Tex1, const char* Tex2, const char* Tex3,
                   const char* Tex4, GLuint& Texture)
{
    SetQualityTexture2(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    // A lookup that is missing, not 24-bit or not square makes no texture; a tile that cannot
    // be used leaves its class unpainted.
    const char* const tiles[4] = {Tex1, Tex2, Tex3, Tex4};
    ComposeFromFiles(TerrainThresholds{H0, H1, H2, H3}, SizeTile, Lookup, tiles, Texture);
    SetQualityTexture2(GL_LINEAR, GL_LINEAR);
}

bool GenTexTerrainFromPixels(float H0, float H1, float H2, float H3, std::int32_t SizeTile,
                             const TGLPixelBuffer& Lookup, const TGLPixelBuffer& Tex1,
                             const TGLPixelBuffer& Tex2, const TGLPixelBuffer& Tex3,
                             const TGLPixelBuffer& Tex4, GLuint& Texture)
{
    SetQualityTexture2(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    const bool made = ComposeFromPixels(TerrainThresholds{H0, H1, H2, H3}, SizeTile, Lookup,
                                        {Tex1, Tex2, Tex3, Tex4}, Texture);
    SetQualityTexture2(GL_LINEAR, GL_LINEAR);
    return made;
}

} // namespace Tarvik
