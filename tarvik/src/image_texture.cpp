// The public image entry points: LoadImageFile over the platform-free image reader, and
// GenTextureFromImage, which uploads a picture and its box-filtered mipmap levels.
#include "tarvik/tarvik.h"

#include "failure_report.h"
#include "image_file.h"
#include "mipmaps.h"
#include "pixel_unpack.h"

#include <algorithm>

namespace Tarvik {

namespace {

constexpr char TEXTURE_PURPOSE[] = "GenTextureFromImage";

// Levels 1 to the last (1 x 1) of the bound texture, made from level 0 in a buffer a quarter
// of its size.
bool UploadMipmapLevels(const TGLImage& image)
{
    // Each pass halves the sides, so the loop ends once both are 1. Level 1 is the largest level
    // after 0, so one buffer of its size holds every later level. For 5 x 3 pixels it is 2 x 1 x 4
    // = 8 bytes.
    std::int32_t width = image.Width, height = image.Height;
    const std::size_t firstLevel = std::size_t(std::max(1, width / 2)) * std::size_t(std::max(1, height / 2)) * 4;
    std::vector<std::uint8_t> level;
    if (!TryAllocating(TEXTURE_PURPOSE, firstLevel, [&] { level.resize(firstLevel); })) return false;
    const std::uint8_t* from = image.RGBA.data();
    for (GLint index = 1; width > 1 || height > 1; ++index) {
        // The first pass reads the caller's level 0; later passes read the previous level from the
        // same buffer they write.
        HalvePicture(from, level.data(), 4, width, height);
        from = level.data();
        glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     level.data());
    }
    return true;
}

bool CheckImage(const TGLImage& image)
{
    if (image.Width <= 0 || image.Height <= 0) {
        return ReportFailure("%s: image of %d x %d pixels is empty", TEXTURE_PURPOSE,
                             int(image.Width), int(image.Height));
    }
    // Counted in 64 bits so that 4 × Width × Height cannot overflow for any positive pair of int32
    // sides.
    const std::uint64_t bytes = 4 * std::uint64_t(image.Width) * std::uint64_t(image.Height);
    if (image.RGBA.size() != bytes) {
        return ReportFailure("%s: %llu bytes of pixels for %d x %d pixels, %llu expected",
                             TEXTURE_PURPOSE, static_cast<unsigned long long>(image.RGBA.size()),
                             int(image.Width), int(image.Height),
                             static_cast<unsigned long long>(bytes));
    }
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (image.Width > largest || image.Height > largest) {
        return ReportFailure("%s: %d x %d pixels is more than the %d a side textures may have",
                             TEXTURE_PURPOSE, int(image.Width), int(image.Height), int(largest));
    }
    return true;
}

} // namespace

bool LoadImageFile(const char* path, TGLImage& Image)
{
    RgbaPicture picture;
    if (!ReadImageFile(path, picture)) return false;
    Image.Width = picture.Width;
    Image.Height = picture.Height;
    Image.RGBA = std::move(picture.Pixels);
    return true;
}

GLuint GenTextureFromImage(const TGLImage& Image, bool Mipmaps)
{
    if (!CheckImage(Image)) return 0;
    while (glGetError() != GL_NO_ERROR) {} // errors of earlier calls are not this upload's
    GLint previous = 0;
    // The earlier binding is put back only on failure; a texture that uploads stays bound for the
    // caller.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    Mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    bool levelsMade = false;
    {
        // The block limits this unpack setting to level 0 and the mipmap uploads.
        const PackedUnpack packed(4); // rows of 4-byte pixels need no padding
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Image.Width, Image.Height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, Image.RGBA.data());
        // A buffer that cannot be allocated leaves levelsMade false, so the texture is deleted.
        // That failure is not an OpenGL error, so the OpenGL report below is skipped.
        levelsMade = !Mipmaps || UploadMipmapLevels(Image);
    }
    // The queue was emptied before the upload, so this one check covers every level uploaded
    // above.
    const GLenum error = glGetError();
    if (levelsMade && error == GL_NO_ERROR) return texture;
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    glDeleteTextures(1, &texture);
    if (error != GL_NO_ERROR) {
        ReportFailure("%s: OpenGL error 0x%04X while uploading %d x %d pixels", TEXTURE_PURPOSE,
                      unsigned(error), int(Image.Width), int(Image.Height));
    }
    // Zero is never a name glGenTextures hands out, so it marks failure.
    return 0;
}

} // namespace Tarvik
