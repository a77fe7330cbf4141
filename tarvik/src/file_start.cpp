// Opening a file to decode and reading its start; see file_start.h.
#include "file_start.h"

#include "failure_report.h"

#include <algorithm>

namespace Tarvik {

bool OpenFileStart(const char* path, std::uint64_t MaxBytes, const char* Kind, FileStart& File)
{
    // Opening with std::ios::ate places the read position at the end, so tellg gives the file's
    // size without reading any of it.
    File.Stream.open(path, std::ios::binary | std::ios::ate);
    if (!File.Stream) return ReportFailure("%s: cannot be opened", path);
    const std::streamoff end = File.Stream.tellg();
    if (end < 0) return ReportFailure("%s: cannot be read", path);
    // The size is refused here, before it is narrowed to size_t and before anything is allocated,
    // so an oversized file costs nothing.
    if (std::uint64_t(end) > MaxBytes) {
        return ReportFailure("%s: %llu bytes is more than the %llu %s may have", path,
                             static_cast<unsigned long long>(end),
                             static_cast<unsigned long long>(MaxBytes), Kind);
    }
    File.Size = std::size_t(end);
    // A file shorter than Head fills only part of it: for example, a 10-byte file gives HeadLength
    // 10.
    File.HeadLength = std::min(File.Size, sizeof File.Head);
    File.Stream.seekg(0);
    if (!File.Stream.read(reinterpret_cast<char*>(File.Head), std::streamsize(File.HeadLength)))
        return ReportFailure("%s: cannot be read", path);
    return true;
}

bool ReadFileStart(FileStart& File, const char* path, std::size_t Count,
                   std::vector<std::uint8_t>& Bytes)
{
    if (!TryAllocating(path, Count, [&] { Bytes.resize(Count); })) return false;
    // clear() resets the eof or fail flags that an earlier read may have set, for example a head
    // read that reached the end of a short file; otherwise seekg and read would fail.
    File.Stream.clear();
    File.Stream.seekg(0);
    // A Count larger than the file makes this read fail, and that failure is reported.
    if (!File.Stream.read(reinterpret_cast<char*>(Bytes.data()), std::streamsize(Count)))
        return ReportFailure("%s: cannot be read", path);
    return true;
}

} // namespace Tarvik
