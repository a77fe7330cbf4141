/// \file
/// \brief The library's version as macros, the one place the number is written (CMake reads
/// it from here, and the runtime text Tarvik::TVKVersion carries the same major and minor
/// figure). Included by tarvik.h; usable in `#if`.
#pragma once

/// Major version: changes when a program written for an earlier one may need changes.
#define TARVIK_VERSION_MAJOR 1
/// Minor version: changes when features are added in a compatible way.
#define TARVIK_VERSION_MINOR 0
/// Patch version: changes for compatible fixes.
#define TARVIK_VERSION_PATCH 0
