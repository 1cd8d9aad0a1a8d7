#include "engine/core/TextFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dr {

namespace {
std::string SizeText(size_t bytes) {
    if (bytes >= (size_t(1) << 20) && bytes % (size_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};
} // namespace

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& text, std::string& why) {
    if (path.empty()) return why = "is an empty path", false;
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer. It changes
    // nothing for a regular file.
    Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (f.fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) return why = "does not exist", false;
        return why = std::string("cannot be read (") + std::strerror(err) + ")", false;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return why = std::string("cannot be read (") + std::strerror(errno) + ")", false;
    if (S_ISDIR(st.st_mode)) return why = "is a folder, not a file", false;
    if (!S_ISREG(st.st_mode)) return why = "is not a regular file (a pipe, device or socket)", false;
    const std::string tooLarge = "is larger than " + SizeText(maxBytes);
    if (st.st_size < 0 || uint64_t(st.st_size) > maxBytes) return why = tooLarge, false;
    std::string out;
    out.reserve(size_t(st.st_size));
    char buffer[65536];
    // The file may grow while it is read: the limit holds for what is read, not what was stat'ed.
    for (;;) {
        ssize_t n = ::read(f.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return why = std::string("cannot be read (") + std::strerror(errno) + ")", false;
        }
        if (n == 0) break;
        if (out.size() + size_t(n) > maxBytes) return why = tooLarge, false;
        out.append(buffer, size_t(n));
    }
    text = std::move(out);
    return true;
}

} // namespace dr
