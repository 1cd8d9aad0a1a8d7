#pragma once
// Reading a whole data file (scenes, templates, clips, level plans, recorded input) safely: only
// a regular file is read, and only up to a size limit. A folder, a FIFO, a device such as
// /dev/zero or a socket is refused before a single byte is read, so a stray special file can
// neither hang a load nor fill the memory.
#include <cstddef>
#include <string>

namespace dr {

// Bigger than any data file the game ships (the largest scene is about 64 KB).
inline constexpr size_t kMaxDataFileBytes = size_t(16) << 20;

// Reads the file at `path` into `text`. False with the reason in `why`, worded to follow the
// file's name: "is a folder, not a file", "is not a regular file (a pipe, device or socket)",
// "does not exist", "is larger than 16 MiB", "cannot be read (Permission denied)".
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& text, std::string& why);

} // namespace dr
