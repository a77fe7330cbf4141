// The one loader of OpenGL entry points beyond 1.1. Entry points belong to a context, so the
// results are kept for the context current when they were looked up and redone for another one.
#include "gl_extensions.h"

#include <cstring>

namespace Tarvik {

namespace {

// A cache of lookups that is valid only for the context in Context.
struct LoadedEntryPoints {
    HGLRC Context = nullptr;
    bool VertexBuffersAvailable = false;
    bool Version13Available = false;
    // Value-initialised, so every function pointer starts null.
    VertexBufferFunctions Buffers = {};
    MultiTextureFunctions Units = {};
    SwapIntervalFunction SwapInterval = nullptr;
    MultiDrawBaseVertexFunction MultiDrawBaseVertex = nullptr;
};

// One shared cache: changing the current context redoes every lookup.
LoadedEntryPoints Loaded;

// The core entry points of 1.2 (without the optional imaging subset) and of 1.3.
const char* const VERSION_12_13_ENTRY_POINTS[] = {
    "glDrawRangeElements", "glTexImage3D", "glTexSubImage3D", "glCopyTexSubImage3D",
    "glActiveTexture", "glClientActiveTexture", "glSampleCoverage",
    "glLoadTransposeMatrixf", "glLoadTransposeMatrixd", "glMultTransposeMatrixf",
    "glMultTransposeMatrixd", "glCompressedTexImage3D", "glCompressedTexImage2D",
    "glCompressedTexImage1D", "glCompressedTexSubImage3D", "glCompressedTexSubImage2D",
    "glCompressedTexSubImage1D", "glGetCompressedTexImage",
    "glMultiTexCoord1d", "glMultiTexCoord1dv", "glMultiTexCoord1f", "glMultiTexCoord1fv",
    "glMultiTexCoord1i", "glMultiTexCoord1iv", "glMultiTexCoord1s", "glMultiTexCoord1sv",
    "glMultiTexCoord2d", "glMultiTexCoord2dv", "glMultiTexCoord2f", "glMultiTexCoord2fv",
    "glMultiTexCoord2i", "glMultiTexCoord2iv", "glMultiTexCoord2s", "glMultiTexCoord2sv",
    "glMultiTexCoord3d", "glMultiTexCoord3dv", "glMultiTexCoord3f", "glMultiTexCoord3fv",
    "glMultiTexCoord3i", "glMultiTexCoord3iv", "glMultiTexCoord3s", "glMultiTexCoord3sv",
    "glMultiTexCoord4d", "glMultiTexCoord4dv", "glMultiTexCoord4f", "glMultiTexCoord4fv",
    "glMultiTexCoord4i", "glMultiTexCoord4iv", "glMultiTexCoord4s", "glMultiTexCoord4sv",
};

// Some drivers return small values instead of 0 for a missing entry point.
PROC EntryPoint(const char* Name)
{
    const PROC address = wglGetProcAddress(Name);
    const auto value = reinterpret_cast<INT_PTR>(address);
    // wglGetProcAddress may return these small sentinel values instead of 0, so they are treated
    // as a missing entry point.
    if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) return nullptr;
    return address;
}

template <typename Function>
bool Load(Function& Target, const char* Name)
{
    // PROC is converted to the target function-pointer type through void*.
    Target = reinterpret_cast<Function>(reinterpret_cast<void*>(EntryPoint(Name)));
    return Target != nullptr;
}

bool LoadVertexBuffers(VertexBufferFunctions& f)
{
    // glGetString needs a current context, and ForCurrentContext calls the loaders only when one
    // is.
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!ExtensionListed(extensions, "GL_ARB_vertex_buffer_object")) return false;
    // Using &= tries every entry point even after a miss; the result is false when any is missing,
    // although the pointers that were found stay set in f.
    bool all = true;
    all &= Load(f.BindBuffer, "glBindBufferARB");
    all &= Load(f.DeleteBuffers, "glDeleteBuffersARB");
    all &= Load(f.GenBuffers, "glGenBuffersARB");
    all &= Load(f.IsBuffer, "glIsBufferARB");
    all &= Load(f.BufferData, "glBufferDataARB");
    all &= Load(f.BufferSubData, "glBufferSubDataARB");
    all &= Load(f.GetBufferSubData, "glGetBufferSubDataARB");
    all &= Load(f.MapBuffer, "glMapBufferARB");
    all &= Load(f.UnmapBuffer, "glUnmapBufferARB");
    all &= Load(f.GetBufferParameteriv, "glGetBufferParameterivARB");
    all &= Load(f.GetBufferPointerv, "glGetBufferPointervARB");
    return all;
}

