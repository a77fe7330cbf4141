// Uploads from the library's own pictures: rows packed at a known alignment, read from the
// start, bytes in the machine's order, whatever pixel-store state the program has set.
#pragma once

#include "tarvik/platform.h"

namespace Tarvik {

// While alive, glTexImage2D and its kin read client memory as rows padded to Alignment bytes
// (1, 2, 4 or 8), with no row length, skip, byte swap or bit order of the program's; the
// program's pixel-store state comes back when it goes.
class PackedUnpack {
public:
    explicit PackedUnpack(GLint Alignment)
    {
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, Alignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
        glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    }
    ~PackedUnpack() { glPopClientAttrib(); }
    PackedUnpack(const PackedUnpack&) = delete;
    PackedUnpack& operator=(const PackedUnpack&) = delete;
};

} // namespace Tarvik
