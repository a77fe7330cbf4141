// The platform seam: the only header that includes the window system and OpenGL headers.
// It serves Win32 (user, GDI, common controls, WGL) with OpenGL 1.x and GLU; on
// Linux the library runs under Wine; the rest of the code reaches the platform only through here.
//
// Every library file sees the platform's types through this header, but only these call Win32 or
// WGL, each for its own concern:
//   window.cpp        window class, window, pixel format and context, status bar, fatal messages
//   window_proc.cpp   the window procedure: default handling, painting, quit, mouse capture,
//                     the cursor in mouse-look mode, the title with the frame rate
//   frame_loop.cpp    the message pump, the tick count, the buffer swap, the frame-rate timer,
//                     the high-resolution counter and the waits of a limited loop
//   gl_extensions.cpp OpenGL entry points beyond 1.1, by name through WGL
//   pixel_ray.cpp     whether a rendering context is current before reading its matrices
//   bitmap_file.cpp   whether a file exists (the pixels come from the checked BMP reader)
//   bitmap_region.cpp bitmaps built from checked files, memory contexts, palettes, regions
//   image_button.cpp  the image button control: its class, painting, regions, capture, clicks
//   screenshot.cpp    the client area's size and pixels (GDI, where the front buffer reads empty)
//   text_font.cpp     fonts: a face's glyphs drawn by GDI into a DIB section, the current context
//                     and its window's client size
// Everything else (records, input state, frame-rate figures, pixel access, the BMP reader, texture
// and mesh arithmetic) takes and gives plain values and calls none of it, so that it can be
// tested without a window; the drawing files (camera, captured vertices, lights, render state,
// textures, vertex buffers) call OpenGL and GLU only.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glext.h>
