// The command line: arbitrary arguments (NUL-separated) are parsed as options, and what parses
// has its output paths checked against the store and the inputs, in a private folder laid out
// like a player's (a store with its -wal log, a hard and a symbolic link to it, a recorded input,
// a folder). No argument may leave that folder: absolute paths and ".." are taken inside it.
// Whatever the check accepts must write no file the run must keep, and the check itself must
// leave the folder exactly as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Options.h"
#include "fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Sandbox() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "darkroom-options-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        const fs::path dir = pattern;
        std::ofstream(dir / "S.db") << "store";
        std::ofstream(dir / "S.db-wal") << "log";
        std::ofstream(dir / "in.input") << "1 quit\n";
        fs::create_directories(dir / "sub");
        fs::create_hard_link(dir / "S.db", dir / "hard");
        fs::create_symlink(dir / "S.db", dir / "soft");
        fs::create_symlink(dir / "S.db-shm", dir / "later");
        return dir;
    }();
    return folder;
}

// The argument kept inside the sandbox: no leading '/', no "..".
std::string Inside(std::string a) {
    for (size_t at; (at = a.find("..")) != std::string::npos;) a.erase(at, 2);
    while (!a.empty() && a[0] == '/') a.erase(0, 1);
    return a;
}

std::vector<std::string> Listing() {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(Sandbox())) {
        struct stat st {};
        lstat(e.path().c_str(), &st);
        names.push_back(e.path().string() + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_ino));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool Same(const std::string& a, const std::string& b) {
    struct stat x {}, y {};
    return !a.empty() && !b.empty() && stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

} // namespace

// Relative paths are taken in the sandbox for the length of one input; the fuzzer's own
// relative paths (its corpus) hold again afterwards.
struct InSandbox {
    fs::path back = fs::current_path();
    InSandbox() {
        if (chdir(Sandbox().c_str()) != 0) std::abort();
    }
    ~InSandbox() {
        if (chdir(back.c_str()) != 0) std::abort();
    }
};

int TestOne(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dr::fuzz::QuietLog();
    InSandbox here;
    return TestOne(data, size);
}

int TestOne(const uint8_t* data, size_t size) {
    std::vector<std::string> args = {"darkroom"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(Inside(current));
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty()) args.push_back(Inside(current));
    if (args.size() > 64) return 0;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    Options opt;
    std::string error;
    if (!ParseOptions(static_cast<int>(args.size()), argv.data(), opt, error)) {
        if (error.empty()) __builtin_trap(); // a refusal always says why
        return 0;
    }
    if (opt.width < 1 || opt.height < 1 || opt.width > kMaxScreenSide || opt.height > kMaxScreenSide ||
        int64_t(opt.width) * opt.height > kMaxScreenPixels || !(opt.dt > 0.f && opt.dt <= 1.f))
        __builtin_trap();
    const std::string store = opt.prefsPath.empty() ? "S.db" : opt.prefsPath;
    const std::vector<std::string> before = Listing();
    const bool accepted = CheckPaths(opt, store, error);
    if (Listing() != before) __builtin_trap(); // the check created, changed or removed a file
    if (!accepted) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    for (const std::string& out : {opt.recordInputPath, opt.screenshotPath})
        for (const std::string& kept : {store, store + "-wal", store + "-shm", opt.inputPath, opt.previewPath})
            if (Same(out, kept)) __builtin_trap(); // an output on top of a file the run keeps
    if (!opt.recordInputPath.empty() && Same(opt.recordInputPath, opt.screenshotPath)) __builtin_trap();
    return 0;
}
