#pragma once
// Runs the darkroom program as a user would, for tests of the whole program.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace dr::test {

struct Output {
    int status = -1;  // exit code, -1 when it did not exit normally
    std::string out;  // standard output and error together
};

// Runs a shell command line, standard error joined to standard output.
inline Output RunCommand(const std::string& command) {
    Output r;
    const std::string cmd = command + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) r.out.append(buf.data(), n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Rebuildable data (the level's navigation cache) goes to a folder of the test run, never the
// user's cache.
// `env`: more VAR=value settings for the run.
inline Output Darkroom(const std::string& args, const std::string& env = "") {
    const std::string cache = (std::filesystem::temp_directory_path() / "darkroom-test-cache").string();
    return RunCommand("XDG_CACHE_HOME='" + cache + "' " + env + " " + std::string(DR_DARKROOM_BIN) + " " + args);
}

// The --summary line: the last line of the output.
inline nlohmann::json LastJsonLine(const std::string& out) {
    auto end = out.find_last_not_of('\n');
    auto start = out.rfind('\n', end);
    return nlohmann::json::parse(out.substr(start == std::string::npos ? 0 : start + 1, end + 1));
}

inline std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(out.substr(start, nl - start));
    return lines;
}

} // namespace dr::test
