#include "engine/data/Assets.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/core/TextFile.h"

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
    std::string error;
    return ResolveIn(Root(), relative, full, error);
}

bool Assets::ResolveIn(const std::string& root, std::string_view name, std::string& full, std::string& error) {
    std::string shown(name.substr(0, std::min<size_t>(name.size(), 200)));
    auto refuse = [&](const std::string& why) {
        error = "asset name '" + shown + "' " + why;
        return false;
    };
    if (name.empty()) return refuse("is empty");
    if (name.find('\0') != std::string_view::npos) return refuse("holds a NUL byte");
    if (name.find('\\') != std::string_view::npos) return refuse("holds a backslash; use '/'");
    fs::path rel(name);
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory())
        return refuse("is absolute; names are relative to the assets folder");
    for (const fs::path& part : rel)
        if (part == "..") return refuse("climbs out with '..'");
    std::error_code ec;
    fs::path base = fs::weakly_canonical(fs::path(root), ec);
    if (ec) return refuse("cannot be resolved: the assets folder '" + root + "' is unusable");
    fs::path candidate = fs::weakly_canonical(base / rel, ec);
    if (ec) return refuse("cannot be resolved (" + ec.message() + ")");
    // A symbolic link inside the folder must not lead out of it either.
    fs::path inside = candidate.lexically_relative(base);
    if (inside.empty() || *inside.begin() == "..") return refuse("leads outside the assets folder");
    full = candidate.string();
    return true;
}

bool Assets::ReadText(const std::string& relative, std::string& text, std::string& error) {
    std::string full;
    if (!Resolve(relative, full)) {
        error = "Assets: '" + relative + "' is not a path inside the assets folder";
        return false;
    }
    std::string why;
    if (!ReadRegularFile(full, kMaxDataFileBytes, text, why)) {
        error = "Assets: cannot read '" + relative + "': it " + why;
        return false;
    }
    return true;
}

} // namespace dr
