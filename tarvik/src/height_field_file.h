// Height-field files: PNG, BMP and 16-bit RAW, told apart by their content, read into a grid of
// 16-bit samples with row 0 the bottom row. Free of platform headers, so decoding is tested and
// fuzzed natively on byte buffers. Every refusal is reported as "<file>: <what>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TVK_Terrain {

// The public caps of tvk_terrain.h (checked equal there), for code that cannot include it.
constexpr std::int64_t HEIGHT_GRID_MAX_SIDE = 16384;
constexpr std::int64_t HEIGHT_GRID_MAX_SAMPLES = std::int64_t(1) << 28;

// Largest file read: stb_image counts bytes in `int`, and no field within the caps needs more.
constexpr std::uint64_t HEIGHT_FILE_MAX_BYTES = 0x7FFFFFFF;

// A decoded field: Width × Height samples, row 0 the bottom row.
struct HeightGrid {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint16_t> Samples;
};

// True for a name ending ".r16" or ".raw", in any case.
bool HasRawHeightName(const char* name);

// Decodes a whole file held in memory. `name` is used in reasons and decides RAW: a PNG or BMP
// signature is read as that format whatever the name; otherwise a name HasRawHeightName
// accepts, of exactly 2 × N × N bytes with N ≥ 2, is read as little-endian 16-bit samples, top
// row first. False with a reason, `grid` unchanged, for anything else.
bool DecodeHeightField(const std::uint8_t* bytes, std::size_t size, const char* name,
                       HeightGrid& grid);

// Reads the file (at most HEIGHT_FILE_MAX_BYTES, memory allocated only after its size is known)
// and decodes it as DecodeHeightField does; a PNG file is read as it is decoded instead of
// whole, so that loading one needs little more than its pixels. False with a reason, `grid`
// unchanged.
bool ReadHeightFieldFile(const char* path, HeightGrid& grid);

// Writes `width` × `height` samples (row 0 the bottom row, `count` of them) as a 16-bit grey
// PNG file, top row first. False with a reason for a count that does not match the size, a
// size outside the caps, memory that cannot be had, or a file that cannot be written (a
// partly written file is removed).
bool WriteHeightFieldFile(const char* path, std::int32_t width, std::int32_t height,
                          const std::uint16_t* samples, std::size_t count);

} // namespace TVK_Terrain
