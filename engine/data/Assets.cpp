#include "engine/data/Assets.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "engine/core/TextFile.h"

namespace dr {

namespace fs = std::filesystem;

// The built-in assets folder, kept as one array in the program's data instead of being folded
// into code, so a copied program can have it rewritten (the install test does, to run a program
// whose built-in folder is gone).
char g_builtInAssets[] = DR_ASSETS_DIR;

const std::vector<AssetKindInfo>& AssetKinds() {
    static const std::vector<AssetKindInfo> kinds = {
        {AssetKind::Material, "material", "shaders", ".frag"},
        {AssetKind::Shader, "shader", "shaders", ".frag"},
        {AssetKind::Font, "font", "", ""},
        {AssetKind::Clip, "clip", "", ""},
        {AssetKind::Sound, "sound", "", ""},
        {AssetKind::Sprite, "sprite", "sprites", ".png"},
        {AssetKind::Plan, "level plan", "", ""},
        {AssetKind::Model, "model", "", ""},
        {AssetKind::Template, "template", "", ""},
        // A surface's texture set: NAME_albedo.png, with NAME_normal.png and NAME_rough.png beside it.
        {AssetKind::Texture, "texture set", "textures", "_albedo.png"},
    };
    return kinds;
}

const AssetKindInfo& InfoOf(AssetKind kind) { return AssetKinds()[size_t(kind)]; }

namespace {

const char* EnvRoot() {
    const char* env = std::getenv("DARKROOM_ASSETS");
    return env && *env ? env : nullptr;
}

std::string FirstHoldingAssets() {
    for (const std::string& c : Assets::Candidates())
        if (Assets::HoldsAssets(c)) return c;
    return g_builtInAssets;
}

std::string& RootStorage() {
    static std::string root = [] {
        const char* env = EnvRoot();
        return env ? std::string(env) : FirstHoldingAssets();
    }();
    return root;
}

// Names already found inside their folder, for the rest of the run: resolving a name follows
// every link along its path (several system calls a part), and a level names the same model,
// sound or template many times. Only a name that passed is kept; a refused one is checked again.
struct PathVerdicts {
    using Passed = std::unordered_map<std::string, std::string>;
    std::mutex mutex;
    Passed inside; // folder '\n' name -> resolved path
    Passed assets; // root '\n' kind '\n' name -> file

    // Whether key passed before, with its resolved path in full.
    bool Find(const Passed& passed, const std::string& key, std::string& full) {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = passed.find(key);
        if (it == passed.end()) return false;
        full = it->second;
        return true;
    }
    void Keep(Passed& passed, std::string key, const std::string& full) {
        std::lock_guard<std::mutex> lock(mutex);
        passed.emplace(std::move(key), full);
    }
};
PathVerdicts& Verdicts() {
    static PathVerdicts v;
    return v;
}

std::string CheckPath(const std::string& folder, std::string_view name, const std::string& where, std::string& full);

// Why `name` is no file inside `folder` (empty when it is one; it need not exist), with `full`
// set to the resolved path. `where` names the folder in messages.
std::string Refusal(const std::string& folder, std::string_view name, const std::string& where, std::string& full) {
    std::string key = folder;
    key += '\n';
    key += name;
    PathVerdicts& v = Verdicts();
    if (v.Find(v.inside, key, full)) return {};
    std::string why = CheckPath(folder, name, where, full);
    if (why.empty()) v.Keep(v.inside, std::move(key), full);
    return why;
}

std::string CheckPath(const std::string& folder, std::string_view name, const std::string& where, std::string& full) {
    if (name.empty()) return "is empty";
    if (name.find('\0') != std::string_view::npos) return "holds a NUL byte";
    if (name.find('\\') != std::string_view::npos) return "holds a backslash; use '/'";
    fs::path rel(name);
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory())
        return "is absolute; names are relative to " + where;
    for (const fs::path& part : rel)
        if (part == "..") return "climbs out with '..'";
    std::error_code ec;
    fs::path base = fs::weakly_canonical(fs::path(folder), ec);
    if (ec) return "cannot be resolved: the folder '" + folder + "' is unusable";
    fs::path candidate = fs::weakly_canonical(base / rel, ec);
    if (ec) return "cannot be resolved (" + ec.message() + ")";
    // A symbolic link inside the folder must not lead out of it either.
    fs::path inside = candidate.lexically_relative(base);
    if (inside.empty() || *inside.begin() == "..") return "leads outside " + where;
    full = candidate.string();
    return {};
}

std::string Shown(std::string_view name) { return std::string(name.substr(0, std::min<size_t>(name.size(), 200))); }

} // namespace

