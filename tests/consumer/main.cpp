// A program built against the library the way its users build theirs. It crosses the library's
// boundary both ways with functions and module variables (data, which a DLL must import), and
// checks that the version macros and TVKVersion tell the same version. Like every program that
// draws with the library, it also calls OpenGL, GLU, GDI, the window manager and the common
// controls itself, so it links only when the package names those libraries. Exit code 0 when all
// hold.
#include "tarvik/tarvik.h"
#include "tarvik/tvk_optimize.h"

#include <cstdio>
#include <string>

#if defined(CONSUMER_EXPECTS_DLL) && !defined(TARVIK_DLL)
#error "built against the shared library, but TARVIK_DLL did not come with it"
#endif
#if !defined(CONSUMER_EXPECTS_DLL) && defined(TARVIK_DLL)
#error "built against the static library, but TARVIK_DLL came with it"
#endif

namespace {

int failures = 0;

void Check(bool holds, const char* what)
{
    std::printf("%s - %s\n", holds ? "ok  " : "FAIL", what);
    if (!holds) ++failures;
}

// What a drawing program calls directly, one function of each platform library. No rendering
// context is current here, so OpenGL answers without drawing.
void CallThePlatformLibraries()
{
    glGetError();                                                                  // opengl32
    Check(gluErrorString(GL_OUT_OF_MEMORY) != nullptr, "GLU answers");             // glu32
    Check(GetStockObject(BLACK_BRUSH) != nullptr, "GDI answers");                  // gdi32
    Check(GetSystemMetrics(SM_CXSCREEN) > 0, "the window manager answers");        // user32
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
    Check(InitCommonControlsEx(&controls) != FALSE, "the common controls answer"); // comctl32
}

} // namespace

int main()
{
    Tarvik::Width = 640; // written here, read by the library below
    Tarvik::Height = 480;
    Check(Tarvik::Width == 640, "a module variable written by the program reads back");
    Tarvik::GLResizeWindow(320, 200); // written by the library, read here
    Check(Tarvik::Width == 320 && Tarvik::Height == 200,
          "module variables written by the library are seen by the program");
    Check(!Tarvik::Active, "Active starts false");

    const std::string macros =
        std::to_string(TARVIK_VERSION_MAJOR) + "." + std::to_string(TARVIK_VERSION_MINOR);
    Check(Tarvik::TVKVersion == macros, "TVKVersion matches the version macros");

    TVK_Optimize::GenVBO mesh;
    Check(mesh.GetNumTriangles() == 0, "a new mesh is empty");
    Check(Tarvik::FloatToByte(1.5f) == 2, "a library function answers");
    CallThePlatformLibraries();
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
