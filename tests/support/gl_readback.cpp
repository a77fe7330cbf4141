/*
 * Queries the current OpenGL context for texture, buffer and frame-buffer contents. Each read sits
 * inside small RAII scopes that save a pixel-store value or the array-buffer binding and restore
 * it when the read returns. Buffer calls go through the library's VertexBuffers() function table.
 */
#include "support/gl_readback.h"

#include "gl_extensions.h"

namespace TestSupport {

namespace {

// Sets a pixel-store value for the lifetime of one read and puts the old one back.
class PixelStoreScope {
public:
    // Saves the current value before setting the new one; the destructor writes the saved value
    // back, so the state is restored on every return path.
    PixelStoreScope(GLenum name, GLint value) : name_(name)
    {
        glGetIntegerv(name_, &saved_);
        glPixelStorei(name_, value);
    }
    ~PixelStoreScope() { glPixelStorei(name_, saved_); }
    PixelStoreScope(const PixelStoreScope&) = delete;
    PixelStoreScope& operator=(const PixelStoreScope&) = delete;

private:
    GLenum name_;
    GLint saved_ = 0;
};

// Binds a buffer object to GL_ARRAY_BUFFER for one read and puts the old binding back.
class ArrayBufferScope {
public:
    explicit ArrayBufferScope(GLuint buffer)
    {
        // The old binding is read as a GLint and cast back to GLuint when restored.
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &saved_);
        Tarvik::VertexBuffers().BindBuffer(GL_ARRAY_BUFFER_ARB, buffer);
    }
    ~ArrayBufferScope() { Tarvik::VertexBuffers().BindBuffer(GL_ARRAY_BUFFER_ARB, GLuint(saved_)); }
    ArrayBufferScope(const ArrayBufferScope&) = delete;
    ArrayBufferScope& operator=(const ArrayBufferScope&) = delete;

private:
    GLint saved_ = 0;
};

} // namespace

std::vector<std::uint8_t> ReadTextureLevel(int level, GLenum format)
{
    const GLint width = TextureLevelParam(level, GL_TEXTURE_WIDTH);
    const GLint height = TextureLevelParam(level, GL_TEXTURE_HEIGHT);
    if (width <= 0 || height <= 0) return {};
    // Any format other than GL_RGBA is sized at 3 bytes a texel.
    const std::size_t bytesPerTexel = format == GL_RGBA ? 4 : 3;
    std::vector<std::uint8_t> texels(std::size_t(width) * std::size_t(height) * bytesPerTexel);
    // Alignment 1 stops GL from padding rows to 4 bytes: a 5-texel RGB row is 15 bytes, and
    // padding it to 16 would write past the vector, which is sized without padding.
    const PixelStoreScope packed(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

GLint TextureLevelParam(int level, GLenum name)
{
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

GLint TextureParam(GLenum name)
{
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

GLint BoundTexture2D()
{
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

GLint BufferSize(GLuint buffer)
{
    const ArrayBufferScope bound(buffer);
    // Stays -1 if the query writes nothing, which a caller can tell apart from a real size.
    GLint size = -1;
    Tarvik::VertexBuffers().GetBufferParameteriv(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    return size;
}

std::vector<std::uint8_t> ReadBufferBytes(GLuint buffer, std::size_t bytes)
{
    std::vector<std::uint8_t> data(bytes);
    const ArrayBufferScope bound(buffer);
    Tarvik::VertexBuffers().GetBufferSubData(GL_ARRAY_BUFFER_ARB, 0, GLsizeiptrARB(bytes),
                                             data.data());
    return data;
}

std::vector<std::uint8_t> ReadBackBuffer(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0) return {};
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    const PixelStoreScope packed(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

int BufferNamesInUse()
{
    const Tarvik::VertexBufferFunctions& gl = Tarvik::VertexBuffers();
    GLuint next = 0;
    gl.GenBuffers(1, &next);
    int count = 0;
    // GenBuffers hands out one unused name. Every name from 1 to 999 past it is asked, except that
    // new name itself, which is deleted afterwards so the probe leaves no buffer behind.
    for (GLuint name = 1; name < next + 1000; ++name)
        count += name != next && gl.IsBuffer(name) ? 1 : 0;
    gl.DeleteBuffers(1, &next);
    return count;
}

} // namespace TestSupport
