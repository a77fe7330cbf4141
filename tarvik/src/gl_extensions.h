// OpenGL entry points beyond 1.1, obtained by name from the driver: the ARB vertex buffer object
// functions, the availability of the 1.2/1.3 entry points and the swap interval control.
#pragma once

#include "tarvik/platform.h"

namespace Tarvik {

struct VertexBufferFunctions {
    PFNGLBINDBUFFERARBPROC BindBuffer;
    PFNGLDELETEBUFFERSARBPROC DeleteBuffers;
    PFNGLGENBUFFERSARBPROC GenBuffers;
    PFNGLISBUFFERARBPROC IsBuffer;
    PFNGLBUFFERDATAARBPROC BufferData;
    PFNGLBUFFERSUBDATAARBPROC BufferSubData;
    PFNGLGETBUFFERSUBDATAARBPROC GetBufferSubData;
    PFNGLMAPBUFFERARBPROC MapBuffer;
    PFNGLUNMAPBUFFERARBPROC UnmapBuffer;
    PFNGLGETBUFFERPARAMETERIVARBPROC GetBufferParameteriv;
    PFNGLGETBUFFERPOINTERVARBPROC GetBufferPointerv;
};

// The texture-unit selectors of OpenGL 1.3.
struct MultiTextureFunctions {
    PFNGLACTIVETEXTUREPROC ActiveTexture;
    PFNGLCLIENTACTIVETEXTUREPROC ClientActiveTexture;
};

// glMultiDrawElementsBaseVertex (OpenGL 3.2, GL_ARB_draw_elements_base_vertex): many index
// ranges, each with its own offset into the bound vertex arrays, in one call.
using MultiDrawBaseVertexFunction = PFNGLMULTIDRAWELEMENTSBASEVERTEXPROC;

// The WGL extension functions used here, typed as the driver exports them.
using SwapIntervalFunction = BOOL(WINAPI*)(int interval);
using DeviceExtensionsFunction = const char*(WINAPI*)(HDC device);
using ContextExtensionsFunction = const char*(WINAPI*)();

// True when the space-separated extension list names Extension as a whole word.
bool ExtensionListed(const char* List, const char* Extension);

// "GL_ARB_vertex_buffer_object" is listed by the current context and all its entry points load.
bool HasVertexBufferObjects();

// Every entry point of OpenGL 1.2 and 1.3 loads in the current context.
bool HasOpenGL13();

// glMultiDrawElementsBaseVertex of the current context when it lists
// "GL_ARB_draw_elements_base_vertex" and the entry point loads; null otherwise.
MultiDrawBaseVertexFunction MultiDrawBaseVertex();

// wglSwapIntervalEXT of the current context when its device's WGL extension list names
// "WGL_EXT_swap_control" and the entry point loads; null otherwise or without a current context.
SwapIntervalFunction SwapIntervalControl();

// The vertex buffer functions of the current context; valid after HasVertexBufferObjects().
const VertexBufferFunctions& VertexBuffers();

// The texture-unit selectors of the current context; valid after HasOpenGL13().
const MultiTextureFunctions& MultiTexture();

} // namespace Tarvik
