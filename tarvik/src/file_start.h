// Opening a file that is about to be decoded: its size checked against a cap before anything is
// allocated, and its first bytes, which tell the format. Platform-free, so the decoders that use
// it are tested and fuzzed natively.
#pragma once

#include "bmp_reader.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <vector>

namespace Tarvik {

// An open file, its size in bytes and its first HeadLength bytes (enough for any BMP head).
struct FileStart {
    std::ifstream Stream;
    std::size_t Size = 0;
    std::uint8_t Head[BMP_HEAD_LIMIT] = {};
    std::size_t HeadLength = 0;
};

// Opens `path` and reads its head. False with a reason ("<path>: ..."; the cap named as "Kind
// may have", as in "a height-field file") when no path is given, the file cannot be opened or
// read, or it is larger than MaxBytes.
bool OpenFileStart(const char* path, std::uint64_t MaxBytes, const char* Kind, FileStart& File);

// Reads the file's first Count bytes into Bytes, allocated only now. False with a reason when
// the memory cannot be had or the file has fewer bytes.
bool ReadFileStart(FileStart& File, const char* path, std::size_t Count,
                   std::vector<std::uint8_t>& Bytes);

} // namespace Tarvik
