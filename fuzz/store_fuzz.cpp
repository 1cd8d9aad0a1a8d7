// The preference store: arbitrary bytes as the store's file (a damaged or foreign database),
// opened, read in full and written once. The file lives in a private temporary folder.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/prefs/Prefs.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dr::fuzz::QuietLog();
    namespace fs = std::filesystem;
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "darkroom-store-fuzz-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        return fs::path(made ? made : pattern);
    }();
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    const fs::path file = dir / "prefs.db";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    {
        dr::Prefs prefs(file.string());
        for (const dr::PrefEntry& e : prefs.All()) {
            (void)e.ToString();
            (void)prefs.GetInt(e.key);
            (void)prefs.GetString(e.key);
        }
        prefs.SetInt("XP", 1);
        (void)prefs.GetInt("XP");
    }
    fs::remove_all(dir, ec);
    return 0;
}
