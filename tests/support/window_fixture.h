// Fixtures for tests that need the library window and its rendering context.
#pragma once

#include "support/gl_readback.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

namespace TestSupport {

// Base of every fixture whose tests draw or query OpenGL: the suite starts with the program's one
// library window created and its context current. A fixture that must configure the library
// before the window exists defines its own SetUpTestSuite and calls this one last.
class WindowFixture : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureTestWindow(); }

    // Drops errors left by earlier tests, so that a check after the test sees only its own.
    static void DiscardGLErrors()
    {
        while (glGetError() != GL_NO_ERROR) {}
    }
};

// A window fixture for texture tests: nothing bound to GL_TEXTURE_2D and texturing off at the
// start, and the bound texture's state at hand.
class TextureFixture : public WindowFixture {
protected:
    void SetUp() override
    {
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    static GLint Param(GLenum name) { return TextureParam(name); }
    static GLint LevelParam(int level, GLenum name) { return TextureLevelParam(level, name); }
    static GLint BoundTexture() { return BoundTexture2D(); }
};

} // namespace TestSupport
