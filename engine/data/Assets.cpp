#include "engine/data/Assets.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace dr {

namespace fs = std::filesystem;

static std::string& RootStorage() {
    static std::string root = [] {
        const char* env = std::getenv("DARKROOM_ASSETS");
        return std::string(env && *env ? env : DR_ASSETS_DIR);
    }();
    return root;
}

const std::string& Assets::Root() { return RootStorage(); }
void Assets::SetRoot(std::string root) { RootStorage() = std::move(root); }

bool Assets::Resolve(const std::string& relative, std::string& full) {
    if (relative.empty() || relative.find('\0') != std::string::npos) return false;
    fs::path rel(relative);
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return false;
    for (const auto& part : rel)
        if (part == "..") return false;
    std::error_code ec;
    fs::path root = fs::weakly_canonical(fs::path(Root()), ec);
    if (ec) return false;
    fs::path candidate = fs::weakly_canonical(root / rel, ec);
    if (ec) return false;
    // A symbolic link inside assets/ must not lead out of it either.
    auto r = root.begin(), c = candidate.begin();
    for (; r != root.end(); ++r, ++c)
        if (c == candidate.end() || *r != *c) return false;
    full = candidate.string();
    return true;
}

bool Assets::ReadText(const std::string& relative, std::string& text, std::string& error) {
    std::string full;
    if (!Resolve(relative, full)) {
        error = "Assets: '" + relative + "' is not a path inside the assets folder";
        return false;
    }
    std::ifstream f(full, std::ios::binary);
    if (!f) {
        error = "Assets: cannot read '" + relative + "'";
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    text = ss.str();
    return true;
}

} // namespace dr
