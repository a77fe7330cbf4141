// Marks the library's public functions and module variables for the shared-library build.
// A static build (the default) leaves TARVIK_API empty. The shared build compiles the library
// with TARVIK_BUILDING_DLL and TARVIK_DLL, and its users with TARVIK_DLL (the CMake package and
// tarvik.pc set it), so module variables are imported as data from tarvik.dll.
#pragma once

#if defined(TARVIK_DLL) && defined(TARVIK_BUILDING_DLL)
#define TARVIK_API __declspec(dllexport)
#elif defined(TARVIK_DLL)
#define TARVIK_API __declspec(dllimport)
#else
#define TARVIK_API
#endif