const std::string& Assets::Root() { return RootStorage(); }
void Assets::SetRoot(std::string root) { RootStorage() = std::move(root); }

void Assets::ForgetPathChecks() {
    std::lock_guard<std::mutex> lock(Verdicts().mutex);
    Verdicts().inside.clear();
    Verdicts().assets.clear();
}

std::vector<std::string> Assets::Candidates() {
    std::vector<std::string> out;
    if (const char* env = EnvRoot()) out.emplace_back(env);
    out.emplace_back(g_builtInAssets);
    // An installed or copied build finds its assets beside itself.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) {
        const fs::path dir = exe.parent_path();
        out.push_back((dir / "assets").string());
        out.push_back((dir.parent_path() / "share" / "darkroom" / "assets").string());
    }
    return out;
}

bool Assets::HoldsAssets(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && fs::is_directory(fs::path(folder) / "scenes", ec);
}

bool Assets::Locate(std::string& error) {
    if (const char* env = EnvRoot()) {
        // An explicit choice is kept or refused, never silently replaced.
        if (!HoldsAssets(env)) {
            error = std::string("DARKROOM_ASSETS is '") + env + "', which holds no assets (no scenes folder)";
            return false;
        }
        SetRoot(env);
        return true;
    }
    const std::vector<std::string> places = Candidates();
    for (const std::string& c : places)
        if (HoldsAssets(c)) {
            SetRoot(c);
            return true;
        }
    error = "no assets folder found (a folder with scenes/ in it); looked in";
    for (size_t i = 0; i < places.size(); ++i) error += (i ? ", " : " ") + places[i];
    error += "; set DARKROOM_ASSETS to the game's assets folder";
    return false;
}

bool Assets::Resolve(const std::string& relative, std::string& full) {
    std::string error;
    return ResolveIn(Root(), relative, full, error);
}

bool Assets::ResolveIn(const std::string& root, std::string_view name, std::string& full, std::string& error) {
    std::string resolved;
    const std::string why = Refusal(root, name, "the assets folder", resolved);
    if (!why.empty()) {
        error = "asset name '" + Shown(name) + "' " + why;
        return false;
    }
    full = std::move(resolved);
    return true;
}

bool Assets::ResolveAsset(AssetKind kind, std::string_view name, std::string& full, std::string& error,
                          const std::string& root) {
    const AssetKindInfo& info = InfoOf(kind);
    const std::string base = root.empty() ? Root() : root;
    auto refuse = [&](const std::string& why) {
        error = std::string("the ") + info.name + " '" + Shown(name) + "' " + why;
        return false;
    };
    // The whole verdict of a name found before (its folder, its links, that it is a file).
    std::string key = base;
    key += '\n';
    key += info.name;
    key += '\n';
    key += name;
    PathVerdicts& v = Verdicts();
    if (v.Find(v.assets, key, full)) return true;
    const std::string folder = info.folder;
    const std::string file = std::string(name) + info.suffix;
    const std::string relative = folder.empty() ? file : folder + "/" + file;
    std::string resolved, why;
    if (name.empty()) return refuse("is empty");
    // Inside the kind's own folder (a link in shaders/ that leads to scenes/ is refused), and that
    // folder inside the assets folder.
    if (folder.empty()) {
        why = Refusal(base, file, "the assets folder", resolved);
    } else {
        why = Refusal((fs::path(base) / folder).string(), file, "the " + folder + " folder", resolved);
        std::string unused;
        if (why.empty()) why = Refusal(base, relative, "the assets folder", unused);
    }
    if (!why.empty()) return refuse(why);
    std::error_code ec;
    const fs::file_status st = fs::status(resolved, ec);
    if (!fs::exists(st)) return refuse("does not exist (looked for assets/" + relative + ")");
    if (fs::is_directory(st)) return refuse("is a folder, not a file (assets/" + relative + ")");
    if (!fs::is_regular_file(st)) return refuse("is not a regular file (assets/" + relative + ")");
    v.Keep(v.assets, std::move(key), resolved);
    full = std::move(resolved);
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
