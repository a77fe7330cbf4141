// The public entry points of height-field files: the platform-free reader and writer of
// height_field_file.h applied to the public THeightField.
#include "tarvik/tvk_terrain.h"

#include "failure_report.h"
#include "height_field_file.h"

namespace TVK_Terrain {

static_assert(HEIGHT_GRID_MAX_SIDE == HEIGHT_FIELD_MAX_SIDE &&
                  HEIGHT_GRID_MAX_SAMPLES == HEIGHT_FIELD_MAX_SAMPLES,
              "the file reader applies the public caps");

bool LoadHeightField(const char* FileName, THeightField& Field)
{
    HeightGrid grid;
    if (!ReadHeightFieldFile(FileName, grid)) return false;
    Field.Width = grid.Width;
    Field.Height = grid.Height;
    Field.Samples = std::move(grid.Samples);
    return true;
}

bool SaveHeightField(const char* FileName, const THeightField& Field)
{
    return WriteHeightFieldFile(FileName, Field.Width, Field.Height, Field.Samples.data(),
                                Field.Samples.size());
}

} // namespace TVK_Terrain
