#include "engine/core/TextFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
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

std::string ErrnoText(int err) { return std::strerror(err); }

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};
} // namespace

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& text, std::string& why, FileLinks links) {
    if (path.empty()) return why = "is an empty path", false;
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer. It changes
    // nothing for a regular file.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (links == FileLinks::Refuse) flags |= O_NOFOLLOW;
    Fd f{::open(path.c_str(), flags)};
    if (f.fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) return why = "does not exist", false;
        if (err == ELOOP && links == FileLinks::Refuse) return why = "is a symbolic link", false;
        return why = "cannot be read (" + ErrnoText(err) + ")", false;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return why = "cannot be read (" + ErrnoText(errno) + ")", false;
    if (S_ISDIR(st.st_mode)) return why = "is a folder, not a file", false;
    if (!S_ISREG(st.st_mode)) return why = "is not a regular file (a pipe, device or socket)", false;
    // A regular file: reads block as usual from here on.
    const int fl = ::fcntl(f.fd, F_GETFL);
    if (fl < 0 || ::fcntl(f.fd, F_SETFL, fl & ~O_NONBLOCK) != 0)
        return why = "cannot be read (" + ErrnoText(errno) + ")", false;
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
            return why = "cannot be read (" + ErrnoText(errno) + ")", false;
        }
        if (n == 0) break;
        if (out.size() + size_t(n) > maxBytes) return why = tooLarge, false;
        out.append(buffer, size_t(n));
    }
    text = std::move(out);
    return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& why) {
    if (path.empty()) return why = "is an empty path", false;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // mkstemp creates the file with O_CREAT | O_EXCL under a fresh name: whatever already lies
    // in the folder (a link, a FIFO, an old temporary file) is never opened.
    std::string temp = path + ".tmp-XXXXXX";
    Fd f{::mkostemp(temp.data(), O_CLOEXEC)};
    if (f.fd < 0) return why = "cannot create a temporary file in " + folder + " (" + ErrnoText(errno) + ")", false;
    auto fail = [&](const std::string& what, int err) {
        ::unlink(temp.c_str());
        why = what + " (" + ErrnoText(err) + ")";
        return false;
    };
    // mkstemp makes the file private (0600); a cache file is as readable as any other.
    ::fchmod(f.fd, 0644);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write " + temp, errno);
        }
        done += size_t(n);
    }
    const int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) return fail("cannot write " + temp, errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot replace " + path, errno);
    return true;
}

} // namespace dr
