// Reading back what OpenGL holds: texture levels and parameters, vertex buffer objects and the
// frame buffer. Each read leaves the bindings and pixel-store settings as it found them.
#pragma once

#include "tarvik/tarvik.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace TestSupport {

// The texels of one level of the bound 2D texture as tightly packed rows, row 0 first: 3 bytes a
// texel for GL_RGB, 4 for GL_RGBA. Empty when the level does not exist.
std::vector<std::uint8_t> ReadTextureLevel(int level, GLenum format = GL_RGB);

// A parameter of one level of the bound 2D texture (GL_TEXTURE_WIDTH, GL_TEXTURE_RED_SIZE, ...).
GLint TextureLevelParam(int level, GLenum name);

// A parameter of the bound 2D texture (GL_TEXTURE_MIN_FILTER, GL_TEXTURE_WRAP_S, ...).
GLint TextureParam(GLenum name);

// The name of the texture bound to GL_TEXTURE_2D (0 when none).
GLint BoundTexture2D();

// The size in bytes of a vertex buffer object (needs the vertex buffer extension).
GLint BufferSize(GLuint buffer);

// The first `bytes` bytes of a vertex buffer object's data.
std::vector<std::uint8_t> ReadBufferBytes(GLuint buffer, std::size_t bytes);

// How many names up to a thousand past the next free one are buffer objects of the current
// context (needs the vertex buffer extension): what a test counts to see buffers made or deleted.
int BufferNamesInUse();

// The first `count` elements of a vertex buffer object's data.
template <typename Element>
std::vector<Element> BufferContents(GLuint buffer, std::size_t count)
{
    const std::vector<std::uint8_t> bytes = ReadBufferBytes(buffer, count * sizeof(Element));
    std::vector<Element> elements(count);
    if (!bytes.empty()) std::memcpy(elements.data(), bytes.data(), bytes.size());
    return elements;
}

// Reads the back buffer as RGBA rows, bottom row first.
std::vector<std::uint8_t> ReadBackBuffer(int x, int y, int width, int height);

} // namespace TestSupport
