#pragma once
// A small disk for tests of what a full disk does: a tmpfs of a given size, mounted at a fresh
// folder in a private mount namespace of a child process (so nothing of it is seen outside and
// it goes when the child ends). Needs root (or user namespaces); where the machine does not
// allow it the test is skipped with the reason.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

namespace dr::test {

// Collects what went wrong in the child, one line each: what a check given to OnSmallDisk returns.
struct Faults {
    std::ostringstream out;
    void Expect(bool ok, const std::string& what) {
        if (!ok) out << what << "\n";
    }
    std::string Text() const { return out.str(); }
};

struct SmallDiskRun {
    std::string skipped; // why the machine cannot make one; empty when it ran
    std::string failure; // what went wrong in the child; empty when all was as expected
};

// Runs check(folder) in a child process with a tmpfs of `bytes` bytes mounted at folder. check
// returns "" when all went as it should, else what went wrong (the child cannot use gtest's
// assertions: they would fail in the child and pass in the parent).
inline SmallDiskRun OnSmallDisk(size_t bytes, const std::function<std::string(const std::filesystem::path&)>& check) {
    SmallDiskRun run;
    int fds[2];
    if (pipe(fds) != 0) return {"no pipe", ""};
    pid_t pid = fork();
    if (pid < 0) return {"no fork", ""};
    if (pid == 0) {
        close(fds[0]);
        auto report = [&](const std::string& text) {
            for (size_t at = 0; at < text.size();) {
                ssize_t n = write(fds[1], text.data() + at, text.size() - at);
                if (n <= 0) break;
                at += size_t(n);
            }
            _exit(0);
        };
        if (unshare(CLONE_NEWNS) != 0) report(std::string("SKIP:unshare(CLONE_NEWNS) failed: ") + std::strerror(errno));
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            report(std::string("SKIP:cannot make the mounts private: ") + std::strerror(errno));
        std::string folder = (std::filesystem::temp_directory_path() / "darkroom-small-disk-XXXXXX").string();
        if (!mkdtemp(folder.data())) report("SKIP:no temporary folder");
        const std::string options = "size=" + std::to_string(bytes);
        if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            rmdir(folder.c_str());
            report(std::string("SKIP:cannot mount a tmpfs: ") + std::strerror(errno));
        }
        std::string result;
        try {
            result = check(folder);
        } catch (const std::exception& e) {
            result = std::string("threw: ") + e.what();
        }
        umount(folder.c_str());
        rmdir(folder.c_str());
        report(result);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {"", "the child died (status " + std::to_string(status) + ") after: " + text};
    if (text.rfind("SKIP:", 0) == 0) run.skipped = text.substr(5);
    else run.failure = text;
    return run;
}

// Fills the disk holding folder with one file until only `leave` bytes are free (rounded to the
// disk's blocks). Returns the filler's path; empty when it could not be written.
inline std::string FillLeaving(const std::filesystem::path& folder, size_t leave) {
    struct statvfs fs {};
    if (statvfs(folder.c_str(), &fs) != 0) return {};
    const size_t avail = size_t(fs.f_bavail) * fs.f_frsize;
    const std::string path = (folder / "filler").string();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return {};
    std::string block(size_t(fs.f_frsize), 'f');
    for (size_t written = 0; written + leave < avail; written += block.size())
        if (write(fd, block.data(), block.size()) != ssize_t(block.size())) break;
    close(fd);
    return path;
}

} // namespace dr::test
