/// \file
/// \brief The export macro TARVIK_API, which marks the library's public functions and module
/// variables for the shared-library build.
///
/// A static build (the default) leaves TARVIK_API empty. The shared build compiles the library
/// with TARVIK_BUILDING_DLL and TARVIK_DLL, and its users with TARVIK_DLL (the CMake package and
/// tarvik.pc set it), so module variables are imported as data from tarvik.dll.
#pragma once

/** \def TARVIK_API
    Placed on every public function and module variable of the library: `__declspec(dllexport)`
    while the shared library itself is built, `__declspec(dllimport)` for its users (TARVIK_DLL
    defined), and empty for the static library. A program does not write it: using the shared
    library means compiling with TARVIK_DLL defined, which the CMake package and tarvik.pc do. */

#if defined(TARVIK_DLL) && defined(TARVIK_BUILDING_DLL)
#define TARVIK_API __declspec(dllexport)
#elif defined(TARVIK_DLL)
#define TARVIK_API __declspec(dllimport)
#else
#define TARVIK_API
#endif