bool LoadVersion13(MultiTextureFunctions& f)
{
    // Every 1.2 and 1.3 name must resolve before anything is kept; one missing name makes
    // HasOpenGL13 false.
    for (const char* name : VERSION_12_13_ENTRY_POINTS)
        if (EntryPoint(name) == nullptr) return false;
    // && stops at the first failure, so ClientActiveTexture is not loaded when ActiveTexture is
    // missing.
    return Load(f.ActiveTexture, "glActiveTexture") &&
           Load(f.ClientActiveTexture, "glClientActiveTexture");
}

// The WGL extension list of the current context's device: drivers offer it through either of two
// entry points, the ARB one taking the device context.
const char* WglExtensionList()
{
    DeviceExtensionsFunction forDevice = nullptr;
    // The ARB function is tried first with the current device context; if it is missing or returns
    // null, the EXT function is used.
    if (Load(forDevice, "wglGetExtensionsStringARB")) {
        if (const char* list = forDevice(wglGetCurrentDC())) return list;
    }
    ContextExtensionsFunction forContext = nullptr;
    // Null when neither function exists; ExtensionListed treats a null list as not listed.
    return Load(forContext, "wglGetExtensionsStringEXT") ? forContext() : nullptr;
}

MultiDrawBaseVertexFunction LoadMultiDrawBaseVertex()
{
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    MultiDrawBaseVertexFunction draw = nullptr;
    // The extension must be listed before the function pointer is used.
    if (!ExtensionListed(extensions, "GL_ARB_draw_elements_base_vertex")) return nullptr;
    return Load(draw, "glMultiDrawElementsBaseVertex") ? draw : nullptr;
}

SwapIntervalFunction LoadSwapInterval()
{
    SwapIntervalFunction control = nullptr;
    if (!ExtensionListed(WglExtensionList(), "WGL_EXT_swap_control")) return nullptr;
    return Load(control, "wglSwapIntervalEXT") ? control : nullptr;
}

const LoadedEntryPoints& ForCurrentContext()
{
    const HGLRC context = wglGetCurrentContext();
    // Comparing handles means the loaders run only on a context change. Resetting the whole struct
    // keeps no pointer from the previous context.
    if (context != Loaded.Context) {
        Loaded = LoadedEntryPoints{};
        Loaded.Context = context;
        // With no current context, everything stays false or null and is cached that way until a
        // context becomes current.
        if (context != nullptr) {
            Loaded.VertexBuffersAvailable = LoadVertexBuffers(Loaded.Buffers);
            Loaded.Version13Available = LoadVersion13(Loaded.Units);
            Loaded.SwapInterval = LoadSwapInterval();
            Loaded.MultiDrawBaseVertex = LoadMultiDrawBaseVertex();
        }
    }
    return Loaded;
}

} // namespace

bool ExtensionListed(const char* List, const char* Extension)
{
    if (List == nullptr || Extension == nullptr) return false;
    const std::size_t length = std::strlen(Extension);
    // An empty name is never listed.
    if (length == 0) return false;
    // strstr also matches inside longer names, so each hit is checked for word boundaries:
    // searching "GL_EXT_foo" in "GL_EXT_foo_bar GL_EXT_foo" rejects the first hit, which is
    // followed by '_', and accepts the second.
    for (const char* at = std::strstr(List, Extension); at != nullptr;
         at = std::strstr(at + 1, Extension)) {
        // at[-1] is read only when the hit is not at the start of the list.
        const bool startsWord = at == List || at[-1] == ' ';
        // strstr matched length characters at at, so at[length] is at most the terminator.
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

bool HasVertexBufferObjects() { return ForCurrentContext().VertexBuffersAvailable; }

bool HasOpenGL13() { return ForCurrentContext().Version13Available; }

// The reference points into the shared cache, whose contents are replaced when a call is made
// under another context.
const VertexBufferFunctions& VertexBuffers() { return ForCurrentContext().Buffers; }

const MultiTextureFunctions& MultiTexture() { return ForCurrentContext().Units; }

SwapIntervalFunction SwapIntervalControl() { return ForCurrentContext().SwapInterval; }

MultiDrawBaseVertexFunction MultiDrawBaseVertex() { return ForCurrentContext().MultiDrawBaseVertex; }

} // namespace Tarvik
