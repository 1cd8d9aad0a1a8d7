// Scenes on base scenes, with overrides and templates: the input is a small set of files, written
// into a temporary assets folder of the target's own, and the first of them is opened as a scene
// (with every gameplay class registered), then closed. A refusal is fine; a crash, hang or leak
// is a finding.
//
// The input: the text of scenes/Fuzz.json, then any number of files, each after a line
//   == scenes/<n>.json      or      == templates/<n>.json      (n from 0 to 31)
// A part under any other name is dropped, so nothing is written outside the folder. The seeds in
// fuzz/corpus/chain/ are made by tools/make_chain_seeds.py.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/data/Assets.h"
#include "engine/data/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include "fuzz/FuzzSupport.h"

namespace {

namespace fs = std::filesystem;

// The assets folder of this process: made once under TMPDIR, emptied before every input.
const fs::path& Folder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "darkroom-chain-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        fs::create_directories(fs::path(pattern) / "scenes");
        fs::create_directories(fs::path(pattern) / "templates");
        return fs::path(pattern);
    }();
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(folder, ec);
        });
        return true;
    }();
    (void)cleanup;
    return folder;
}

bool AllowedName(std::string_view name) {
    for (std::string_view folder : {"scenes/", "templates/"}) {
        if (name.substr(0, folder.size()) != folder) continue;
        std::string_view rest = name.substr(folder.size());
        const size_t dot = rest.find(".json");
        if (dot == std::string_view::npos || dot + 5 != rest.size() || dot == 0 || dot > 2) return false;
        int n = 0;
        for (char c : rest.substr(0, dot)) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        return n < 32 && !(dot == 2 && rest[0] == '0');
    }
    return false;
}

// The files of an input: (name, text), scenes/Fuzz.json first. A header starts the input or a line.
std::vector<std::pair<std::string, std::string>> Split(std::string_view rest) {
    std::vector<std::pair<std::string, std::string>> files;
    std::string name = "scenes/Fuzz.json";
    for (;;) {
        const size_t header = rest.substr(0, 3) == "== " ? 0 : rest.find("\n== ");
        if (name == "scenes/Fuzz.json" || AllowedName(name))
            files.emplace_back(name, std::string(rest.substr(0, header)));
        if (header == std::string_view::npos) return files;
        const size_t nameAt = header == 0 ? 3 : header + 4;
        const size_t eol = rest.find('\n', nameAt);
        name = std::string(rest.substr(nameAt, eol == std::string_view::npos ? std::string_view::npos : eol - nameAt));
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dr::Engine& engine = dr::fuzz::SharedEngine();
    static const bool ready = [] {
        dr::Assets::SetRoot(Folder().string());
        return true;
    }();
    (void)ready;
    std::error_code ec;
    for (const char* sub : {"scenes", "templates"})
        for (const auto& entry : fs::directory_iterator(Folder() / sub, ec)) fs::remove(entry.path(), ec);
    for (const auto& [name, text] : Split(std::string_view(reinterpret_cast<const char*>(data), size))) {
        std::ofstream out(Folder() / name, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
    }
    // The files changed under the same names: templates are read again, and names checked again
    // (the kept verdicts would otherwise grow with every name an input makes up).
    dr::Template::ClearCache();
    dr::Assets::ForgetPathChecks();
    engine.Scenes().OpenNow("Fuzz");
    engine.Scenes().CloseAll();
    dr::Log::ClearHistory();
    return 0;
}
