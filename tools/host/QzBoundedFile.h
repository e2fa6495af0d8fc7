// Files the tools read whole (ground truth, offsets, sessions), read with a
// limit on their size: a file larger than the limit, or a device that never
// ends (/dev/zero), is refused with one line naming the limit instead of
// filling memory.
#pragma once

#include <cstddef>
#include <string>

namespace QzBoundedFile
{

// The whole file at path; what names it in messages ("ground truth"). Throws
// QzToolError when it cannot be read, is a directory, or holds more than
// maxBytes.
std::string read(const std::string& path, const char* what, std::size_t maxBytes);

// "1 MiB", "64 MiB", "512 bytes".
std::string describeSize(std::size_t bytes);

} // namespace QzBoundedFile
