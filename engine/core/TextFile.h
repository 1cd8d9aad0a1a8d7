#pragma once
// Reading and writing whole files safely.
//
// Reading (scenes, templates, clips, level plans, recorded input, shaders, cache files): only a
// regular file is read, and only up to a size limit. A folder, a FIFO, a device such as
// /dev/zero or a socket is refused before a single byte is read, so a stray special file can
// neither hang a load nor fill the memory. The file is opened without blocking (a FIFO would
// otherwise wait for a writer for ever), checked on the open descriptor, then read normally.
//
// Writing (files the game can always rebuild, such as the navigation cache): the bytes go into
// a temporary file created exclusively in the target's own folder (a planted link or special
// file there is never written through), then renamed over the target, so a reader sees either
// the old file or the whole new one.
#include <cstddef>
#include <string>
#include <string_view>

namespace dr {

// Bigger than any data file the game ships (the largest scene is about 64 KB).
inline constexpr size_t kMaxDataFileBytes = size_t(16) << 20;

// Whether the last part of a path may be a symbolic link. Assets may be links (the asset
// resolver checks where they lead); a file the game writes for itself never is one.
enum class FileLinks { Follow, Refuse };

// Reads the file at `path` into `text`. False with the reason in `why`, worded to follow the
// file's name: "is a folder, not a file", "is not a regular file (a pipe, device or socket)",
// "does not exist", "is a symbolic link" (with FileLinks::Refuse), "is larger than 16 MiB",
// "cannot be read (Permission denied)".
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& text, std::string& why,
                     FileLinks links = FileLinks::Follow);

// Replaces the file at `path` with `bytes` as described above (the folder must exist). False
// with the reason in `why` ("cannot create a temporary file in /x (Permission denied)", "cannot
// write /x/f.tmp-Ab12Cd (No space left on device)", ...); the file at `path` is then as it was
// and no temporary file is left behind.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& why);

} // namespace dr
