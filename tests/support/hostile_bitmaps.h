// One table of small generated bitmap files with faults an attacker or an unlucky user could
// give every reader, each with the outcome every reader must give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

struct HostileBitmap {
    std::string name;                // what the file shows
    std::vector<std::uint8_t> bytes; // the file
    bool palettePathLoads = false;   // LoadBMPFromFile, BitmapToRegion and the button take it
    bool terrainLoads = false;       // the 24-bit readers (terrain texture and mesh) take it
    std::string reason;              // part of the refusal's reason (for the readers refusing)
    std::vector<std::uint8_t> twin;  // for a file that loads: a plain bottom-up file of the
                                     // same picture, which must load the same
};

std::vector<HostileBitmap> HostileBitmaps();

} // namespace TestSupport
