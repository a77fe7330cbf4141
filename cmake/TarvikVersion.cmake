# The library's version, written once in tvk_version.h, and its one-line description. Read by
# the top-level project and by tarvik/CMakeLists.txt, so the library folder added on its own
# to another project still knows its version. Sets TARVIK_VERSION and TARVIK_DESCRIPTION.
set(tarvik_version_header ${CMAKE_CURRENT_LIST_DIR}/../tarvik/include/tarvik/tvk_version.h)
file(STRINGS ${tarvik_version_header} tarvik_version_lines
     REGEX "^#define TARVIK_VERSION_(MAJOR|MINOR|PATCH) +[0-9]+")
set(TARVIK_VERSION "")
foreach(part MAJOR MINOR PATCH)
  if(NOT tarvik_version_lines MATCHES "TARVIK_VERSION_${part} +([0-9]+)")
    message(FATAL_ERROR "${tarvik_version_header} does not define TARVIK_VERSION_${part}")
  endif()
  list(APPEND TARVIK_VERSION ${CMAKE_MATCH_1})
endforeach()
list(JOIN TARVIK_VERSION "." TARVIK_VERSION)
set(TARVIK_DESCRIPTION "Small real-time 3D graphics library for Win32, WGL and OpenGL 1.x")
